// The simulated shell records every request; nothing is started.
#include <mutex>

#include "platform/shell.h"
#include "platform/sim/sim_shell.h"
#include "platform/sim/sim_state.h"

namespace sim {
namespace {

std::mutex g_lock;
std::vector<ShellRequest> g_requests;

// comInit is read under S().m, which is released before g_lock is taken, so the two locks are
// never held together. Recording always succeeds.
bool Record(std::u16string target) {
    bool com = false;
    {
        std::lock_guard<std::mutex> lock(S().m);
        com = S().comInit > 0;
    }
    std::lock_guard<std::mutex> lock(g_lock);
    g_requests.push_back({std::move(target), com});
    return true;
}

}  // namespace

std::vector<ShellRequest> ShellRequests() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_requests;
}

}  // namespace sim

namespace plat {

// A null target is recorded as an empty string.
bool ShellOpen(const char16_t* target) { return sim::Record(target ? target : u""); }
bool ShellToggleDesktop() { return sim::Record(u"ToggleDesktop"); }

}  // namespace plat
