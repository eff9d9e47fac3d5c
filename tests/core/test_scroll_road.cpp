// The road of a tilt: raw mouse blocks through the mouse handler and the tilt
// producer to the scroll worker and the messages it posts.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "devicelib/core/library_state.h"
#include "devicelib/core/mouse_handler.h"
#include "devicelib/core/scroll_pass.h"
#include "devicelib/core/scroll_worker.h"
#include "platform/platform.h"
#include "testing/event_recorder.h"
#include "tests/core/mouse_fixture.h"
#include "tests/core/scroll_desk.h"

using namespace scrolltest;

namespace {

namespace ts = testing_support;

// Starts the library in simple mode 0 with the test event recorder as its callback, and requires
// AM_InitLib to return 1.
void StartLibrary() {
    vdev::Bus();
    AM_SetSimpleMode(0);
    ASSERT_EQ(AM_InitLib(ts::RecordEvent, nullptr, 0), 1);
}

// ---- the tilt producer's conditions: what reaches the accumulator ----

struct TiltCase {
    const char* what;
    bool listed;
    // The value handed to AM_EnableTilt; the rows show that only 1 turns tilt on.
    int tiltFlag;
    // Written over the library's filterCount. With tilt off, a count of 1 still lets a listed
    // mouse scroll, while 0 stops it.
    int filterCount;
    std::u16string foreground;
    // Whether the foreground frame hosts another process's window; when set, the row expects no
    // step.
    bool hostsOther;
    bool windows11;
    // The tilt's wheel delta: +120 steps right and -120 steps left.
    std::int16_t delta;
    // The accumulator value expected after the one tilt: +1, -1 or 0.
    int steps;
    bool oldPrefix = false;  // the raw-input name starts "\??\"
};

// Each row changes one or two conditions from the first row, which is listed and enabled. A
// non-zero steps column means every other condition still holds.
const TiltCase kTiltCases[] = {
    {"listed, tilt on: right", true, 1, 0, u"AppFrame", false, false, 120, +1},
    {"listed, tilt on: left", true, 1, 0, u"AppFrame", false, false, -120, -1},
    {"listed under the old raw-input prefix", true, 1, 0, u"AppFrame", false, false, 120, +1, true},
    {"unlisted, tilt on: nothing", false, 1, 0, u"AppFrame", false, false, 120, 0},
    {"unlisted, with a filter table: nothing", false, 0, 1, u"AppFrame", false, false, 120, 0},
    {"tilt off, no filter table: nothing", true, 0, 0, u"AppFrame", false, false, 120, 0},
    {"tilt off, one filter entry: scrolls", true, 0, 1, u"AppFrame", false, false, 120, +1},
    {"only the value 1 turns tilt on", true, 2, 0, u"AppFrame", false, false, 120, 0},
    {"SunAwtFrame in front: nothing", true, 1, 0, u"SunAwtFrame", false, false, 120, 0},
    {"a frame hosting another process's window: nothing", true, 1, 0, u"AppFrame", true, false, 120, 0},
    {"Windows 11, MSPaintApp: nothing", true, 1, 0, u"MSPaintApp", false, true, 120, 0},
    {"Windows 11, Notepad: nothing", true, 1, 0, u"Notepad", false, true, -120, 0},
    {"earlier Windows, MSPaintApp: scrolls", true, 1, 0, u"MSPaintApp", false, false, 120, +1},
    {"earlier Windows, Notepad: scrolls", true, 1, 0, u"Notepad", false, false, -120, -1},
    {"Windows 11, notepad in other case: scrolls", true, 1, 0, u"notepad", false, true, 120, +1},
};

TEST(TiltProducer, StepsOnlyWhenEveryConditionHolds) {
    StartLibrary();
    amlib::SetScrollPass(nullptr);  // the accumulator is read here, not by the worker
    // Registers one listed and one unlisted mouse through the fixture; each row picks one by its
    // listed flag.
    const TestMouse listed = AddMouse(0x51, true), unlisted = AddMouse(0x52, false);
    std::u16string oldName = vdev::RawInputStyle(listed.path);
    oldName[1] = u'?';
    // Same device and path as the listed mouse, but with a raw-input entry registered under the
    // older name, so only the name's prefix differs.
    const TestMouse oldPrefix{listed.device, listed.path,
                              sim::AddRawInputDevice({plat::RawInputType::Mouse, oldName, 0, 0})};
    for (const TiltCase& c : kTiltCases) {
        SCOPED_TRACE(c.what);
        AM_EnableTilt(c.tiltFlag);
        // The table the library started with stays; only its size matters here.
        amlib::State().filterCount = c.filterCount;
        amlib::SetForegroundClass(c.foreground);
        amlib::Input().foregroundHostsOtherProcess = c.hostsOther ? 1 : 0;
        amlib::State().windows11 = c.windows11;
        // Cleared for each row so each expectation sees only this row's tilt.
        amlib::State().scrollAccumulator = 0;
        const TestMouse& m = c.oldPrefix ? oldPrefix : c.listed ? listed : unlisted;
        // With no pass set, the step stays in the accumulator, where the next line reads it.
        amlib::HandleRawMouse(MouseBlock(m.raw, Tilt(c.delta)));
        EXPECT_EQ(amlib::State().scrollAccumulator.load(), c.steps);
    }
}

// ---- the worker: steps that arrive while it is busy ----

struct Gate {
    std::mutex m;
    std::condition_variable cv;
    // armed holds the next step taken, entered tells the test the worker is held, and released
    // lets it go on.
    bool armed = false, entered = false, released = false;
};
Gate g_gate;

// The real pass, held after a step while the gate is armed: the worker is busy.
bool GatedPass() {
    // The real pass runs first, so the held step's messages are already posted while the worker
    // waits.
    const bool took = amlib::RunScrollPass();
    std::unique_lock<std::mutex> lock(g_gate.m);
    // Only a pass that took a step while the gate is armed is held. Disarming here leaves every
    // later pass free.
    if (took && g_gate.armed) {
        g_gate.armed = false;
        g_gate.entered = true;
        g_gate.cv.notify_all();
        // wait releases the mutex while blocked, so the test can set released under the same
        // mutex.
        g_gate.cv.wait(lock, [] { return g_gate.released; });
    }
    return took;
}

// The pair as posted when no scroll bar is found, with lParam 0 in both messages.
std::vector<Expected> Pair(const std::string& window, int direction) {
    return {{window, 0x0114, direction < 0 ? 0u : 1u, ""}, {window, 0x0114, 8, ""}};
}

// Polls the posted log every 5 ms for up to 1000 tries, about five seconds. It returns whatever it
// has even if short, so a failed comparison shows what did arrive.
std::vector<sim::LoggedMessage> WaitForPosted(std::size_t from, std::size_t count) {
    std::vector<sim::LoggedMessage> got;
    for (int i = 0; i < 1000; ++i) {
        got = PostedSince(from);
        if (got.size() >= count) break;
        plat::SleepMs(5);
    }
    return got;
}

struct BusyCase {
    const char* what;
    std::vector<std::int16_t> whileBusy;  // tilts that arrive while the worker is held
    std::vector<int> steps;               // the steps taken after the first one
};

// Each row's steps follow from the sum of its busy tilts, taken as one step by sign. Ten right
// tilts add +10 and give +1. Left then right sum to 0 and give none. Three left and one right sum
// to -2 and give -1.
const BusyCase kBusyCases[] = {
    {"ten tilts to the right give one step", std::vector<std::int16_t>(10, 120), {+1}},
    {"left then right give nothing", {-120, 120}, {}},
    {"three left and one right give one step left", {-120, -120, 120, -120}, {-1}},
};

TEST(ScrollRoad, StepsThatArriveWhileTheWorkerIsBusyCountBySign) {
    StartLibrary();
    AM_EnableTilt(1);
    // Installs the gated pass, so in each row the worker stops inside its first step until the
    // test releases it.
    amlib::SetScrollPass(GatedPass);
    const TestMouse mouse = AddMouse(0x61, true);
    Desk desk;
    desk.Frame("app", u"AppFrame"), desk.Child("edit", "app", u"Edit"), desk.Focus("edit");
    amlib::SetForegroundClass(u"AppFrame");

    for (const BusyCase& c : kBusyCases) {
        SCOPED_TRACE(c.what);
        {
            std::lock_guard<std::mutex> lock(g_gate.m);
            g_gate.armed = true;
            g_gate.entered = g_gate.released = false;
        }
        const std::size_t before = sim::PostedMessages().size();
        // This right tilt is the step the worker is held in; its pair is the leading +1 of the
        // expected list.
        amlib::HandleRawMouse(MouseBlock(mouse.raw, Tilt(120)));
        {
            std::unique_lock<std::mutex> lock(g_gate.m);
            // Waits at most five seconds for the worker to be held; a timeout fails the test here.
            ASSERT_TRUE(g_gate.cv.wait_for(lock, std::chrono::seconds(5), [] { return g_gate.entered; }));
        }
        // These tilts only add to the accumulator while the worker is held.
        for (std::int16_t d : c.whileBusy) amlib::HandleRawMouse(MouseBlock(mouse.raw, Tilt(d)));
        {
            std::lock_guard<std::mutex> lock(g_gate.m);
            g_gate.released = true;
        }
        g_gate.cv.notify_all();
        // A last step to the left marks the end: the worker takes steps in
        // order, so whatever the busy tilts gave is posted before it.
        for (int i = 0; i < 1000 && amlib::State().scrollAccumulator.load() != 0; ++i) plat::SleepMs(5);
        ASSERT_EQ(amlib::State().scrollAccumulator.load(), 0);
        amlib::HandleRawMouse(MouseBlock(mouse.raw, Tilt(-120)));

        std::vector<int> steps{+1};
        steps.insert(steps.end(), c.steps.begin(), c.steps.end());
        steps.push_back(-1);
        std::vector<sim::LoggedMessage> expected;
        for (int s : steps) {
            // The edit has no bar here, so lParam is 0 in every expected message.
            expected.push_back({desk["edit"], 0x0114, s < 0 ? 0u : 1u, 0});
            expected.push_back({desk["edit"], 0x0114, 8, 0});
        }
        const auto all = WaitForPosted(before, expected.size());
        EXPECT_TRUE(SameMessages(all, expected)) << desk.Describe(all);
    }
}

// A left tilt runs through the worker to the sibling-bar case: the frame gets the left pair with
// the bar in lParam.
TEST(ScrollRoad, ATiltScrollsTheFocusWindowThroughTheWorker) {
    StartLibrary();
    AM_EnableTilt(1);
    const TestMouse mouse = AddMouse(0x71, true);
    Desk desk;
    desk.Frame("app", u"AppFrame"), desk.Child("edit", "app", u"Edit"), desk.Focus("edit");
    desk.Child("bar", "app", u"ScrollBar", {0, 580, 800, 600});
    const std::size_t before = sim::PostedMessages().size();
    amlib::HandleRawMouse(MouseBlock(mouse.raw, Tilt(-120)));
    const auto posted = WaitForPosted(before, 2);
    EXPECT_TRUE(SameMessages(posted, desk.Resolve({{"app", 0x0114, 0, "bar"}, {"app", 0x0114, 8, "bar"}})))
        << desk.Describe(posted);
}

// From the device: the tilt goes through the system's raw input to the
// library's message window, its dispatch and the worker.
TEST(ScrollRoad, AHardwareTiltEndsAsAScrollMessage) {
    vdev::Bus();
    // Uses simple mode 3. The test then waits up to ten seconds for an enumeration event and five
    // seconds for a registered window before it tilts.
    AM_SetSimpleMode(3);
    ASSERT_EQ(AM_InitLib(ts::RecordEvent, nullptr, 0), 1);
    ASSERT_TRUE(ts::WaitForKindCount(AM_EVENT_ENUMERATED, 1, 10000));
    ASSERT_NE(sim::WaitForRegisteredWindow(5000), 0u);
    AM_EnableTilt(1);
    const TestMouse mouse = AddMouse(0x72, true);
    Desk desk;
    desk.Frame("app", u"AppFrame"), desk.Child("edit", "app", u"Edit"), desk.Focus("edit");
    const std::size_t before = sim::PostedMessages().size();
    plat::MouseInput tilt;
    // The horizontal-wheel flag with mouseData 120 is a right tilt, which must end as the right
    // pair at the focused edit.
    tilt.flags = plat::kMouseEventHWheel;
    tilt.mouseData = 120;
    sim::HardwareMouse(mouse.raw, tilt);
    const auto posted = WaitForPosted(before, 2);
    EXPECT_TRUE(SameMessages(posted, desk.Resolve(Pair("edit", +1))));
}

}  // namespace
