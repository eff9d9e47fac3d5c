#include "devicelib/core/library_state.h"

#include "platform/guarded.h"

namespace amlib {

LibraryState& State() {
    // Never destroyed: the library's threads live until the process ends.
    static LibraryState& state = *new LibraryState;
    return state;
}

void RaiseEvent(int kind, void* data, int param1, int param2) {
    AM_EVENT_CALLBACK cb = State().callback.load(std::memory_order_acquire);
    if (!cb) return;
    AM_CALLBACK_EVENT ev{};
    ev.type = kind;
    ev.data = data;
    ev.param1 = param1;
    ev.param2 = param2;
    // What the client throws stays with the client: the operation that
    // raised the event goes on as if the callback had returned.
    plat::Guarded([&] { cb(ev); });
}

namespace {
bool CodeMatches(int callerCode, int entryCode) {
    return callerCode == 255 || entryCode == 255 || callerCode == entryCode;
}
bool IdMatches(std::uint32_t callerId, std::uint32_t entryId) {
    return callerId == 0 || entryId == 0 || callerId == entryId;
}
}  // namespace

bool FilterAdmits(int kind, std::uint32_t vendorId, std::uint32_t productId, int code1, int code2, int code3) {
    LibraryState& s = State();
    const int count = s.filterCount.load(std::memory_order_acquire);
    if (count == 0) return true;
    const bool callerHasNothing = vendorId == 0 && productId == 0 && code1 == 255 && code2 == 255 && code3 == 255;
    for (int i = 0; i < count; ++i) {
        const AM_FILTER_DEF& f = s.filters[i];
        if (f.type != kind) continue;
        if (callerHasNothing) return true;
        if (CodeMatches(code1, f.code1) && IdMatches(vendorId, f.vendorId) && IdMatches(productId, f.productId) &&
            CodeMatches(code3, f.code3) && CodeMatches(code2, f.code2))
            return true;
    }
    return false;
}

bool FilterHasKind(int kind) {
    LibraryState& s = State();
    const int count = s.filterCount.load(std::memory_order_acquire);
    if (count == 0) return true;
    for (int i = 0; i < count; ++i)
        if (s.filters[i].type == kind) return true;
    return false;
}

bool IsWindows11Build(const std::u16string& build) {
    // Only a plain decimal number counts; anything else is not Windows 11.
    if (build.empty()) return false;
    long long value = 0;
    for (char16_t c : build) {
        if (c < u'0' || c > u'9') return false;
        if (value < 1000000000LL) value = value * 10 + (c - u'0');  // saturate, never overflow
    }
    return value > 21999;
}

bool DetectWindows11() {
    std::u16string build;
    if (!plat::ReadWindowsBuild(build)) return false;
    return IsWindows11Build(build);
}

}  // namespace amlib
