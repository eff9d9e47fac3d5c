// AM_ExplainScrollStep: what a tilt would do in the window the user works in,
// for the tools that show which rule a window meets. Nothing is posted.
#include <algorithm>
#include <cstring>
#include <nlohmann/json.hpp>

#include "devicelib/amlib.h"
#include "platform/guarded.h"
#include "devicelib/core/scroll_pass.h"
#include "devicelib/core/user_scroll_rules.h"
#include "devicelib/util/text.h"
#include "platform/window_system.h"

namespace amlib {
namespace {

using Json = nlohmann::ordered_json;

// Class names are read at 100 characters, as the scroll pass reads them, so the chain shows the
// same names that the rules compared.
constexpr std::size_t kClassChars = 100;

// A window as the explanation shows it: its class chain from itself to its
// top-level window, and its executable.
Json DescribeWindow(plat::WindowHandle w) {
    // A missing window, such as no focus, appears as JSON null rather than an object.
    if (!w) return nullptr;
    Json chain = Json::array();
    // The chain starts at the window itself and climbs parents until ParentWindow yields 0.
    for (plat::WindowHandle at = w; at; at = plat::ParentWindow(at))
        chain.push_back(ToUtf8(plat::WindowClassName(at, kClassChars)));
    std::u16string path;
    // If the image path can't be read, "app" is an empty string.
    const bool readable = plat::ProcessImagePath(plat::WindowProcessId(w), path);
    return {{"window", static_cast<std::uint64_t>(w)},
            {"classChain", chain},
            {"app", readable ? ToUtf8(ExecutableName(path)) : std::string()}};
}

// These are the four messages a step posts; anything else shows as "?".
const char* MessageName(std::uint32_t message) {
    switch (message) {
    case plat::kMsgHScroll: return "WM_HSCROLL";
    case plat::kMsgMouseWheel: return "WM_MOUSEWHEEL";
    case plat::kMsgMouseHWheel: return "WM_MOUSEHWHEEL";
    case plat::kMsgMouseMove: return "WM_MOUSEMOVE";
    default: return "?";
    }
}

}  // namespace

std::string ExplainScrollStepJson(int direction) {
    const plat::WindowHandle foreground = plat::ForegroundWindow();
    const std::u16string foregroundClass = foreground ? plat::WindowClassName(foreground, kClassChars) : u"";
    // The trace is built by a dry run of the same Step that the worker runs, so nothing is posted.
    const ScrollStepTrace trace = ExplainScrollStep(direction, foregroundClass);
    Json out = {{"direction", direction < 0 ? -1 : 1},
                {"foreground", DescribeWindow(trace.foreground)},
                {"focus", DescribeWindow(trace.focus)},
                {"underCursor", DescribeWindow(trace.underCursor)},
                {"rules", trace.rules},
                {"messages", Json::array()}};
    // Messages are listed in posting order, and each class is read again now.
    for (const ScrollStepTrace::Message& m : trace.messages) {
        out["messages"].push_back({{"window", static_cast<std::uint64_t>(m.window)},
                                   {"class", ToUtf8(plat::WindowClassName(m.window, kClassChars))},
                                   {"message", MessageName(m.message)},
                                   {"wParam", static_cast<std::uint64_t>(m.wParam)},
                                   {"lParam", static_cast<std::int64_t>(m.lParam)}});
    }
    // Compact output; invalid UTF-8 in names is replaced instead of throwing.
    return out.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace amlib

// Returns the full text length whatever the buffer size. With 500 bytes and size 100, 99 bytes and
// a terminator are written and 500 returned. A null buffer asks for the size.
AMLIB_API int AMLIB_CALL AM_ExplainScrollStep(int direction, char* utf8Json, int size) try {
    if (direction == 0) return 0;
    const std::string text = amlib::ExplainScrollStepJson(direction);
    if (utf8Json && size > 0) {
        const std::size_t n = std::min(text.size(), static_cast<std::size_t>(size - 1));
        std::memcpy(utf8Json, text.data(), n);
        utf8Json[n] = 0;
    }
    return static_cast<int>(text.size());
} catch (...) {
    // No exception crosses the export.
    return plat::Contained(0);
}
