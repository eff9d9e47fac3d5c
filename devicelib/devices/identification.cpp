#include "devicelib/devices/identification.h"

#include "devicelib/devices/families.h"

namespace amlib {
namespace {

// The detectors in the order they are tried: the vendor's families first,
// each by its own checks, and the generic mouse last for whatever is left.
constexpr Detector kDetectors[] = {
    am::Detect,          // 1: vendor "AM" feature device
    ait::Detect,         // 2: AIT receiver
    mosart::Detect,      // 3: Mosart receiver
    gaming_arm::Detect,  // 4: gaming ARM receiver or mouse
    gaming_g4::Detect,   // 5: gaming G4 mouse
    par2801::Detect,     // 6: PAR2801 device
    par2403::Detect,     // 7: PAR receiver
    bt::Detect,          // 8: vendor "BT" device
    muchip::Detect,      // 9: Muchip or Nordic receiver
    keyboard::Detect,    // 10: keyboard with a fixed serial number
    DetectGenericMouse,  // 11: any other mouse
};

}  // namespace

bool IdentifyPath(const std::u16string& path) {
    for (Detector detect : kDetectors) {
        if (detect(path) == 0) return true;
    }
    return false;
}

}  // namespace amlib
