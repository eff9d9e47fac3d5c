// The named lock is seen by other processes under the same name.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include "platform/platform.h"

namespace {

TEST(NamedMutex, ExcludesAnotherProcess) {
    plat::NamedMutex* m = plat::CreateNamedMutex(u"LOCAL\\am_test_lock");
    ASSERT_TRUE(plat::LockNamedMutex(m, 1000));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        plat::NamedMutex* other = plat::CreateNamedMutex(u"LOCAL\\am_test_lock");
        const bool gotWhileHeld = plat::LockNamedMutex(other, 100);
        _exit(gotWhileHeld ? 1 : 0);
    }
    int status = 0;
    waitpid(child, &status, 0);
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
    std::thread([&] { got = plat::LockNamedMutex(a, 50); }).join();
    EXPECT_FALSE(got);
    plat::UnlockNamedMutex(a);
    plat::CloseNamedMutex(a);
}

}  // namespace
