// Raw-input blocks of any size and content through the dispatch and the
// vendor report decoder, with one device of each report family listed.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "devicelib/core/library_state.h"
#include "devicelib/core/raw_input.h"
#include "devicelib/core/report_common.h"
#include "devicelib/core/report_decoder.h"
#include "devicelib/devices/device_list.h"
#include "devicelib/util/text.h"
#include "platform/sim/sim_model.h"
#include "testing/list_records.h"

namespace {

// Each path below ends in the same interface class suffix; the entries differ only in vendor,
// product, interface, collection and instance parts.
const std::u16string kGuid = u"#{4d1e55b2-f16f-11cf-88cb-001111000030}";
const std::u16string kPaths[] = {
    u"\\\\?\\HID#VID_248A&PID_8266&MI_01&Col02#7&1a2b3c&0&0001" + kGuid,  // presenter
    u"\\\\?\\HID#VID_248A&PID_5B2F&MI_02&Col01#7&2b3c4d&0&0000" + kGuid,  // receiver, two transmitters
    u"\\\\?\\HID#VID_25A7&PID_FA70&MI_01&Col03#8&3c4d5e&0&0002" + kGuid,  // gaming mouse
    u"\\\\?\\HID#VID_1D57&PID_FA61&MI_01&Col02#8&4d5e6f&0&0001" + kGuid,  // keyboard-style
    u"\\\\?\\HID#VID_3554&PID_F508&MI_01&Col04#9&5e6f70&0&0003" + kGuid,  // wireless mouse
    u"\\\\?\\HID#VID_1D57&PID_FA60&MI_01&Col02#a&708192&0&0001" + kGuid,  // not listed
};
// kTypes[i] is the record type for kPaths[i]; with five types and six paths, the sixth path is
// never listed but still gets a raw-input handle.
constexpr std::uint32_t kTypes[] = {3, 2, 8, 1, 6};

// Filled once by ListDevices and kept across inputs, so every input picks from the same six
// handles.
std::vector<plat::RawDeviceHandle>& Handles() {
    static std::vector<plat::RawDeviceHandle> handles;
    return handles;
}

void ListDevices() {
    std::lock_guard<std::mutex> lock(amlib::Lists().lock);
    for (std::size_t i = 0; i < std::size(kTypes); ++i) {
        AM_ITEM_DEF rec;
        std::memset(&rec, 0, sizeof rec);
        rec.type = kTypes[i];
        rec.uniqueId = static_cast<std::uint32_t>(10 * (i + 1));
        amlib::CopyToField(rec.path, kPaths[i]);
        rec.slots[1].bytes[0] = rec.slots[2].bytes[0] = 1;
        testing_support::ListWithLogicLocked(rec);
    }
    // Runs while the list lock from the line above is still held, after all five records are in.
    amlib::NoteDevicesChangedLocked();
    for (const std::u16string& path : kPaths)
        Handles().push_back(sim::AddRawInputDevice({plat::RawInputType::Hid, path, 0xFF18, 1}));
}

// A client that reads what each event points at, as a real one would.
volatile std::uint32_t g_sink = 0;
// Reads every byte an event points at, so a record with a wrong payload length or an unterminated
// path shows up under the sanitizers; the sums go into a volatile so the reads are not dropped.
void AMLIB_CALL ReadEvent(AM_CALLBACK_EVENT e) {
    if (!e.data) return;
    if (e.type == AM_EVENT_VENDOR_REPORT) {
        const auto* rec = static_cast<const amlib::ReportEventRecord*>(e.data);
        std::uint32_t sum = rec->payloadLength;
        for (const char16_t* p = rec->path; p && *p; ++p) sum += *p;
        for (std::size_t i = 0; i < rec->payloadLength; ++i) sum += rec->payload[i];
        g_sink = g_sink + sum;
    } else if (e.type == AM_EVENT_DEVICE_CHANGED || e.type == AM_EVENT_LOGIC_CHANGED) {
        g_sink = g_sink + static_cast<const AM_ITEM_DEF*>(e.data)->uniqueId;
    } else if (e.type == AM_EVENT_RAW_INPUT) {
        std::uint32_t size = 0;
        // A raw-input event's data is read only as the 4-byte value at its start.
        std::memcpy(&size, e.data, 4);
        g_sink = g_sink + size;
    }
}

// Takes up to four bytes and moves data and size past them; with 2 bytes left it copies those two,
// leaves the upper bytes zero and sets size to 0, so later calls return 0.
std::uint32_t Take32(const std::uint8_t*& data, std::size_t& size) {
    std::uint32_t v = 0;
    const std::size_t n = size < 4 ? size : 4;
    std::memcpy(&v, data, n);
    data += n;
    size -= n;
    return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Runs once for the whole run: the devices, the callback and raw-input events stay set for
    // every later input.
    static const bool ready = (ListDevices(), amlib::State().callback.store(ReadEvent),
                               amlib::State().rawInputEvents.store(1), true);
    (void)ready;
    if (size < 2) return 0;
    const std::uint8_t selector = data[0];
    // Six handles, so data[1] % 6 can also pick the unlisted device.
    const plat::RawDeviceHandle device = Handles()[data[1] % Handles().size()];
    data += 2;
    size -= 2;

    plat::RawInputBlock block;
    block.device = device;
    // selector % 3 picks the block kind; in the HID case bit 0x80 takes the announced size from
    // the data and bit 0x40 sets the count to 0.
    switch (selector % 3) {
    case 0:
        block.type = plat::RawInputType::Hid;
        // Report size and count as announced, which need not fit the data.
        block.hidReportSize = (selector & 0x80) ? Take32(data, size) : static_cast<std::uint32_t>(size);
        block.hidReportCount = (selector & 0x40) ? 0 : 1;
        block.hidData.assign(data, data + size);
        break;
    case 1: {
        block.type = plat::RawInputType::Keyboard;
        const std::uint32_t a = Take32(data, size), b = Take32(data, size);
        block.keyboard = {static_cast<std::uint16_t>(a), static_cast<std::uint16_t>(a >> 16),
                          static_cast<std::uint16_t>(b), 0x0100u + (b >> 16) % 8, Take32(data, size)};
        break;
    }
    default:
        block.type = plat::RawInputType::Mouse;
        block.mouse.buttonFlags = static_cast<std::uint16_t>(Take32(data, size));
        block.mouse.buttonData = static_cast<std::int16_t>(Take32(data, size));
        break;
    }
    // The block's bytes are always 24 long, whatever the HID data holds.
    block.bytes.assign(24, 0);
    block.bytes[0] = static_cast<std::uint8_t>(block.type);
    block.bytes[4] = 24;
    amlib::DispatchRawBlock(block);
    // Straight into the decoder as well, with any path.
    amlib::DecodeVendorReport(std::span<const std::uint8_t>(data, size), kPaths[selector % std::size(kPaths)]);
    return 0;
}
