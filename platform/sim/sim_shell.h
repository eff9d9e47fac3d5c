// Test-side view of the simulated shell: what the library asked it to open.
#pragma once

#include <string>
#include <vector>

namespace sim {

struct ShellRequest {
    std::u16string target;  // what ShellOpen was given, or "ToggleDesktop"
    bool comInitialised = false;  // COM was initialised (by anyone) when the request came
    bool operator==(const ShellRequest&) const = default;
};
std::vector<ShellRequest> ShellRequests();

}  // namespace sim
