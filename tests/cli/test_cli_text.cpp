// The command-line tool's portable parts: argument numbers and hex bytes,
// dumps, aligned tables, progress lines, device rows and decoded events.
#include <gtest/gtest.h>

#include <cstring>

#include "cli/cli_records.h"
#include "cli/cli_text.h"

namespace {

using cli::ParseUnsigned;

// ParseUnsigned takes decimal or 0x/0X hex up to an inclusive bound ("255" passes at 255, "256"
// fails) and refuses signs, blanks, trailing characters, an empty string and a bare "0x".
TEST(CliNumbers, DecimalAndHexWithinTheirBound) {
    const struct {
        const char* text;
        std::uint64_t max;
        std::optional<std::uint64_t> want;
    } cases[] = {
        {"0", 10, 0},
        {"42", 100, 42},
        {"0x2A", 100, 42},
        {"0X2a", 100, 42},
        {"255", 255, 255},
        {"256", 255, std::nullopt},
        {"6", 5, std::nullopt},
        {"0xF", 9, std::nullopt},
        {"0x100", 255, std::nullopt},
        {"4294967295", 0xFFFFFFFFu, 0xFFFFFFFFu},
        {"4294967296", 0xFFFFFFFFu, std::nullopt},
        {"18446744073709551616", UINT64_MAX, std::nullopt},  // would wrap to 0
        {"", 10, std::nullopt},
        {"0x", 10, std::nullopt},
        {"-1", 10, std::nullopt},
        {"+1", 10, std::nullopt},
        {" 1", 10, std::nullopt},
        {"1 ", 10, std::nullopt},
        {"12a", 1000, std::nullopt},
        {"0x1g", 1000, std::nullopt},
    };
    // 2^64 has to be refused even with the bound UINT64_MAX, so overflow must be caught before it
    // wraps.
    for (const auto& c : cases) EXPECT_EQ(ParseUnsigned(c.text, c.max), c.want) << '"' << c.text << '"';
}

// ParseAmount adds a decimal fraction with digits on both sides of the point; hex stays whole, and
// exponents, signs and values over the bound fail.
TEST(CliNumbers, AmountsTakeAFraction) {
    EXPECT_EQ(cli::ParseAmount("4", 1000), 4.0);
    EXPECT_EQ(cli::ParseAmount("2.5", 1000), 2.5);
    EXPECT_EQ(cli::ParseAmount("0x10", 1000), 16.0);
    for (const char* bad : {"", ".5", "2.", "1.2.3", "-1", "1001", "abc", "1e3"})
        EXPECT_EQ(cli::ParseAmount(bad, 1000), std::nullopt) << bad;
}

// Bytes are pairs of hex digits, with each group optionally 0x-prefixed, split by blanks, tabs or
// commas or run together; a leftover odd digit, a dash or a bare prefix fails.
TEST(CliHexBytes, GroupsWithAndWithoutSpaces) {
    using B = std::vector<std::uint8_t>;
    const B want = {0x5A, 0xA5, 0x3C, 0xC3};
    for (const char* text : {"5A A5 3C C3", "5AA53CC3", "5a a53c,c3", "  5AA5\t3CC3 ", "0x5AA5 0x3CC3"})
        EXPECT_EQ(cli::ParseHexBytes(text), want) << text;
    for (const char* bad : {"", "   ", "5", "5A A", "5G", "0x", "5A-A5", "0x5"})
        EXPECT_EQ(cli::ParseHexBytes(bad), std::nullopt) << bad;
}

// Each line holds 16 bytes in two groups of 8 after a 4-digit hex address that counts on (0x1FF8 +
// 16 = 0x2008), and the zero byte shows as '.' in the text column.
TEST(CliHexDump, AddressesBytesAndText) {
    std::vector<std::uint8_t> bytes;
    for (int i = 0; i < 18; ++i) bytes.push_back(static_cast<std::uint8_t>(0x40 + i));
    bytes[1] = 0x00;
    // A full line has 48 characters of bytes before the text bar (23 + 2 + 23); the 2 leftover
    // bytes take 5 characters, and 43 spaces make up the same 48.
    EXPECT_EQ(cli::HexDump(bytes, 0x1FF8),
              "1FF8  40 00 42 43 44 45 46 47  48 49 4A 4B 4C 4D 4E 4F  |@.BCDEFGHIJKLMNO|\n"
              // The short line keeps the text column where the full one has it.
              "2008  50 51" + std::string(43, ' ') + "  |PQ|\n");
    // HexBytes gives uppercase two-digit bytes joined by single spaces.
    EXPECT_EQ(cli::HexBytes(std::vector<std::uint8_t>{0x07, 0xFF}), "07 FF");
}

// Columns are two spaces apart and padded by display width, so 裝置 needs one space to reach the 5
// of "Mouse"; ID is right-aligned to the 3 of "120", and empty trailing cells leave no trailing
// blanks.
TEST(CliTable, ColumnsAlignByDisplayWidth) {
    using A = cli::Table::Align;
    cli::Table t({{"ID", A::Right}, {"NAME"}, {"PATH"}});
    t.Add({"10", "Mouse", "a"});
    t.Add({"120", "裝置", "bb"});  // two wide characters: four columns
    t.Add({"7", "", ""});
    EXPECT_EQ(t.Render(),
              " ID  NAME   PATH\n"
              " 10  Mouse  a\n"
              "120  裝置   bb\n"
              "  7\n");
}

// Display width counts "Maus " as 5, ä as 1, 裝 and the mouse symbol as 2 each, plus the two other
// spaces: 5 + 1 + 1 + 2 + 1 + 2 = 12.
TEST(CliText, Utf16RoundTripAndWidth) {
    const std::u16string wide = u"Maus \u00e4 \u88dd \U0001F5B1";
    EXPECT_EQ(cli::Utf16(cli::Utf8(wide)), wide);
    EXPECT_EQ(cli::DisplayWidth(cli::Utf8(wide)), 12u);
    // An unpaired surrogate becomes U+FFFD (EF BF BD), and conversion stops at the terminating
    // zero before the count of 10.
    const char16_t unpaired[] = {u'a', 0xD800, u'b', 0};
    EXPECT_EQ(cli::Utf8(unpaired, 10), "a\xEF\xBF\xBD" "b");
    // With no terminator, the count alone bounds the read: 2 of the 3 units.
    const char16_t noEnd[] = {u'a', u'b', u'c'};
    EXPECT_EQ(cli::Utf8(noEnd, 2), "ab");
}

TEST(CliProgress, BarWithTimeLeft) {
    EXPECT_EQ(cli::ProgressBar(50, 4000, 10), "[#####.....]  50.0 %  elapsed 4.0 s  left 4.0 s");
    EXPECT_EQ(cli::ProgressBar(0, 100, 4), "[....]   0.0 %  elapsed 0.1 s");
    EXPECT_EQ(cli::ProgressBar(130, 65000, 4), "[####] 100.0 %  elapsed 1 m 05 s");
    // The fraction is dropped, not rounded: 99.7 reads 99.
    EXPECT_EQ(cli::ProgressPlain(99.7), "99 %");
}

// Slots 1 and 3 are marked by a first byte of 1, the name ends in one CJK character, and both
// strings are copied with their terminating zero.
AM_ITEM_DEF Receiver() {
    AM_ITEM_DEF rec{};
    rec.type = 14;
    rec.uniqueId = 70;
    rec.vendorId = 0x1a2b;
    rec.productId = 0x0107;
    rec.code3 = 2;
    rec.firmwareRev = 8;
    rec.slots[1].bytes[0] = 1;
    rec.slots[3].bytes[0] = 1;
    const char16_t name[] = u"PAR_RX \u88dd";
    std::memcpy(rec.name, name, sizeof name);
    const char16_t path[] = u"\\\\?\\hid#vid_1a2b&pid_0107#8&5ce1006#{4d1e55b2}";
    std::memcpy(rec.path, path, sizeof path);
    return rec;
}

TEST(CliRecords, DeviceJsonHasTheDocumentedKeysAsNumbers) {
    // RowOf with true yields a "logic" record and with false (below) a "device" one; the JSON
    // keeps ids and codes as numbers, not hex text, and lists the marked slots by index.
    const nlohmann::json j = cli::DeviceJson(cli::RowOf(Receiver(), true));
    EXPECT_EQ(j["uniqueId"], 70);
    EXPECT_EQ(j["record"], "logic");
    EXPECT_EQ(j["txIndex"], 0);
    EXPECT_EQ(j["type"], 14);
    EXPECT_EQ(j["name"], "PAR_RX 裝");
    EXPECT_EQ(j["vendorId"], 0x1a2b);
    EXPECT_EQ(j["productId"], 0x0107);
    EXPECT_EQ(j["code3"], 2);
    EXPECT_EQ(j["firmwareRev"], 8);
    EXPECT_EQ(j["slots"], nlohmann::json::array({1, 3}));
    EXPECT_EQ(j["path"], "\\\\?\\hid#vid_1a2b&pid_0107#8&5ce1006#{4d1e55b2}");
    // Round trip through text, as a reader of `list --json` gets it.
    EXPECT_EQ(nlohmann::json::parse(j.dump()), j);
}

TEST(CliRecords, DeviceTableRow) {
    // In the table the vendor and product ids appear as four lowercase hex digits and the slots
    // are joined by commas.
    const std::string table = cli::DeviceTable({cli::RowOf(Receiver(), false)});
    EXPECT_NE(table.find("70  device   0    14  PAR_RX 裝  1a2b  0107  0/0/2   8  1,3"), std::string::npos)
        << table;
}

TEST(CliEvents, VendorReportFirmwareAndKey) {
    // Event 8: the report record as the library lays it out.
    const char16_t path[] = u"\\\\?\\HID#VID_1A2B&PID_0101#X";
    std::uint8_t record[1776] = {};
    const char16_t* p = path;
    // The record starts with the path pointer's own bytes, so every offset below follows the
    // pointer size: head is 8 on 64-bit builds and 4 on 32-bit ones.
    std::memcpy(record, &p, sizeof p);
    const std::size_t head = sizeof p;
    record[head] = 0x00;       // key byte
    record[head + 4] = 3;      // payload length
    record[head + 5] = 0x07;   // report id
    record[head + 6] = 0x01;
    record[head + 7] = 0x00;
    record[head + 8] = 0x01;
    // With a payload length of 3, "bytes" shows four: the report id followed by three more; the
    // fourth field, 0x40, comes back as flags.
    nlohmann::json j = cli::DecodeEvent({AM_EVENT_VENDOR_REPORT, record, 0, 0x40});
    EXPECT_EQ(j["event"], 8);
    EXPECT_EQ(j["reportId"], 7);
    EXPECT_EQ(j["bytes"], "07 01 00 01");
    EXPECT_EQ(j["flags"], 0x40);
    EXPECT_EQ(j["path"], "\\\\?\\HID#VID_1A2B&PID_0101#X");
    // EventText prints the uniqueId it finds in the JSON, so one is set by hand here.
    j["uniqueId"] = 10;
    EXPECT_EQ(cli::EventText(j), " 8 vendor-report  id 10  07 01 00 01  \\\\?\\HID#VID_1A2B&PID_0101#X");

    // Status 0x21 decodes as "finished" and 0x14 as a refusal, while 60 and 1500 come back as
    // uniqueId and elapsedMs.
    AM_FIRMWARE_PROGRESS fw{0x21, 60, 100.0f, 1500};
    j = cli::DecodeEvent({AM_EVENT_FIRMWARE, &fw, 0, 0});
    EXPECT_EQ(j["uniqueId"], 60);
    EXPECT_EQ(j["state"], "finished");
    EXPECT_EQ(j["elapsedMs"], 1500);
    fw.status = 0x14;
    EXPECT_EQ(cli::DecodeEvent({AM_EVENT_FIRMWARE, &fw, 0, 0})["state"], "refused (same version)");

    // Only the modifiers, the virtual key and the down flag are checked; 0x1E is passed but not
    // looked at.
    std::int32_t key[4] = {0x102, 0x41, 0x1E, 1};
    j = cli::DecodeEvent({AM_EVENT_KEY, key, 0, 0});
    EXPECT_EQ(j["modifiers"], 2);
    EXPECT_EQ(j["virtualKey"], 0x41);
    EXPECT_EQ(j["down"], 1);

    AM_ITEM_DEF rec = Receiver();
    // The logic-changed text line shows the device's id, type and name.
    j = cli::DecodeEvent({AM_EVENT_LOGIC_CHANGED, &rec, 0, 0});
    EXPECT_EQ(j["uniqueId"], 70);
    EXPECT_EQ(cli::EventText(j), " 7 logic-changed  id 70  type 14  PAR_RX 裝");
}

}  // namespace

namespace {

TEST(CliSelector, IdsUsbIdsAndPathsWithATransmitter) {
    using K = cli::Selector::Kind;
    auto sel = cli::ParseSelector("70");
    ASSERT_TRUE(sel);
    EXPECT_EQ(sel->kind, K::UniqueId);
    EXPECT_EQ(sel->uniqueId, 70u);
    sel = cli::ParseSelector("0x46/3");
    ASSERT_TRUE(sel);
    EXPECT_EQ(sel->uniqueId, 70u);
    EXPECT_EQ(sel->tx, 3);
    sel = cli::ParseSelector("1a2b:107/1");
    ASSERT_TRUE(sel);
    EXPECT_EQ(sel->kind, K::UsbIds);
    EXPECT_EQ(sel->vendorId, 0x1a2b);
    EXPECT_EQ(sel->productId, 0x0107);
    EXPECT_EQ(sel->tx, 1);
    sel = cli::ParseSelector("\\\\?\\HID#VID_1A2B&PID_0107#8&5ce1006#{4d1e55b2}/5");
    ASSERT_TRUE(sel);
    EXPECT_EQ(sel->kind, K::Path);
    EXPECT_EQ(sel->path, "\\\\?\\HID#VID_1A2B&PID_0107#8&5ce1006#{4d1e55b2}");
    EXPECT_EQ(sel->tx, 5);
    for (const char* bad : {"", "0", "x", "70/0", "70/6", "70/", "1a2b:", ":0107", "1a2b0:0107", "1a2g:0107",
                            "12345678901", "hid#vid_1a2b"})
        EXPECT_FALSE(cli::ParseSelector(bad)) << bad;
}

}  // namespace

namespace {

TEST(CliWords, BlanksAndQuotes) {
    using W = std::vector<std::string>;
    // Words split on blanks and tabs; quotes keep blanks inside one word, can sit within a word
    // and join its pieces, "" makes an empty word, and an unclosed quote fails the whole line.
    EXPECT_EQ(cli::SplitWords("  eeprom  read 70\t0 4 "), (W{"eeprom", "read", "70", "0", "4"}));
    EXPECT_EQ(cli::SplitWords("write 70 0 \"5A A5 3C\""), (W{"write", "70", "0", "5A A5 3C"}));
    EXPECT_EQ(cli::SplitWords("save \"\" x"), (W{"save", "", "x"}));
    EXPECT_EQ(cli::SplitWords("a\"b c\"d"), (W{"ab cd"}));
    EXPECT_EQ(cli::SplitWords(""), W{});
    EXPECT_EQ(cli::SplitWords("save \"Lab combo"), std::nullopt);
}

}  // namespace

// Directions 1 and −1 read right and left, windows print as eight hex digits, a class chain is
// joined in its given order with " < ", a null window reads none, lParam −1 prints as 0xFFFFFFFF,
// and wParam 7864320 is 0x00780000.
TEST(CliRules, ExplanationInWords) {
    const auto e = nlohmann::json::parse(R"({
        "direction": 1,
        "foreground": {"window": 4096, "classChain": ["AppFrame"], "app": "app.exe"},
        "focus": {"window": 4112, "classChain": ["Edit", "AppFrame"], "app": "app.exe"},
        "underCursor": null,
        "rules": ["user rule 2: app \"app.exe\" of the target window: horizontalWheel"],
        "messages": [{"window": 4112, "class": "Edit", "message": "WM_MOUSEHWHEEL",
                      "wParam": 7864320, "lParam": -1}]})");
    EXPECT_EQ(cli::ExplanationText(e),
              "direction     right\n"
              "foreground    0x00001000  AppFrame  (app.exe)\n"
              "focus         0x00001010  Edit < AppFrame  (app.exe)\n"
              "under cursor  none\n"
              "rule          user rule 2: app \"app.exe\" of the target window: horizontalWheel\n"
              "would post    WM_MOUSEHWHEEL to 0x00001010 (Edit)  wParam 0x00780000  lParam 0xFFFFFFFF\n");
    // With no rules and no messages, the text names the scroll-bar messages as the fallback and
    // posts nothing.
    const auto nothing = nlohmann::json::parse(R"({"direction": -1, "rules": [], "messages": []})");
    const std::string text = cli::ExplanationText(nothing);
    EXPECT_NE(text.find("rule          none: the scroll-bar messages\n"), std::string::npos) << text;
    EXPECT_NE(text.find("would post    nothing\n"), std::string::npos) << text;
    EXPECT_NE(text.find("direction     left\n"), std::string::npos) << text;
}
