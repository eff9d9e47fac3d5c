// What the exported transports share: one call of a family's framing on a
// handle, on the device of a unique id, or on the index-th listed device.
// Each family's folder exports its own am_<family>_sendCommand forms on
// these (<family>_exports.cpp).
#pragma once

#include "devicelib/amlib.h"
#include "devicelib/devices/feature_transport.h"
#include "platform/hidbus.h"

namespace amlib::transport {

inline plat::HidHandle AsHid(AM_HANDLE h) { return static_cast<plat::HidHandle>(h); }

// The exported forms trust the caller's buffers to hold the family length,
// as their callers have always sized them. Null buffers give
// kTransportFailed.
int Send(AM_HANDLE h, const Framing& f, unsigned char* request, unsigned char* reply, unsigned int ms,
         unsigned long flags);

// Opens the device of `uniqueId` in query mode for the call; kTransportFailed
// when it is not listed or cannot be opened.
int SendToUniqueId(unsigned int uniqueId, const Framing& f, unsigned char* request, unsigned char* reply,
                   unsigned int ms, unsigned long flags);

// Opens the index-th listed device in query mode for the call;
// kTransportFailed when there is none or it cannot be opened.
int SendToIndex(int index, const Framing& f, unsigned char* request, unsigned char* reply, unsigned int ms,
                unsigned long flags);

}  // namespace amlib::transport
