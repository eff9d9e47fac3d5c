// The identification chain: the family detectors in their fixed order.
#pragma once

#include <string>

namespace amlib {

// A detector returns 0 when it has inserted the device and non-zero to pass
// the path on to the next detector.
using Detector = int (*)(const std::u16string& path);

// Runs the chain on one interface path; stops at the first detector that
// claims the device. Returns true when one did.
bool IdentifyPath(const std::u16string& path);

// Detector 11: a mouse collection (usage page 1, usage 2) that nothing lists yet.
int DetectGenericMouse(const std::u16string& path);

}  // namespace amlib
