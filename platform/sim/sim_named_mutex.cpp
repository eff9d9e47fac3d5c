// A named mutex that other processes see: a lock file under the runtime
// directory, taken with flock, plus an in-process mutex because flock does not
// exclude threads that share one open file.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include "platform/platform.h"

namespace plat {

// The in-process part is a flag under a condition variable rather than a
// timed mutex: the thread sanitizer does not see the timed lock of the C++
// library (it reported every release as one of an unlocked mutex).
struct NamedMutex {
    std::mutex m;
    std::condition_variable released;
    bool held = false;  // guarded by m
    int fd = -1;
};

namespace {
// The namespace before the first backslash ("Local", "Global") is resolved
// without regard to case, as Windows resolves it: "Local\\x" and "LOCAL\\x" name
// one mutex. The name after it keeps its case: mutex names compare with case.
std::string LockFilePath(const char16_t* name) {
    std::string file = "trellisk-";
    const std::u16string text = name ? name : u"";
    const std::size_t namespaceEnd = text.find(u'\\');
    for (std::size_t i = 0; i < text.size(); ++i) {
        char16_t c = text[i];
        if (namespaceEnd != std::u16string::npos && i < namespaceEnd && c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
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

namespace {
void ReleaseLocal(NamedMutex* m) {
    {
        std::lock_guard<std::mutex> lock(m->m);
        m->held = false;
    }
    m->released.notify_one();
}
}  // namespace

bool LockNamedMutex(NamedMutex* m, std::uint32_t timeoutMs) {
    if (!m) return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    {
        std::unique_lock<std::mutex> lock(m->m);
        if (!m->released.wait_until(lock, deadline, [&] { return !m->held; })) return false;
        m->held = true;
    }
    if (m->fd < 0) return true;
    for (;;) {
        if (::flock(m->fd, LOCK_EX | LOCK_NB) == 0) return true;
        if (std::chrono::steady_clock::now() >= deadline) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ReleaseLocal(m);
    return false;
}

void UnlockNamedMutex(NamedMutex* m) {
    if (!m) return;
    if (m->fd >= 0) ::flock(m->fd, LOCK_UN);
    ReleaseLocal(m);
}

void CloseNamedMutex(NamedMutex* m) {
    if (!m) return;
    if (m->fd >= 0) ::close(m->fd);
    delete m;
}

}  // namespace plat
