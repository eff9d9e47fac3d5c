#include "devicelib/devices/enumeration.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "devicelib/core/library_state.h"
#include "devicelib/devices/container_ids.h"
#include "devicelib/devices/device_list.h"
#include "devicelib/devices/identification.h"
#include "devicelib/util/text.h"
#include "platform/hidbus.h"
#include "platform/platform.h"

namespace amlib {
namespace {

// Counts the identification threads of one pass that are still running. A
// condition variable has no 64-handle limit, so one wait covers every thread
// within the pass's single budget. Threads that outlive the budget finish on
// their own; the shared state keeps itself alive until the last one ends.
struct PassThreads {
    std::mutex m;
    std::condition_variable cv;
    int running = 0;

    void Finished() {
        {
            std::lock_guard<std::mutex> lock(m);
            --running;
        }
        cv.notify_all();
    }
};

bool WaitForFreeSlot(PassThreads& threads, std::chrono::steady_clock::time_point deadline) {
    std::unique_lock<std::mutex> lock(threads.m);
    return threads.cv.wait_until(lock, deadline, [&] { return threads.running < kMaxIdentificationThreads; });
}

void StartIdentification(const std::shared_ptr<PassThreads>& threads, std::u16string path) {
    {
        std::lock_guard<std::mutex> lock(threads->m);
        ++threads->running;
    }
    plat::RunDetached([threads, path = std::move(path)] {
        IdentifyPath(path);
        threads->Finished();
    });
}

}  // namespace

int RunEnumerationPass(std::vector<std::u16string>* walked) {
    LibraryState& s = State();
    {
        std::lock_guard<std::recursive_mutex> passLock(s.enumerationLock);
        ClearLists();

        std::vector<plat::HidInterface> interfaces;
        plat::ActiveHidBus().EnumerateInterfaces(interfaces);
        if (walked)
            for (const plat::HidInterface& itf : interfaces) walked->push_back(ToLower(itf.path));

        auto threads = std::make_shared<PassThreads>();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kIdentificationBudgetMs);
        for (plat::HidInterface& itf : interfaces) {
            if (itf.hasContainerId) SetContainerId(itf.path, itf.containerId);
            // At most 200 identification threads at once; an interface beyond
            // that waits for a free slot instead of being left out. Once the
            // pass's budget is spent no further thread starts, so threads that
            // hang cannot pile up.
            if (!WaitForFreeSlot(*threads, deadline)) continue;
            StartIdentification(threads, std::move(itf.path));
        }
        std::unique_lock<std::mutex> lock(threads->m);
        threads->cv.wait_until(lock, deadline, [&] { return threads->running == 0; });
    }
    int count = DeviceCount();
    RaiseEvent(AM_EVENT_ENUMERATED, &count);
    return count;
}

void StartEnumeration() {
    if (HasCallback())
        plat::RunDetached([] { RunEnumerationPass(); });
    else
        RunEnumerationPass();
}

void CatchUpAfterPass(const std::vector<std::u16string>& walked) {
    std::vector<plat::HidInterface> interfaces;
    plat::ActiveHidBus().EnumerateInterfaces(interfaces);
    std::vector<std::u16string> present;
    for (const plat::HidInterface& itf : interfaces) present.push_back(ToLower(itf.path));
    auto contains = [](const std::vector<std::u16string>& paths, const std::u16string& path) {
        return std::find(paths.begin(), paths.end(), path) != paths.end();
    };
    for (const std::u16string& path : present) {
        if (contains(walked, path)) continue;
        RecordContainerId(path);
        StartIdentificationThread(path);
    }
    std::vector<std::u16string> gone;
    {
        DeviceLists& l = Lists();
        std::lock_guard<std::mutex> lock(l.lock);
        for (const AM_ITEM_DEF& rec : l.devices) {
            // Only what the pass found can have left during it; a record
            // listed some other way is not this catch-up's to judge.
            const std::u16string path = ToLower(FieldText(rec.path));
            if (contains(walked, path) && !contains(present, path)) gone.push_back(FieldText(rec.path));
        }
    }
    for (const std::u16string& path : gone) RemoveByPath(path, true);
}

void StartIdentificationThread(const std::u16string& path) {
    plat::RunDetached([path] { IdentifyPath(path); });
}

}  // namespace amlib
