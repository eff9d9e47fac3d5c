/*
 * Walks the bus's interface list once. Each matching interface is opened for query and sent the
 * signal as an indexed-string request, then has pending I/O cancelled and is closed before the
 * next one.
 */
#include "app/hid_signal.h"

#include <vector>

namespace tray {

int SignalHidDevices(plat::HidBus& bus, HidSignal signal) {
    std::vector<plat::HidInterface> interfaces;
    if (!bus.EnumerateInterfaces(interfaces)) return 0;
    int asked = 0;
    for (const plat::HidInterface& itf : interfaces) {
        if (!itf.hasContainerId) continue;
        const std::size_t at = itf.path.find(u"7a04");
        // A match at index 0 is skipped as well as no match.
        if (at == std::u16string::npos || at < 1) continue;
        plat::HidHandle h = bus.Open(itf.path.c_str(), plat::OpenMode::Query, nullptr);
        if (!h) continue;
        // The request is the signal; the device's answer does not matter.
        std::uint8_t answer[128] = {};
        bus.GetIndexedString(h, static_cast<std::uint32_t>(signal), answer, sizeof answer);
        bus.CancelIo(h);
        bus.Close(h);
        // Counts every interface that was opened, whether or not the request succeeded.
        ++asked;
    }
    return asked;
}

}  // namespace tray
