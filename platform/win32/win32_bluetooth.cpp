// The present devices of the Bluetooth device class, with the names and ids
// that the name lookup compares against a device's radio address.
#include <windows.h>
#include <setupapi.h>

#include <vector>

#include "platform/bluetooth.h"

namespace plat {
namespace {

// {E0CBF06C-CD8B-4647-BB8A-263B43F0F974}
const GUID kBluetoothClass = {0xE0CBF06C, 0xCD8B, 0x4647, {0xBB, 0x8A, 0x26, 0x3B, 0x43, 0xF0, 0xF9, 0x74}};

std::u16string RegistryText(HDEVINFO set, SP_DEVINFO_DATA& info, DWORD property) {
    wchar_t buf[1024] = {};
    if (!SetupDiGetDeviceRegistryPropertyW(set, &info, property, nullptr, reinterpret_cast<BYTE*>(buf),
                                           sizeof(buf) - 2 * sizeof(wchar_t), nullptr))
        return {};
    // A multi-string (hardware ids) is joined with blanks so one search covers all.
    std::u16string out;
    for (const wchar_t* p = buf; *p; p += wcslen(p) + 1) {
        if (!out.empty()) out.push_back(u' ');
        out.append(reinterpret_cast<const char16_t*>(p));
    }
    return out;
}

}  // namespace

bool BluetoothDevices(std::vector<BluetoothDevice>& out) {
    out.clear();
    HDEVINFO set = SetupDiGetClassDevsW(&kBluetoothClass, nullptr, nullptr, DIGCF_PRESENT);
    if (set == INVALID_HANDLE_VALUE) return false;
    for (DWORD i = 0;; ++i) {
        SP_DEVINFO_DATA info = {};
        info.cbSize = sizeof(info);
        if (!SetupDiEnumDeviceInfo(set, i, &info)) break;
        BluetoothDevice dev;
        dev.friendlyName = RegistryText(set, info, SPDRP_FRIENDLYNAME);
        dev.hardwareIds = RegistryText(set, info, SPDRP_HARDWAREID);
        wchar_t instance[512] = {};
        if (SetupDiGetDeviceInstanceIdW(set, &info, instance, 511, nullptr))
            dev.instanceId.assign(reinterpret_cast<const char16_t*>(instance));
        out.push_back(std::move(dev));
    }
    SetupDiDestroyDeviceInfoList(set);
    return true;
}

}  // namespace plat
