// The exported transports' shared calls, and the FAMI transport's export
// (file-style writes and reads, file_transports.h).
#include "devicelib/devices/transport_exports.h"

#include <span>

#include "devicelib/devices/file_transports.h"
#include "devicelib/devices/open_device.h"
#include "devicelib/util/text.h"
#include "platform/guarded.h"

namespace amlib::transport {

int Send(AM_HANDLE h, const Framing& f, unsigned char* request, unsigned char* reply, unsigned int ms,
         unsigned long flags) {
    // Checked before any span is built, so a null pointer never reaches the transport; non-null
    // buffers are taken to hold f.length bytes each, for request and reply alike.
    if (!request || !reply) return kTransportFailed;
    return SendFeatureCommand(AsHid(h), f, std::span<std::uint8_t>(request, f.length),
                              std::span<std::uint8_t>(reply, f.length), ms, static_cast<std::uint32_t>(flags));
}

int SendToUniqueId(unsigned int uniqueId, const Framing& f, unsigned char* request, unsigned char* reply,
                   unsigned int ms, unsigned long flags) {
    // Searches the device list, then the logic list; a miss comes back all zero, so a uniqueId of
    // 0 marks it.
    const AM_ITEM_DEF rec = AM_GetDeviceInfoByUinqueID(uniqueId);
    if (rec.uniqueId == 0) return kTransportFailed;
    // Opened in query mode from the path stored in the record, not by list position.
    OpenedDevice dev(FieldText(rec.path), DeviceMode::Query);
    if (!dev) return kTransportFailed;
    return Send(dev.get(), f, request, reply, ms, flags);
}

int SendToIndex(int index, const Framing& f, unsigned char* request, unsigned char* reply, unsigned int ms,
                unsigned long flags) {
    plat::HidHandle h = OpenDeviceByIndex(index, DeviceMode::Query);
    if (!h) return kTransportFailed;
    // Held until the handle opened above is closed, whatever Send answered.
    const int result = Send(h, f, request, reply, ms, flags);
    CloseDevice(h);
    return result;
}

}  // namespace amlib::transport

extern "C" {

AMLIB_API int AMLIB_CALL am_fami_sendCommand(int index, unsigned char* data, unsigned char* reply, unsigned int ms,
                                             unsigned long flags) try {
    // Null buffers fail as in Send; both spans take kFamiReportLength, not a framing's length.
    if (!data || !reply) return amlib::kTransportFailed;
    return amlib::FamiSendCommand(index, std::span<const std::uint8_t>(data, amlib::kFamiReportLength),
                                  std::span<std::uint8_t>(reply, amlib::kFamiReportLength), ms,
                                  static_cast<std::uint32_t>(flags));
} catch (...) {
    // An exception ends here and the call answers with plat::Contained(0) instead of leaving the
    // exported C function.
    return plat::Contained(0);
}

}  // extern "C"
