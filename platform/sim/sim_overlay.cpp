// The simulated overlay seam: layered windows live in the window model; what
// they present, their regions, the screen, clipboard and file store here.
#include "platform/sim/sim_overlay.h"

#include <algorithm>
#include <mutex>
#include <set>

#include "platform/sim/sim_state.h"

namespace sim {
namespace {

// Holds what the overlay functions record and what tests set for them; O() creates it on first
// use.
struct OverlayModel {
    std::mutex m;  // taken after S().m when both are needed, never before
    std::map<plat::WindowHandle, Presented> presented;
    std::map<plat::WindowHandle, plat::OverlayRegion> regions;
    // Counts SetOverlayRegion calls per window, including calls that set the same region again.
    std::map<plat::WindowHandle, int> regionChanges;
    // Thread ids, so repeated hides by one thread count once in CursorHidingThreads.
    std::set<std::uint32_t> cursorHidden;
    // Stays empty until SetScreen is called; CaptureScreen fails while it is empty.
    std::optional<plat::Pixels> screen;
    int dpiX = 96, dpiY = 96;
    std::vector<plat::Rect> captures;
    std::vector<std::uint8_t> clipboard;
    plat::WindowHandle clipboardOwner = 0;
    std::u16string desktop = u"C:\\Users\\user\\Desktop";
    std::u16string date = u"2026-01-02", time = u"03h04m05s PM";
    std::set<std::u16string> folders;
    // The value is nullopt for a file made by CreateNewFile that SavePng has not written.
    std::map<std::u16string, std::optional<plat::Pixels>> files;
    bool failPng = false;
    bool magnifier = true;
    std::vector<plat::Rect> sources;
};
OverlayModel& O() {
    // The model is never deleted, so the reference stays valid while static objects are destroyed.
    static OverlayModel* o = new OverlayModel;
    return *o;
}

}  // namespace

std::optional<Presented> LastPresented(plat::WindowHandle w) {
    std::lock_guard<std::mutex> lock(O().m);
    auto it = O().presented.find(w);
    if (it == O().presented.end()) return std::nullopt;
    return it->second;
}
std::optional<plat::OverlayRegion> RegionOf(plat::WindowHandle w) {
    std::lock_guard<std::mutex> lock(O().m);
    auto it = O().regions.find(w);
    if (it == O().regions.end()) return std::nullopt;
    return it->second;
}
int RegionChanges(plat::WindowHandle w) {
    std::lock_guard<std::mutex> lock(O().m);
    // operator[] inserts a zero count for a window never seen, so such a window reports 0.
    return O().regionChanges[w];
}
int CursorHidingThreads() {
    std::lock_guard<std::mutex> lock(O().m);
    return static_cast<int>(O().cursorHidden.size());
}
std::vector<plat::WindowHandle> StackingOrder() {
    std::lock_guard<std::mutex> lock(S().m);
    std::vector<std::pair<std::uint64_t, plat::WindowHandle>> order;
    for (const auto& [h, w] : S().windows) {
        if (w.style & plat::kStyleChild) continue;
        // The topmost band adds 2^62, so a topmost window with z = 3 sorts above a normal window
        // with z = 10. Child windows are skipped, while hidden top-level windows are listed.
        const std::uint64_t band = (w.exStyle & plat::kExStyleTopmost) ? (1ull << 62) : 0;
        order.push_back({band + w.z, h});
    }
    // Sorting through reverse iterators gives descending keys, so the highest window comes first.
    std::sort(order.rbegin(), order.rend());
    std::vector<plat::WindowHandle> out;
    for (auto& [z, h] : order) out.push_back(h);
    return out;
}
void SetScreen(const plat::Pixels& screen) {
    std::lock_guard<std::mutex> lock(O().m);
    O().screen = screen;
}
void SetScreenDpi(int x, int y) {
    std::lock_guard<std::mutex> lock(O().m);
    O().dpiX = x, O().dpiY = y;
}
std::vector<plat::Rect> Captures() {
    std::lock_guard<std::mutex> lock(O().m);
    return O().captures;
}
std::vector<std::uint8_t> ClipboardDib() {
    std::lock_guard<std::mutex> lock(O().m);
    return O().clipboard;
}
plat::WindowHandle ClipboardOwner() {
    std::lock_guard<std::mutex> lock(O().m);
    return O().clipboardOwner;
}
void SetDesktopFolder(const std::u16string& path) {
    std::lock_guard<std::mutex> lock(O().m);
    O().desktop = path;
}
void SetLocalDateTime(const std::u16string& date, const std::u16string& time) {
    std::lock_guard<std::mutex> lock(O().m);
    O().date = date, O().time = time;
}
std::vector<std::u16string> Folders() {
    std::lock_guard<std::mutex> lock(O().m);
    return {O().folders.begin(), O().folders.end()};
}
std::map<std::u16string, std::optional<plat::Pixels>> Files() {
    std::lock_guard<std::mutex> lock(O().m);
    return O().files;
}
void FailPngWrites(bool fail) {
    std::lock_guard<std::mutex> lock(O().m);
    O().failPng = fail;
}
void SetMagnifierAvailable(bool available) {
    std::lock_guard<std::mutex> lock(O().m);
    O().magnifier = available;
}
std::vector<plat::Rect> MagnifierSources() {
    std::lock_guard<std::mutex> lock(O().m);
    return O().sources;
}

}  // namespace sim

namespace plat {

using sim::O;
using sim::S;

WindowHandle CreateOverlayWindow(const char16_t* className, const char16_t* title, const Rect& r,
                                 std::uint32_t exStyle) {
    std::lock_guard<std::mutex> lock(S().m);
    // The window gets popup style and belongs to the calling thread. The result is 0 when the
    // class is not registered.
    return sim::NewWindowLocked(className, title, r, kStylePopup, exStyle);
}

void ShowOverlayWindow(WindowHandle window, bool show) {
    // A null handle is ignored.
    if (window) sim::SetWindowVisible(window, show);
}

void RaiseOverlayWindow(WindowHandle window, const Rect* screen) {
    std::lock_guard<std::mutex> lock(S().m);
    auto it = S().windows.find(window);
    if (it == S().windows.end()) return;
    // A fresh nextZ value puts the window above every window of its band. Topmost windows stay
    // above it unless it is topmost itself.
    it->second.z = S().nextZ++;
    if (screen)
        it->second.x = screen->left, it->second.y = screen->top, it->second.width = screen->Width(),
        it->second.height = screen->Height();
}

void PlaceOverlayBehind(WindowHandle window, WindowHandle above, const Rect& screen) {
    // Raising `window` and then `above` gives `above` the next z. For example, `window` gets n and
    // `above` gets n + 1, which leaves `above` directly over it when both are in one band.
    RaiseOverlayWindow(window, &screen);
    RaiseOverlayWindow(above, nullptr);
}

// Existence is checked under S().m, and that lock is released before O().m is taken.
bool SetOverlayRegion(WindowHandle window, const OverlayRegion& region) {
    {
        std::lock_guard<std::mutex> lock(S().m);
        if (!S().windows.count(window)) return false;
    }
    std::lock_guard<std::mutex> lock(O().m);
    O().regions[window] = region;
    ++O().regionChanges[window];
    return true;
}

bool PresentLayered(WindowHandle window, const Pixels& pixels, Point topLeft, int width, int height) {
    // A width or height of 0 means the pixel buffer's own size; for example, width 0 with 300-wide
    // pixels gives 300.
    const int w = width ? width : pixels.width, h = height ? height : pixels.height;
    {
        std::lock_guard<std::mutex> lock(S().m);
        auto it = S().windows.find(window);
        if (it == S().windows.end()) return false;
        // The window model's position and size follow each present.
        it->second.x = topLeft.x, it->second.y = topLeft.y, it->second.width = w, it->second.height = h;
    }
    std::lock_guard<std::mutex> lock(O().m);
    sim::Presented& p = O().presented[window];
    p.pixels = pixels;
    p.topLeft = topLeft;
    p.width = w;
    p.height = h;
    ++p.count;
    return true;
}

void ValidateOverlayWindow(WindowHandle) {}

void HideCursorOnThisThread() {
    // The id is read before O().m is taken. The id set makes repeated hides by one thread count
    // once.
    const std::uint32_t id = sim::CurrentThreadId();
    std::lock_guard<std::mutex> lock(O().m);
    O().cursorHidden.insert(id);
}

int ScreenDpiX() {
    std::lock_guard<std::mutex> lock(O().m);
    return O().dpiX;
}
int ScreenDpiY() {
    std::lock_guard<std::mutex> lock(O().m);
    return O().dpiY;
}

// The simulated screen has no windows below that could lag behind.
void WaitForScreenBehind(WindowHandle, const Rect&) {}

bool CaptureScreen(const Rect& r, Pixels& out) {
    std::lock_guard<std::mutex> lock(O().m);
    // Every requested rectangle is recorded, including requests that fail below.
    O().captures.push_back(r);
    if (!O().screen || r.Empty()) return false;
    const Pixels& s = *O().screen;
    out = Pixels(r.Width(), r.Height(), 0xFF000000);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            const int sx = r.left + x, sy = r.top + y;
            // Pixels outside the screen stay opaque black, and copied pixels are forced opaque.
            // For example, r = {-2,0,2,1} gives black at x = 0 and x = 1, then screen pixels (0,0)
            // and (1,0).
            if (sx >= 0 && sy >= 0 && sx < s.width && sy < s.height) out.At(x, y) = s.At(sx, sy) | 0xFF000000;
        }
    return true;
}

bool PutDibOnClipboard(WindowHandle owner, const std::vector<std::uint8_t>& dib) {
    std::lock_guard<std::mutex> lock(O().m);
    // The new block replaces the earlier one.
    O().clipboard = dib;
    O().clipboardOwner = owner;
    return true;
}

std::u16string DesktopFolder() {
    std::lock_guard<std::mutex> lock(O().m);
    return O().desktop;
}

bool EnsureFolder(const std::u16string& path) {
    std::lock_guard<std::mutex> lock(O().m);
    // Paths are stored as given and compared with case, and a path that was already added is
    // ignored.
    O().folders.insert(path);
    return true;
}

bool CreateNewFile(const std::u16string& path) {
    std::lock_guard<std::mutex> lock(O().m);
    // Fails when the path already exists, whether it was created before or written by SavePng, and
    // leaves that entry unchanged.
    return O().files.emplace(path, std::nullopt).second;
}

bool SavePng(const std::u16string& path, const Pixels& pixels) {
    std::lock_guard<std::mutex> lock(O().m);
    // While PNG writes fail nothing is stored; otherwise SavePng creates or overwrites the entry,
    // with no need for CreateNewFile first.
    if (O().failPng) return false;
    O().files[path] = pixels;
    return true;
}

bool RemoveFile(const std::u16string& path) {
    std::lock_guard<std::mutex> lock(O().m);
    return O().files.erase(path) != 0;
}

std::u16string LocalDateText() {
    std::lock_guard<std::mutex> lock(O().m);
    return O().date;
}
std::u16string LocalTimeText() {
    std::lock_guard<std::mutex> lock(O().m);
    return O().time;
}

WindowHandle CreateMagnifierControl(WindowHandle host, const Rect& control, int) {
    {
        std::lock_guard<std::mutex> lock(O().m);
        // The flag is read under O().m, and that lock is released before CreateWindow runs. The
        // third argument is not used.
        if (!O().magnifier) return 0;
    }
    sim::WindowSpec spec;
    spec.className = u"Magnifier";
    spec.title = u"MagnifierWindow";
    spec.style = kStyleChild | kStyleVisible;
    spec.parent = host;
    spec.rect = control;
    spec.processId = sim::kThisProcess;
    return sim::CreateWindow(spec);
}

bool SetMagnifierSource(WindowHandle control, const Rect& screen) {
    // Only a null control is rejected; the source rectangle of any other handle is appended.
    if (!control) return false;
    std::lock_guard<std::mutex> lock(O().m);
    O().sources.push_back(screen);
    return true;
}

}  // namespace plat
