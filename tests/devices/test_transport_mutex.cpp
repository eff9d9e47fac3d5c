// PAR2801 commands are serialised by a named mutex across threads and
// processes: it covers the send and the reply, not the busy poll before.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "devicelib/amlib.h"
#include "platform/platform.h"
#include "testing/virtual/family_par2801.h"
#include "tests/devices/transport_fixture.h"
#if !defined(_WIN32)
#include <sys/wait.h>
#include <unistd.h>
#endif

using namespace transport_test;

namespace {

// The tests' threads and processes open the same name as the PAR2801 transport, so holding it here
// contends with the transport.
constexpr char16_t kMutexName[] = u"LOCAL\\am_2801MLIB";

// A PAR2801 device whose reply read waits until the test opens the gate, so
// the transport is known to be inside its reply phase.
class GatedDevice final : public vdev::FeatureDevice {
public:
    GatedDevice() : FeatureDevice(vdev::wire::kPar2801) {}
    // Status reads before any write pass straight through, so the busy poll is never held. Once a
    // write has happened, each read marks inReply_, wakes WaitInReply, and blocks until Open is
    // called.
    bool GetFeature(std::uint8_t* buf, std::size_t len) override {
        if (Writes() > 0) {
            std::unique_lock<std::mutex> lock(m_);
            inReply_ = true;
            cv_.notify_all();
            cv_.wait(lock, [&] { return open_; });
        }
        return FeatureDevice::GetFeature(buf, len);
    }
    // Waits at most 10 s and returns false on timeout, so the caller's ASSERT fails instead of
    // hanging.
    bool WaitInReply() {
        std::unique_lock<std::mutex> lock(m_);
        return cv_.wait_for(lock, std::chrono::seconds(10), [&] { return inReply_; });
    }
    // open_ stays true, so every later reply read passes without waiting.
    void Open() {
        std::lock_guard<std::mutex> lock(m_);
        open_ = true;
        cv_.notify_all();
    }

protected:
    // Accepts any command without writing anything into the vector it is given.
    bool Answer(std::span<const std::uint8_t>, std::vector<std::uint8_t>&) override { return true; }

private:
    std::mutex m_;
    std::condition_variable cv_;
    bool inReply_ = false;
    bool open_ = false;
};

// Lists the device on the virtual bus (`productId` and `instance` keep the
// tests' devices apart) and opens it.
plat::HidHandle AddAndOpen(const std::shared_ptr<GatedDevice>& dev, std::uint16_t productId, const char16_t* instance) {
    // Vendor 0x1a2b; each test passes its own productId and instance so two gated devices get
    // different paths. The path is copied before `spec` is moved into AddTo.
    vdev::InterfaceSpec spec = vdev::FeatureInterface(0x1a2b, productId, instance, vdev::wire::kPar2801);
    const std::u16string path = spec.path;
    dev->AddTo(vdev::Bus(), std::move(spec));
    return amlib::OpenDevice(path, amlib::DeviceMode::Query);
}

// Whether a new thread of this process takes the mutex within `ms`; it lets
// it go again at once.
bool AnotherThreadTakes(std::uint32_t ms) {
    // Runs on a fresh thread, so the attempt cannot count as this thread already owning the mutex.
    // A wait of 0 makes a single try.
    std::atomic<bool> took{false};
    std::thread([&] {
        plat::NamedMutex* m = plat::CreateNamedMutex(kMutexName);
        took = plat::LockNamedMutex(m, ms);
        if (took) plat::UnlockNamedMutex(m);
        plat::CloseNamedMutex(m);
    }).join();
    return took.load();
}

// Checks every 10 ms up to 1000 times (about 10 s), then once more, and returns whether `done`
// became true.
bool WaitFor(const std::function<bool()>& done) {
    for (int i = 0; i < 1000; ++i) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
}

// `result` is declared before `thread`, so it already holds -1 when the thread starts and writes
// the send's result into it. The request is 21 bytes with command 0x21, ms 0 and flags 2.
struct Sender {
    explicit Sender(plat::HidHandle h)
        : thread([this, h] {
              std::vector<unsigned char> request(21, 0), reply(21, 0);
              request[1] = 0x21;
              result = am_par2801_sendCommand(static_cast<AM_HANDLE>(h), request.data(), reply.data(), 0, 2);
          }) {}
    // Joins if the test has not, since destroying a joinable std::thread terminates the program.
    ~Sender() {
        if (thread.joinable()) thread.join();
    }
    std::atomic<int> result{-1};
    std::thread thread;
};

// Another holder of the mutex in this process, on a thread of its own (a
// Windows mutex belongs to the thread that took it).
class HolderThread {
public:
    // Blocks until Run has made its lock attempt. held_ is set whether or not the lock succeeded
    // within 10 s.
    HolderThread() : thread_([this] { Run(); }) {
        std::unique_lock<std::mutex> lock(m_);
        cv_.wait(lock, [&] { return held_; });
    }
    // Release must run before the object is destroyed, because it is the only place thread_ is
    // joined.
    void Release() {
        {
            std::lock_guard<std::mutex> lock(m_);
            release_ = true;
        }
        cv_.notify_all();
        thread_.join();
    }

private:
    // Locks and unlocks on the same thread, as the thread ownership of a Windows mutex requires.
    void Run() {
        plat::NamedMutex* m = plat::CreateNamedMutex(kMutexName);
        const bool took = plat::LockNamedMutex(m, 10000);
        std::unique_lock<std::mutex> lock(m_);
        held_ = true;
        cv_.notify_all();
        cv_.wait(lock, [&] { return release_; });
        if (took) plat::UnlockNamedMutex(m);
        plat::CloseNamedMutex(m);
    }
    // thread_ is declared last, so m_, cv_ and the flags exist before Run starts.
    std::mutex m_;
    std::condition_variable cv_;
    bool held_ = false, release_ = false;
    std::thread thread_;
};

TEST(Par2801Mutex, HeldByAnotherThreadItHoldsBackTheSendButNotTheBusyPoll) {
    Rig rig = MakeRig(vdev::wire::kPar2801, 1);
    HolderThread holder;
    {
        Sender sender(rig.handle);
        // First make sure the sender has reached its busy poll. The 50 ms pause then gives it time
        // to write if the held mutex did not stop it.
        ASSERT_TRUE(WaitFor([&] { return rig.dev->StatusReads() >= 1; })) << "the busy poll waited for the mutex";
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(rig.dev->Writes(), 0) << "sent while another thread held the mutex";
        holder.Release();
        sender.thread.join();
        EXPECT_EQ(sender.result.load(), 1);
    }
    EXPECT_EQ(rig.dev->Writes(), 1);
    rig.Close();
}

// The gate keeps the transport in its reply phase while another thread tries the mutex once. After
// the gate opens and the send returns, a wait of up to 1000 ms must succeed, which shows the
// transport released it.
TEST(Par2801Mutex, TheTransportHoldsItThroughTheReplyAndReleasesIt) {
    auto dev = std::make_shared<GatedDevice>();
    plat::HidHandle h = AddAndOpen(dev, 0x2801, u"9&9a7e");
    Sender sender(h);
    ASSERT_TRUE(dev->WaitInReply());
    EXPECT_FALSE(AnotherThreadTakes(0)) << "another thread took the mutex during the reply";
    dev->Open();
    sender.thread.join();
    EXPECT_EQ(sender.result.load(), 1);
    EXPECT_TRUE(AnotherThreadTakes(1000)) << "the transport kept the mutex";
    amlib::CloseDevice(h);
}

#if defined(_WIN32)
TEST(Par2801Mutex, AMutexAbandonedByAThreadCountsAsTaken) {
    Rig rig = MakeRig(vdev::wire::kPar2801, 2);
    // The thread ends while still holding the mutex, and the send that follows must still take it
    // and write.
    std::thread([] {
        plat::NamedMutex* m = plat::CreateNamedMutex(kMutexName);
        plat::LockNamedMutex(m, 1000);
        // Ends without releasing it: the system marks it abandoned.
    }).join();
    std::vector<unsigned char> request(21, 0), reply(21, 0);
    EXPECT_EQ(am_par2801_sendCommand(static_cast<AM_HANDLE>(rig.handle), request.data(), reply.data(), 0, 2), 1);
    EXPECT_EQ(rig.dev->Writes(), 1);
    rig.Close();
}
#else
// A second process holds the mutex until told, or ends while holding it.
TEST(Par2801Mutex, ExcludesASecondProcessAndAnAbandonedOneCountsAsTaken) {
    // Once per row, a forked child takes the mutex and signals 'h' (or 'x' if it could not)
    // through a pipe. It waits for the parent's byte, then unlocks it in the released row and not
    // in the abandoned row. _exit skips the exit handlers the child copied from the test process.
    for (const bool abandon : {false, true}) {
        SCOPED_TRACE(abandon ? "abandoned" : "released");
        int toChild[2], toParent[2];
        ASSERT_EQ(pipe(toChild), 0);
        ASSERT_EQ(pipe(toParent), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            plat::NamedMutex* m = plat::CreateNamedMutex(kMutexName);
            char c = plat::LockNamedMutex(m, 5000) ? 'h' : 'x';
            if (write(toParent[1], &c, 1) != 1) _exit(2);
            if (read(toChild[0], &c, 1) != 1) _exit(2);
            if (!abandon) plat::UnlockNamedMutex(m);
            _exit(0);  // an abandoned lock goes with its process
        }
        char c = 0;
        // The parent goes on only once the child really holds the mutex.
        ASSERT_EQ(read(toParent[0], &c, 1), 1);
        ASSERT_EQ(c, 'h');
        Rig rig = MakeRig(vdev::wire::kPar2801, abandon ? 3 : 4);
        {
            Sender sender(rig.handle);
            ASSERT_TRUE(WaitFor([&] { return rig.dev->StatusReads() >= 1; }));
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            EXPECT_EQ(rig.dev->Writes(), 0) << "sent while the other process held the mutex";
            // This byte lets the child go. In the abandoned row it exits still holding the mutex,
            // and the sender must get it all the same.
            ASSERT_EQ(write(toChild[1], "r", 1), 1);
            sender.thread.join();
            EXPECT_EQ(sender.result.load(), 1);
        }
        int status = 0;
        // Reaps the child before the pipe ends are closed.
        waitpid(child, &status, 0);
        EXPECT_EQ(rig.dev->Writes(), 1);
        rig.Close();
        for (int fd : {toChild[0], toChild[1], toParent[0], toParent[1]}) close(fd);
    }
}

TEST(Par2801Mutex, ASecondProcessCannotTakeItDuringTheReply) {
    auto dev = std::make_shared<GatedDevice>();
    plat::HidHandle h = AddAndOpen(dev, 0x2802, u"9&9a7f");
    Sender sender(h);
    ASSERT_TRUE(dev->WaitInReply());
    // The child is forked while the transport is inside its reply. It tries the mutex once and
    // exits 1 only if it took it.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        plat::NamedMutex* m = plat::CreateNamedMutex(kMutexName);
        _exit(plat::LockNamedMutex(m, 0) ? 1 : 0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the other process took the mutex during the reply";
    dev->Open();
    sender.thread.join();
    EXPECT_EQ(sender.result.load(), 1);
    amlib::CloseDevice(h);
}
#endif

}  // namespace
