#include "devicelib/devices/identification.h"

#include <iterator>

namespace amlib {
namespace {

// The family detectors in the order they are tried. Each family file adds
// its detector in its place as it lands; the generic mouse stays last.
constexpr Detector kDetectors[] = {
    DetectGenericMouse,
};

}  // namespace

bool IdentifyPath(const std::u16string& path) {
    for (Detector detect : kDetectors) {
        if (detect && detect(path) == 0) return true;
    }
    return false;
}

}  // namespace amlib
