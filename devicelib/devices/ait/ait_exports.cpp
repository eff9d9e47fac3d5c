// The AIT transport's export: one call of its framing.
#include "devicelib/amlib.h"
#include "devicelib/devices/ait/ait_framing.h"
#include "devicelib/devices/transport_exports.h"
#include "platform/guarded.h"

extern "C" {

AMLIB_API int AMLIB_CALL am_ait_sendCommand(AM_HANDLE h, unsigned char* request, unsigned char* reply,
                                            unsigned int ms, unsigned long flags) try {
    return amlib::transport::Send(h, amlib::framing::kAit, request, reply, ms, flags);
} catch (...) {
    return plat::Contained(0);
}

}  // extern "C"
