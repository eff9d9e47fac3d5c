// Simulated firmware dialogs: a log and a scripted answer.
#include "platform/sim/sim_dialogs.h"

#include <mutex>

#include "platform/dialogs.h"

namespace sim {
namespace {

// State shared by the test-side functions and the plat dialog functions; every access takes m, so
// a question logs itself and reads answer as one step.
struct Dialogs {
    std::mutex m;
    bool answer = false;
    std::vector<FirmwareDialog> log;
};

// A function-local static, so it is built on first use whatever the order in which static objects
// are initialised.
Dialogs& D() {
    static Dialogs d;
    return d;
}

}  // namespace

void SetFirmwareAnswer(bool yes) {
    std::lock_guard<std::mutex> lock(D().m);
    D().answer = yes;
}

// Returns a copy, so dialogs shown later do not change what the caller holds.
std::vector<FirmwareDialog> FirmwareDialogs() {
    std::lock_guard<std::mutex> lock(D().m);
    return D().log;
}

void ClearFirmwareDialogs() {
    std::lock_guard<std::mutex> lock(D().m);
    D().log.clear();
}

}  // namespace sim

namespace plat {

void ShowFirmwareMessage(const char16_t* text) {
    std::lock_guard<std::mutex> lock(sim::D().m);
    sim::D().log.push_back({false, text});
}

bool AskFirmwareQuestion(const char16_t* text) {
    std::lock_guard<std::mutex> lock(sim::D().m);
    sim::D().log.push_back({true, text});
    // Messages and questions both go into the log; only questions return answer, which stays false
    // until SetFirmwareAnswer is called.
    return sim::D().answer;
}

}  // namespace plat
