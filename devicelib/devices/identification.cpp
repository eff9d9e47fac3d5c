#include "devicelib/devices/identification.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "devicelib/devices/families.h"
#include "devicelib/util/text.h"

namespace amlib {
namespace {

// The detectors in the order they are tried: the vendor's families first,
// each by its own checks, and the generic mouse last for whatever is left.
constexpr Detector kDetectors[] = {
    am::Detect,          // 1: vendor "AM" feature device
    ait::Detect,         // 2: AIT receiver
    mosart::Detect,      // 3: Mosart receiver
    gaming_arm::Detect,  // 4: gaming ARM receiver or mouse
    gaming_g4::Detect,   // 5: gaming G4 mouse
    par2801::Detect,     // 6: PAR2801 device
    par2403::Detect,     // 7: PAR receiver
    bt::Detect,          // 8: vendor "BT" device
    muchip::Detect,      // 9: Muchip or Nordic receiver
    keyboard::Detect,    // 10: keyboard with a fixed serial number
    DetectGenericMouse,  // 11: any other mouse
};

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
    for (Detector detect : kDetectors) {
        if (detect(path) == 0) return true;
    }
    return false;
}

}  // namespace amlib
