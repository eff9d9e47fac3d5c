// The module that holds the library's code: the program, or the DLL when the
// library is loaded as one. Window classes and hooks are registered for it.
#pragma once

#include <windows.h>

namespace plat {

inline HINSTANCE ThisModule() {
    static HINSTANCE module = [] {
        HMODULE m = nullptr;
        GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           reinterpret_cast<LPCWSTR>(&ThisModule), &m);
        return m;
    }();
    return module;
}

}  // namespace plat
