// The Muchip receiver's commands as file-style writes and reads, retried
// while the reply stays incomplete.
#include "devicelib/devices/muchip/muchip_transport.h"

#include "devicelib/devices/feature_transport.h"
#include "devicelib/devices/overlapped_io.h"
#include "platform/platform.h"

namespace amlib {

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
