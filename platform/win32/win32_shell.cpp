/*
 * Opens files and links through the shell, and reaches the shell's automation object over
 * IDispatch. ShellMethod creates that object, looks up one method's dispatch id by name and
 * releases the object when it goes out of scope. ShellAutomationHasMethod only looks the method
 * up, while ShellToggleDesktop also calls it; both need COM initialised on the calling thread.
 */
#include <windows.h>
#include <shellapi.h>

#include "platform/shell.h"
#include "platform/win32/win32_shell.h"

namespace plat {
namespace {

// The shell's automation object ("Shell.Application").
constexpr CLSID kShellApplication = {0x13709620, 0xC279, 0x11CE, {0xA4, 0x9E, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};

// The automation object with the dispatch id of one of its methods; empty
// when the object cannot be created or does not know the method.
class ShellMethod {
public:
    explicit ShellMethod(const wchar_t* name) {
        if (FAILED(CoCreateInstance(kShellApplication, nullptr, CLSCTX_SERVER, IID_IDispatch,
                                    reinterpret_cast<void**>(&shell_))) ||
            !shell_) {
            shell_ = nullptr;
            return;
        }
        LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
        // found_ stays false when the lookup fails, so both Call and the bool test refuse.
        found_ = SUCCEEDED(shell_->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id_));
    }
    ~ShellMethod() {
        if (shell_) shell_->Release();
    }
    ShellMethod(const ShellMethod&) = delete;
    ShellMethod& operator=(const ShellMethod&) = delete;

    explicit operator bool() const { return found_; }

    bool Call() {
        DISPPARAMS none = {};
        // The method is invoked with no arguments, and its result is discarded.
        return found_ && SUCCEEDED(shell_->Invoke(id_, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &none,
                                                  nullptr, nullptr, nullptr));
    }

private:
    IDispatch* shell_ = nullptr;
    DISPID id_ = 0;
    bool found_ = false;
};

}  // namespace

bool ShellOpen(const char16_t* target) {
    const HINSTANCE result =
        ShellExecuteW(nullptr, nullptr, reinterpret_cast<const wchar_t*>(target), nullptr, nullptr, SW_SHOWNORMAL);
    // ShellExecuteW reports success with a value above 32; lower values are error codes.
    return reinterpret_cast<INT_PTR>(result) > 32;
}

bool ShellAutomationHasMethod(const wchar_t* method) { return static_cast<bool>(ShellMethod(method)); }

bool ShellToggleDesktop() { return ShellMethod(L"ToggleDesktop").Call(); }

}  // namespace plat
