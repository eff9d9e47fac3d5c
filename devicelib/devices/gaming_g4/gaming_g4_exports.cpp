// The G4 gaming mouse's transport export: one call of its framing.
#include "devicelib/amlib.h"
#include "devicelib/devices/gaming_g4/gaming_g4_framing.h"
#include "devicelib/devices/transport_exports.h"
#include "platform/guarded.h"

extern "C" {

AMLIB_API int AMLIB_CALL am_gaming_g4_sendCommand(AM_HANDLE h, unsigned char* request, unsigned char* reply,
                                                  unsigned int ms, unsigned long flags) try {
    return amlib::transport::Send(h, amlib::framing::kGamingG4, request, reply, ms, flags);
} catch (...) {
    return plat::Contained(0);
}

}  // extern "C"
