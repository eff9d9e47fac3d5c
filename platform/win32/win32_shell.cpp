#include <windows.h>
#include <shellapi.h>

#include "platform/shell.h"

namespace plat {
namespace {

// The shell's automation object ("Shell.Application").
constexpr CLSID kShellApplication = {0x13709620, 0xC279, 0x11CE, {0xA4, 0x9D, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};

}  // namespace

bool ShellOpen(const char16_t* target) {
    const HINSTANCE result =
        ShellExecuteW(nullptr, nullptr, reinterpret_cast<const wchar_t*>(target), nullptr, nullptr, SW_SHOWNORMAL);
    return reinterpret_cast<INT_PTR>(result) > 32;
}

bool ShellToggleDesktop() {
    IDispatch* shell = nullptr;
    if (FAILED(CoCreateInstance(kShellApplication, nullptr, CLSCTX_SERVER, IID_IDispatch,
                                reinterpret_cast<void**>(&shell))) ||
        !shell)
        return false;
    wchar_t method[] = L"ToggleDesktop";
    LPOLESTR names[] = {method};
    DISPID id = 0;
    bool ok = SUCCEEDED(shell->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id));
    if (ok) {
        DISPPARAMS none = {};
        ok = SUCCEEDED(shell->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &none, nullptr, nullptr,
                                     nullptr));
    }
    shell->Release();
    return ok;
}

}  // namespace plat
