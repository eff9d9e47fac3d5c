// The chip families' detectors, in the order identification tries them.
// Each returns 0 when it has listed the device and 1 to pass the path on.
#pragma once

#include <string>

namespace amlib {

namespace am { int Detect(const std::u16string& path); }           // 1: vendor "AM" feature device
namespace ait { int Detect(const std::u16string& path); }          // 2: AIT receiver
namespace mosart { int Detect(const std::u16string& path); }       // 3: Mosart receiver
namespace gaming_arm { int Detect(const std::u16string& path); }   // 4: gaming ARM receiver or mouse
namespace gaming_g4 { int Detect(const std::u16string& path); }    // 5: gaming G4 mouse
namespace par2801 { int Detect(const std::u16string& path); }      // 6: PAR2801 device
namespace par2403 { int Detect(const std::u16string& path); }      // 7: PAR receiver
namespace bt { int Detect(const std::u16string& path); }           // 8: vendor "BT" device
namespace muchip { int Detect(const std::u16string& path); }       // 9: Muchip or Nordic receiver
namespace keyboard { int Detect(const std::u16string& path); }     // 10: keyboard with a fixed serial

}  // namespace amlib
