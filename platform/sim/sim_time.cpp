#include <chrono>
#include <thread>

#include "platform/platform.h"

namespace plat {

bool RunDetached(std::function<void()> work) {
    std::thread(std::move(work)).detach();
    return true;
}

void SleepMs(std::uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

std::uint64_t NowMs() {
    using namespace std::chrono;
    return static_cast<std::uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace plat
