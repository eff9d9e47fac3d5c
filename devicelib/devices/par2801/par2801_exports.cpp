// The PAR2801 transport's exports: one call of its framing, on a handle, on
// the device of a unique id or on the index-th listed device; and its 32-bit
// word commands.
#include <array>

#include "devicelib/amlib.h"
#include "devicelib/devices/par2801/par2801_framing.h"
#include "devicelib/devices/transport_exports.h"
#include "platform/guarded.h"

namespace {

using amlib::framing::kPar2801;
using amlib::transport::Send;
using amlib::transport::SendToIndex;
using amlib::transport::SendToUniqueId;

// A 32-bit command: its bytes least significant first after the report id,
// sent without waiting for a reply.
std::array<unsigned char, kPar2801.length> WordRequest(unsigned int word) {
    std::array<unsigned char, kPar2801.length> r{};
    r[0] = kPar2801.reportId;
    for (int i = 0; i < 4; ++i) r[1 + i] = static_cast<unsigned char>(word >> (8 * i));
    return r;
}

}  // namespace

extern "C" {

AMLIB_API int AMLIB_CALL am_par2801_sendCommand(AM_HANDLE h, unsigned char* request, unsigned char* reply,
                                                unsigned int ms, unsigned long flags) try {
    return Send(h, kPar2801, request, reply, ms, flags);
} catch (...) {
    return plat::Contained(0);
}

}  // extern "C"

AMLIB_API int AMLIB_CALL am_par2801_sendCommand(unsigned int uniqueId, unsigned char* request, unsigned char* reply,
                                                unsigned int ms, unsigned long flags) try {
    return SendToUniqueId(uniqueId, kPar2801, request, reply, ms, flags);
} catch (...) {
    return plat::Contained(0);
}

AMLIB_API int AMLIB_CALL am_par2801_sendCommand(int index, unsigned char* request, unsigned char* reply,
                                                unsigned int ms, unsigned long flags) try {
    return SendToIndex(index, kPar2801, request, reply, ms, flags);
} catch (...) {
    return plat::Contained(0);
}

AMLIB_API int AMLIB_CALL am_par2801_sendCommand(unsigned int uniqueId, unsigned int word) try {
    auto request = WordRequest(word);
    std::array<unsigned char, kPar2801.length> reply{};
    return SendToUniqueId(uniqueId, kPar2801, request.data(), reply.data(), 0, amlib::kSendOnly);
} catch (...) {
    return plat::Contained(0);
}

AMLIB_API int AMLIB_CALL am_par2801_sendCommand(int index, unsigned int word) try {
    auto request = WordRequest(word);
    std::array<unsigned char, kPar2801.length> reply{};
    return SendToIndex(index, kPar2801, request.data(), reply.data(), 0, amlib::kSendOnly);
} catch (...) {
    return plat::Contained(0);
}
