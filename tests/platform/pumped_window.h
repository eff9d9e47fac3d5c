// A window of the library's kind, created and pumped by a thread of its own,
// as the library's message window is.
#pragma once

#include <atomic>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>

#include "platform/platform.h"

namespace platform_test {

class PumpedWindow {
public:
    using Handler = std::function<std::intptr_t(std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam)>;

    // One handler per process is enough for these tests: the class procedure
    // is a plain function.
    explicit PumpedWindow(Handler handler) {
        {
            std::lock_guard<std::mutex> lock(HandlerLock());
            CurrentHandler() = std::move(handler);
        }
        std::promise<plat::WindowHandle> created;
        auto ready = created.get_future();
        thread_ = std::thread([this, &created] {
            plat::RegisterWindowClass(u"PumpedTestWindow", &Proc);
            const plat::WindowHandle w = plat::CreateHiddenWindow(u"PumpedTestWindow", u"pumped", 0, 0, 10, 10);
            created.set_value(w);
            plat::WindowMessage msg;
            while (plat::GetWindowMessage(w, msg)) plat::DispatchWindowMessage(msg);
        });
        window_ = ready.get();
    }
    ~PumpedWindow() {
        plat::PostWindowMessage(window_, plat::kMsgQuit, 0, 0);
        thread_.join();
    }
    plat::WindowHandle handle() const { return window_; }

private:
    static std::mutex& HandlerLock() {
        static std::mutex m;
        return m;
    }
    static Handler& CurrentHandler() {
        static Handler h;
        return h;
    }
    static std::intptr_t Proc(plat::WindowHandle, std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam) {
        Handler h;
        {
            std::lock_guard<std::mutex> lock(HandlerLock());
            h = CurrentHandler();
        }
        return h ? h(msg, wParam, lParam) : 0;
    }

    std::thread thread_;
    plat::WindowHandle window_ = 0;
};

}  // namespace platform_test
