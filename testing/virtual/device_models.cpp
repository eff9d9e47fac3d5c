/*
 * Builds interface specs for the virtual bus from one PhysicalDevice, so its collections share ids
 * and container id and differ in the path's collection number. It also implements
 * FeatureReportModel, the answerer that vendor collections carry. The model keeps the latest
 * report per id in a map under a mutex. SetFeature stores and logs each report, Preset stores one
 * without logging, and GetFeature copies back the stored report for the id in buf[0].
 */
#include "testing/virtual/device_models.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace vdev {

std::u16string PhysicalDevice::PathOf(int collection) const {
    return HidPath(vendorId, productId, instance, collection, interfaceNumber);
}

InterfaceSpec MouseCollection(const PhysicalDevice& dev, int collection, std::optional<std::u16string> product,
                              std::optional<std::u16string> manufacturer) {
    InterfaceSpec s;
    s.path = dev.PathOf(collection);
    s.containerId = dev.containerId;
    s.caps.usagePage = 0x0001;
    s.caps.usage = 0x0002;
    s.caps.inputReportLength = 5;
    s.attributes.vendorId = dev.vendorId;
    s.attributes.productId = dev.productId;
    s.product = std::move(product);
    s.manufacturer = std::move(manufacturer);
    return s;
}

InterfaceSpec VendorCollection(const PhysicalDevice& dev, int collection, std::uint16_t featureLength) {
    InterfaceSpec s;
    s.path = dev.PathOf(collection);
    s.containerId = dev.containerId;
    s.caps.usagePage = 0xFF00;
    s.caps.usage = 0x0001;
    s.caps.featureReportLength = featureLength;
    s.attributes.vendorId = dev.vendorId;
    s.attributes.productId = dev.productId;
    s.product = u"Virtual Receiver";
    s.manufacturer = u"Virtual Maker";
    s.model = std::make_shared<FeatureReportModel>();
    return s;
}

void FeatureReportModel::Preset(std::vector<std::uint8_t> report) {
    std::lock_guard<std::mutex> lock(m_);
    // An empty report has no id byte, so it is ignored.
    if (!report.empty()) reports_[report[0]] = std::move(report);
}

std::vector<std::vector<std::uint8_t>> FeatureReportModel::SetReports() {
    std::lock_guard<std::mutex> lock(m_);
    return setReports_;
}

bool FeatureReportModel::GetFeature(std::uint8_t* buf, std::size_t len) {
    std::lock_guard<std::mutex> lock(m_);
    if (!buf || len == 0) return false;
    auto it = reports_.find(buf[0]);
    if (it == reports_.end()) return false;
    // Zeroing first pads a stored report that is shorter than len, and a longer one is cut to len.
    // Example: a stored report of 3 bytes read with len 9 gives those 3 bytes followed by six
    // zeros.
    std::memset(buf, 0, len);
    std::memcpy(buf, it->second.data(), std::min(len, it->second.size()));
    return true;
}

bool FeatureReportModel::SetFeature(const std::uint8_t* buf, std::size_t len) {
    std::lock_guard<std::mutex> lock(m_);
    if (!buf || len == 0) return false;
    std::vector<std::uint8_t> report(buf, buf + len);
    setReports_.push_back(report);
    reports_[buf[0]] = std::move(report);
    return true;
}

}  // namespace vdev
