// FAMI and Muchip: commands as file-style writes and reads on the interface.
#include "devicelib/devices/file_transports.h"

#include "devicelib/devices/feature_transport.h"
#include "devicelib/devices/open_device.h"
#include "devicelib/devices/overlapped_io.h"
#include "platform/platform.h"

namespace amlib {

int FamiSendCommand(int index, std::span<const std::uint8_t> data, std::span<std::uint8_t> reply, std::uint32_t ms,
                    std::uint32_t flags) {
    if (data.size() < kFamiReportLength || reply.size() < kFamiReportLength) return kTransportFailed;
    plat::HidHandle h = OpenDeviceByIndex(index, DeviceMode::ReadWrite);
    if (!h) return kTransportFailed;
    OverlappedWrite(h, data.first(kFamiReportLength));
    if ((flags & kSendOnly) == 0) {
        plat::SleepMs(ms);
        OverlappedRead(h, reply.first(kFamiReportLength));
    }
    CloseDevice(h);
    return kTransportDone;
}

int MuchipSendCommand(plat::HidHandle h, std::span<std::uint8_t> request, std::span<std::uint8_t> reply,
                      bool wantReply) {
    OverlappedWrite(h, request);
    if (!wantReply) return kTransportDone;
    for (int read = 1;; ++read) {
        OverlappedRead(h, reply);
        // Anything but "still incomplete" ends it: the reply came, or the
        // device failed and another round would not help.
        if (LastTransferError() != plat::kHidErrorIoIncomplete) break;
        // The device takes a request marked as a retry as the same request
        // again, not as a new one.
        if (request.size() > kMuchipRetryMarkByte) request[kMuchipRetryMarkByte] = kMuchipRetryMark;
        if (h) plat::ActiveHidBus().CancelIo(h);
        if (read >= kMuchipRounds) break;
        OverlappedWrite(h, request);
    }
    return kTransportDone;
}

}  // namespace amlib
