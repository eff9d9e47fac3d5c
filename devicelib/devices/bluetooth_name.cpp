/*
 * Finds the friendly name of a Bluetooth device from its HID path. The radio address is read as
 * six hex pairs from the twelve characters before "&col", then written back as lower-case hex in
 * both byte orders. Each present device's hardware ids and instance id are searched for either
 * text without regard to case, and the first match gives the name.
 */
#include "devicelib/devices/bluetooth_name.h"

#include <vector>

#include "devicelib/util/text.h"
#include "platform/bluetooth.h"

namespace amlib {
namespace {

int HexValue(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    c = LowerChar(c);
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    return -1;
}

// Reads two characters the way "%x" reads "0x" followed by them: as many
// leading hex digits as there are, 0 when there is none.
std::uint8_t ReadHexPair(char16_t hi, char16_t lo) {
    // For example, "3g" reads as 3 and "g3" as 0.
    const int a = HexValue(hi);
    if (a < 0) return 0;
    const int b = HexValue(lo);
    return static_cast<std::uint8_t>(b < 0 ? a : a * 16 + b);
}

bool ContainsIgnoringCase(const std::u16string& hay, const std::u16string& lowerNeedle) {
    return ToLower(hay).find(lowerNeedle) != std::u16string::npos;
}

}  // namespace

bool BluetoothAddressFromPath(const std::u16string& path, BluetoothAddress& out) {
    const std::u16string lower = ToLower(path);
    const std::size_t col = lower.find(u"&col");
    if (col == std::u16string::npos || col < 12) return false;
    // The twelve characters before "&col" are read as six pairs in text order: a path with
    // "001122334455&col01" gives 00 11 22 33 44 55.
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = ReadHexPair(lower[col - 12 + 2 * i], lower[col - 11 + 2 * i]);
    return true;
}

std::u16string BluetoothAddressText(const BluetoothAddress& address, bool reversed) {
    static const char16_t kDigits[] = u"0123456789abcdef";
    std::u16string text;
    for (std::size_t i = 0; i < address.size(); ++i) {
        // Reversed reads the bytes last to first: 00 11 22 33 44 55 gives "554433221100".
        const std::uint8_t b = address[reversed ? address.size() - 1 - i : i];
        text.push_back(kDigits[b >> 4]);
        text.push_back(kDigits[b & 15]);
    }
    return text;
}

bool BluetoothFriendlyName(const BluetoothAddress& address, std::u16string& name) {
    std::vector<plat::BluetoothDevice> devices;
    if (!plat::BluetoothDevices(devices)) return false;
    const std::u16string texts[] = {BluetoothAddressText(address, false), BluetoothAddressText(address, true)};
    for (const plat::BluetoothDevice& d : devices) {
        for (const std::u16string& text : texts) {
            if (ContainsIgnoringCase(d.hardwareIds, text) || ContainsIgnoringCase(d.instanceId, text)) {
                name = d.friendlyName;
                return true;
            }
        }
    }
    return false;
}

}  // namespace amlib
