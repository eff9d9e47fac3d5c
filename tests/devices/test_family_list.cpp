// The chip families are listed once (devicelib/devices/families.def); every
// other place that names each family is made from that list or checked
// against it here, driver by driver in the list's order: the driver's name,
// its virtual twin and the scenario names it serves, the lab's example
// scenario and the listing made from the twins, the detector fuzz seed, and
// the record types. A family left out of one of these places fails here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "devicelib/devices/driver.h"
#include "lab/example_listing.h"
#include "testing/virtual/scenario.h"
#include "testing/virtual/twins.h"
#include "testing/virtual/virtual_bus.h"

namespace {

#define TRELLISK_FAMILY(f) #f,
constexpr const char* kList[] = {
#include "devicelib/devices/families.def"
};
#undef TRELLISK_FAMILY

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// How many devices of each scenario family the example scenario has.
std::map<std::string, int> ExampleFamilies() {
    const nlohmann::json doc = nlohmann::json::parse(ReadFile(TRELLISK_EXAMPLE_SCENARIO));
    std::map<std::string, int> out;
    for (const nlohmann::json& d : doc.at("devices")) ++out[d.at("family").get<std::string>()];
    return out;
}

TEST(FamilyList, DriversAndTwinsAreTheListInItsOrder) {
    const auto drivers = amlib::Drivers();
    const auto twins = vdev::Twins();
    ASSERT_EQ(drivers.size(), std::size(kList));
    ASSERT_EQ(twins.size(), drivers.size());
    for (std::size_t i = 0; i < drivers.size(); ++i) {
        EXPECT_STREQ(drivers[i]->name, kList[i]) << "driver " << i;
        EXPECT_STREQ(twins[i]->family, drivers[i]->name) << "twin " << i;
        ASSERT_FALSE(twins[i]->scenarioNames.empty()) << drivers[i]->name;
        EXPECT_STREQ(twins[i]->scenarioNames[0], drivers[i]->name) << "its own scenario name comes first";
    }
}

// A scenario device of each name a family's twin serves puts that twin on the bus.
TEST(FamilyList, EveryFamilysScenarioNamesBuildItsTwin) {
    vdev::RegisterFamilyTwins();
    for (const amlib::Driver* driver : amlib::Drivers()) {
        const vdev::Twin* twin = nullptr;
        for (const vdev::Twin* t : vdev::Twins())
            if (std::string(t->family) == driver->name) twin = t;
        ASSERT_NE(twin, nullptr) << driver->name << " has no twin";
        for (const char* name : twin->scenarioNames) {
            vdev::VirtualBus bus;
            std::string error;
            const std::string text = std::string(R"({"devices": [{"family": ")") + name + R"("}]})";
            EXPECT_TRUE(vdev::LoadScenario(bus, text, &error)) << name << ": " << error;
            std::vector<plat::HidInterface> added;
            bus.EnumerateInterfaces(added);
            EXPECT_FALSE(added.empty()) << name << " put nothing on the bus";
        }
    }
}

// The example scenario has a device of every family, each twin names the
// devices it adds there, and the listing a client must see has their rows:
// every device of the scenario is listed, none twice.
TEST(FamilyList, ExampleScenarioHasEveryFamilyAndTheListingItsRows) {
    const std::map<std::string, int> inScenario = ExampleFamilies();
    const std::vector<vdev::ListedDevice> listing = lab::ExampleListing();
    std::map<std::string, int> named;
    ASSERT_EQ(vdev::Twins().size(), amlib::Drivers().size());
    for (std::size_t i = 0; i < amlib::Drivers().size(); ++i) {
        const amlib::Driver* driver = amlib::Drivers()[i];
        const vdev::Twin* twin = vdev::Twins()[i];
        EXPECT_TRUE(inScenario.count(driver->name)) << "the example scenario has no device of " << driver->name;
        EXPECT_FALSE(twin->example.empty()) << driver->name << "'s twin adds nothing to the example";
        for (const vdev::ExampleDevice& d : twin->example) {
            ++named[d.scenarioFamily];
            EXPECT_TRUE(std::any_of(twin->scenarioNames.begin(), twin->scenarioNames.end(),
                                    [&](const char* n) { return std::string(n) == d.scenarioFamily; }))
                << d.scenarioFamily << " is not a scenario name of " << driver->name << "'s twin";
            const auto listed = std::count_if(listing.begin(), listing.end(), [&](const vdev::ListedDevice& l) {
                return l.type == d.listed.type && std::u16string(l.name) == d.listed.name;
            });
            EXPECT_GT(listed, 0) << "the example listing has no row for " << d.scenarioFamily;
        }
    }
    named["mouse"] += lab::kExampleMice;
    EXPECT_EQ(named, inScenario) << "the twins' example devices are not the example scenario's";
    int devices = 0;
    for (const auto& [family, count] : inScenario) devices += count;
    EXPECT_EQ(listing.size(), static_cast<std::size_t>(devices))
        << "a device of the example is listed twice or not at all";
}

// The detectors fuzz target picks Drivers()[first byte]: each family's seed
// starts with its position in the list.
TEST(FamilyList, EveryFamilyHasAFuzzSeedThatPicksItsDetector) {
    const auto drivers = amlib::Drivers();
    for (std::size_t i = 0; i < drivers.size(); ++i) {
        const std::string seed = ReadFile(std::string(TRELLISK_DETECTOR_SEEDS) + "/" + drivers[i]->name);
        ASSERT_FALSE(seed.empty()) << "no seed fuzz/corpus/detectors/" << drivers[i]->name;
        EXPECT_EQ(static_cast<std::uint8_t>(seed[0]), i) << "the seed of " << drivers[i]->name << " picks another";
    }
}

TEST(FamilyList, NoRecordTypeBelongsToTwoDrivers) {
    std::map<std::uint32_t, const char*> owner;
    for (const amlib::Driver* driver : amlib::Drivers()) {
        for (std::uint32_t type : driver->types) {
            const auto [it, first] = owner.emplace(type, driver->name);
            EXPECT_TRUE(first) << "type " << type << " belongs to " << it->second << " and " << driver->name;
        }
    }
}

}  // namespace
