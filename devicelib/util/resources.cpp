// AM_MISC_LoadBinaryFromID: a BINARY resource copied into a new array.
#include <cstring>
#include <new>
#include <vector>

#include "devicelib/amlib.h"
#include "platform/guarded.h"
#include "platform/resources.h"

AMLIB_API int AMLIB_CALL AM_MISC_LoadBinaryFromID(unsigned int id, unsigned char** out, void* module) try {
    if (!out) return 0;
    std::vector<std::uint8_t> bytes;
    if (!plat::LoadResourceBytes(module, id, u"BINARY", bytes) || bytes.empty()) return 0;
    // The count is an int: a resource too large for it is not loadable.
    if (bytes.size() > static_cast<std::size_t>(0x7FFFFFFF)) return 0;
    auto* copy = new (std::nothrow) unsigned char[bytes.size()];
    if (!copy) return 0;
    std::memcpy(copy, bytes.data(), bytes.size());
    *out = copy;
    return static_cast<int>(bytes.size());
} catch (...) {
    return plat::Contained(0);
}

AMLIB_API void AMLIB_CALL AM_MISC_FreeBinary(unsigned char* data) try {
    delete[] data;
} catch (...) {
    plat::Contained();
}
