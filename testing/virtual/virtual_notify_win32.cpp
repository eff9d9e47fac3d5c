// Device-change notifications on Windows: the same broadcast record that the
// system sends, sent (not posted) so that it outlives the call.
#include <windows.h>
#include <dbt.h>

#include <cstddef>
#include <cstring>
#include <vector>

#include "devicelib/core/library_state.h"
#include "testing/virtual/virtual_bus.h"

namespace vdev {

bool NotifyDeviceChange(std::uint32_t event, const std::u16string& path) {
    HWND window = reinterpret_cast<HWND>(amlib::State().messageWindow.load(std::memory_order_acquire));
    if (!window) return false;
    const std::size_t nameOffset = offsetof(DEV_BROADCAST_DEVICEINTERFACE_W, dbcc_name);
    std::vector<unsigned char> record(nameOffset + (path.size() + 1) * sizeof(wchar_t), 0);
    auto* b = reinterpret_cast<DEV_BROADCAST_DEVICEINTERFACE_W*>(record.data());
    b->dbcc_size = static_cast<DWORD>(record.size());
    b->dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    std::memcpy(record.data() + nameOffset, path.data(), path.size() * sizeof(wchar_t));
    DWORD_PTR result = 0;
    return SendMessageTimeoutW(window, WM_DEVICECHANGE, event, reinterpret_cast<LPARAM>(b), SMTO_NORMAL, 5000,
                               &result) != 0;
}

}  // namespace vdev
