// Macros in the gaming mice of the three families, through the exports on
// their virtual twins: where a save lands, compaction, the table entries and
// mode bytes as stored, the buttons that follow their macro, deletion, the
// answers for no room and bad arguments, the asynchronous forms, and a mouse
// that leaves the bus in the middle of a save.
#include <algorithm>
#include <map>

#include "devicelib/devices/device_list.h"
#include "devicelib/devices/family_gaming.h"
#include "devicelib/gaming/layout.h"
#include "devicelib/gaming/macro_table.h"
#include "tests/gaming/gaming_fixture.h"

using namespace gamingtest;

namespace {

class GamingMacros : public ::testing::TestWithParam<Family> {
protected:
    void SetUp() override {
        StartLibrary();
        mouse = PlaceMouse(GetParam().type);
        fast.emplace();
        TakeProgress();
    }
    const Family& fam() const { return GetParam(); }
    std::uint32_t AreaBytes() const { return fam().eepromEnd - fam().data; }

    // Stores a macro of `total` bytes in all (name and data) in the slot.
    AM_GAMING_MACRO_DEF Save(int slot, std::uint32_t total, std::uint8_t fill, int expect = 1) {
        const Bytes data(total - 33, fill);
        AM_GAMING_MACRO_DEF def = MacroDef("m" + std::to_string(slot), data);
        EXPECT_EQ(AM_GamingSaveMacro(mouse.uid, slot, &def, 0), expect);
        AM_GAMING_MACRO_DEF stored{};
        EXPECT_EQ(AM_GamingGetMacroInfo(mouse.uid, slot == 255 ? 0 : slot, &stored, 0), 1);
        return stored;
    }
    std::uint32_t Entry16(int slot, int half) const {
        const Bytes b = mouse.eeprom->Get(fam().table + 4 * slot + 2 * half, 2);
        return b[0] | (b[1] << 8);
    }
    std::uint8_t ModeByte(int slot) const { return mouse.eeprom->Get(fam().table + 320 + slot, 1)[0]; }

    Mouse mouse;
    std::optional<FastSleep> fast;
};

std::string FamilyName(const ::testing::TestParamInfo<Family>& info) {
    return "Family" + std::to_string(info.param.type);
}

bool Writes(const Mouse& m) {
    for (const Bytes& c : m.Commands()) {
        const bool write = m.type == 5 ? c[1] == 0x09 : m.type == 4 ? (c[1] == 1 && c[2] == 3) : c[1] == 3;
        if (write) return true;
    }
    return false;
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(Families, GamingMacros, ::testing::ValuesIn(kFamilies), FamilyName);

TEST_P(GamingMacros, SaveListAndReadBack) {
    const Bytes data = {0x10, 0x20, 0x30, 0x40, 0x50};
    AM_GAMING_MACRO_DEF def = MacroDef("Combo", data, 10);
    ASSERT_EQ(AM_GamingSaveMacro(mouse.uid, 7, &def, 0), 1);
    // The first gap is the area's start; the entry is slot 7's own, the mode
    // byte slot 7's own, whatever the gap's number.
    EXPECT_EQ(Entry16(7, 0), fam().data);
    EXPECT_EQ(Entry16(7, 1), 5u + 33u);
    EXPECT_EQ(ModeByte(7), 10);
    EXPECT_EQ(Entry16(0, 0), 0u) << "slot 0 untouched";
    EXPECT_EQ(mouse.eeprom->Get(2 * fam().table + 320, 1)[0], 0) << "no mode byte in the data area";
    Bytes record = {32, 'C', 'o', 'm', 'b', 'o'};
    record.resize(33, 0);
    record.insert(record.end(), data.begin(), data.end());
    EXPECT_EQ(mouse.eeprom->Get(fam().data, record.size()), record);

    AM_GAMING_MACRO_LIST_DEF list = AM_GamingGetMacroList(mouse.uid, 1);
    for (int i = 0; i < 80; ++i) {
        EXPECT_EQ(list.macros[i].index, i);
        EXPECT_EQ(list.macros[i].valid, i == 7 ? 1 : 0) << i;
    }
    const AM_GAMING_MACRO_DEF& m = list.macros[7];
    EXPECT_EQ(m.mode, 10);
    EXPECT_EQ(m.address, fam().data);
    EXPECT_EQ(m.dataAddress, fam().data + 33);
    EXPECT_EQ(m.totalLength, 38u);
    EXPECT_EQ(m.dataLength, 5u);
    EXPECT_STREQ(m.name, "Combo");
    ASSERT_NE(m.data, nullptr);
    EXPECT_EQ(Bytes(m.data, m.data + m.dataLength), data);
    AM_GamingFreeMacroList(&list);
    EXPECT_EQ(list.macros[7].buffer, nullptr);

    AM_GAMING_MACRO_DEF one{};
    ASSERT_EQ(AM_GamingGetMacroInfo(mouse.uid, 7, &one, 1), 1);
    EXPECT_EQ(Bytes(one.data, one.data + one.dataLength), data);
    AM_GamingFreeMacroBuffer(&one);
    EXPECT_EQ(one.buffer, nullptr);
    EXPECT_EQ(one.data, nullptr);

    const std::vector<Progress> events = TakeProgress();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().status, 1);
    EXPECT_EQ(events.back().percent, 100.0f);
    EXPECT_EQ(events.back().uniqueId, mouse.uid);
}

TEST_P(GamingMacros, ArgumentsOutOfRange) {
    AM_GAMING_MACRO_DEF def{};
    def.index = 0x5A;
    def.address = 0x12345678;
    EXPECT_EQ(AM_GamingGetMacroInfo(mouse.uid, 80, &def, 1), 5);
    EXPECT_EQ(def.index, 0x5A);
    EXPECT_EQ(def.address, 0x12345678u);
    EXPECT_EQ(AM_GamingGetMacroInfo(mouse.uid, -1, &def, 1), 5);

    const Bytes data = {1};
    AM_GAMING_MACRO_DEF good = MacroDef("x", data);
    AM_GAMING_MACRO_DEF noData = good;
    noData.data = nullptr;
    mouse.ClearLog();
    for (const auto& [index, d] :
         {std::pair{80, &good}, std::pair{254, &good}, std::pair{-1, &good}, std::pair{3, &noData}}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(AM_GamingSaveMacro(mouse.uid, index, d, 0), 5);
        const std::vector<Progress> events = TakeProgress();
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].status, 0x10);
    }
    EXPECT_EQ(AM_GamingDeleteMacro(mouse.uid, 80, 0), 5);
    EXPECT_EQ(AM_GamingDeleteMacro(mouse.uid, 255, 0), 5);
    EXPECT_FALSE(Writes(mouse));
}

TEST_P(GamingMacros, ModeOutsideTheMacroTypesBecomes8AndIndex255TakesTheFirstFreeSlot) {
    Save(0, 40, 1);
    Save(1, 40, 2);
    const Bytes data = {9, 9};
    AM_GAMING_MACRO_DEF def = MacroDef("free", data, 3);
    ASSERT_EQ(AM_GamingSaveMacro(mouse.uid, 255, &def, 0), 1);
    AM_GAMING_MACRO_DEF got{};
    ASSERT_EQ(AM_GamingGetMacroInfo(mouse.uid, 2, &got, 0), 1);
    EXPECT_EQ(got.valid, 1);
    EXPECT_STREQ(got.name, "free");
    EXPECT_EQ(got.mode, 8);
    EXPECT_EQ(ModeByte(2), 8);
}

TEST_P(GamingMacros, BestFitGapAndReplacement) {
    const AM_GAMING_MACRO_DEF a = Save(0, 100, 1);
    Save(1, 60, 2);
    const AM_GAMING_MACRO_DEF c = Save(2, 100, 3);
    Save(3, 40, 4);
    ASSERT_EQ(AM_GamingDeleteMacro(mouse.uid, 1, 0), 1);  // a 60-byte gap after slot 0
    // 50 bytes: the 60-byte gap fits best (the tail is larger).
    const AM_GAMING_MACRO_DEF d = Save(5, 50, 5);
    EXPECT_EQ(d.address, a.address + 100);
    // Replacing slot 2 with a longer record: its own bytes count as free.
    const AM_GAMING_MACRO_DEF c2 = Save(2, 110, 6);
    EXPECT_NE(c2.address, c.address);
    AM_GAMING_MACRO_DEF back{};
    ASSERT_EQ(AM_GamingGetMacroInfo(mouse.uid, 2, &back, 1), 1);
    EXPECT_EQ(back.dataLength, 77u);
    EXPECT_EQ(Bytes(back.data, back.data + back.dataLength), Bytes(77, 6));
    AM_GamingFreeMacroBuffer(&back);
}

TEST_P(GamingMacros, CompactsWhenNoGapFitsAndMovesTheButtons) {
    const std::uint32_t third = AreaBytes() / 3;
    const AM_GAMING_MACRO_DEF a = Save(0, third, 0xA1);
    Save(1, third, 0xB2);
    const AM_GAMING_MACRO_DEF c = Save(2, third - 100, 0xC3);
    // Buttons in two profiles run C; one in the current profile (0).
    const std::uint32_t ref = c.dataAddress;
    ASSERT_EQ(AM_GamingSetButtonType(mouse.uid, 0, 1, 9, ref & 0xFF, ref >> 8, 0), 1);
    ASSERT_EQ(AM_GamingSetButtonType(mouse.uid, 3, 2, 10, ref & 0xFF, ref >> 8, 0), 1);
    ASSERT_EQ(AM_GamingDeleteMacro(mouse.uid, 1, 0), 1);
    TakeProgress();
    mouse.ClearLog();
    // Fits neither the gap (a third) nor the tail, but the free bytes in all.
    const std::uint32_t total = third + 50;
    const AM_GAMING_MACRO_DEF d = Save(4, total, 0xD4);
    EXPECT_EQ(d.address, fam().data + third + (third - 100)) << "right after the compacted records";
    AM_GAMING_MACRO_LIST_DEF list = AM_GamingGetMacroList(mouse.uid, 1);
    EXPECT_EQ(list.macros[0].address, a.address);
    EXPECT_EQ(list.macros[2].address, fam().data + third);
    EXPECT_EQ(Bytes(list.macros[2].data, list.macros[2].data + list.macros[2].dataLength), Bytes(third - 133, 0xC3));
    EXPECT_EQ(Bytes(list.macros[4].data, list.macros[4].data + list.macros[4].dataLength), Bytes(total - 33, 0xD4));
    const std::uint32_t moved = list.macros[2].dataAddress;
    AM_GamingFreeMacroList(&list);
    for (const auto& [p, k, type] : {std::tuple{0, 1, 9}, std::tuple{3, 2, 10}}) {
        const AM_GAMING_BUTTON_INFO b = AM_GamingGetButtonInfo(mouse.uid, p, k);
        EXPECT_EQ(b.type, type);
        EXPECT_EQ(b.macroReference, moved);
        EXPECT_STREQ(b.macroName, "m2");
    }
    // Progress: 0, 20, 30..70 rising over the compacted bytes, 70, 90, 100.
    std::vector<Progress> events = TakeProgress();
    ASSERT_GE(events.size(), 6u);
    EXPECT_EQ(events.front().percent, 0.0f);
    EXPECT_EQ(events.back().percent, 100.0f);
    EXPECT_EQ(events.back().status, 1);
    int compacting = 0;
    for (std::size_t i = 1; i < events.size(); ++i) {
        EXPECT_GE(events[i].percent, events[i - 1].percent);
        if (events[i].percent > 30.0f && events[i].percent < 70.0f) ++compacting;
    }
    EXPECT_GT(compacting, 10);
    // The current profile's button moved, so the buttons were reloaded.
    const Bytes reload = mouse.type == 5   ? Bytes{0, 1, 4, 0}
                         : mouse.type == 4 ? Bytes{0, 8, 0, 0, 0, 0, 0x0C, 0x12}
                                           : Bytes{1, 0x14};
    bool reloaded = false;
    for (const Bytes& cmd : mouse.Commands()) reloaded |= std::equal(reload.begin() + 1, reload.end(), cmd.begin() + 1);
    EXPECT_TRUE(reloaded);
}

TEST_P(GamingMacros, NoRoomWritesNothing) {
    const std::uint32_t half = AreaBytes() / 2;
    Save(0, half, 1);
    Save(1, half - 10, 2);
    TakeProgress();
    mouse.ClearLog();
    const Bytes before = mouse.Memory();
    const Bytes data(20, 3);  // 53 bytes in all, 10 + the area's odd byte free
    AM_GAMING_MACRO_DEF def = MacroDef("big", data);
    EXPECT_EQ(AM_GamingSaveMacro(mouse.uid, 2, &def, 0), 32);
    EXPECT_FALSE(Writes(mouse));
    EXPECT_EQ(mouse.Memory(), before);
    const std::vector<Progress> events = TakeProgress();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().status, 0x0A);
    // A record longer than the table's 16-bit length has no room either.
    if (AreaBytes() > 0xFFFF) {
        const Bytes huge(0xFFFF, 1);
        AM_GAMING_MACRO_DEF h = MacroDef("huge", huge);
        EXPECT_EQ(AM_GamingDeleteMacro(mouse.uid, 0, 0), 1);
        EXPECT_EQ(AM_GamingDeleteMacro(mouse.uid, 1, 0), 1);
        EXPECT_EQ(AM_GamingSaveMacro(mouse.uid, 0, &h, 0), 32);
    }
}

TEST_P(GamingMacros, DeleteClearsTheEntryAndItsButtonsOnly) {
    const AM_GAMING_MACRO_DEF a = Save(0, 50, 1);
    const AM_GAMING_MACRO_DEF b = Save(1, 50, 2);
    ASSERT_EQ(AM_GamingSetButtonType(mouse.uid, 1, 0, 8, a.dataAddress & 0xFF, a.dataAddress >> 8, 0), 1);
    ASSERT_EQ(AM_GamingSetButtonType(mouse.uid, 4, 3, 9, a.dataAddress & 0xFF, a.dataAddress >> 8, 0), 1);
    ASSERT_EQ(AM_GamingSetButtonType(mouse.uid, 2, 0, 8, b.dataAddress & 0xFF, b.dataAddress >> 8, 0), 1);
    const std::uint8_t mode = ModeByte(0);
    TakeProgress();
    ASSERT_EQ(AM_GamingDeleteMacro(mouse.uid, 0, 0), 1);
    EXPECT_EQ(mouse.eeprom->Get(fam().table, 4), Bytes(4, 0));
    EXPECT_EQ(ModeByte(0), mode) << "the mode byte stays";
    for (const auto& [p, k] : {std::pair{1, 0}, std::pair{4, 3}}) {
        const AM_GAMING_BUTTON_INFO i = AM_GamingGetButtonInfo(mouse.uid, p, k);
        EXPECT_EQ(i.type, 0);
        EXPECT_EQ(i.value1, 0);
        EXPECT_EQ(i.value2, 0);
    }
    EXPECT_EQ(AM_GamingGetButtonInfo(mouse.uid, 2, 0).macroReference, b.dataAddress);
    EXPECT_EQ(TakeProgress().back().status, 1);
    // An empty slot: 1 and the finished event, nothing written.
    mouse.ClearLog();
    EXPECT_EQ(AM_GamingDeleteMacro(mouse.uid, 0, 0), 1);
    EXPECT_EQ(AM_GamingDeleteMacro(mouse.uid, 50, 0), 1);
    EXPECT_FALSE(Writes(mouse));
    const std::vector<Progress> events = TakeProgress();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].status, 1);
}

TEST_P(GamingMacros, VanishingInTheMiddleOfASaveLeavesAParsableTable) {
    const std::uint32_t third = AreaBytes() / 3;
    // The writes the mouse takes before it leaves the bus, and the new
    // record's length: longer than the gap (the save compacts, and the mouse
    // leaves during the compaction), or one that fits the gap (it leaves
    // while the record is written).
    const struct {
        int afterWrites;
        std::uint32_t total;
    } cases[] = {{1, third + 53}, {3, third + 53}, {20, third + 53}, {1, third - 10}, {2, third - 10}};
    int n = 10;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.afterWrites << " writes, " << c.total << " bytes");
        Mouse m = PlaceMouse(mouse.type, n++);
        Bytes data(third - 33, 0x11);
        AM_GAMING_MACRO_DEF d = MacroDef("x", data);
        ASSERT_EQ(AM_GamingSaveMacro(m.uid, 0, &d, 0), 1);
        ASSERT_EQ(AM_GamingSaveMacro(m.uid, 1, &d, 0), 1);
        Bytes tail(third - 133, 0x22);
        AM_GAMING_MACRO_DEF t = MacroDef("y", tail);
        ASSERT_EQ(AM_GamingSaveMacro(m.uid, 2, &t, 0), 1);
        ASSERT_EQ(AM_GamingDeleteMacro(m.uid, 0, 0), 1);
        TakeProgress();
        m.vanishAfterWrites->store(c.afterWrites);
        Bytes big(c.total - 33, 0x33);
        AM_GAMING_MACRO_DEF b = MacroDef("z", big);
        EXPECT_EQ(AM_GamingSaveMacro(m.uid, 5, &b, 0), 0);
        const std::vector<Progress> events = TakeProgress();
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events.back().status, 2);
        // Every entry the readers take stays inside the area, and the new
        // slot points at nothing half-written.
        const Bytes block = m.eeprom->Get(fam().table, 400);
        for (int i = 0; i < 80; ++i) {
            const std::uint32_t addr = block[4 * i] | (block[4 * i + 1] << 8);
            const std::uint32_t len = block[4 * i + 2] | (block[4 * i + 3] << 8);
            if (addr == 0 || addr == 0xFFFF) continue;
            EXPECT_NE(i, 5);
            EXPECT_GE(addr, fam().data) << "slot " << i;
            EXPECT_LE(addr + len, fam().eepromEnd) << "slot " << i;
        }
    }
}

namespace {

// A macro record as the mouse keeps it: name length 32, the name padded
// with zeros, the data.
Bytes Record(const std::string& name, std::uint32_t total, std::uint8_t fill) {
    Bytes r(total, fill);
    r[0] = 32;
    std::fill(r.begin() + 1, r.begin() + 33, 0);
    std::copy(name.begin(), name.end(), r.begin() + 1);
    return r;
}

}  // namespace

// Replacing a macro: whatever write the mouse leaves the bus after, the
// slot's entry points at the old record with its bytes intact (and its old
// mode), at the new record whole (with its new mode), or nowhere; never at
// bytes partly overwritten. Two layouts put the new record over the old
// one's bytes: the best-fitting gap is the one the old record leaves, or no
// gap fits and the area is compacted.
TEST_P(GamingMacros, VanishingInTheMiddleOfAReplacementLeavesTheSlotOldOrEmpty) {
    struct Stored {
        int slot;
        std::uint32_t offset, total;  // offset from the area's start
    };
    const struct {
        const char* what;
        std::vector<Stored> others;
        Stored replaced;
        std::uint32_t newTotal;
    } layouts[] = {
        // Gaps ignoring slot 1: 200 bytes where it lies, and the 200 at the end.
        {"best fit over its own bytes", {{0, 0, 100}, {2, 300, 100}}, {1, 100, 200}, 150},
        // Gaps ignoring slot 3: 100 and 300; 350 fits neither but the 400 free.
        {"compacted over its own bytes", {{0, 0, 100}, {2, 200, 100}}, {3, 300, 100}, 350},
    };
    constexpr std::uint32_t kArea = 600;
    int n = 100;
    for (const auto& l : layouts) {
        bool finished = false;
        int empties = 0;
        for (int k = 1; k < 200 && !finished; ++k) {
            SCOPED_TRACE(testing::Message() << l.what << ", mouse leaves after " << k << " writes");
            Mouse m = PlaceMouse(mouse.type, n++);
            {
                // A small area keeps the number of writes small.
                std::lock_guard<std::mutex> lock(amlib::Lists().lock);
                AM_ITEM_DEF* rec = amlib::FindDeviceByUniqueIdLocked(m.uid);
                ASSERT_NE(rec, nullptr);
                amlib::gaming::StoreEepromSize(*rec, fam().data + kArea + (fam().type == 5 ? 2 : 0));
            }
            auto put = [&](const Stored& st, const Bytes& record, std::uint8_t mode) {
                const std::uint32_t at = fam().data + st.offset;
                m.eeprom->Put(at, record);
                const Bytes entry = {static_cast<std::uint8_t>(at), static_cast<std::uint8_t>(at >> 8),
                                     static_cast<std::uint8_t>(st.total), static_cast<std::uint8_t>(st.total >> 8)};
                m.eeprom->Put(fam().table + 4 * st.slot, entry);
                m.eeprom->Put(fam().table + 320 + st.slot, Bytes{mode});
            };
            for (const Stored& o : l.others) put(o, Record("other", o.total, 0x40), 8);
            const Bytes oldRecord = Record("old", l.replaced.total, 0x11);
            put(l.replaced, oldRecord, 8);
            const Bytes oldEntry = m.eeprom->Get(fam().table + 4 * l.replaced.slot, 4);
            const Bytes newRecord = Record("new", l.newTotal, 0xEE);
            const Bytes data(newRecord.begin() + 33, newRecord.end());
            AM_GAMING_MACRO_DEF def = MacroDef("new", data, 9);
            TakeProgress();
            m.vanishAfterWrites->store(k);
            finished = AM_GamingSaveMacro(m.uid, l.replaced.slot, &def, 0) == 1;

            const Bytes entry = m.eeprom->Get(fam().table + 4 * l.replaced.slot, 4);
            const std::uint32_t addr = entry[0] | (entry[1] << 8), total = entry[2] | (entry[3] << 8);
            const std::uint8_t mode = m.eeprom->Get(fam().table + 320 + l.replaced.slot, 1)[0];
            if (addr == 0 || addr == 0xFFFF) {
                EXPECT_FALSE(finished);
                ++empties;
            } else if (entry == oldEntry) {
                EXPECT_FALSE(finished);
                EXPECT_EQ(m.eeprom->Get(addr, total), oldRecord) << "the old entry over other bytes";
                EXPECT_EQ(mode, 8);
            } else {
                ASSERT_EQ(total, l.newTotal) << "an entry neither old nor new";
                EXPECT_EQ(m.eeprom->Get(addr, total), newRecord);
                EXPECT_EQ(mode, 9);
            }
        }
        EXPECT_TRUE(finished) << l.what << ": the save without a loss";
        EXPECT_GT(empties, 0) << l.what << ": losses in the middle";
    }
}

TEST_P(GamingMacros, AsynchronousSaveAndDelete) {
    const Bytes data = {4, 5, 6};
    AM_GAMING_MACRO_DEF def = MacroDef("async", data, 9);
    ASSERT_EQ(AM_GamingSaveMacro(mouse.uid, 3, &def, 1), 1);
    ASSERT_TRUE(WaitForStatus(1, 20000));
    AM_GAMING_MACRO_DEF got{};
    ASSERT_EQ(AM_GamingGetMacroInfo(mouse.uid, 3, &got, 1), 1);
    EXPECT_EQ(Bytes(got.data, got.data + got.dataLength), data);
    AM_GamingFreeMacroBuffer(&got);
    TakeProgress();
    ASSERT_EQ(AM_GamingDeleteMacro(mouse.uid, 3, 1), 1);
    ASSERT_TRUE(WaitForStatus(1, 20000));
    ASSERT_EQ(AM_GamingGetMacroInfo(mouse.uid, 3, &got, 0), 1);
    EXPECT_EQ(got.valid, 0);
}

TEST_P(GamingMacros, AsynchronousOperationsTakeTurns) {
    // Saves and a delete started back to back: each reads the whole table
    // before it writes, so they must not overlap.
    const Bytes a(300, 0xA1), b(200, 0xB2), c(100, 0xC3);
    AM_GAMING_MACRO_DEF da = MacroDef("a", a), db = MacroDef("b", b), dc = MacroDef("c", c);
    ASSERT_EQ(AM_GamingSaveMacro(mouse.uid, 255, &da, 1), 1);
    ASSERT_EQ(AM_GamingSaveMacro(mouse.uid, 255, &db, 1), 1);
    ASSERT_EQ(AM_GamingSaveMacro(mouse.uid, 255, &dc, 1), 1);
    ASSERT_TRUE(WaitForStatus(1, 30000, 3));
    AM_GAMING_MACRO_LIST_DEF list = AM_GamingGetMacroList(mouse.uid, 1);
    std::map<std::string, Bytes> found;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> spans;
    for (const AM_GAMING_MACRO_DEF& d : list.macros) {
        if (!d.valid) continue;
        found[d.name] = Bytes(d.data, d.data + d.dataLength);
        spans.emplace_back(d.address, d.address + d.totalLength);
    }
    AM_GamingFreeMacroList(&list);
    EXPECT_EQ(found, (std::map<std::string, Bytes>{{"a", a}, {"b", b}, {"c", c}}));
    std::sort(spans.begin(), spans.end());
    for (std::size_t i = 1; i < spans.size(); ++i) EXPECT_LE(spans[i - 1].second, spans[i].first);
}

TEST_P(GamingMacros, AnOperationStartedFromTheCallbackOfAnotherIsRefused) {
    // A client that saves again from inside a progress event of a save, on
    // the same thread, would otherwise wait for itself.
    static std::atomic<unsigned> uid{0};
    static std::atomic<int> nested{-1};
    uid = mouse.uid;
    gAlsoCall = [](const AM_CALLBACK_EVENT& e) {
        const auto* p = static_cast<const AM_GAMING_PROGRESS_DEF*>(e.data);
        if (p->percent != 20.0f || nested.load() != -1) return;
        nested = -2;
        const Bytes x = {1};
        AM_GAMING_MACRO_DEF d = MacroDef("nested", x);
        nested = AM_GamingSaveMacro(uid.load(), 9, &d, 0);
    };
    const Bytes data = {7, 7};
    AM_GAMING_MACRO_DEF def = MacroDef("outer", data);
    EXPECT_EQ(AM_GamingSaveMacro(mouse.uid, 2, &def, 0), 1);
    EXPECT_EQ(nested.load(), 0);
    AM_GAMING_MACRO_DEF got{};
    ASSERT_EQ(AM_GamingGetMacroInfo(mouse.uid, 9, &got, 0), 1);
    EXPECT_EQ(got.valid, 0);
    ASSERT_EQ(AM_GamingGetMacroInfo(mouse.uid, 2, &got, 0), 1);
    EXPECT_STREQ(got.name, "outer");
    gAlsoCall = nullptr;
}
