// GDI+ bitmaps and paths for the library's drawing helpers.
#include <windows.h>

#include <objidl.h>
#include <gdiplus.h>

#include <cstring>

#include "platform/gdiplus.h"

namespace plat {

Gdiplus::Bitmap* DecodePngBitmap(const std::vector<std::uint8_t>& png) {
    if (png.empty()) return nullptr;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, png.size());
    if (!block) return nullptr;
    void* mem = GlobalLock(block);
    if (!mem) {
        GlobalFree(block);
        return nullptr;
    }
    std::memcpy(mem, png.data(), png.size());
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
}

void AppendPathLine(Gdiplus::GraphicsPath& path, Point from, Point to) {
    path.AddLine(from.x, from.y, to.x, to.y);
}

void AppendPathBezier(Gdiplus::GraphicsPath& path, Point p0, Point p1, Point p2, Point p3) {
    path.AddBezier(p0.x, p0.y, p1.x, p1.y, p2.x, p2.y, p3.x, p3.y);
}

}  // namespace plat
