// The Muchip transport's export: the caller's buffers with their lengths.
#include <cstddef>
#include <span>

#include "devicelib/amlib.h"
#include "devicelib/devices/muchip/muchip_transport.h"
#include "devicelib/devices/transport_exports.h"
#include "platform/guarded.h"

extern "C" {

AMLIB_API int AMLIB_CALL am_muchip_sendCommand(AM_HANDLE h, unsigned char* request, int requestLength,
                                               unsigned char* reply, int replyLength, int wantReply) try {
    // A null pointer or a non-positive length gives an empty span, so a negative int is never cast
    // to a huge size. For example, a request length of -1 gives 0 bytes.
    const std::size_t requestBytes = request && requestLength > 0 ? static_cast<std::size_t>(requestLength) : 0;
    const std::size_t replyBytes = reply && replyLength > 0 ? static_cast<std::size_t>(replyLength) : 0;
    // Any nonzero wantReply asks for the reply. The transport's result is returned unchanged.
    return amlib::MuchipSendCommand(amlib::transport::AsHid(h), std::span<std::uint8_t>(request, requestBytes),
                                    std::span<std::uint8_t>(reply, replyBytes), wantReply != 0);
} catch (...) {
    // An exception is caught here instead of crossing the C boundary.
    return plat::Contained(0);
}

}  // extern "C"
