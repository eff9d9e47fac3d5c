// Test-side view of the simulated firmware dialogs: every message and
// question is logged, and questions take the scripted answer.
#pragma once

#include <string>
#include <vector>

namespace sim {

struct FirmwareDialog {
    bool question = false;  // false: a message with OK
    std::u16string text;
};

// The answer to every later question (true: Yes). Starts as No.
void SetFirmwareAnswer(bool yes);
std::vector<FirmwareDialog> FirmwareDialogs();
void ClearFirmwareDialogs();

}  // namespace sim
