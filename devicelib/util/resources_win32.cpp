// AM_MISC_LoadPNGFromID: a PNG resource decoded by GDI+.
#include <windows.h>

#include <objidl.h>
#include <gdiplus.h>

#include <cstring>
#include <vector>

#include "devicelib/amlib.h"
#include "platform/guarded.h"
#include "platform/resources.h"

AMLIB_API Gdiplus::Bitmap* AMLIB_CALL AM_MISC_LoadPNGFromID(unsigned int id, void* module) try {
    std::vector<std::uint8_t> bytes;
    if (!plat::LoadResourceBytes(module, id, u"PNG", bytes) || bytes.empty()) return nullptr;

    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    if (!block) return nullptr;
    void* mem = GlobalLock(block);
    if (!mem) {
        GlobalFree(block);
        return nullptr;
    }
    std::memcpy(mem, bytes.data(), bytes.size());
    GlobalUnlock(block);

    // GDI+ may keep reading the stream after the constructor returns (it
    // holds a reference to it), so the stream owns the block and frees it on
    // its last release: ours below, or the bitmap's when it is deleted.
    IStream* stream = nullptr;
    if (CreateStreamOnHGlobal(block, TRUE, &stream) != S_OK) {
        GlobalFree(block);
        return nullptr;
    }
    Gdiplus::Bitmap* bitmap = Gdiplus::Bitmap::FromStream(stream);
    stream->Release();
    if (bitmap && bitmap->GetLastStatus() != Gdiplus::Ok) {
        delete bitmap;
        bitmap = nullptr;
    }
    return bitmap;
} catch (...) {
    return plat::Contained(static_cast<Gdiplus::Bitmap*>(nullptr));
}
