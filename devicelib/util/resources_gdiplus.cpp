// AM_MISC_LoadPNGFromID: a PNG resource decoded by GDI+ (the Windows build's
// only: it passes a GDI+ type).
#include <cstdint>
#include <vector>

#include "devicelib/amlib.h"
#include "platform/gdiplus.h"
#include "platform/guarded.h"
#include "platform/resources.h"

AMLIB_API Gdiplus::Bitmap* AMLIB_CALL AM_MISC_LoadPNGFromID(unsigned int id, void* module) try {
    std::vector<std::uint8_t> bytes;
    if (!plat::LoadResourceBytes(module, id, u"PNG", bytes) || bytes.empty()) return nullptr;
    return plat::DecodePngBitmap(bytes);
} catch (...) {
    return plat::Contained(static_cast<Gdiplus::Bitmap*>(nullptr));
}
