// Device models and interface specs for the device-list tests. The chip
// families' models come with their own issues.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "testing/virtual/virtual_bus.h"

namespace vdev {

// One physical device: the collections it exposes share its ids, its
// instance id (but for the collection digits) and its container id.
struct PhysicalDevice {
    std::uint16_t vendorId = 0x1a2b;
    std::uint16_t productId = 0x0001;
    std::u16string instance = u"7&1a2b3c4d";
    std::u16string containerId = u"{11111111-2222-3333-4444-555555555555}";
    int interfaceNumber = -1;  // -1: no "&mi_" part

    std::u16string PathOf(int collection) const;
};

// A mouse collection (usage page 1, usage 2): reports go to raw input, it
// answers no feature report.
InterfaceSpec MouseCollection(const PhysicalDevice& dev, int collection,
                              std::optional<std::u16string> product = u"Virtual Mouse",
                              std::optional<std::u16string> manufacturer = u"Virtual Maker");
// A vendor collection (usage page 0xFF00) with a feature-report model.
InterfaceSpec VendorCollection(const PhysicalDevice& dev, int collection, std::uint16_t featureLength = 9);

// Answers each feature report id with the last report set for it (or the
// preset one), and records every report that was set.
class FeatureReportModel : public DeviceModel {
public:
    void Preset(std::vector<std::uint8_t> report);  // report[0] is its id
    std::vector<std::vector<std::uint8_t>> SetReports();

    bool GetFeature(std::uint8_t* buf, std::size_t len) override;
    bool SetFeature(const std::uint8_t* buf, std::size_t len) override;

private:
    std::mutex m_;  // tests read while the library talks
    std::map<std::uint8_t, std::vector<std::uint8_t>> reports_;
    std::vector<std::vector<std::uint8_t>> setReports_;
};

}  // namespace vdev
