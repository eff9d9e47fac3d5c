/*
 * Finds a gaming mouse by unique id and gives the other gaming code its EEPROM and live-command
 * access. FindMouse pairs the listed record with its family layout. ReadBytes and WriteBytes go
 * through the exported EEPROM calls, one call per span. ReadSession holds the command lock and one
 * handle for a series of reads through the record's own eepromRead operation, which keeps the
 * mirror buffers current. SendLive opens a handle for each command under the same recursive lock,
 * so a thread that already holds a session can still send.
 */
#include "devicelib/gaming/device_io.h"

#include <algorithm>
#include <array>
#include <mutex>

#include "devicelib/core/library_state.h"
#include "devicelib/devices/family_gaming.h"
#include "devicelib/devices/feature_transport.h"
#include "devicelib/devices/open_device.h"
#include "devicelib/util/text.h"

namespace amlib::gaming {

std::optional<Mouse> FindMouse(unsigned int uniqueId) {
    const BufferUse use;
    const AM_ITEM_DEF rec = AM_GetDeviceInfoByUinqueID(uniqueId);
    const FamilyLayout* layout = LayoutFor(rec.type);
    // A null layout means the type is not a gaming family, and a record whose unique id is 0 is
    // treated as no device found.
    if (!layout || rec.uniqueId == 0) return std::nullopt;
    return Mouse{rec, layout, use};
}

bool ReadBytes(const Mouse& m, std::uint32_t address, std::span<std::uint8_t> out) {
    if (out.empty()) return true;
    return AM_ReadEEPROM(m.rec.uniqueId, address, out.data(), static_cast<unsigned>(out.size())) == kDone;
}

bool WriteBytes(const Mouse& m, std::uint32_t address, std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) return true;
    return AM_WriteEEPROM(m.rec.uniqueId, address, bytes.data(), static_cast<unsigned>(bytes.size())) == kDone;
}

std::vector<std::uint8_t> ReadRange(const Mouse& m, std::uint32_t begin, std::uint32_t end, bool& ok) {
    // When end is not past begin the vector is empty, so ReadBytes returns true at once and ok
    // stays true. For example, begin 48 and end 52 read 4 bytes.
    std::vector<std::uint8_t> out(end > begin ? end - begin : 0);
    ok = ReadBytes(m, begin, out);
    return out;
}

// Members start in declaration order: use_, then the fresh record, then the lock, then the handle,
// so the device is opened with the lock held. If the type has changed since m was found, h_ stays
// null and every Read fails.
ReadSession::ReadSession(const Mouse& m)
    : rec_(AM_GetDeviceInfoByUinqueID(m.rec.uniqueId)),
      lock_(State().commandLock),
      h_(rec_.type == m.rec.type ? OpenDevice(FieldText(rec_.path), DeviceMode::Query) : nullptr) {}

// The destructor body runs before the members are destroyed, so the handle is closed while lock_
// is still held.
ReadSession::~ReadSession() { CloseDevice(h_); }

bool ReadSession::Read(std::uint32_t address, std::span<std::uint8_t> out) {
    if (out.empty()) return true;
    if (!h_ || !rec_.ops.eepromRead) return false;
    // The record's mirror buffers go to the operation, so the bytes read are also recorded there.
    return rec_.ops.eepromRead(h_, address, out.data(), static_cast<unsigned>(out.size()), rec_.bufferA,
                               rec_.bufferB) == kDone;
}

int SendLive(const Mouse& m, std::span<const std::uint8_t> command, std::span<std::uint8_t> reply) {
    const Framing& f = GamingFraming(m.rec.type);
    std::array<std::uint8_t, 64> request = {}, answer = {};
    // Commands longer than the family frame are cut to f.length, and the rest of the request stays
    // zero.
    std::copy_n(command.begin(), std::min<std::size_t>(command.size(), f.length), request.begin());
    const std::u16string path = FieldText(m.rec.path);
    std::lock_guard<std::recursive_mutex> lock(State().commandLock);
    OpenedDevice dev(path, DeviceMode::Query);
    if (!dev) return kFailed;
    const int r = SendFeatureCommand(dev.get(), f, std::span<std::uint8_t>(request).first(f.length),
                                     std::span<std::uint8_t>(answer).first(f.length), 0, 0);
    // The answer is copied even when the transport failed, capped at f.length. An empty reply
    // takes nothing.
    std::copy_n(answer.begin(), std::min<std::size_t>(reply.size(), f.length), reply.begin());
    return r;
}

}  // namespace amlib::gaming
