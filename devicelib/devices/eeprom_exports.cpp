// The exported EEPROM read and write. A device's own EEPROM is reached by
// opening its interface in query mode and calling the record's EEPROM
// operation with the record's two buffers (cache and validity bytes), under
// the command lock so no other command interleaves with the transfer. A
// record whose family relays its EEPROM through another device (the driver
// record's eepromRelay) is handed to the relay.
#include <mutex>

#include "devicelib/amlib.h"
#include "devicelib/core/library_state.h"
#include "devicelib/devices/device_list.h"
#include "devicelib/devices/driver.h"
#include "devicelib/devices/open_device.h"
#include "devicelib/devices/settings_commands.h"
#include "devicelib/util/text.h"
#include "platform/guarded.h"

namespace amlib::eeprom {
namespace {

template <typename Op, typename Data>
int OnOwnInterface(const AM_ITEM_DEF& rec, Op op, unsigned int address, Data data, unsigned int length) {
    if (!op) return settings::kUnsupported;
    const std::u16string path = FieldText(rec.path);
    if (path.empty()) return 0;
    std::lock_guard<std::recursive_mutex> command(State().commandLock);
    OpenedDevice dev(path, DeviceMode::Query);
    if (!dev) return 0;
    return op(dev.get(), address, data, length, rec.bufferA, rec.bufferB);
}

// The relay of the record's family when it relays this record; else null.
const EepromRelay* RelayOf(const AM_ITEM_DEF& rec) {
    const Driver* d = DriverOfType(rec.type);
    if (!d || !d->eepromRelay || !d->eepromRelay->relays(rec)) return nullptr;
    return d->eepromRelay;
}

}  // namespace
}  // namespace amlib::eeprom

using namespace amlib::eeprom;

extern "C" {

AMLIB_API int AMLIB_CALL AM_ReadEEPROM(unsigned int uniqueId, unsigned int address, unsigned char* data,
                                       unsigned int length) try {
    const amlib::BufferUse use;  // the record's cache buffers outlive this call
    const AM_ITEM_DEF rec = amlib::settings::Lookup(uniqueId);
    if (const amlib::EepromRelay* relay = RelayOf(rec)) return relay->read(rec, address, data, length);
    return OnOwnInterface(rec, rec.ops.eepromRead, address, data, length);
} catch (...) {
    return plat::Contained(0);
}

AMLIB_API int AMLIB_CALL AM_WriteEEPROM(unsigned int uniqueId, unsigned int address, const unsigned char* data,
                                        unsigned int length) try {
    const amlib::BufferUse use;  // the record's cache buffers outlive this call
    const AM_ITEM_DEF rec = amlib::settings::Lookup(uniqueId);
    if (const amlib::EepromRelay* relay = RelayOf(rec)) return relay->write(rec, address, data, length);
    return OnOwnInterface(rec, rec.ops.eepromWrite, address, data, length);
} catch (...) {
    return plat::Contained(0);
}

}  // extern "C"
