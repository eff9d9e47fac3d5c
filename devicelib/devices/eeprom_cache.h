// The EEPROM cache a record keeps in its two buffers: bufferA holds an image
// of the device's EEPROM (one byte per address), bufferB one validity byte
// per address. Addresses below 100 never become valid: the device changes
// them on its own (counters, the report interval), so reads of them always
// go to the device. A record without buffers has no cache; addresses past the
// buffers are never cached.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "devicelib/devices/device_list.h"

namespace amlib::eeprom {

class Cache {
public:
    static constexpr unsigned kFirstTrusted = 100;
    static constexpr std::size_t kBytes = kTxBufferBytes;

    Cache(unsigned char* image, unsigned char* valid) : image_(image), valid_(valid) {}

    bool AllValid(unsigned at, unsigned n) const {
        if (!image_ || !valid_ || n == 0 || at < kFirstTrusted || !Inside(at, n)) return false;
        for (unsigned i = 0; i < n; ++i)
            if (!valid_[at + i]) return false;
        return true;
    }
    void CopyOut(unsigned at, unsigned char* out, unsigned n) const { std::memcpy(out, image_ + at, n); }

    // Bytes read from the device: valid from address 100 on.
    void StoreRead(unsigned at, const unsigned char* bytes, unsigned n) const {
        if (!image_ || !valid_) return;
        for (unsigned i = 0; i < n; ++i) {
            const std::size_t a = static_cast<std::size_t>(at) + i;
            if (a >= kBytes) break;
            image_[a] = bytes[i];
            valid_[a] = a >= kFirstTrusted ? 1 : 0;
        }
    }
    // Bytes written to the device: kept, but not valid until read back.
    void StoreWritten(unsigned at, const unsigned char* bytes, unsigned n) const {
        if (!image_ || !valid_) return;
        for (unsigned i = 0; i < n; ++i) {
            const std::size_t a = static_cast<std::size_t>(at) + i;
            if (a >= kBytes) break;
            image_[a] = bytes[i];
            valid_[a] = 0;
        }
    }

private:
    static bool Inside(unsigned at, unsigned n) {
        return static_cast<std::size_t>(at) + n <= kBytes;
    }
    unsigned char* image_;
    unsigned char* valid_;
};

}  // namespace amlib::eeprom
