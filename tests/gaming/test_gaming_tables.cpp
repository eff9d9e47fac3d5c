// The macro table readers and the allocator's pieces on bytes alone: damaged
// entries, gaps and best fit, record heads that claim more than they hold.
#include <gtest/gtest.h>

#include <vector>

#include "devicelib/gaming/macro_table.h"

using namespace amlib::gaming;

namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr DataArea kArea{1000, 2000};

TableBlock Block(std::initializer_list<std::tuple<int, std::uint32_t, std::uint32_t>> entries) {
    TableBlock b{};
    for (const auto& [slot, addr, len] : entries) PutEntry(b, slot, addr, len);
    return b;
}

}  // namespace

TEST(GamingTables, EntriesOutsideTheAreaReadAsFree) {
    const struct {
        const char* what;
        std::uint32_t addr, len;
        bool used;
    } cases[] = {
        {"inside", 1000, 100, true},           {"up to the end", 1900, 100, true},
        {"address 0", 0, 10, false},           {"address 0xFFFF", 0xFFFF, 10, false},
        {"before the area", 999, 10, false},   {"runs past the end", 1950, 51, false},
        {"starts at the end", 2000, 1, false}, {"length 0", 1200, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const MacroTable t = ParseTable(Block({{3, c.addr, c.len}}), kArea);
        EXPECT_EQ(t.slots[3].used, c.used);
    }
    // A short block reads as an empty table.
    const Bytes shortBlock(399, 0x11);
    const MacroTable t = ParseTable(shortBlock, kArea);
    EXPECT_EQ(FirstFreeSlot(t), 0);
}

TEST(GamingTables, GapsInOrderAndBestFit) {
    // Records at 1100-1200 (slot 5), 1300-1350 (slot 1), 1350-1400 (slot 9).
    const MacroTable t = ParseTable(Block({{5, 1100, 100}, {1, 1300, 50}, {9, 1350, 50}}), kArea);
    const std::vector<Gap> gaps = FreeGaps(t, -1, kArea);
    // From the area start, then from each record's end in slot order (slot
    // 1's end is slot 9's start: an empty gap, dropped).
    ASSERT_EQ(gaps.size(), 3u);
    EXPECT_EQ(gaps[0].begin, 1000u);
    EXPECT_EQ(gaps[0].end, 1100u);
    EXPECT_EQ(gaps[1].begin, 1200u);
    EXPECT_EQ(gaps[1].end, 1300u);
    EXPECT_EQ(gaps[2].begin, 1400u);
    EXPECT_EQ(gaps[2].end, 2000u);
    EXPECT_EQ(BestFit(gaps, 100)->begin, 1000u) << "the first of two equal fits";
    EXPECT_EQ(BestFit(gaps, 101)->begin, 1400u);
    EXPECT_EQ(BestFit(gaps, 601), std::nullopt);
    // Ignoring slot 1 opens 1200-1350.
    const std::vector<Gap> without1 = FreeGaps(t, 1, kArea);
    EXPECT_EQ(BestFit(without1, 150)->begin, 1200u);
    EXPECT_EQ(UsedBytes(t, 1), 150u);
    EXPECT_EQ(UsedBytes(t, -1), 200u);
}

TEST(GamingTables, EqualGapsTakeTheFirst) {
    const MacroTable t = ParseTable(Block({{0, 1050, 50}, {1, 1200, 100}, {2, 1400, 600}}), kArea);
    // Gaps: 1000-1050 (50), 1100-1200 (100), 1300-1400 (100).
    EXPECT_EQ(BestFit(FreeGaps(t, -1, kArea), 60)->begin, 1100u);
}

TEST(GamingTables, OverlappingEntriesGiveNoGapInsideARecord) {
    const MacroTable t = ParseTable(Block({{0, 1000, 500}, {1, 1100, 50}}), kArea);
    for (const Gap& g : FreeGaps(t, -1, kArea)) EXPECT_GE(g.begin, 1500u);
}

TEST(GamingTables, CompactionInSlotOrder) {
    const MacroTable t = ParseTable(Block({{4, 1500, 30}, {2, 1800, 40}, {7, 1100, 10}}), kArea);
    const std::vector<Move> plan = CompactionPlan(t, 4, kArea);
    ASSERT_EQ(plan.size(), 2u);
    EXPECT_EQ(plan[0].slot, 2);
    EXPECT_EQ(plan[0].to, 1000u);
    EXPECT_EQ(plan[1].slot, 7);
    EXPECT_EQ(plan[1].to, 1040u);
}

TEST(GamingTables, RecordHeads) {
    Bytes rec = {5, 'a', 'b', 'c', 'd', 'e', 1, 2};
    auto h = ParseRecordHead(rec, 8);
    ASSERT_TRUE(h);
    EXPECT_EQ(h->nameLength, 5u);
    EXPECT_EQ(std::string(h->name.data(), 5), "abcde");
    EXPECT_FALSE(ParseRecordHead(rec, 5)) << "the name runs past the record";
    EXPECT_FALSE(ParseRecordHead({}, 8));
    // A name longer than 32 keeps 32 bytes; the head read may be shorter than the name.
    Bytes longName(40, 'n');
    longName[0] = 39;
    h = ParseRecordHead(std::span<const std::uint8_t>(longName).first(33), 40);
    ASSERT_TRUE(h);
    EXPECT_EQ(h->nameLength, 39u);

    TableEntry e{true, 1200, 8, 9};
    AM_GAMING_MACRO_DEF def;
    FillMacroDef(def, 3, e, rec, true);
    EXPECT_EQ(def.valid, 1);
    EXPECT_EQ(def.dataAddress, 1206u);
    EXPECT_EQ(def.dataLength, 2u);
    EXPECT_EQ(def.data[1], 2);
    delete[] def.buffer;
    // Asked with data but given only the head: no buffer.
    FillMacroDef(def, 3, e, std::span<const std::uint8_t>(rec).first(6), true);
    EXPECT_EQ(def.valid, 1);
    EXPECT_EQ(def.buffer, nullptr);
}
