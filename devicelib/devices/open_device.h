// Opening HID interfaces for the detectors and the transports.
#pragma once

#include <string>

#include "platform/hidbus.h"

namespace amlib {

enum class DeviceMode : int {
    Query = 0,      // no access rights, read and write sharing: one attempt
    ReadWrite = 1,  // read and write access: retried on a sharing violation
};

// Null when the interface cannot be opened. A read-write open that meets a
// sharing violation waits a random 50 to 149 ms and tries again, three
// attempts in all.
plat::HidHandle OpenDevice(const std::u16string& path, DeviceMode mode);
// Opens the path of the index-th listed device; null outside the list.
plat::HidHandle OpenDeviceByIndex(int index, DeviceMode mode);
// Cancels pending transfers and closes; null is ignored.
void CloseDevice(plat::HidHandle h);

// Closes its handle when it goes out of scope.
class OpenedDevice {
public:
    OpenedDevice(const std::u16string& path, DeviceMode mode) : h_(OpenDevice(path, mode)) {}
    ~OpenedDevice() { CloseDevice(h_); }
    OpenedDevice(const OpenedDevice&) = delete;
    OpenedDevice& operator=(const OpenedDevice&) = delete;
    explicit operator bool() const { return h_ != nullptr; }
    plat::HidHandle get() const { return h_; }

private:
    plat::HidHandle h_;
};

}  // namespace amlib
