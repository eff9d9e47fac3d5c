// The key that ties the collections of one device together in path lookups.
#include <gtest/gtest.h>

#include "devicelib/devices/device_list.h"

namespace {

// The key starts at the '#' before the instance id and loses its last two characters. So
// "#7&1a2b3c&0&0001" gives "#7&1a2b3c&0&00", which every collection of that device shares. A "col"
// cuts it first: "#9&abcdefabcdef&" becomes "#9&abcdefabcde". Likewise "#a" becomes empty, and an
// empty key is refused.
TEST(PathLookupKey, IsTheInstanceIdWithoutItsCollectionDigits) {
    const struct {
        const char* what;
        std::u16string path;
        bool has;
        std::u16string key;
    } cases[] = {
        {"collection path", u"\\\\?\\hid#vid_1a2b&pid_0001&col02#7&1a2b3c&0&0001#{4d1e55b2}", true,
         u"#7&1a2b3c&0&00"},
        {"interface path", u"\\\\?\\hid#vid_1a2b&pid_0001&mi_01#8&abc&0&0000#{4d1e55b2}", true, u"#8&abc&0&00"},
        {"\"col\" after the key's start ends it there",
         u"\\\\?\\hid#{00001124-0000}_vid&0002_pid&b016#9&abcdefabcdef&col01#x", true, u"#9&abcdefabcde"},
        {"no second '#'", u"\\\\?\\hid#vid_1a2b&pid_0001&col02#7&1a2b3c&0&0001", false, u""},
        {"no '#' after character 21", u"\\\\?\\hid#vid_1a2b&pid_0001&col02", false, u""},
        {"20 characters", u"\\\\?\\hid#vid_1a2b&pid", false, u""},
        {"an empty key", u"\\\\?\\hid#vid_1a2b&pid_0001#a#", false, u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::u16string key;
        // The key's content is checked only when one is found.
        ASSERT_EQ(amlib::PathLookupKey(c.path, key), c.has);
        if (c.has) {
            EXPECT_EQ(key, c.key);
        }
    }
}

}  // namespace
