// The named lock is seen by other processes under the same name.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include "platform/platform.h"

namespace {

// The parent takes the lock, then a forked child opens the same name and tries for 100 ms. The
// child's exit code carries the result back, and it is 1 if the child got the held lock. After the
// parent unlocks, a second child must get the lock within 1000 ms.
TEST(NamedMutex, ExcludesAnotherProcess) {
    plat::NamedMutex* m = plat::CreateNamedMutex(u"LOCAL\\am_test_lock");
    ASSERT_TRUE(plat::LockNamedMutex(m, 1000));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        plat::NamedMutex* other = plat::CreateNamedMutex(u"LOCAL\\am_test_lock");
        const bool gotWhileHeld = plat::LockNamedMutex(other, 100);
        // _exit ends the child at once, without exit handlers or the rest of the test binary, so
        // only this result reaches the parent.
        _exit(gotWhileHeld ? 1 : 0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // WIFEXITED guards the status read, because WEXITSTATUS has no meaning for a child ended by a
    // signal.
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the other process took a held lock";
    plat::UnlockNamedMutex(m);

    const pid_t child2 = fork();
    ASSERT_GE(child2, 0);
    if (child2 == 0) {
        plat::NamedMutex* other = plat::CreateNamedMutex(u"LOCAL\\am_test_lock");
        _exit(plat::LockNamedMutex(other, 1000) ? 0 : 1);
    }
    waitpid(child2, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "a released lock stayed taken";
    plat::CloseNamedMutex(m);
}

TEST(NamedMutex, ExcludesAnotherThreadOfTheProcess) {
    plat::NamedMutex* a = plat::CreateNamedMutex(u"LOCAL\\am_test_lock2");
    ASSERT_TRUE(plat::LockNamedMutex(a, 1000));
    bool got = true;
    // The second attempt uses the same handle from another thread and must time out after 50 ms,
    // so the lock is held by a thread, not by a handle.
    std::thread([&] { got = plat::LockNamedMutex(a, 50); }).join();
    EXPECT_FALSE(got);
    plat::UnlockNamedMutex(a);
    plat::CloseNamedMutex(a);
}

// The namespace part of the name ("Local\\") is resolved without regard to
// case; the name after it compares with case, as Windows compares it.
struct SpellingCase {
    const char16_t* held;
    const char16_t* other;
    bool sameMutex;
};

// Each case holds one spelling and tries another from a second thread. got is true only when the
// two spellings name different mutexes, as in the third case, where only the case of the name
// after the namespace differs.
TEST(NamedMutex, NamespaceIgnoresCaseTheNameDoesNot) {
    const SpellingCase cases[] = {
        {u"Local\\am_spelling", u"LOCAL\\am_spelling", true},
        {u"LOCAL\\am_spelling2", u"local\\am_spelling2", true},
        {u"Local\\am_spelling3", u"Local\\AM_SPELLING3", false},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const SpellingCase& c = cases[i];
        plat::NamedMutex* a = plat::CreateNamedMutex(c.held);
        plat::NamedMutex* b = plat::CreateNamedMutex(c.other);
        ASSERT_TRUE(plat::LockNamedMutex(a, 1000));
        bool got = false;
        std::thread([&] { got = plat::LockNamedMutex(b, 50); }).join();
        EXPECT_EQ(got, !c.sameMutex) << "case " << i;
        // b is unlocked only if it was taken, and both handles are closed on every round.
        if (got) plat::UnlockNamedMutex(b);
        plat::UnlockNamedMutex(a);
        plat::CloseNamedMutex(a);
        plat::CloseNamedMutex(b);
    }
}

}  // namespace
