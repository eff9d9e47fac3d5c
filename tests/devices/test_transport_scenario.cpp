// Lab scenarios: a JSON list of devices by family, loaded into the virtual
// bus through the families' registered builders.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devicelib/amlib.h"
#include "devicelib/devices/open_device.h"
#include "testing/virtual/scenario.h"
#include "testing/virtual/virtual_bus.h"

namespace {

// Collects the bus's interfaces into a fresh vector, in the order the bus enumerates them.
std::vector<plat::HidInterface> Interfaces(vdev::VirtualBus& bus) {
    std::vector<plat::HidInterface> all;
    bus.EnumerateInterfaces(all);
    return all;
}

TEST(Scenario, LoadsDevicesByFamilyWithTheirIdentityAndFaults) {
    vdev::RegisterBuiltInTwins();
    vdev::VirtualBus bus;
    std::string error;
    // productId 64 shows up in the path as pid_0040, and vendorId is given as hex text. The
    // families "Loopback" and "loopback" both load. The checks below rely on all[] following the
    // scenario's order.
    ASSERT_TRUE(vdev::LoadScenario(bus, R"({"devices": [
        {"family": "mouse", "vendorId": "0x045e", "productId": 64, "product": "Office Mouse"},
        {"family": "Loopback", "wire": "gaming_g4", "vendorId": "0x1a2b", "productId": "0x0105",
         "faults": {"busyForever": true}},
        {"family": "loopback", "wire": "ait", "faults": {"failOpens": 1}}]})", &error))
        << error;
    const auto all = Interfaces(bus);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_NE(all[0].path.find(u"vid_045e&pid_0040"), std::u16string::npos);
    EXPECT_NE(all[1].path.find(u"vid_1a2b&pid_0105"), std::u16string::npos);
    EXPECT_NE(all[0].containerId, all[1].containerId);

    // SetHidBus sends the library's opens to this bus; it is reset to nullptr at the end.
    plat::SetHidBus(&bus);
    std::vector<unsigned char> request(9, 0), reply(9, 0);
    plat::HidHandle g4 = amlib::OpenDevice(all[1].path, amlib::DeviceMode::Query);
    ASSERT_NE(g4, nullptr);
    // The busyForever fault makes the G4 send give up with 3.
    EXPECT_EQ(am_gaming_g4_sendCommand(g4, request.data(), reply.data(), 0, 1), 3) << "busy forever";
    amlib::CloseDevice(g4);
    // failOpens 1 fails only the first open, so the second open of the same path succeeds.
    EXPECT_EQ(amlib::OpenDevice(all[2].path, amlib::DeviceMode::Query), nullptr) << "its first open fails";
    plat::HidHandle ait = amlib::OpenDevice(all[2].path, amlib::DeviceMode::Query);
    EXPECT_EQ(am_ait_sendCommand(ait, request.data(), reply.data(), 0, 2), 1);
    amlib::CloseDevice(ait);
    plat::SetHidBus(nullptr);
}

// A fresh bus per row. A bare top-level list is accepted as well as {"devices": ...}. An unknown
// family makes the load report failure, while the known device in the same list is still added.
TEST(Scenario, RefusesWhatIsNoScenarioAndLeavesOutUnknownFamilies) {
    vdev::RegisterBuiltInTwins();
    const struct {
        const char* text;
        std::size_t loaded;
        const char* errorHas;
    } rows[] = {
        {"not json", 0, "parse"},
        {R"({"devices": 3})", 0, "not a list"},
        {R"([{"vendorId": 1}])", 0, "family"},
        {R"([{"family": "mouse", "vendorId": "0xZZ"}])", 0, "vendorId"},
        {R"([{"family": "mouse", "slots": [{"slot": 9}]}])", 0, "slot"},
        {R"([{"family": "warp_drive"}, {"family": "mouse"}])", 1, "warp_drive"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        vdev::VirtualBus bus;
        std::string error;
        EXPECT_FALSE(vdev::LoadScenario(bus, row.text, &error));
        EXPECT_NE(error.find(row.errorHas), std::string::npos) << error;
        EXPECT_EQ(Interfaces(bus).size(), row.loaded);
    }
}

// SetPopulator does not run the populator. The first enumeration runs it, and the second neither
// reruns it nor adds a second device.
TEST(Scenario, ThePopulatorRunsOnceBeforeTheFirstEnumeration) {
    vdev::VirtualBus bus;
    int runs = 0;
    bus.SetPopulator([&](vdev::VirtualBus& b) {
        ++runs;
        vdev::RegisterBuiltInTwins();
        std::string error;
        EXPECT_TRUE(vdev::LoadScenario(b, R"([{"family": "mouse"}])", &error)) << error;
    });
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(Interfaces(bus).size(), 1u);
    EXPECT_EQ(Interfaces(bus).size(), 1u);
    EXPECT_EQ(runs, 1);
}

}  // namespace

namespace {

// Scripted input reports: in scenario order, from the device's vendor
// interface (or the one "interface" names), bytes from hex text or numbers.
TEST(Scenario, ScriptedReportsWithTheirInterfaceTimeAndBytes) {
    vdev::RegisterBuiltInTwins();
    vdev::VirtualBus bus;
    std::string error;
    std::vector<vdev::ScriptedReport> reports;
    // Report bytes may be a list mixing numbers and hex strings, or hex text split by spaces or
    // commas in either case: "07 01 00 0a" and "0701,000A" both give 7, 1, 0, 10. afterMs "0x10"
    // gives 16, and a missing afterMs gives 0.
    ASSERT_TRUE(vdev::LoadScenario(bus, R"({"devices": [
        {"family": "mouse", "productId": 64, "reports": [{"bytes": [1, 2, "0x03"]}]},
        {"family": "loopback", "wire": "ait", "productId": 65,
         "reports": [{"afterMs": 200, "bytes": "07 01 00 0a"}, {"afterMs": "0x10", "bytes": "0701,000A"}]},
        {"family": "mouse", "productId": 66, "interface": 0, "reports": []}]})",
                                   &error, &reports))
        << error;
    const auto all = Interfaces(bus);
    ASSERT_EQ(reports.size(), 3u);
    EXPECT_EQ(reports[0].path, all[0].path);
    EXPECT_EQ(reports[0].afterMs, 0u);
    EXPECT_EQ(reports[0].bytes, (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ(reports[1].path, all[1].path);
    EXPECT_EQ(reports[1].afterMs, 200u);
    EXPECT_EQ(reports[1].bytes, (std::vector<std::uint8_t>{7, 1, 0, 10}));
    EXPECT_EQ(reports[2].afterMs, 16u);
    EXPECT_EQ(reports[2].bytes, reports[1].bytes);
}

// Each row is one report error and must name its cause. In hex text every byte takes two digits,
// so "7 01" fails. 513 × 2 'A's make 513 bytes, one past the limit. The mouse has no interface 1.
// On failure the reports vector stays empty.
TEST(Scenario, RefusesReportsItCannotRaise) {
    vdev::RegisterBuiltInTwins();
    const struct {
        std::string reports;
        const char* errorHas;
    } rows[] = {
        {R"("reports": 3)", "not a list"},
        {R"("reports": [{"afterMs": 5}])", "without \"bytes\""},
        {R"("reports": [{"bytes": ""}])", "empty"},
        {R"("reports": [{"bytes": "07 1"}])", "one hex digit"},
        {R"("reports": [{"bytes": "7 01"}])", "one hex digit"},
        {R"("reports": [{"bytes": "0x07"}])", "not hex"},
        {R"("reports": [{"bytes": [256]}])", "above 255"},
        {R"("reports": [{"bytes": {"a": 1}}])", "neither"},
        {R"("reports": [{"bytes": ")" + std::string(513 * 2, 'A') + R"("}])", "longer than 512"},
        {R"("interface": 1, "reports": [{"bytes": "01"}])", "past the device's interfaces"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.reports);
        vdev::VirtualBus bus;
        std::string error;
        std::vector<vdev::ScriptedReport> reports;
        EXPECT_FALSE(vdev::LoadScenario(bus, R"([{"family": "mouse", )" + row.reports + "}]", &error, &reports));
        EXPECT_NE(error.find(row.errorHas), std::string::npos) << error;
        EXPECT_TRUE(reports.empty());
    }
}

}  // namespace
