#include "devicelib/devices/identification.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "devicelib/devices/driver.h"
#include "devicelib/util/text.h"

namespace amlib {
namespace {

// Paths whose identification runs now. A device that arrives while a pass
// runs is identified by the pass and by its arrival; two threads querying
// one device at once interleave their requests and both read the other's
// answers, so the second waits for the first to finish.
//
// Lock: guards `paths` only; no other lock is taken under it.
class InFlight {
public:
    void Claim(const std::u16string& key) {
        std::unique_lock<std::mutex> lock(m_);
        cv_.wait(lock, [&] { return std::find(paths_.begin(), paths_.end(), key) == paths_.end(); });
        paths_.push_back(key);
    }
    void Release(const std::u16string& key) {
        {
            std::lock_guard<std::mutex> lock(m_);
            paths_.erase(std::find(paths_.begin(), paths_.end(), key));
        }
        cv_.notify_all();
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    std::vector<std::u16string> paths_;
};

InFlight& Identifying() {
    static InFlight& f = *new InFlight;  // outlives detached identification threads
    return f;
}

class ClaimedPath {
public:
    explicit ClaimedPath(const std::u16string& path) : key_(ToLower(path)) { Identifying().Claim(key_); }
    ~ClaimedPath() { Identifying().Release(key_); }
    ClaimedPath(const ClaimedPath&) = delete;
    ClaimedPath& operator=(const ClaimedPath&) = delete;

private:
    std::u16string key_;
};

}  // namespace

bool IdentifyPath(const std::u16string& path) {
    ClaimedPath claim(path);
    // The families in the order of their list, each by its own checks, and
    // the generic mouse last for whatever is left.
    for (const Driver* driver : Drivers()) {
        if (driver->detect(path) == 0) return true;
    }
    return DetectGenericMouse(path) == 0;
}

}  // namespace amlib
