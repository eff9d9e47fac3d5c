// The PAR2403 transport's exports: one call of its framing, on a handle or on
// the device of a unique id.
#include "devicelib/amlib.h"
#include "devicelib/devices/par2403/par2403_framing.h"
#include "devicelib/devices/transport_exports.h"
#include "platform/guarded.h"

extern "C" {

AMLIB_API int AMLIB_CALL am_par2403_sendCommand(AM_HANDLE h, unsigned char* request, unsigned char* reply,
                                                unsigned int ms, unsigned long flags) try {
    return amlib::transport::Send(h, amlib::framing::kPar2403, request, reply, ms, flags);
} catch (...) {
    return plat::Contained(0);
}

}  // extern "C"

AMLIB_API int AMLIB_CALL am_par2403_sendCommand(unsigned int uniqueId, unsigned char* request, unsigned char* reply,
                                                unsigned int ms, unsigned long flags) try {
    return amlib::transport::SendToUniqueId(uniqueId, amlib::framing::kPar2403, request, reply, ms, flags);
} catch (...) {
    return plat::Contained(0);
}
