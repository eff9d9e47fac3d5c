// The enumeration pass: walks the present HID interfaces, records their
// container ids and identifies each on a thread of its own.
#pragma once

#include <string>

namespace amlib {

constexpr int kMaxIdentificationThreads = 200;
constexpr unsigned kIdentificationBudgetMs = 10000;

// Runs one pass on the calling thread; raises event 4 and returns the number
// of devices listed afterwards.
int RunEnumerationPass();

// Runs a pass on a new thread when a client callback is set, else here.
void StartEnumeration();

// Device arrival: identifies one path on a short-lived thread.
void StartIdentificationThread(const std::u16string& path);

}  // namespace amlib
