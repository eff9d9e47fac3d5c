// The exported transports: each is one call of its family's transport.
#include <array>
#include <span>

#include "devicelib/amlib.h"
#include "devicelib/devices/feature_transport.h"
#include "devicelib/devices/file_transports.h"
#include "devicelib/devices/open_device.h"
#include "devicelib/util/text.h"
#include "platform/guarded.h"

namespace {

using amlib::Framing;

plat::HidHandle AsHid(AM_HANDLE h) { return static_cast<plat::HidHandle>(h); }

// The exported forms trust the caller's buffers to hold the family length,
// as their callers have always sized them.
int Send(AM_HANDLE h, const Framing& f, unsigned char* request, unsigned char* reply, unsigned int ms,
         unsigned long flags) {
    if (!request || !reply) return amlib::kTransportFailed;
    return amlib::SendFeatureCommand(AsHid(h), f, std::span<std::uint8_t>(request, f.length),
                                     std::span<std::uint8_t>(reply, f.length), ms, static_cast<std::uint32_t>(flags));
}

int SendToUniqueId(unsigned int uniqueId, const Framing& f, unsigned char* request, unsigned char* reply,
                   unsigned int ms, unsigned long flags) {
    const AM_ITEM_DEF rec = AM_GetDeviceInfoByUinqueID(uniqueId);
    if (rec.uniqueId == 0) return amlib::kTransportFailed;
    amlib::OpenedDevice dev(amlib::FieldText(rec.path), amlib::DeviceMode::Query);
    if (!dev) return amlib::kTransportFailed;
    return Send(dev.get(), f, request, reply, ms, flags);
}

int SendToIndex(int index, const Framing& f, unsigned char* request, unsigned char* reply, unsigned int ms,
                unsigned long flags) {
    plat::HidHandle h = amlib::OpenDeviceByIndex(index, amlib::DeviceMode::Query);
    if (!h) return amlib::kTransportFailed;
    const int result = Send(h, f, request, reply, ms, flags);
    amlib::CloseDevice(h);
    return result;
}

// A 32-bit PAR2801 command: its bytes least significant first after the
// report id, sent without waiting for a reply.
std::array<unsigned char, amlib::framing::kPar2801.length> WordRequest(unsigned int word) {
    std::array<unsigned char, amlib::framing::kPar2801.length> r{};
    r[0] = amlib::framing::kPar2801.reportId;
    for (int i = 0; i < 4; ++i) r[1 + i] = static_cast<unsigned char>(word >> (8 * i));
    return r;
}

}  // namespace

extern "C" {

AMLIB_API int AMLIB_CALL am_ait_sendCommand(AM_HANDLE h, unsigned char* request, unsigned char* reply,
                                            unsigned int ms, unsigned long flags) try {
    return Send(h, amlib::framing::kAit, request, reply, ms, flags);
} catch (...) {
    return plat::Contained(0);
}

AMLIB_API int AMLIB_CALL am_gaming_8bit_sendCommand(AM_HANDLE h, unsigned char* request, unsigned char* reply,
                                                    unsigned int ms, unsigned long flags) try {
    return Send(h, amlib::framing::kGaming8Bit, request, reply, ms, flags);
} catch (...) {
    return plat::Contained(0);
}

AMLIB_API int AMLIB_CALL am_gaming_arm_sendCommand(AM_HANDLE h, unsigned char* request, unsigned char* reply,
                                                   unsigned int ms, unsigned long flags) try {
    return Send(h, amlib::framing::kGamingArm, request, reply, ms, flags);
} catch (...) {
    return plat::Contained(0);
}

AMLIB_API int AMLIB_CALL am_gaming_g4_sendCommand(AM_HANDLE h, unsigned char* request, unsigned char* reply,
                                                  unsigned int ms, unsigned long flags) try {
    return Send(h, amlib::framing::kGamingG4, request, reply, ms, flags);
} catch (...) {
    return plat::Contained(0);
}

AMLIB_API int AMLIB_CALL am_par2403_sendCommand(AM_HANDLE h, unsigned char* request, unsigned char* reply,
                                                unsigned int ms, unsigned long flags) try {
    return Send(h, amlib::framing::kPar2403, request, reply, ms, flags);
} catch (...) {
    return plat::Contained(0);
}

AMLIB_API int AMLIB_CALL am_par2801_sendCommand(AM_HANDLE h, unsigned char* request, unsigned char* reply,
                                                unsigned int ms, unsigned long flags) try {
    return Send(h, amlib::framing::kPar2801, request, reply, ms, flags);
} catch (...) {
    return plat::Contained(0);
}

AMLIB_API int AMLIB_CALL am_fami_sendCommand(int index, unsigned char* data, unsigned char* reply, unsigned int ms,
                                             unsigned long flags) try {
    if (!data || !reply) return amlib::kTransportFailed;
    return amlib::FamiSendCommand(index, std::span<const std::uint8_t>(data, amlib::kFamiReportLength),
                                  std::span<std::uint8_t>(reply, amlib::kFamiReportLength), ms,
                                  static_cast<std::uint32_t>(flags));
} catch (...) {
    return plat::Contained(0);
}

AMLIB_API int AMLIB_CALL am_muchip_sendCommand(AM_HANDLE h, unsigned char* request, int requestLength,
                                               unsigned char* reply, int replyLength, int wantReply) try {
    const std::size_t requestBytes = request && requestLength > 0 ? static_cast<std::size_t>(requestLength) : 0;
    const std::size_t replyBytes = reply && replyLength > 0 ? static_cast<std::size_t>(replyLength) : 0;
    return amlib::MuchipSendCommand(AsHid(h), std::span<std::uint8_t>(request, requestBytes),
                                    std::span<std::uint8_t>(reply, replyBytes), wantReply != 0);
} catch (...) {
    return plat::Contained(0);
}

}  // extern "C"

AMLIB_API int AMLIB_CALL am_gaming_arm_sendCommand(int uniqueId, unsigned char* request, unsigned char* reply,
                                                   unsigned int ms, unsigned long flags) try {
    return SendToUniqueId(static_cast<unsigned int>(uniqueId), amlib::framing::kGamingArm, request, reply, ms, flags);
} catch (...) {
    return plat::Contained(0);
}

AMLIB_API int AMLIB_CALL am_par2403_sendCommand(unsigned int uniqueId, unsigned char* request, unsigned char* reply,
                                                unsigned int ms, unsigned long flags) try {
    return SendToUniqueId(uniqueId, amlib::framing::kPar2403, request, reply, ms, flags);
} catch (...) {
    return plat::Contained(0);
}

AMLIB_API int AMLIB_CALL am_par2801_sendCommand(unsigned int uniqueId, unsigned char* request, unsigned char* reply,
                                                unsigned int ms, unsigned long flags) try {
    return SendToUniqueId(uniqueId, amlib::framing::kPar2801, request, reply, ms, flags);
} catch (...) {
    return plat::Contained(0);
}

AMLIB_API int AMLIB_CALL am_par2801_sendCommand(int index, unsigned char* request, unsigned char* reply,
                                                unsigned int ms, unsigned long flags) try {
    return SendToIndex(index, amlib::framing::kPar2801, request, reply, ms, flags);
} catch (...) {
    return plat::Contained(0);
}

AMLIB_API int AMLIB_CALL am_par2801_sendCommand(unsigned int uniqueId, unsigned int word) try {
    auto request = WordRequest(word);
    std::array<unsigned char, amlib::framing::kPar2801.length> reply{};
    return SendToUniqueId(uniqueId, amlib::framing::kPar2801, request.data(), reply.data(), 0, amlib::kSendOnly);
} catch (...) {
    return plat::Contained(0);
}

AMLIB_API int AMLIB_CALL am_par2801_sendCommand(int index, unsigned int word) try {
    auto request = WordRequest(word);
    std::array<unsigned char, amlib::framing::kPar2801.length> reply{};
    return SendToIndex(index, amlib::framing::kPar2801, request.data(), reply.data(), 0, amlib::kSendOnly);
} catch (...) {
    return plat::Contained(0);
}
