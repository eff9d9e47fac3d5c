// A named mutex that other processes see: a lock file under the runtime
// directory, taken with flock, plus an in-process mutex because flock does not
// exclude threads that share one open file.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include "platform/platform.h"

namespace plat {

struct NamedMutex {
    std::mutex local;
    int fd = -1;
};

namespace {
std::string LockFilePath(const char16_t* name) {
    std::string file = "trellisk-";
    for (const char16_t* p = name; p && *p; ++p) {
        const char16_t c = *p;
        const bool plain = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_';
        file.push_back(plain ? static_cast<char>(c) : '-');
    }
    const char* dir = std::getenv("XDG_RUNTIME_DIR");
    return std::string(dir && *dir ? dir : "/tmp") + "/" + file + ".lock";
}
}  // namespace

NamedMutex* CreateNamedMutex(const char16_t* name) {
    auto* m = new NamedMutex();
    m->fd = ::open(LockFilePath(name).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    return m;
}

bool LockNamedMutex(NamedMutex* m, std::uint32_t timeoutMs) {
    if (!m) return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // try_lock in a loop rather than try_lock_until: the thread sanitizer
    // does not see the clock-based lock that try_lock_until uses, and then
    // reports every unlock as one of an unlocked mutex.
    while (!m->local.try_lock()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (m->fd < 0) return true;
    for (;;) {
        if (::flock(m->fd, LOCK_EX | LOCK_NB) == 0) return true;
        if (std::chrono::steady_clock::now() >= deadline) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    m->local.unlock();
    return false;
}

void UnlockNamedMutex(NamedMutex* m) {
    if (!m) return;
    if (m->fd >= 0) ::flock(m->fd, LOCK_UN);
    m->local.unlock();
}

void CloseNamedMutex(NamedMutex* m) {
    if (!m) return;
    if (m->fd >= 0) ::close(m->fd);
    delete m;
}

}  // namespace plat
