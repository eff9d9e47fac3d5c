// A small desktop for the scrolling tests: named windows of another
// application, the focus and the cursor, and the messages posted to them.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "devicelib/core/scroll_pass.h"
#include "platform/input.h"
#include "platform/sim/sim_model.h"
#include "platform/window_system.h"

namespace scrolltest {

using plat::WindowHandle;

constexpr std::uint32_t kAppProcess = 40;
constexpr std::uint32_t kVisibleChild = plat::kStyleChild | plat::kStyleVisible;
constexpr std::uint32_t kHiddenChild = plat::kStyleChild;

// A posted message with its window and its lParam window given by name
// (lParamWindow empty: lParam is the number given).
struct Expected {
    std::string window;
    std::uint32_t message;
    std::uintptr_t wParam;
    std::string lParamWindow;
    std::intptr_t lParam = 0;
};

class Desk {
public:
    ~Desk() {
        for (WindowHandle top : tops_) sim::DestroyWindow(top);
    }

    // A top-level frame of the application at (100, 100), 800 x 600.
    WindowHandle Frame(const std::string& name, const std::u16string& cls) {
        sim::WindowSpec spec;
        spec.className = cls;
        spec.style = plat::kStyleOverlappedWindow | plat::kStyleVisible;
        spec.rect = {100, 100, 900, 700};
        spec.processId = kAppProcess;
        const WindowHandle h = sim::CreateWindow(spec);
        EXPECT_NE(h, 0u);
        tops_.push_back(h);
        return names_[name] = h;
    }

    // A top-level frame of another application (process 41), placed where given.
    WindowHandle OtherFrame(const std::string& name, const std::u16string& cls, plat::Rect rect) {
        sim::WindowSpec spec;
        spec.className = cls;
        spec.style = plat::kStyleOverlappedWindow | plat::kStyleVisible;
        spec.rect = rect;
        spec.processId = kAppProcess + 1;
        const WindowHandle h = sim::CreateWindow(spec);
        EXPECT_NE(h, 0u);
        tops_.push_back(h);
        return names_[name] = h;
    }

    WindowHandle Child(const std::string& name, const std::string& parent, const std::u16string& cls,
                       plat::Rect rect = {0, 0, 400, 300}, std::uint32_t style = kVisibleChild) {
        sim::WindowSpec spec;
        spec.className = cls;
        spec.style = style;
        spec.rect = rect;
        spec.parent = (*this)[parent];
        const WindowHandle h = sim::CreateWindow(spec);
        EXPECT_NE(h, 0u);
        return names_[name] = h;
    }

    // Brings the window's frame to the front with the focus on the window.
    void Focus(const std::string& name) { sim::SetForegroundWindow((*this)[name]); }
    // The frame in front with no window of its thread focused.
    void FrontWithoutFocus(const std::string& frame) {
        sim::SetForegroundWindow((*this)[frame]);
        sim::ClearFocus(sim::WindowThreadId((*this)[frame]));
    }
    void Cursor(plat::Point p) { plat::SetCursorPosition(p); }

    WindowHandle operator[](const std::string& name) const {
        auto it = names_.find(name);
        EXPECT_NE(it, names_.end()) << name;
        return it == names_.end() ? 0 : it->second;
    }
    std::string NameOf(WindowHandle h) const {
        for (const auto& [n, w] : names_)
            if (w == h) return n;
        return "#" + std::to_string(h);
    }

    // The expected messages as they would be logged.
    std::vector<sim::LoggedMessage> Resolve(const std::vector<Expected>& expected) const {
        std::vector<sim::LoggedMessage> out;
        for (const Expected& e : expected) {
            const std::intptr_t l = e.lParamWindow.empty() ? e.lParam : static_cast<std::intptr_t>((*this)[e.lParamWindow]);
            out.push_back({(*this)[e.window], e.message, e.wParam, l});
        }
        return out;
    }

    std::string Describe(const std::vector<sim::LoggedMessage>& messages) const {
        std::string s;
        for (const auto& m : messages) {
            char buf[160];
            std::snprintf(buf, sizeof buf, "  %s msg=0x%04x w=0x%llx l=0x%llx (%s)\n", NameOf(m.window).c_str(),
                          m.message, static_cast<unsigned long long>(m.wParam),
                          static_cast<unsigned long long>(m.lParam), NameOf(static_cast<WindowHandle>(m.lParam)).c_str());
            s += buf;
        }
        return s;
    }

private:
    std::vector<WindowHandle> tops_;
    std::map<std::string, WindowHandle> names_;
};

inline bool SameMessages(const std::vector<sim::LoggedMessage>& a, const std::vector<sim::LoggedMessage>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].window != b[i].window || a[i].message != b[i].message || a[i].wParam != b[i].wParam ||
            a[i].lParam != b[i].lParam)
            return false;
    return true;
}

// Posted messages after the first `from`, leaving out the library's own raw input.
inline std::vector<sim::LoggedMessage> PostedSince(std::size_t from) {
    std::vector<sim::LoggedMessage> all = sim::PostedMessages(), out;
    for (std::size_t i = from; i < all.size(); ++i)
        if (all[i].message != plat::kMsgInput) out.push_back(all[i]);
    return out;
}

// One step on a fresh desk, the cursor at (700, 600), built by `build`: the
// messages posted must be `expected`, in order.
inline void ExpectStep(const std::function<void(Desk&)>& build, int direction, const std::u16string& foregroundClass,
                       const std::vector<Expected>& expected) {
    Desk desk;
    desk.Cursor({700, 600});
    build(desk);
    const std::size_t before = sim::PostedMessages().size();
    amlib::ScrollOneStep(direction, foregroundClass);
    const auto posted = PostedSince(before);
    const auto want = desk.Resolve(expected);
    EXPECT_TRUE(SameMessages(posted, want)) << "posted:\n" << desk.Describe(posted) << "expected:\n"
                                            << desk.Describe(want);
}

}  // namespace scrolltest
