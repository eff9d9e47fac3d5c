// Simulated input: cursor and key state, injected input, low-level hooks and
// raw input blocks posted to the registered windows.
#include <algorithm>
#include <cstring>

#include "platform/sim/sim_state.h"

namespace sim {
namespace {

// Registration flag bits read by PostRawBlockLocked: a removal entry posts nothing, and the
// ex-sink bit, like kRawInputSink, lets a background window receive.
constexpr std::uint32_t kRegistrationRemove = 0x0001;
constexpr std::uint32_t kRegistrationExInputSink = 0x1000;
// The virtual key given to unicode key input; such input posts no raw block and never changes
// keysDown.
constexpr std::uint8_t kVkPacket = 0xE7;
// Clamp bound for cursor coordinates; at 2^24 the squared distances in PlaceCursorLocked stay far
// inside long long.
constexpr int kFarAway = 1 << 24;  // pixels

// ---- block bytes, as the 32-bit system lays them out ----
void Put16(std::vector<std::uint8_t>& b, std::size_t at, std::uint16_t v) { std::memcpy(b.data() + at, &v, 2); }
// Stores v in host byte order at offset at; the vector must already hold at least at+4 bytes.
void Put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) { std::memcpy(b.data() + at, &v, 4); }

// Header layout: type at 0, total size at 4, device at 8, wParam at 12; the payload starts at 16.
constexpr std::size_t kHeaderBytes = 16;

// The header is written last because its size field needs the final length, including HID data
// appended after the two count fields. Example: 2 reports of 5 bytes give 16+8+10 = 34 bytes, and
// 34 is the stored size.
void EncodeBlock(plat::RawInputBlock& block) {
    std::vector<std::uint8_t>& b = block.bytes;
    switch (block.type) {
    case plat::RawInputType::Mouse: {
        // Mouse blocks are 40 bytes; offset 18 stays zero.
        b.assign(kHeaderBytes + 24, 0);
        const plat::RawMouse& m = block.mouse;
        Put16(b, 16, m.flags);
        Put16(b, 20, m.buttonFlags);
        // The cast keeps the signed value's bits, so a delta of -120 is stored as 0xFF88.
        Put16(b, 22, static_cast<std::uint16_t>(m.buttonData));
        Put32(b, 24, m.rawButtons);
        Put32(b, 28, static_cast<std::uint32_t>(m.lastX));
        Put32(b, 32, static_cast<std::uint32_t>(m.lastY));
        Put32(b, 36, m.extraInfo);
        break;
    }
    case plat::RawInputType::Keyboard: {
        // Keyboard blocks are 32 bytes; offsets 20 and 21 stay zero.
        b.assign(kHeaderBytes + 16, 0);
        const plat::RawKeyboard& k = block.keyboard;
        Put16(b, 16, k.makeCode);
        Put16(b, 18, k.flags);
        Put16(b, 22, k.virtualKey);
        Put32(b, 24, k.message);
        Put32(b, 28, k.extraInfo);
        break;
    }
    case plat::RawInputType::Hid:
        b.assign(kHeaderBytes + 8, 0);
        Put32(b, 16, block.hidReportSize);
        Put32(b, 20, block.hidReportCount);
        b.insert(b.end(), block.hidData.begin(), block.hidData.end());
        break;
    }
    Put32(b, 0, static_cast<std::uint32_t>(block.type));
    Put32(b, 4, static_cast<std::uint32_t>(b.size()));
    Put32(b, 8, static_cast<std::uint32_t>(block.device));
    Put32(b, 12, block.wParam);
}

// The log keeps the newest events only: a fuzz target or a long run injects
// without end, and no test reads back more than a few hundred.
void LogInjectedLocked(const plat::InputEvent& e) {
    // Once the log reaches the cap, the oldest half goes in one erase, so trimming costs once per
    // cap/2 pushes rather than on every push.
    std::vector<plat::InputEvent>& log = S().injected;
    if (log.size() >= kInjectedLogCap) log.erase(log.begin(), log.begin() + kInjectedLogCap / 2);
    log.push_back(e);
}

// Reads the state of a sided key; the caller must hold S().m.
bool Pressed(std::uint8_t vk) { return S().keysDown[vk]; }

bool AltDown() { return Pressed(plat::kVkLMenu) || Pressed(plat::kVkRMenu); }
bool CtrlDown() { return Pressed(plat::kVkLControl) || Pressed(plat::kVkRControl); }

// The left or right key that a generic modifier stands for.
std::uint8_t SidedKey(const plat::KeyInput& k) {
    // Shift has no extended form for its right key, so the scan code 0x36 selects the right one;
    // Control and Alt go by the extended flag.
    const bool extended = (k.flags & plat::kKeyEventExtended) != 0;
    switch (k.virtualKey) {
    case plat::kVkShift: return k.scanCode == 0x36 ? plat::kVkRShift : plat::kVkLShift;
    case plat::kVkControl: return extended ? plat::kVkRControl : plat::kVkLControl;
    case plat::kVkMenu: return extended ? plat::kVkRMenu : plat::kVkLMenu;
    // Every other key, including keys already sided, passes through cut to 8 bits.
    default: return static_cast<std::uint8_t>(k.virtualKey);
    }
}

// What raw input names a sided modifier by.
std::uint16_t GenericKey(std::uint8_t vk) {
    // The inverse of SidedKey, used for the virtualKey field of raw keyboard blocks.
    switch (vk) {
    case plat::kVkLShift: case plat::kVkRShift: return plat::kVkShift;
    case plat::kVkLControl: case plat::kVkRControl: return plat::kVkControl;
    case plat::kVkLMenu: case plat::kVkRMenu: return plat::kVkMenu;
    default: return vk;
    }
}

// Collects hook procs of one kind in reverse hookProcs order, keeping those whose liveHooks entry
// matches; the caller holds the lock, but the procs run only after it is released.
template <typename Proc>
std::vector<Proc> HookProcsLocked(int kind) {
    std::vector<Proc> procs;
    for (auto it = S().hookProcs.rbegin(); it != S().hookProcs.rend(); ++it)
        if (S().liveHooks[it->first] == kind) procs.push_back(reinterpret_cast<Proc>(it->second));
    return procs;
}

// Calls each proc in turn; the first nonzero return swallows the event, stops the chain and yields
// false. An empty chain passes.
template <typename Proc, typename Event>
bool RunChain(const std::vector<Proc>& procs, const Event& e) {
    for (Proc p : procs)
        if (p(e) != 0) return false;
    return true;
}

// One row per button transition, tying the input flag to its raw-input flag and its hook message.
struct ButtonStep {
    std::uint32_t eventFlag;
    // X rows also need xButton set in mouseData, so one X event can mean button 1, button 2 or
    // both.
    std::uint32_t xButton;  // 0: not an X button
    std::uint16_t rawFlag;
    std::uint32_t message;
};
// Row order sets the order of hook events for one input, such as a left down before a right up.
constexpr ButtonStep kButtonSteps[] = {
    {plat::kMouseEventLeftDown, 0, plat::kRawLeftDown, plat::kMsgLButtonDown},
    {plat::kMouseEventLeftUp, 0, plat::kRawLeftUp, plat::kMsgLButtonUp},
    {plat::kMouseEventRightDown, 0, plat::kRawRightDown, plat::kMsgRButtonDown},
    {plat::kMouseEventRightUp, 0, plat::kRawRightUp, plat::kMsgRButtonUp},
    {plat::kMouseEventMiddleDown, 0, plat::kRawMiddleDown, plat::kMsgMButtonDown},
    {plat::kMouseEventMiddleUp, 0, plat::kRawMiddleUp, plat::kMsgMButtonUp},
    {plat::kMouseEventXDown, plat::kXButton1, plat::kRawButton4Down, plat::kMsgXButtonDown},
    {plat::kMouseEventXUp, plat::kXButton1, plat::kRawButton4Up, plat::kMsgXButtonUp},
    {plat::kMouseEventXDown, plat::kXButton2, plat::kRawButton5Down, plat::kMsgXButtonDown},
    {plat::kMouseEventXUp, plat::kXButton2, plat::kRawButton5Up, plat::kMsgXButtonUp},
};

// Where a mouse or key input comes from. Injected input (SendInput) reaches
// raw input with a null device handle and the hooks with the injected flag;
// the log of injected input lists only what this process (the library)
// injected.
enum class Source { Device, ThisProcess, OtherProgram };

// One mouse input through raw input, the hooks and the cursor. True when no
// hook swallowed any part of it.
bool MousePath(plat::RawDeviceHandle device, const plat::MouseInput& in, Source source) {
    // All state work happens under the lock, and hooks run after it is released, so a hook proc
    // can call back into functions that lock the non-recursive mutex without deadlocking.
    const bool injected = source != Source::Device;
    std::vector<plat::MouseHookEvent> events;
    std::vector<plat::MouseHookProc> procs;
    plat::Point target;
    const bool moves = (in.flags & plat::kMouseEventMove) != 0;
    {
        std::lock_guard<std::mutex> lock(S().m);
        SimState& s = S();
        // Only input from this process is logged; device input and other programs' input are not.
        if (source == Source::ThisProcess) LogInjectedLocked(plat::InputEvent::Mouse(in));

        plat::RawInputBlock block;
        block.type = plat::RawInputType::Mouse;
        block.device = device;
        plat::RawMouse& raw = block.mouse;
        raw.flags = (in.flags & plat::kMouseEventAbsolute) ? plat::kRawMoveAbsolute : 0;
        // lastX and lastY stay 0 when the move flag is absent.
        if (moves) raw.lastX = in.dx, raw.lastY = in.dy;
        for (const ButtonStep& b : kButtonSteps)
            if ((in.flags & b.eventFlag) && (!b.xButton || (in.mouseData & b.xButton))) raw.buttonFlags |= b.rawFlag;
        if (in.flags & plat::kMouseEventWheel) raw.buttonFlags |= plat::kRawWheel;
        if (in.flags & plat::kMouseEventHWheel) raw.buttonFlags |= plat::kRawHWheel;
        // The wheel delta travels in mouseData and is narrowed to a signed 16-bit value.
        if (in.flags & (plat::kMouseEventWheel | plat::kMouseEventHWheel))
            raw.buttonData = static_cast<std::int16_t>(in.mouseData);
        raw.extraInfo = static_cast<std::uint32_t>(in.extraInfo);
        // Posted to page 1, usage 2 registrations, the pair AddRawInputDevice gives mice, before
        // any hook runs, so raw input still sees input that a hook later swallows.
        PostRawBlockLocked(std::move(block), 0x0001, 0x0002);

        // Where a move takes the cursor.
        target = s.cursor;
        // Absolute coordinates scale 0..65535 across the area: the primary monitor, or the union
        // of all monitors for virtual-desk input. Example: a primary 1920 wide at left 0 with dx
        // 32768 gives 32768*1920>>16 = 960.
        if (moves && (in.flags & plat::kMouseEventAbsolute)) {
            plat::Rect area = MonitorsLocked().front().bounds;
            for (const auto& m : MonitorsLocked()) {
                if (in.flags & plat::kMouseEventVirtualDesk) {
                    area.left = std::min(area.left, m.bounds.left), area.top = std::min(area.top, m.bounds.top);
                    area.right = std::max(area.right, m.bounds.right);
                    area.bottom = std::max(area.bottom, m.bounds.bottom);
                } else if (m.primary) {
                    area = m.bounds;
                }
            }
            target = {area.left + static_cast<int>((static_cast<long long>(in.dx) * area.Width()) >> 16),
                      area.top + static_cast<int>((static_cast<long long>(in.dy) * area.Height()) >> 16)};
        } else if (moves) {
            // Relative counts may be as large as an int holds; the cursor ends on a monitor anyway.
            const auto add = [](int at, std::int32_t by) {
                return static_cast<int>(std::clamp<long long>(static_cast<long long>(at) + by, -kFarAway, kFarAway));
            };
            target = {add(s.cursor.x, in.dx), add(s.cursor.y, in.dy)};
        }
        // PlaceCursorLocked only finds where the cursor would land under confinement and monitor
        // edges; the cursor is restored and moves only if a hook lets the move event pass.
        const plat::Point before = s.cursor;
        PlaceCursorLocked(target);
        target = s.cursor;  // where the system would put it
        s.cursor = before;

        // Both this process's and other programs' input carry the injected flag.
        const std::uint32_t flags = injected ? plat::kMouseHookInjected : 0;
        if (moves) events.push_back({plat::kMsgMouseMove, target, 0, flags, in.time, in.extraInfo});
        for (const ButtonStep& b : kButtonSteps)
            if ((in.flags & b.eventFlag) && (!b.xButton || (in.mouseData & b.xButton)))
                events.push_back({b.message, target, b.xButton << 16, flags, in.time, in.extraInfo});
        if (in.flags & plat::kMouseEventWheel)
            events.push_back({plat::kMsgMouseWheel, target, in.mouseData << 16, flags, in.time, in.extraInfo});
        if (in.flags & plat::kMouseEventHWheel)
            events.push_back({plat::kMsgMouseHWheel, target, in.mouseData << 16, flags, in.time, in.extraInfo});
        // Kind 1 is what InstallMouseHook registers.
        procs = HookProcsLocked<plat::MouseHookProc>(1);
    }
    bool passed = true;
    // Each event runs the whole chain on its own; a swallowed event does not stop later ones, but
    // any swallow makes the result false.
    for (const plat::MouseHookEvent& e : events) {
        const bool on = RunChain(procs, e);
        passed = passed && on;
        if (on && e.message == plat::kMsgMouseMove) {
            std::lock_guard<std::mutex> lock(S().m);
            PlaceCursorLocked(target);
        }
    }
    return passed;
}

// Works in the same two phases as MousePath; keysDown changes only after the hooks pass, so a
// swallowed key leaves the key state as it was.
bool KeyPath(plat::RawDeviceHandle device, const plat::KeyInput& in, Source source) {
    const bool injected = source != Source::Device;
    plat::KeyHookEvent e;
    std::vector<plat::KeyboardHookProc> procs;
    std::uint8_t vk = 0;
    const bool up = (in.flags & plat::kKeyEventUp) != 0;
    {
        std::lock_guard<std::mutex> lock(S().m);
        if (source == Source::ThisProcess) LogInjectedLocked(plat::InputEvent::Key(in));
        const bool unicode = (in.flags & plat::kKeyEventUnicode) != 0;
        vk = unicode ? kVkPacket : SidedKey(in);
        const bool isAlt = vk == plat::kVkLMenu || vk == plat::kVkRMenu;
        // For an Alt key itself, Alt counts as held exactly when this is a press; for any other
        // key the current state of either Alt decides.
        const bool altHeld = isAlt ? !up : AltDown();
        // System messages go to the Alt key itself, or to any key while Alt is held without Ctrl.
        // Example: F4 with left Alt held gives a system key down; Delete with Ctrl and Alt held
        // gives a plain key down.
        const bool sys = isAlt || (altHeld && !CtrlDown());
        e.message = up ? (sys ? plat::kMsgSysKeyUp : plat::kMsgKeyUp) : (sys ? plat::kMsgSysKeyDown : plat::kMsgKeyDown);
        e.virtualKey = vk;
        e.scanCode = in.scanCode;
        e.flags = ((in.flags & plat::kKeyEventExtended) ? plat::kKeyHookExtended : 0) |
                  (injected ? plat::kKeyHookInjected : 0) | (altHeld ? plat::kKeyHookAltDown : 0) |
                  (up ? plat::kKeyHookUp : 0);
        e.time = in.time;
        e.extraInfo = in.extraInfo;

        // Unicode input reaches only the hooks, never raw input.
        if (!unicode) {
            plat::RawInputBlock block;
            block.type = plat::RawInputType::Keyboard;
            block.device = device;
            block.keyboard.makeCode = in.scanCode;
            block.keyboard.flags = static_cast<std::uint16_t>((up ? plat::kRawKeyBreak : 0) |
                                                              ((in.flags & plat::kKeyEventExtended) ? plat::kRawKeyE0 : 0));
            block.keyboard.virtualKey = GenericKey(vk);
            block.keyboard.message = e.message;
            block.keyboard.extraInfo = static_cast<std::uint32_t>(in.extraInfo);
            // Posted to page 1, usage 6 registrations, the pair AddRawInputDevice gives keyboards.
            PostRawBlockLocked(std::move(block), 0x0001, 0x0006);
        }
        // Kind 2 is what InstallKeyboardHook registers.
        procs = HookProcsLocked<plat::KeyboardHookProc>(2);
    }
    // A swallowed key returns false before keysDown is updated.
    if (!RunChain(procs, e)) return false;
    if (vk != kVkPacket) {
        std::lock_guard<std::mutex> lock(S().m);
        S().keysDown[vk] = !up;
    }
    return true;
}

}  // namespace

// The caller holds the lock. The steps run in order: far-away clamp, then confinement with
// exclusive right and bottom edges (an empty rectangle collapses to its left or top), then the
// monitor check.
void PlaceCursorLocked(plat::Point p) {
    SimState& s = S();
    // Far beyond every monitor, close enough for the distance sums below.
    p.x = std::clamp(p.x, -kFarAway, kFarAway);
    p.y = std::clamp(p.y, -kFarAway, kFarAway);
    if (s.confinement) {
        const plat::Rect& c = *s.confinement;
        p.x = std::clamp(p.x, c.left, std::max(c.left, c.right - 1));
        p.y = std::clamp(p.y, c.top, std::max(c.top, c.bottom - 1));
    }
    // With no monitors the point counts as off-screen, the loop finds nothing, and p stays as it
    // is.
    const std::vector<plat::MonitorInfo> monitors = MonitorsLocked();
    if (std::none_of(monitors.begin(), monitors.end(), [&](const auto& m) { return m.bounds.Contains(p); })) {
        // Off every monitor: onto the nearest edge of the nearest one.
        long long best = -1;
        plat::Point placed = p;
        for (const auto& m : monitors) {
            const plat::Point q{std::clamp(p.x, m.bounds.left, m.bounds.right - 1),
                                std::clamp(p.y, m.bounds.top, m.bounds.bottom - 1)};
            const long long dx = q.x - p.x, dy = q.y - p.y;
            // Strict less-than, so the first monitor wins a tie. Example: one monitor spanning
            // 0..1920 by 0..1080, and the point (2000, 500) goes to (1919, 500).
            if (best < 0 || dx * dx + dy * dy < best) best = dx * dx + dy * dy, placed = q;
        }
        p = placed;
    }
    s.cursor = p;
}

// Registrations are scanned newest first, and the first accepted one holding the usage pair ends
// the search, so a removal entry shadows older registrations. Returns 0 when nothing is posted.
plat::WindowHandle PostRawBlockLocked(plat::RawInputBlock block, std::uint16_t usagePage, std::uint16_t usage) {
    SimState& s = S();
    // The latest registration of the usage decides.
    const plat::RawInputUsage* entry = nullptr;
    plat::WindowHandle target = 0;
    for (auto reg = s.rawInput.rbegin(); reg != s.rawInput.rend() && !entry; ++reg) {
        if (!reg->accepted) continue;
        for (const plat::RawInputUsage& u : reg->entries)
            if (u.usagePage == usagePage && u.usage == usage) entry = &u, target = reg->target;
    }
    if (!entry || (entry->flags & kRegistrationRemove)) return 0;
    auto win = s.windows.find(target);
    if (win == s.windows.end()) return 0;
    auto fg = s.windows.find(s.foreground);
    // Foreground means the target window belongs to the same process as the foreground window;
    // otherwise only sink registrations receive.
    const bool inFront = fg != s.windows.end() && fg->second.processId == win->second.processId;
    if (!inFront && !(entry->flags & (plat::kRawInputSink | kRegistrationExInputSink))) return 0;

    block.wParam = inFront ? plat::kRawInputForeground : plat::kRawInputBackground;
    EncodeBlock(block);
    // Handles start at nextRawBlock and step by 4. The block stays in rawBlocks so ReadRawInput
    // can find it, and LiveRawInputBlocks counts what is held.
    const plat::RawInputHandle handle = s.nextRawBlock;
    s.nextRawBlock += 4;
    s.rawBlocks[handle] = std::move(block);
    // The block handle goes in lParam and the foreground or background code in wParam.
    const plat::WindowMessage msg{target, plat::kMsgInput, s.rawBlocks[handle].wParam, handle};
    win->second.input.push_back(msg);
    s.posted.push_back({msg.window, msg.message, msg.wParam, msg.lParam});
    // Wakes every thread waiting on cv for a posted message.
    s.cv.notify_all();
    return target;
}

std::optional<plat::Rect> CursorConfinement() {
    std::lock_guard<std::mutex> lock(S().m);
    return S().confinement;
}

void SetMouseButtonsSwapped(bool swapped) {
    std::lock_guard<std::mutex> lock(S().m);
    S().swapButtons = swapped;
}

std::vector<plat::InputEvent> InjectedInput() {
    std::lock_guard<std::mutex> lock(S().m);
    return S().injected;
}

void ClearInjectedInput() {
    std::lock_guard<std::mutex> lock(S().m);
    S().injected.clear();
}

plat::RawDeviceHandle AddRawInputDevice(const RawDevice& device) {
    std::lock_guard<std::mutex> lock(S().m);
    RawDevice d = device;
    // Mice and keyboards given no usage page get the pairs that MousePath and KeyPath post to.
    if (d.type == plat::RawInputType::Mouse && !d.usagePage) d.usagePage = 0x0001, d.usage = 0x0002;
    if (d.type == plat::RawInputType::Keyboard && !d.usagePage) d.usagePage = 0x0001, d.usage = 0x0006;
    // Device handles start at nextRawDevice and step by 4.
    const plat::RawDeviceHandle h = S().nextRawDevice;
    S().nextRawDevice += 4;
    S().rawDevices[h] = d;
    return h;
}

void RemoveRawInputDevice(plat::RawDeviceHandle device) {
    std::lock_guard<std::mutex> lock(S().m);
    S().rawDevices.erase(device);
}

namespace {
plat::WindowHandle PostFromDevice(plat::RawDeviceHandle device, plat::RawInputBlock block) {
    std::lock_guard<std::mutex> lock(S().m);
    auto it = S().rawDevices.find(device);
    // An unknown device, or a block whose type differs from the device's, posts nothing and
    // returns 0.
    if (it == S().rawDevices.end() || it->second.type != block.type) return 0;
    block.device = device;
    // Routed by the device's own usage pair, so a HID device reaches registrations for its page
    // and usage.
    return PostRawBlockLocked(std::move(block), it->second.usagePage, it->second.usage);
}
}  // namespace

plat::WindowHandle PostRawMouse(plat::RawDeviceHandle device, const plat::RawMouse& mouse) {
    plat::RawInputBlock block;
    block.type = plat::RawInputType::Mouse;
    block.mouse = mouse;
    return PostFromDevice(device, std::move(block));
}

plat::WindowHandle PostRawKeyboard(plat::RawDeviceHandle device, const plat::RawKeyboard& keyboard) {
    plat::RawInputBlock block;
    block.type = plat::RawInputType::Keyboard;
    block.keyboard = keyboard;
    return PostFromDevice(device, std::move(block));
}

plat::WindowHandle PostRawHid(plat::RawDeviceHandle device, const std::vector<std::uint8_t>& report,
                              std::uint32_t reportCount) {
    plat::RawInputBlock block;
    block.type = plat::RawInputType::Hid;
    block.hidReportCount = reportCount;
    // Integer division, and a count of 0 gives size 0. Example: 10 bytes in 2 reports gives 5.
    block.hidReportSize = reportCount ? static_cast<std::uint32_t>(report.size() / reportCount) : 0;
    block.hidData = report;
    return PostFromDevice(device, std::move(block));
}

std::size_t LiveRawInputBlocks() {
    std::lock_guard<std::mutex> lock(S().m);
    return S().rawBlocks.size();
}

// Device input is not logged, and the hooks see no injected flag.
bool HardwareMouse(plat::RawDeviceHandle device, const plat::MouseInput& input) {
    return MousePath(device, input, Source::Device);
}

bool HardwareKey(plat::RawDeviceHandle device, const plat::KeyInput& input) {
    return KeyPath(device, input, Source::Device);
}

// A null device handle marks injected input, which this process does not log.
bool OtherProgramMouse(const plat::MouseInput& input) { return MousePath(0, input, Source::OtherProgram); }

}  // namespace sim

namespace plat {

using sim::S;

bool CursorPosition(Point& screen) {
    std::lock_guard<std::mutex> lock(S().m);
    screen = S().cursor;
    // Always succeeds.
    return true;
}

bool SetCursorPosition(Point screen) {
    std::lock_guard<std::mutex> lock(S().m);
    sim::PlaceCursorLocked(screen);
    return true;
}

bool ConfineCursor(const Rect* screen) {
    std::lock_guard<std::mutex> lock(S().m);
    if (screen)
        S().confinement = *screen;
    else
        S().confinement.reset();
    // Placed again at once, so the cursor is inside a new confinement as soon as it is set.
    sim::PlaceCursorLocked(S().cursor);
    return true;
}

bool MouseButtonsSwapped() {
    std::lock_guard<std::mutex> lock(S().m);
    return S().swapButtons;
}

bool KeyIsDown(std::uint8_t vk) {
    std::lock_guard<std::mutex> lock(S().m);
    switch (vk) {
    // A generic modifier counts as down when either side is down.
    case kVkShift: return sim::Pressed(kVkLShift) || sim::Pressed(kVkRShift);
    case kVkControl: return sim::CtrlDown();
    case kVkMenu: return sim::AltDown();
    default: return sim::Pressed(vk);
    }
}

// Each event runs through its path on its own; the result is always count, even when hooks swallow
// some events.
std::size_t InjectInput(const InputEvent* events, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        if (events[i].kind == InputEvent::Kind::Mouse)
            sim::MousePath(0, events[i].mouse, sim::Source::ThisProcess);
        else
            sim::KeyPath(0, events[i].key, sim::Source::ThisProcess);
    }
    return count;
}

RawReadResult ReadRawInput(RawInputHandle handle, std::size_t maxBytes, RawInputBlock& out) {
    std::lock_guard<std::mutex> lock(S().m);
    auto it = S().rawBlocks.find(handle);
    if (it == S().rawBlocks.end()) return RawReadResult::Failed;
    // A block exactly maxBytes long also gives TooLarge.
    if (it->second.bytes.size() >= maxBytes) return RawReadResult::TooLarge;
    out = it->second;
    return RawReadResult::Ok;
}

RawNameResult RawInputDeviceName(RawDeviceHandle device, std::size_t bufferChars, std::u16string& out) {
    std::lock_guard<std::mutex> lock(S().m);
    auto it = S().rawDevices.find(device);
    if (it == S().rawDevices.end()) return RawNameResult::Unreadable;  // also the null handle of injected input
    // The buffer must also hold a terminating character, hence the +1.
    if (it->second.name.size() + 1 > bufferChars) return RawNameResult::TooLong;
    out = it->second.name;
    return RawNameResult::Ok;
}

HookHandle InstallForegroundHook(ForegroundHookProc proc) {
    // Kind numbers 0, 1 and 2 must match those HookProcsLocked is given; the proc is stored as a
    // generic pointer and cast back there.
    return sim::AddHook(0, reinterpret_cast<void (*)()>(proc));
}
HookHandle InstallMouseHook(MouseHookProc proc) { return sim::AddHook(1, reinterpret_cast<void (*)()>(proc)); }
HookHandle InstallKeyboardHook(KeyboardHookProc proc) {
    return sim::AddHook(2, reinterpret_cast<void (*)()>(proc));
}

}  // namespace plat
