// Pieces every firmware upgrade shares.
#include "devicelib/devices/firmware_upgrade.h"

#include <atomic>
#include <cstdio>
#include <mutex>

#include "devicelib/core/library_state.h"
#include "devicelib/devices/device_list.h"
#include "devicelib/devices/firmware_image.h"
#include "devicelib/util/text.h"
#include "platform/dialogs.h"
#include "platform/platform.h"

namespace amlib::firmware {
namespace {

constexpr std::uint32_t kUpgradeFlag = 1;
constexpr std::size_t kMaxPathChars = 2047;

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
    std::lock_guard<std::mutex> lock(Lists().lock);
    const AM_ITEM_DEF* rec = device_ ? FindDeviceByUniqueIdLocked(id_) : FindLogicByUniqueIdLocked(id_);
    if (!rec) {
        held_ = false;
        return;
    }
    found_ = true;
    record_ = *rec;
    SetFlagLocked(id_, device_, logic_, true);
}

void UpgradeClaim::Release() {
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
    return (writes.fetch_add(1, std::memory_order_relaxed) + 1) % 10 == 0;
}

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
            if (const auto* s = std::get_if<std::u16string>(&a)) out += *s;
            continue;
        }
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

int StartUpgradeThread(unsigned int uniqueId, std::vector<std::uint8_t> image, int noConfirm, int showMessages) {
    const AM_OP_FIRMWARE_DATA op = AM_GetDeviceInfoByUinqueID(uniqueId).ops.firmwareData;
    if (!op) return 0;
    // The copy lives with the thread and is freed when the operation returns.
    const bool started = plat::RunDetached([=, image = std::move(image)] {
        op(uniqueId, image.data(), static_cast<int>(image.size()), noConfirm, showMessages);
    });
    return started ? 1 : 0;
}

int StartUpgradeThread(unsigned int uniqueId, std::u16string path, int noConfirm, int showMessages) {
    const AM_OP_FIRMWARE_FILE op = AM_GetDeviceInfoByUinqueID(uniqueId).ops.firmwareFile;
    if (!op) return 0;
    if (path.size() > kMaxPathChars) path.resize(kMaxPathChars);
    std::vector<am_wchar> text(path.begin(), path.end());
    text.push_back(0);
    const bool started = plat::RunDetached([=, text = std::move(text)] {
        op(uniqueId, text.data(), noConfirm, showMessages);
    });
    return started ? 1 : 0;
}

std::vector<std::uint8_t> LoadImage(const am_wchar* path) {
    std::vector<std::uint8_t> buffer(kImageBufferBytes);
    if (!path) return {};
    std::u16string p;
    for (std::size_t i = 0; i < kMaxPathChars && path[i]; ++i) p.push_back(static_cast<char16_t>(path[i]));
    buffer.resize(LoadImageFile(p, buffer));
    return buffer;
}

}  // namespace amlib::firmware
