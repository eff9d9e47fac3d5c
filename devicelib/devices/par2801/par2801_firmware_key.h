// The 42-byte key that the device maker's firmware image files are
// scrambled with (the image file reader gets it from the PAR2801 driver
// record's image format, firmware_image.h). The virtual devices' image
// builder scrambles with it too, so both always agree.
//
// The device maker's images need the maker's key here. The value below is
// this project's own stand-in: with it, an image file from the maker
// descrambles to noise, has no identification block and is refused (result
// 5) before any byte is sent to a device. A maintainer who has the maker's
// key replaces these 42 bytes, and nothing else.
#pragma once

#include <array>
#include <cstdint>

namespace amlib::firmware {

inline constexpr std::array<std::uint8_t, 42> kImageKey = {
    0x5A, 0x17, 0xC3, 0x8E, 0x21, 0x9B, 0x44, 0xF0, 0x6D, 0x03, 0xB8, 0x72, 0x1E, 0xE5,
    0x39, 0xA6, 0x50, 0xCB, 0x0F, 0x84, 0x2D, 0x96, 0x7B, 0xE1, 0x48, 0x13, 0xDA, 0x65,
    0xBF, 0x0A, 0x57, 0xC9, 0x32, 0x8D, 0xF4, 0x1B, 0x60, 0xAE, 0x25, 0x99, 0x7E, 0xD3,
};

}  // namespace amlib::firmware
