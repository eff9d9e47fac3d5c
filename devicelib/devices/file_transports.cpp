// FAMI: commands as file-style writes and reads on the interface.
#include "devicelib/devices/file_transports.h"

#include "devicelib/devices/feature_transport.h"
#include "devicelib/devices/open_device.h"
#include "devicelib/devices/overlapped_io.h"
#include "platform/platform.h"

namespace amlib {

int FamiSendCommand(int index, std::span<const std::uint8_t> data, std::span<std::uint8_t> reply, std::uint32_t ms,
                    std::uint32_t flags) {
    // Both spans are checked before the device is opened, so a short span costs no I/O and leaves
    // no handle to close.
    if (data.size() < kFamiReportLength || reply.size() < kFamiReportLength) return kTransportFailed;
    plat::HidHandle h = OpenDeviceByIndex(index, DeviceMode::ReadWrite);
    if (!h) return kTransportFailed;
    // The results of this write and of the read below are not checked: once the device opens, the
    // call returns kTransportDone whatever has reached `reply`.
    OverlappedWrite(h, data.first(kFamiReportLength));
    if ((flags & kSendOnly) == 0) {
        plat::SleepMs(ms);
        OverlappedRead(h, reply.first(kFamiReportLength));
    }
    CloseDevice(h);
    return kTransportDone;
}

}  // namespace amlib
