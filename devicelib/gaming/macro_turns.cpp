#include "devicelib/gaming/macro_turns.h"

#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

namespace amlib::gaming {
namespace {

// Guards `holders` only; nothing else is taken or raised under it.
struct Turns {
    std::mutex m;
    std::condition_variable cv;
    std::map<unsigned int, std::thread::id> holders;  // mouse -> the thread whose turn it is
};

Turns& TheTurns() {
    static Turns* turns = new Turns;  // outlives threads still finishing at exit
    return *turns;
}

}  // namespace

MacroTurn::MacroTurn(unsigned int uniqueId) : uniqueId_(uniqueId) {
    Turns& t = TheTurns();
    std::unique_lock<std::mutex> lock(t.m);
    const auto it = t.holders.find(uniqueId);
    if (it != t.holders.end() && it->second == std::this_thread::get_id()) return;
    t.cv.wait(lock, [&] { return t.holders.count(uniqueId) == 0; });
    t.holders[uniqueId] = std::this_thread::get_id();
    granted_ = true;
}

MacroTurn::~MacroTurn() {
    if (!granted_) return;
    Turns& t = TheTurns();
    {
        std::lock_guard<std::mutex> lock(t.m);
        t.holders.erase(uniqueId_);
    }
    t.cv.notify_all();
}

}  // namespace amlib::gaming
