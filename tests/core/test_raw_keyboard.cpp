// The raw keyboard handler: its own modifier state from scan codes, event 13
// for every key, and the keyboard side of pointer slow-down.
#include <gtest/gtest.h>

#include "devicelib/core/input_state.h"
#include "devicelib/core/raw_input.h"
#include "platform/window_system.h"
#include "tests/core/report_fixture.h"

namespace {

using namespace reptest;

struct Key {
    std::uint16_t make;
    std::uint16_t flags;
    std::uint16_t vk;
    std::uint32_t message;
    std::uint32_t extra = 0;
};
constexpr std::uint16_t E0 = plat::kRawKeyE0;
constexpr std::uint16_t Up = plat::kRawKeyBreak;
constexpr std::uint32_t Down = plat::kMsgKeyDown, Release = plat::kMsgKeyUp;
constexpr std::uint32_t SysDown = plat::kMsgSysKeyDown, SysUp = plat::kMsgSysKeyUp;

void Press(const Key& k) {
    plat::RawInputBlock block;
    block.type = plat::RawInputType::Keyboard;
    block.device = 0x4242;
    block.keyboard = {k.make, k.flags, k.vk, k.message, k.extra};
    amlib::DispatchRawBlock(block);
}

class RawKeyboard : public ReportTest {
protected:
    void SetUp() override {
        ReportTest::SetUp();
        amlib::Input().rawModifiers.store(0);
        amlib::Input().slowdownActive.store(0);
    }
    void TearDown() override {
        AM_SetSlowdoenModifier(0, 8);
        ReportTest::TearDown();
    }
};

TEST_F(RawKeyboard, TracksModifiersByScanCodeAndReportsEveryKey) {
    const struct {
        Key key;
        std::int32_t modifiers, vk, scan, down;
    } steps[] = {
        {{0x1D, 0, 0x11, Down}, 0x01, 0x11, 0x1D, 1},          // left Ctrl
        {{0x1D, E0, 0x11, Down}, 0x11, 0x11, 0xE01D, 1},       // right Ctrl
        {{0x1E, 0, 'A', Down}, 0x11, 'A', 0x1E, 1},            // a plain key keeps the state
        {{0x1D, Up, 0x11, Release}, 0x10, 0x11, 0x1D, 0},      // left Ctrl up
        {{0x38, E0, 0x12, SysDown}, 0x50, 0x12, 0xE038, 1},    // right Alt, as a system key
        {{0x38, 0, 0x12, SysDown}, 0x54, 0x12, 0x38, 1},       // left Alt
        {{0x38, E0 | Up, 0x12, SysUp}, 0x14, 0x12, 0xE038, 0}, // right Alt up
        {{0x5B, E0, 0x5B, Down}, 0x1C, 0x5B, 0xE05B, 1},       // left Windows key
        {{0x5C, E0, 0x5C, Down}, 0x9C, 0x5C, 0xE05C, 1},       // right Windows key
        {{0x2A, 0, 0x10, Down}, 0x9E, 0x10, 0x2A, 1},          // left Shift
        {{0x36, 0, 0x10, Down}, 0xBE, 0x10, 0x36, 1},          // right Shift
        {{0x5B, 0, 0x5B, Down}, 0xBE, 0x5B, 0x5B, 1},          // 0x5B without E0 is no modifier
    };
    for (const auto& s : steps) Press(s.key);
    const auto events = Events();
    ASSERT_EQ(events.size(), std::size(steps));
    for (std::size_t i = 0; i < events.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(events[i].type, AM_EVENT_KEY);
        EXPECT_EQ(events[i].key[0], steps[i].modifiers);
        EXPECT_EQ(events[i].key[1], steps[i].vk);
        EXPECT_EQ(events[i].key[2], steps[i].scan);
        EXPECT_EQ(events[i].key[3], steps[i].down);
    }
}

TEST_F(RawKeyboard, OtherMessagesAndInjectedKeysChangeNothing) {
    Press({0x1D, 0, 0x11, 0x0102});  // a character message
    Press({0x1D, 0, 0x11, Down, amlib::kInjectedInputMarker});
    EXPECT_TRUE(Events().empty());
    EXPECT_EQ(amlib::Input().rawModifiers.load(), 0);
}

TEST_F(RawKeyboard, SwitchesSlowdownOnTheExactCombination) {
    AM_SetSlowdoenModifier(amlib::kModLeftCtrl | amlib::kModLeftShift, 4);
    Press({0x1D, 0, 0x11, Down});
    EXPECT_EQ(amlib::Input().slowdownActive.load(), 0);
    Press({0x2A, 0, 0x10, Down});
    EXPECT_EQ(amlib::Input().slowdownActive.load(), 1);
    EXPECT_EQ(amlib::Input().slowdownDivisor.load(), 4);
    Press({0x1D, E0, 0x11, Down});  // right Ctrl too: no longer the combination
    EXPECT_EQ(amlib::Input().slowdownActive.load(), 0);
    Press({0x1D, E0 | Up, 0x11, Release});
    EXPECT_EQ(amlib::Input().slowdownActive.load(), 1);
    Press({0x2A, Up, 0x10, Release});
    EXPECT_EQ(amlib::Input().slowdownActive.load(), 0);

    // Right-hand keys count as themselves here: right Ctrl + right Shift is
    // not the left-hand combination.
    Press({0x1D, 0, 0x11, Release});
    Press({0x1D, E0, 0x11, Down});
    Press({0x36, 0, 0x10, Down});
    EXPECT_EQ(amlib::Input().slowdownActive.load(), 0);
}

TEST_F(RawKeyboard, WithoutACallbackKeysStillMoveTheState) {
    amlib::State().callback.store(nullptr);
    Press({0x38, 0, 0x12, SysDown});
    EXPECT_TRUE(Events().empty());
    EXPECT_EQ(amlib::Input().rawModifiers.load(), amlib::kModLeftAlt);
}

}  // namespace
