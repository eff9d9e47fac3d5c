// The lab's example scenario, loaded into the virtual bus on the simulated
// platform: every family it names is identified as that family, with the
// type and name the lab DLL must show a client under Wine.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "lab/example_listing.h"
#include "testing/virtual/twins.h"
#include "testing/virtual/scenario.h"
#include "tests/devices/device_fixture.h"

using namespace devtest;

namespace {

using Listing = std::vector<std::pair<unsigned, std::u16string>>;

TEST(LabScenario, ExampleListsEveryFamilyWithItsTypeAndName) {
    vdev::RegisterBuiltInTwins();
    vdev::RegisterFamilyTwins();
    std::string error;
    ASSERT_TRUE(vdev::LoadScenarioFile(vdev::Bus(), TRELLISK_EXAMPLE_SCENARIO, &error)) << error;
    StartLibrary();
    Listing seen, expected;
    for (int i = 0; i < AM_GetDeviceCount(); ++i) {
        const AM_ITEM_DEF rec = AM_GetDeviceInfoByIndex(static_cast<unsigned>(i));
        seen.emplace_back(rec.type, NameOf(rec));
    }
    for (const lab::ListedDevice& d : lab::ExampleListing()) expected.emplace_back(d.type, d.name);
    std::sort(seen.begin(), seen.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(AM_GetDeviceLogicCount(), lab::ExampleLogicCount());
}

}  // namespace
