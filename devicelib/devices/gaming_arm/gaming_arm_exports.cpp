// The gaming 8-bit and ARM transports' exports: one call of their framing,
// on a handle or (ARM) on the device of a unique id.
#include "devicelib/amlib.h"
#include "devicelib/devices/gaming_arm/gaming_arm_framing.h"
#include "devicelib/devices/transport_exports.h"
#include "platform/guarded.h"

using amlib::transport::Send;
using amlib::transport::SendToUniqueId;

extern "C" {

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

}  // extern "C"

AMLIB_API int AMLIB_CALL am_gaming_arm_sendCommand(int uniqueId, unsigned char* request, unsigned char* reply,
                                                   unsigned int ms, unsigned long flags) try {
    return SendToUniqueId(static_cast<unsigned int>(uniqueId), amlib::framing::kGamingArm, request, reply, ms, flags);
} catch (...) {
    return plat::Contained(0);
}
