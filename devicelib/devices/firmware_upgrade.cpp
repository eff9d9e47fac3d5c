// Pieces every firmware upgrade shares.
#include "devicelib/devices/firmware_upgrade.h"

#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>

#include "devicelib/core/library_state.h"
#include "devicelib/devices/device_list.h"
#include "devicelib/devices/firmware_image.h"
#include "devicelib/util/text.h"
#include "platform/dialogs.h"
#include "platform/platform.h"

namespace amlib::firmware {
namespace {

// Bit 0 of a record's flags marks a device or logic record as being upgraded.
constexpr std::uint32_t kUpgradeFlag = 1;
constexpr std::size_t kMaxPathChars = 2047;

// The claim that the export took for the upgrade this thread runs.
thread_local const UpgradeClaim* t_outerClaim = nullptr;

// The caller holds Lists().lock. A missing record counts as not flagged.
bool FlagSetLocked(std::uint32_t id, bool device, bool logic) {
    const AM_ITEM_DEF* d = device ? FindDeviceByUniqueIdLocked(id) : nullptr;
    const AM_ITEM_DEF* l = logic ? FindLogicByUniqueIdLocked(id) : nullptr;
    return (d && (d->flags & kUpgradeFlag)) || (l && (l->flags & kUpgradeFlag));
}

// Records that are missing from their list are skipped silently.
void SetFlagLocked(std::uint32_t id, bool device, bool logic, bool on) {
    auto apply = [on](AM_ITEM_DEF* r) {
        if (!r) return;
        if (on) {
            r->flags |= kUpgradeFlag;
        } else {
            r->flags &= ~kUpgradeFlag;
        }
    };
    if (device) apply(FindDeviceByUniqueIdLocked(id));
    if (logic) apply(FindLogicByUniqueIdLocked(id));
}

}  // namespace

UpgradeClaim::UpgradeClaim(std::uint32_t uniqueId, bool device, bool withLogic)
    : id_(uniqueId), device_(device), logic_(withLogic) {
    // The lock is held for the whole constructor, so the test and the setting of the flag are one
    // step for other claims.
    std::lock_guard<std::mutex> lock(Lists().lock);
    const AM_ITEM_DEF* rec = device_ ? FindDeviceByUniqueIdLocked(id_) : nullptr;
    // The device list is searched first; the logic list is searched only when withLogic is set and
    // no device matched.
    if (!rec && logic_) rec = FindLogicByUniqueIdLocked(id_);
    if (!rec) return;
    found_ = true;
    record_ = *rec;
    if (t_outerClaim && t_outerClaim->id_ == id_) {
        // The operation the export started: the export's claim holds the
        // flag. Only once, so an upgrade started again from that operation's
        // callback meets the flag.
        t_outerClaim = nullptr;
        return;
    }
    // Both lists are tested whatever device_ and logic_ say, so a flag set by any claim on either
    // record makes this claim busy.
    if (FlagSetLocked(id_, true, true)) {
        busy_ = true;
        return;
    }
    // Only a claim that set the flag itself clears it in Release.
    held_ = true;
    SetFlagLocked(id_, device_, logic_, true);
}

// Nests stack: each one restores the claim it replaced, so nested scopes unwind in order.
UpgradeClaim::Nest::Nest(const UpgradeClaim& outer) : previous_(t_outerClaim) { t_outerClaim = &outer; }

UpgradeClaim::Nest::~Nest() { t_outerClaim = previous_; }

void UpgradeClaim::Release() {
    // held_ is cleared before the lock is taken, so a second Release does nothing.
    if (!held_) return;
    held_ = false;
    std::lock_guard<std::mutex> lock(Lists().lock);
    SetFlagLocked(id_, device_, logic_, false);
}

void Progress::Raise() const {
    AM_FIRMWARE_PROGRESS copy = rec_;
    RaiseEvent(AM_EVENT_FIRMWARE, &copy);
}

bool TenthWrite() {
    static std::atomic<std::uint32_t> writes{0};
    // The counter is shared by all threads and calls: calls 1 to 9 give false, call 10 gives true,
    // and so on.
    return (writes.fetch_add(1, std::memory_order_relaxed) + 1) % 10 == 0;
}

// Handles %s, %X and otherwise decimal, with an optional '0' and a width, and takes the arguments
// in order. For example, "%04X" with 255 gives "00FF". "%%", a trailing '%' and a conversion with
// no argument left write the character itself.
std::u16string FormatText(const char16_t* format, std::initializer_list<FormatArg> args) {
    std::u16string out;
    auto next = args.begin();
    for (const char16_t* p = format; *p; ++p) {
        if (*p != u'%' || p[1] == 0) {
            out.push_back(*p);
            continue;
        }
        ++p;
        bool zero = false;
        int width = 0;
        if (*p == u'0') {
            zero = true;
            ++p;
        }
        while (*p >= u'0' && *p <= u'9') width = width * 10 + (*p++ - u'0');
        if (*p == u'%' || next == args.end()) {
            out.push_back(*p);
            continue;
        }
        const FormatArg& a = *next++;
        if (*p == u's') {
            // A %s whose argument is not a string writes nothing but still uses up that argument.
            if (const auto* s = std::get_if<std::u16string>(&a)) out += *s;
            continue;
        }
        // A non-integer argument prints as 0.
        const long long v = std::holds_alternative<long long>(a) ? std::get<long long>(a) : 0;
        char digits[32];
        if (*p == u'X') {
            std::snprintf(digits, sizeof digits, zero ? "%0*llX" : "%*llX", width, static_cast<unsigned long long>(v));
        } else {
            std::snprintf(digits, sizeof digits, zero ? "%0*lld" : "%*lld", width, v);
        }
        out += FromAscii(digits);
    }
    return out;
}

void ShowIf(bool showMessages, const std::u16string& text) {
    if (showMessages) plat::ShowFirmwareMessage(text.c_str());
}

bool Confirmed(bool noConfirm, const std::u16string& text) {
    return noConfirm || plat::AskFirmwareQuestion(text.c_str());
}

namespace {

// Claims the device and logic records of the unique id for the upgrade
// thread, which runs `upgrade` under that claim; the claim ends with the
// thread (or here, when no thread could be started).
template <typename Upgrade>
int RunClaimed(unsigned int uniqueId, Upgrade upgrade) {
    // The claim is shared with the thread so that it lives until the upgrade returns. A busy claim
    // returns at once and starts no thread.
    auto claim = std::make_shared<UpgradeClaim>(uniqueId, true, true);
    if (claim->Busy()) return kUpgradeRunning;
    const bool started = plat::RunDetached([claim, upgrade = std::move(upgrade)] {
        {
            // The Nest ends before Release, so t_outerClaim is restored before the flag is
            // cleared.
            const UpgradeClaim::Nest nest(*claim);
            upgrade();
        }
        claim->Release();
    });
    return started ? 1 : 0;
}

}  // namespace

int StartUpgradeThread(unsigned int uniqueId, std::vector<std::uint8_t> image, int noConfirm, int showMessages) {
    const AM_OP_FIRMWARE_DATA op = AM_GetDeviceInfoByUinqueID(uniqueId).ops.firmwareData;
    // When the device has no operation, 0 is returned before any claim is taken.
    if (!op) return 0;
    // The copy lives with the thread and is freed when the operation returns.
    auto copy = std::make_shared<const std::vector<std::uint8_t>>(std::move(image));
    return RunClaimed(uniqueId, [=] {
        op(uniqueId, copy->data(), static_cast<int>(copy->size()), noConfirm, showMessages);
    });
}

int StartUpgradeThread(unsigned int uniqueId, std::u16string path, int noConfirm, int showMessages) {
    const AM_OP_FIRMWARE_FILE op = AM_GetDeviceInfoByUinqueID(uniqueId).ops.firmwareFile;
    if (!op) return 0;
    // Paths longer than 2047 characters are cut, then terminated with a zero for the operation.
    if (path.size() > kMaxPathChars) path.resize(kMaxPathChars);
    std::vector<am_wchar> text(path.begin(), path.end());
    text.push_back(0);
    auto copy = std::make_shared<const std::vector<am_wchar>>(std::move(text));
    return RunClaimed(uniqueId, [=] { op(uniqueId, copy->data(), noConfirm, showMessages); });
}

std::vector<std::uint8_t> LoadImage(const am_wchar* path) {
    std::vector<std::uint8_t> buffer(kImageBufferBytes);
    // A null path gives an empty vector. Otherwise the buffer is cut to the loaded length, so a
    // file that failed to load also yields an empty vector.
    if (!path) return {};
    std::u16string p;
    for (std::size_t i = 0; i < kMaxPathChars && path[i]; ++i) p.push_back(static_cast<char16_t>(path[i]));
    buffer.resize(LoadImageFile(p, buffer));
    return buffer;
}

}  // namespace amlib::firmware
