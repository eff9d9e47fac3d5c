// The enumeration pass: walks the present HID interfaces, records their
// container ids and identifies each on a thread of its own.
#pragma once

#include <string>
#include <vector>

namespace amlib {

constexpr int kMaxIdentificationThreads = 200;
constexpr unsigned kIdentificationBudgetMs = 10000;

// Runs one pass on the calling thread; raises event 4 and returns the number
// of devices listed afterwards. With `walked`, also gives the lower-case paths
// of the interfaces the pass found present.
int RunEnumerationPass(std::vector<std::u16string>* walked = nullptr);

// For a pass that ran before anyone listened for device changes: whatever
// changed since then counts now. An interface present now that the pass did
// not walk is identified as an arrival; a listed device that the pass walked
// and whose interface is gone now is removed.
void CatchUpAfterPass(const std::vector<std::u16string>& walked);

// Runs a pass on a new thread when a client callback is set, else here.
void StartEnumeration();

// Device arrival: identifies one path on a short-lived thread.
void StartIdentificationThread(const std::u16string& path);

}  // namespace amlib
