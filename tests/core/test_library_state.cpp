// The filter test, the Windows 11 check and the broadcast reader: pure
// functions of their input.
#include <gtest/gtest.h>

#include <vector>

#include "devicelib/amlib.h"
#include "devicelib/core/library_state.h"
#include "devicelib/core/message_window.h"
#include "platform/sim/sim.h"

namespace {

// Entry builds one filter row, narrowing the type to 8 bits and each code to 16 bits. The codes
// default to 255, which the table below treats as "any code" ("entry code 255 matches any code"),
// so Entry(kind, vid, pid) matches on kind and ids alone.
AM_FILTER_DEF Entry(int type, std::uint32_t vid, std::uint32_t pid, int code1 = 255, int code2 = 255,
                    int code3 = 255) {
    AM_FILTER_DEF f{};
    f.type = static_cast<std::uint8_t>(type);
    f.vendorId = vid;
    f.productId = pid;
    f.code1 = static_cast<std::uint16_t>(code1);
    f.code2 = static_cast<std::uint16_t>(code2);
    f.code3 = static_cast<std::uint16_t>(code3);
    return f;
}

// LoadFilters writes the rows into the shared filter array from slot 0 and only then stores the
// count, so the count never covers a slot this call did not fill. Slots past the count keep rows
// from an earlier call, but the count hides them. There is no clamp here: the caller must keep the
// vector within the array's size.
void LoadFilters(const std::vector<AM_FILTER_DEF>& entries) {
    amlib::LibraryState& s = amlib::State();
    for (std::size_t i = 0; i < entries.size(); ++i) s.filters[i] = entries[i];
    s.filterCount.store(static_cast<int>(entries.size()));
}

// FilterCase is one row of the table test. The `table` field is loaded as the whole filter table,
// and FilterAdmits is called with kind, vid, pid and the three codes. `admitted` is the expected
// answer, and `what` is printed when it differs.
struct FilterCase {
    const char* what;
    std::vector<AM_FILTER_DEF> table;
    int kind;
    std::uint32_t vid, pid;
    int code1, code2, code3;
    bool admitted;
};

TEST(FilterTest, TableOfCases) {
    // The tray row fixes both ids and sets all codes to 0. A caller code of 255 still passes it,
    // but a detector code such as 3 does not (see "tray codes 0 refuse a detector code"). A caller
    // product of 0 matches its product 0x0001.
    const AM_FILTER_DEF tray = Entry(254, 0x1A2B, 0x0001, 0, 0, 0);  // what the tray program writes
    const std::vector<FilterCase> cases = {
        {"empty table admits all", {}, 7, 0x1111, 0x2222, 1, 2, 3, true},
        {"kind must match", {Entry(254, 0, 0)}, 7, 0, 0, 255, 255, 255, false},
        {"caller without ids passes at once", {Entry(2, 0x1, 0x2, 5, 6, 7)}, 2, 0, 0, 255, 255, 255, true},
        {"vid and pid 0 admit every device of the kind", {Entry(254, 0, 0, 0, 0, 0)}, 254, 0x9, 0x8, 255, 255, 255,
         true},
        {"tray entry admits its ids", {tray}, 254, 0x1A2B, 0x0001, 255, 255, 255, true},
        {"tray entry refuses other vendor", {tray}, 254, 0x1A2C, 0x0001, 255, 255, 255, false},
        {"tray entry refuses other product", {tray}, 254, 0x1A2B, 0x0002, 255, 255, 255, false},
        {"caller product 0 matches any entry product", {tray}, 254, 0x1A2B, 0, 255, 255, 255, true},
        {"tray codes 0 refuse a detector code", {tray}, 254, 0x1A2B, 0x0001, 3, 255, 255, false},
        {"entry code 255 matches any code", {Entry(2, 0, 0, 255, 255, 255)}, 2, 0, 0, 9, 9, 9, true},
        {"code1 differs", {Entry(2, 0, 0, 4, 255, 255)}, 2, 0, 0, 5, 255, 255, false},
        {"code2 differs", {Entry(2, 0, 0, 255, 4, 255)}, 2, 0, 0, 255, 5, 255, false},
        {"code3 differs", {Entry(2, 0, 0, 255, 255, 4)}, 2, 0, 0, 255, 255, 5, false},
        {"all codes equal", {Entry(2, 0, 0, 4, 5, 6)}, 2, 0, 0, 4, 5, 6, true},
        {"second entry admits", {Entry(2, 0, 0, 4, 255, 255), Entry(2, 0, 0, 5, 255, 255)}, 2, 0, 0, 5, 255, 255,
         true},
    };
    // Each case replaces the whole table before the check, so no row depends on the table an
    // earlier row left behind.
    for (const FilterCase& c : cases) {
        LoadFilters(c.table);
        EXPECT_EQ(amlib::FilterAdmits(c.kind, c.vid, c.pid, c.code1, c.code2, c.code3), c.admitted) << c.what;
    }
}

// FilterHasKind answers true for every kind while the table is empty. Once rows exist, it answers
// true only for kinds that appear in some row: here 254 passes and 1 fails.
TEST(FilterTest, KindPreCheck) {
    LoadFilters({});
    EXPECT_TRUE(amlib::FilterHasKind(1));
    LoadFilters({Entry(254, 0x1, 0x2)});
    EXPECT_TRUE(amlib::FilterHasKind(254));
    EXPECT_FALSE(amlib::FilterHasKind(1));
}

TEST(Windows11Check, BuildTexts) {
    const struct {
        const char16_t* build;
        bool win11;
    } cases[] = {
        {u"22000", true}, {u"21999", false}, {u"26100", true}, {u"0022000", true},
        {u"", false},     {u"abc", false},   {u"22000 ", false}, {u"22a00", false},
        {u"-22000", false}, {u"99999999999999999999", true},
    };
    // The failure message carries the text's length rather than the text, since a std::u16string
    // has no ostream output. The cases fix the rules. 22000 is the first accepted build, and
    // leading zeros are allowed. A trailing space, a letter, a sign or an empty text is refused. A
    // digit string too long for any integer still counts as Windows 11.
    for (const auto& c : cases) EXPECT_EQ(amlib::IsWindows11Build(c.build), c.win11) << std::u16string(c.build).size();
}

TEST(Windows11Check, InitLibReadsTheSystemValue) {
    // Simple mode 0 keeps the window thread from starting (as the lifecycle tests show), so only
    // the build check runs here.
    AM_SetSimpleMode(0);
    sim::SetWindowsBuild(u"22000");
    AM_InitLib(nullptr, nullptr, 0);
    EXPECT_TRUE(amlib::State().windows11.load());
    // Every call repeats the check, even when the library is already running.
    sim::SetWindowsBuild(std::nullopt);
    // The second call returns 0 because the library is already running, yet it still re-reads the
    // build. With no value present, the flag falls back to false.
    EXPECT_EQ(AM_InitLib(nullptr, nullptr, 0), 0);
    EXPECT_FALSE(amlib::State().windows11.load());
    sim::SetWindowsBuild(u"not a number");
    AM_InitLib(nullptr, nullptr, 0);
    EXPECT_FALSE(amlib::State().windows11.load());
}

// Broadcast lays out a little-endian record with declaredSize at byte 0, type at byte 4, and the
// UTF-16 name from byte 28. actualSize alone sets the buffer length, and every write is clipped to
// it. For example, "abcdef" in 34 bytes keeps only i = 0..2 (28 + 2i + 1 < 34), so three
// characters and no terminator.
std::vector<std::uint8_t> Broadcast(std::uint32_t declaredSize, std::uint32_t type, const std::u16string& name,
                                    std::size_t actualSize) {
    std::vector<std::uint8_t> rec(actualSize, 0);
    // put32 writes the low byte first and stops at the end of the buffer, so a short record just
    // loses the bytes that do not fit.
    auto put32 = [&](std::size_t off, std::uint32_t v) {
        for (int i = 0; i < 4 && off + i < rec.size(); ++i) rec[off + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    put32(0, declaredSize);
    put32(4, type);
    for (std::size_t i = 0; i < name.size() && 28 + 2 * i + 1 < rec.size(); ++i) {
        rec[28 + 2 * i] = static_cast<std::uint8_t>(name[i]);
        rec[28 + 2 * i + 1] = static_cast<std::uint8_t>(name[i] >> 8);
    }
    return rec;
}

TEST(InterfaceBroadcast, ReadsOnlyWhatTheRecordHolds) {
    std::u16string name;
    const std::u16string path = u"\\\\?\\HID#VID_1A2B&PID_0001#7&1&0#{4d1e55b2-f16f-11cf-88cb-001111000030}";
    // The size is the 28-byte header plus the path and one zero terminator, two bytes per unit.
    // The declared size stays 0 and the parse still succeeds, so only the length passed separately
    // bounds the read.
    auto ok = Broadcast(0, 5, path, 28 + 2 * (path.size() + 1));
    EXPECT_TRUE(amlib::ParseInterfaceBroadcast(ok.data(), ok.size(), name));
    EXPECT_EQ(name, path);

    // Type 3 is refused; in these cases only type 5 records are read.
    auto port = Broadcast(0, 3, u"COM1", 40);  // a port broadcast
    EXPECT_FALSE(amlib::ParseInterfaceBroadcast(port.data(), port.size(), name));

    // A 12-byte record, and the first 8 bytes of the good one, both end before the name offset of
    // 28, so both are refused.
    auto headerOnly = Broadcast(0, 5, u"", 12);
    EXPECT_FALSE(amlib::ParseInterfaceBroadcast(headerOnly.data(), headerOnly.size(), name));
    EXPECT_FALSE(amlib::ParseInterfaceBroadcast(ok.data(), 8, name));

    // No terminator inside the record: the name ends with the record.
    auto unterminated = Broadcast(0, 5, u"abcdef", 28 + 6);
    ASSERT_TRUE(amlib::ParseInterfaceBroadcast(unterminated.data(), unterminated.size(), name));
    EXPECT_EQ(name, u"abc");

    // A longer name is cut to what the 1024-character buffer holds.
    const std::u16string longName(3000, u'x');
    // 3000 characters plus a terminator are cut to 1023: the 1024-unit buffer less the one unit
    // its own terminator takes.
    auto big = Broadcast(0, 5, longName, 28 + 2 * 3001);
    ASSERT_TRUE(amlib::ParseInterfaceBroadcast(big.data(), big.size(), name));
    EXPECT_EQ(name.size(), 1023u);
}

}  // namespace
