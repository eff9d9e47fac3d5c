// The identification chain: the family detectors in the order of the list of
// families (families.def), then the generic mouse.
#pragma once

#include <string>

namespace amlib {

// A detector returns 0 when it has inserted the device and non-zero to pass
// the path on to the next detector.
using Detector = int (*)(const std::u16string& path);

// Runs the chain on one interface path; stops at the first detector that
// claims the device. Returns true when one did.
bool IdentifyPath(const std::u16string& path);

// The last detector: a mouse collection (usage page 1, usage 2) that nothing lists yet.
int DetectGenericMouse(const std::u16string& path);

}  // namespace amlib
