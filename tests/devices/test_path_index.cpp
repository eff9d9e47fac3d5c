// The device list's path index answers exactly what a scan of every record
// answers: the same-path match of the vendor report decoder (without regard
// to case), and the
// find-by-path rule (key, container-id fallback, unique id, first match in
// list order). Each case holds the two side by side.
#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "devicelib/devices/container_ids.h"
#include "devicelib/devices/device_list.h"
#include "devicelib/util/text.h"

namespace {

using amlib::Lists;

void List(const std::u16string& path, std::uint32_t uniqueId) {
    AM_ITEM_DEF rec;
    std::memset(&rec, 0, sizeof rec);
    rec.type = 2;
    rec.uniqueId = uniqueId;
    amlib::CopyToField(rec.path, path);
    std::lock_guard<std::mutex> lock(Lists().lock);
    Lists().devices.push_back(rec);
    amlib::NoteDevicesChangedLocked();
}

// Unique id of the answer (0 for none) by the index and by the scan.
struct Answers {
    std::uint32_t indexed, scanned;
};
Answers FindByPath(const std::u16string& path, std::uint32_t uniqueId = 0) {
    std::lock_guard<std::mutex> lock(Lists().lock);
    const AM_ITEM_DEF* a = amlib::FindByPathLocked(path.c_str(), uniqueId);
    const AM_ITEM_DEF* b = amlib::FindByPathScanLocked(path.c_str(), uniqueId);
    return {a ? a->uniqueId : 0, b ? b->uniqueId : 0};
}
Answers FindExact(const std::u16string& path) {
    std::lock_guard<std::mutex> lock(Lists().lock);
    const AM_ITEM_DEF* a = amlib::FindBySamePathLocked(path);
    const AM_ITEM_DEF* b = amlib::FindBySamePathScanLocked(path);
    return {a ? a->uniqueId : 0, b ? b->uniqueId : 0};
}

class PathIndex : public ::testing::Test {
protected:
    void SetUp() override { amlib::ClearLists(); }
};

const std::u16string kGuid = u"#{4d1e55b2-f16f-11cf-88cb-001111000030}";
std::u16string Collection(const char16_t* ids, const char16_t* instance) {
    return std::u16string(u"\\\\?\\hid#") + ids + u"#" + instance + kGuid;
}

TEST_F(PathIndex, AnswersAsTheScanDoes) {
    // Two collections of one receiver (first listed wins), a mouse stored in
    // upper case, a device whose key is shorter than the index's segment, one
    // known only by container id, and two records with one exact path.
    List(Collection(u"vid_248a&pid_8266&mi_01&col02", u"7&1a2b3c4d&0&0001"), 10);
    List(Collection(u"vid_248a&pid_8266&mi_01&col03", u"7&1a2b3c4d&0&0002"), 20);
    List(u"\\\\?\\HID#VID_046D&PID_C52B&MI_02&Col01#8&2F0A11&0&0000" + kGuid, 30);
    List(Collection(u"vid_1111&pid_2222", u"9&ab"), 40);
    List(u"\\\\?\\hid#vid_3333&pid_4444&mi_00#a&55aa66bb&0&0000" + kGuid, 50);
    List(u"\\\\?\\hid#vid_5555&pid_6666#b&77&0&0000" + kGuid, 60);
    List(u"\\\\?\\hid#vid_5555&pid_6666#b&77&0&0000" + kGuid, 70);
    amlib::SetContainerId(u"\\\\?\\hid#vid_3333&pid_4444&mi_00#a&55aa66bb&0&0000" + kGuid, u"{c-1}");
    amlib::SetContainerId(u"\\\\?\\hid#vid_9999&pid_0001&col01#z&00&0&0000" + kGuid, u"{c-1}");
    // An upper-case stored path finds its container id as a lower-case one does.
    amlib::SetContainerId(u"\\\\?\\hid#vid_046d&pid_c52b&mi_02&col01#8&2f0a11&0&0000" + kGuid, u"{c-2}");
    amlib::SetContainerId(u"\\\\?\\hid#vid_7777&pid_0001#q&11&0&0000" + kGuid, u"{c-2}");

    const struct {
        const char* what;
        std::u16string path;
        std::uint32_t uniqueId;
        std::uint32_t expected;
    } cases[] = {
        {"a sibling collection finds the first listed",
         Collection(u"vid_248a&pid_8266&mi_01&col04", u"7&1a2b3c4d&0&0003"), 0, 10},
        {"an upper-case record by its raw-input name",
         u"\\\\?\\HID#VID_046D&PID_C52B&MI_02&Col02#8&2f0a11&0&0001" + kGuid, 0, 30},
        {"a key shorter than a segment", Collection(u"vid_1111&pid_2222&col01", u"9&ab"), 0, 40},
        {"a key that matches nothing, same container", u"\\\\?\\hid#vid_9999&pid_0001&col01#z&00&0&0000" + kGuid,
         0, 50},
        {"the container by the part before \"{\"", u"\\\\?\\hid#vid_9999&pid_0001&col01#z&00&0&0000#{other}", 0,
         50},
        {"a container whose only record is stored in upper case",
         u"\\\\?\\hid#vid_7777&pid_0001#q&11&0&0000" + kGuid, 0, 30},
        {"nothing, with a unique id to fall back on", Collection(u"vid_0000&pid_0000", u"f&ffffffff&0&0000"), 40,
         40},
        {"nothing, with an unknown unique id", Collection(u"vid_0000&pid_0000", u"f&ffffffff&0&0000"), 45, 0},
        {"equal paths give the first", u"\\\\?\\hid#vid_5555&pid_6666#b&77&0&0000" + kGuid, 0, 60},
        {"19 characters", u"\\\\?\\hid#vid_5555&pid", 10, 0},
        {"no key", u"\\\\?\\hid#vid_5555&pid_6666&col01", 10, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Answers a = FindByPath(c.path, c.uniqueId);
        EXPECT_EQ(a.scanned, c.expected) << "the reference scan itself";
        EXPECT_EQ(a.indexed, a.scanned);
        const Answers e = FindExact(c.path);
        EXPECT_EQ(e.indexed, e.scanned);
    }
    EXPECT_EQ(FindExact(u"\\\\?\\hid#vid_5555&pid_6666#b&77&0&0000" + kGuid).indexed, 60u);
    // Windows compares paths without regard to case: raw input's spelling finds enumeration's.
    EXPECT_EQ(FindExact(u"\\\\?\\HID#VID_5555&PID_6666#B&77&0&0000" + kGuid).indexed, 60u);
    EXPECT_EQ(FindExact(u"\\\\?\\hid#vid_046d&pid_c52b&mi_02&col01#8&2f0a11&0&0000" + kGuid).indexed, 30u);
    EXPECT_EQ(FindExact(u"\\\\?\\hid#vid_5555&pid_6666#b&77&0&0001" + kGuid).indexed, 0u);
}

TEST_F(PathIndex, FollowsChangesOfTheListAndOfTheContainerMap) {
    const std::u16string a = Collection(u"vid_248a&pid_8266&col01", u"7&1a2b3c4d&0&0000");
    const std::u16string b = Collection(u"vid_248a&pid_8266&col02", u"7&1a2b3c4d&0&0001");
    const std::u16string stranger = Collection(u"vid_0001&pid_0002", u"c&cccccccc&0&0000");
    List(b, 20);
    EXPECT_EQ(FindByPath(a).indexed, 20u);
    EXPECT_EQ(FindExact(b).indexed, 20u);

    List(a, 30);  // listed after b: b still answers first
    EXPECT_EQ(FindByPath(a).indexed, 20u);
    EXPECT_EQ(FindExact(a).indexed, 30u);

    amlib::RemoveByPath(b, true);
    EXPECT_EQ(FindByPath(a).indexed, 30u);
    EXPECT_EQ(FindExact(b).indexed, 0u);

    EXPECT_EQ(FindByPath(stranger).indexed, 0u);
    amlib::SetContainerId(stranger, u"{same}");
    amlib::SetContainerId(a, u"{same}");
    EXPECT_EQ(FindByPath(stranger).indexed, 30u) << "a container id recorded after the last look-up counts";
    amlib::SetContainerId(a, u"{moved}");
    EXPECT_EQ(FindByPath(stranger).indexed, 0u);

    // One out, another in: the same size, a different list.
    amlib::RemoveByPath(a, true);
    List(b, 40);
    EXPECT_EQ(FindExact(a).indexed, 0u);
    EXPECT_EQ(FindExact(b).indexed, 40u);
    EXPECT_EQ(FindByPath(a).indexed, 40u);

    amlib::ClearLists();
    EXPECT_EQ(FindByPath(a).indexed, 0u);
    EXPECT_EQ(FindExact(a).indexed, 0u);
}

// Many lists and queries built from a few parts that collide on purpose
// (shared instance ids, shared prefixes, upper case, short keys, containers).
TEST_F(PathIndex, AgreesWithTheScanOnGeneratedListsAndQueries) {
    const std::vector<std::u16string> ids = {u"vid_248a&pid_8266&mi_01&col02", u"VID_248A&PID_8266&MI_01&Col03",
                                             u"vid_1111&pid_2222", u"vid_1111&pid_2222&col01"};
    const std::vector<std::u16string> instances = {u"7&1a2b3c4d&0&0001", u"7&1a2b3c4d&0&0002", u"7&1A2B3C4D&1&0001",
                                                   u"9&ab",  u"9&abc&0&0000",       u"7&1a2b3c&0&0001"};
    const std::vector<std::u16string> tails = {kGuid, u"#{other}", u""};
    std::mt19937 rng(7);
    auto pick = [&](const auto& v) { return v[rng() % v.size()]; };
    auto path = [&] { return u"\\\\?\\hid#" + pick(ids) + u"#" + pick(instances) + pick(tails); };

    std::uint32_t nextId = 10;
    for (int round = 0; round < 200; ++round) {
        if (round % 20 == 0) amlib::ClearLists();
        List(path(), nextId);
        nextId += 10;
        if (rng() % 4 == 0) amlib::SetContainerId(path(), rng() % 2 ? u"{c-1}" : u"{c-2}");
        if (rng() % 8 == 0) amlib::RemoveByPath(path(), true);
        for (int q = 0; q < 10; ++q) {
            const std::u16string query = path();
            const std::uint32_t uid = (rng() % 3 == 0) ? 10 * (1 + rng() % 20) : 0;
            const Answers a = FindByPath(query, uid);
            ASSERT_EQ(a.indexed, a.scanned) << "round " << round;
            const Answers e = FindExact(query);
            ASSERT_EQ(e.indexed, e.scanned) << "round " << round;
        }
    }
}

}  // namespace
