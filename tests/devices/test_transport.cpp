// The feature-report transports of the six families, run through one table
// against virtual devices that check the framing as the devices do.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "devicelib/amlib.h"
#include "devicelib/devices/feature_transport.h"
#include "devicelib/devices/open_device.h"
#include "devicelib/devices/par2403/par2403_framing.h"
#include "testing/virtual/family_ait.h"
#include "testing/virtual/family_gaming_arm.h"
#include "testing/virtual/family_gaming_g4.h"
#include "testing/virtual/family_par2403.h"
#include "testing/virtual/family_par2801.h"
#include "testing/virtual/feature_device.h"
#include "testing/virtual/virtual_bus.h"
#include "tests/devices/transport_fixture.h"

using namespace transport_test;

namespace {

// What a family's transport does, as the devices and their callers know it.
struct Family {
    const char* name;
    SendFn send;
    vdev::WireFormat wire;
    int busyPolls;  // status reads before sending at most
    std::uint32_t busyIntervalMs;
    int replyPolls;  // reply reads at most (counted families)
    bool budget;     // the reply phase runs on a time budget instead
};

const Family kFamilies[] = {
    {"AIT", am_ait_sendCommand, vdev::wire::kAit, 100, 2, 100, false},
    {"gaming 8-bit", am_gaming_8bit_sendCommand, vdev::wire::kGaming8Bit, 200, 2, 200, false},
    {"gaming ARM", static_cast<SendFn>(am_gaming_arm_sendCommand), vdev::wire::kGamingArm, 200, 1, 200, false},
    {"gaming G4", am_gaming_g4_sendCommand, vdev::wire::kGamingG4, 200, 1, 200, false},
    {"PAR2403", static_cast<SendFn>(am_par2403_sendCommand), vdev::wire::kPar2403, 200, 1, 0, true},
    {"PAR2801", static_cast<SendFn>(am_par2801_sendCommand), vdev::wire::kPar2801, 20, 20, 20, false},
};

const Family& FamilyNamed(const std::string& name) {
    for (const Family& f : kFamilies)
        if (name == f.name) return f;
    throw std::invalid_argument(name);
}

enum class Reply {
    Any,
    Untouched,   // the caller's buffer is as it was
    Echo,        // the device's answer to the command: the wire bytes, not busy
    IdleStatus,  // a status report that is not busy
    BusyStatus,  // a status report with the busy bit
};

struct Expect {
    Expect(int result, int writes, std::optional<int> statusReads, Reply reply,
           std::optional<std::uint64_t> slept = std::nullopt)
        : result(result), writes(writes), statusReads(statusReads), reply(reply), slept(slept) {}
    int result;
    int writes;
    std::optional<int> statusReads;  // feature reads the device answered
    Reply reply;
    std::optional<std::uint64_t> slept;  // exact ms slept (Linux)
    std::optional<std::uint64_t> sleptAtMost;
};

struct Row {
    const char* what;
    Knobs knobs;
    std::uint32_t ms;
    unsigned long flags;
    std::function<Expect(const Family&)> expect;
};

void CheckReply(Reply want, const std::vector<std::uint8_t>& reply, const Rig& rig, const Family& f) {
    switch (want) {
        case Reply::Any:
            break;
        case Reply::Untouched:
            EXPECT_EQ(reply, std::vector<std::uint8_t>(reply.size(), kFill));
            break;
        case Reply::Echo: {
            auto sent = rig.dev->Commands();
            ASSERT_EQ(sent.size(), 1u) << "the device did not take the command";
            std::vector<std::uint8_t> want = sent[0];
            want[1] &= 0x7F;
            want.back() = f.wire.check == vdev::WireFormat::Check::None ? want.back() : vdev::XorOfPayload(want);
            EXPECT_EQ(reply, want);
            break;
        }
        case Reply::IdleStatus:
            EXPECT_EQ(reply[0], f.wire.reportId);
            EXPECT_EQ(reply[1] & 0x80, 0);
            break;
        case Reply::BusyStatus:
            EXPECT_EQ(reply[0], f.wire.reportId);
            EXPECT_NE(reply[1] & 0x80, 0);
            break;
    }
}

TEST(FeatureTransport, EveryFamilyThroughOneTable) {
    const Row rows[] = {
        {"a command is answered", {}, 5, 0,
         [](const Family&) { return Expect{1, 1, 2, Reply::Echo}; }},
        {"without bit 1 the reply waits the given ms (PAR2403: a budget, no wait)", {}, 50, 0,
         [](const Family& f) { return Expect{1, 1, 2, Reply::Echo, f.budget ? 0u : 50u}; }},
        {"bit 1: the reply is read without sleeping", {}, 50, 2,
         [](const Family&) { return Expect{1, 1, 2, Reply::Echo, 0u}; }},
        {"busy for three reads before sending, then sent", {.busyReads = 3}, 5, 2,
         [](const Family& f) { return Expect{1, 1, 5, Reply::Echo, 3 * f.busyIntervalMs}; }},
        {"flags 8: returns right after the write, the busy poll still reads", {}, 5, 8,
         [](const Family&) { return Expect{1, 1, 1, Reply::Untouched, 0u}; }},
        {"flags 9: no busy poll and no reply read", {}, 5, 9,
         [](const Family&) { return Expect{1, 1, 0, Reply::Untouched}; }},
        {"flags 4: writes nothing, waits out busy and hands over the status", {.busyReads = 2}, 5, 4,
         [](const Family&) { return Expect{1, 0, 3, Reply::IdleStatus}; }},
        {"flags 5: hands over the first status, busy or not", {.busyReads = 1}, 5, 5,
         [](const Family&) { return Expect{1, 0, 1, Reply::BusyStatus}; }},
        {"busy forever before sending: 3 after the family's polls", {.busyForever = true}, 5, 0,
         [](const Family& f) {
             return Expect{3, 0, f.busyPolls, Reply::Any, (f.busyPolls - 1) * f.busyIntervalMs};
         }},
        {"a failed status read gives 0", {.failFeatureRead = true}, 5, 0,
         [](const Family&) { return Expect{0, 0, 0, Reply::Any}; }},
        {"busy past the reply polls gives 3 (PAR2403: past its budget)", {.busyAfterCommand = 1000000}, 20, 1,
         [](const Family& f) {
             Expect e{3, 1, std::nullopt, Reply::BusyStatus};
             if (!f.budget) e.statusReads = f.replyPolls;
             e.sleptAtMost = f.budget ? 20u : 20u + (f.replyPolls - 1) * f.busyIntervalMs;
             return e;
         }},
        {"the device leaves after the command: 0 (PAR2403: 3)", {.vanishMidCommand = true}, 5, 0,
         [](const Family& f) { return Expect{f.budget ? 3 : 0, 1, 1, Reply::Any}; }},
    };
    int n = 0;
    for (const Row& row : rows) {
        for (const Family& f : kFamilies) {
            SCOPED_TRACE(std::string(f.name) + ": " + row.what);
            Rig rig = MakeRig(f.wire, ++n);
            rig.Turn(row.knobs);
            std::vector<std::uint8_t> request(f.wire.length, 0);
            request[1] = 0x21;
            request[2] = static_cast<std::uint8_t>(n);
            std::vector<std::uint8_t> reply(f.wire.length, kFill);
            const Expect e = row.expect(f);
            SleepCounter slept;
            EXPECT_EQ(f.send(rig.handle, request.data(), reply.data(), row.ms, row.flags), e.result);
            const std::optional<std::uint64_t> ms = slept.Ms();
            EXPECT_EQ(rig.dev->Writes(), e.writes);
            if (e.statusReads) {
                EXPECT_EQ(rig.dev->StatusReads(), *e.statusReads);
            }
            CheckReply(e.reply, reply, rig, f);
            if (ms && e.slept) {
                EXPECT_EQ(*ms, *e.slept);
            }
            if (ms && e.sleptAtMost) {
                EXPECT_LE(*ms, *e.sleptAtMost);
            }
            rig.Close();
        }
    }
}

// Rows of one family each: checksums and the PAR2403 budget.
TEST(FeatureTransport, FamilyRulesOnTheWire) {
    const struct {
        const char* what;
        const char* family;
        std::vector<std::uint8_t> request;
        std::uint32_t ms;
        unsigned long flags;
        int result;
        std::vector<std::uint8_t> wire;  // what the device received
        int statusReads;
    } rows[] = {
        {"AIT folds byte 8 passed as 00 into the checksum", "AIT", {0, 0x10, 0, 0, 0, 0, 0, 0x01, 0x00}, 0, 2, 1,
         {0, 0x10, 0, 0, 0, 0, 0, 0x01, 0x11}, 2},
        {"AIT folds byte 8 passed as 01 into the checksum", "AIT", {0, 0x10, 0, 0, 0, 0, 0, 0x01, 0x01}, 0, 2, 1,
         {0, 0x10, 0, 0, 0, 0, 0, 0x01, 0x10}, 2},
        {"G4 command 9 keeps its byte 8", "gaming G4", {7, 0x09, 1, 2, 3, 4, 5, 6, 0xAB}, 0, 2, 1,
         {0, 0x09, 1, 2, 3, 4, 5, 6, 0xAB}, 2},
        {"G4 command 8 gets the XOR in byte 8", "gaming G4", {7, 0x08, 1, 2, 3, 4, 5, 6, 0xAB}, 0, 2, 1,
         {0, 0x08, 1, 2, 3, 4, 5, 6, 0x08 ^ 1 ^ 2 ^ 3 ^ 4 ^ 5 ^ 6}, 2},
        {"PAR2403 budget 0: 3 without a reply read", "PAR2403", {0, 0x21}, 0, 0, 3, {}, 1},
        {"PAR2403 budget 0 with bit 1 (which it ignores): 3", "PAR2403", {0, 0x21}, 0, 2, 3, {}, 1},
        {"PAR2801 report id 5, its last byte as given", "PAR2801", {0, 0x21, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                                   0, 0, 0, 0, 0, 0, 0x5A}, 0, 2, 1,
         {5, 0x21, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x5A}, 2},
    };
    int n = 100;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const Family& f = FamilyNamed(row.family);
        Rig rig = MakeRig(f.wire, ++n);
        std::vector<std::uint8_t> request = row.request;
        request.resize(f.wire.length, 0);
        std::vector<std::uint8_t> reply(f.wire.length, kFill);
        EXPECT_EQ(f.send(rig.handle, request.data(), reply.data(), row.ms, row.flags), row.result);
        const auto log = rig.dev->Log();
        ASSERT_EQ(log.size(), 1u);
        if (!row.wire.empty()) {
            std::vector<std::uint8_t> want = row.wire;
            want.resize(f.wire.length, 0);
            EXPECT_EQ(log[0].bytes, want);
        }
        EXPECT_EQ(rig.dev->StatusReads(), row.statusReads);
        rig.Close();
    }
}

#if !defined(_WIN32)
// Windows' system timer ticks every 15.625 ms: the tick count moves in those
// steps and a sleep of 1 ms lasts until the next tick. Whatever the timer's
// phase when the command goes out, a receiver that answers 5 ms after it is
// heard within an 8 ms budget, and one that stays busy is not given up
// before the budget has passed. (How long past the budget the last sleep
// ends is the timer's business; the thread's clock also runs in real time,
// so it is not asserted.)
TEST(FeatureTransport, Par2403KeepsItsBudgetOnWindowsTimer) {
    constexpr std::uint32_t kBudgetMs = 8;
    constexpr std::uint64_t kTickUs = 15625;
    const Family& f = FamilyNamed("PAR2403");
    SleepCounter fast;
    for (int run = 0; run < 32; ++run) {
        const std::uint64_t phaseUs = (run / 2) * 1000u;  // into the tick when the command goes out
        const bool answers = run % 2 == 0;
        SCOPED_TRACE("sent " + std::to_string(phaseUs / 1000) + " ms into a tick, the receiver busy " +
                     (answers ? "for 5 ms" : "for good"));
        plat::SleepMs(static_cast<std::uint32_t>((phaseUs + kTickUs - plat::NowUs() % kTickUs) % kTickUs / 1000));
        Rig rig = MakeRig(f.wire, 200 + run);
        rig.dev->busyMsAfterCommand = answers ? 5 : 0;
        rig.dev->busyAfterCommand = answers ? 0 : 1000000;
        std::vector<std::uint8_t> request(f.wire.length, 0), reply(f.wire.length, kFill);
        request[1] = 0x21;
        sim::SetCoarseTicks(true);
        const std::uint64_t start = plat::NowUs();
        const int result = f.send(rig.handle, request.data(), reply.data(), kBudgetMs, 1);
        const std::uint64_t took = plat::NowUs() - start;
        sim::SetCoarseTicks(false);
        if (answers) {
            EXPECT_EQ(result, 1);
        } else {
            EXPECT_EQ(result, 3);
            EXPECT_GE(took, kBudgetMs * 1000u) << "gave up before its budget";
        }
        rig.Close();
    }
}
#endif

#if !defined(_WIN32)
// The one budget loop of the transport and the transmitter channel, on the
// thread's fast clock (a pause moves it by the pause; real time runs along,
// so the figures leave each step a margin of 100 ms or more). A pause that
// runs past the budget is followed by one more poll: an answer that came in
// time is read. A budget of 0 polls nothing; a failed poll ends the wait.
TEST(FeatureTransport, BudgetLoopPollsOnceMoreAfterThePauseThatRanPastIt) {
    struct Case {
        const char* what;
        std::uint32_t budgetMs, pauseMs;
        int doneAt;    // the poll that answers Done (0: none)
        int failedAt;  // the poll that answers Failed (0: none)
        amlib::Polled result;
        int polls;
        std::uint64_t sleptMs;
    };
    using amlib::Polled;
    const Case cases[] = {
        {"an answer after the pause past the budget", 300, 200, 3, 0, Polled::Done, 3, 400},
        {"no answer: polls at 0, 200 and 400 ms", 300, 200, 0, 0, Polled::NotYet, 3, 400},
        {"an answer at once", 300, 200, 1, 0, Polled::Done, 1, 0},
        {"a budget of 0", 0, 200, 1, 0, Polled::NotYet, 0, 0},
        {"a failed poll", 1000, 1, 0, 2, Polled::Failed, 2, 1},
        {"a pause of a whole budget", 100, 100, 0, 0, Polled::NotYet, 2, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SleepCounter fast;
        int polls = 0;
        const Polled result = amlib::PollWithinBudget(plat::NowUs(), c.budgetMs, c.pauseMs, [&] {
            ++polls;
            if (polls == c.doneAt) return Polled::Done;
            return polls == c.failedAt ? Polled::Failed : Polled::NotYet;
        });
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(polls, c.polls);
        EXPECT_EQ(fast.Ms(), c.sleptMs);
    }
}
#endif

TEST(FeatureTransport, ShortBuffersAndNoHandleDoNoIo) {
    Rig rig = MakeRig(vdev::wire::kPar2403, 1);
    std::vector<std::uint8_t> request(64, 0), reply(65, 0);
    EXPECT_EQ(amlib::SendFeatureCommand(rig.handle, amlib::framing::kPar2403, request, reply, 5, 0), 0);
    request.resize(65);
    reply.resize(64);
    EXPECT_EQ(amlib::SendFeatureCommand(rig.handle, amlib::framing::kPar2403, request, reply, 5, 0), 0);
    EXPECT_EQ(rig.dev->StatusReads() + rig.dev->Writes(), 0);
    reply.resize(65);
    EXPECT_EQ(amlib::SendFeatureCommand(nullptr, amlib::framing::kPar2403, request, reply, 5, 0), 0);
    EXPECT_EQ(am_ait_sendCommand(rig.handle, nullptr, reply.data(), 0, 0), 0);
    rig.Close();
}

}  // namespace
