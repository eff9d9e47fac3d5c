// What the shared device code knows of a chip family: one driver record,
// filled by the family in its own folder (devicelib/devices/<family>/) and
// listed once, in identification order, in families.def. Shared code (the
// identification chain, the transport's framings, the setting exports, the
// model look-up) asks the record and never switches on a family or a type.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "devicelib/amlib.h"
#include "devicelib/devices/feature_transport.h"

namespace amlib {

// Names by the code the device reports (code3 for models, detailCode for
// sensors); an entry's position is its code. UTF-8, at most 31 characters.
using NameList = std::span<const char* const>;

// The device maker's firmware image files, which every family's upgrade
// reads: the key their files are scrambled with and the names of the model
// codes their identification block carries (the record adds an 'L' or 'B'
// prefix from the detail code). One family of the list gives it.
struct ImageFormat {
    std::span<const std::uint8_t> key;
    NameList models;
};

// A record whose EEPROM is reached through another device (a transmitter
// through its receiver) instead of its own interface: the exported EEPROM
// read and write hand it over whole. Answers as AM_ReadEEPROM and
// AM_WriteEEPROM do.
struct EepromRelay {
    bool (*relays)(const AM_ITEM_DEF& rec) = nullptr;
    int (*read)(const AM_ITEM_DEF& rec, unsigned int address, unsigned char* data, unsigned int length) = nullptr;
    int (*write)(const AM_ITEM_DEF& rec, unsigned int address, const unsigned char* data,
                 unsigned int length) = nullptr;
};

struct Driver {
    // The family's name: its folder, its line in families.def and the
    // scenario name of its virtual twin (testing/virtual/family_<name>.cpp).
    const char* name;
    // 0 when it has listed the device, 1 to pass the path on.
    int (*detect)(const std::u16string& path);
    // The record types the family lists; a record's type finds its driver.
    std::span<const std::uint32_t> types;
    // The feature-report framings the family's devices speak (none for the
    // families that talk through file-style writes or not at all).
    std::span<const Framing* const> framings = {};
    // The model and sensor names its records carry.
    NameList models = {};
    NameList sensors = {};
    // The report interval: `value` is the EEPROM byte. Answers as
    // AM_SetReportInterval does; null: the family keeps none (256).
    int (*reportInterval)(const AM_ITEM_DEF& rec, unsigned char value) = nullptr;
    // The seconds of a pairing window as the device counts them; null: as
    // given. 0 afterwards still means the default window.
    unsigned char (*pairingSeconds)(const AM_ITEM_DEF& rec, unsigned char seconds) = nullptr;
    // The PC index a record carries, or -1 when it carries none; null: none.
    int (*pcIndex)(const AM_ITEM_DEF& rec) = nullptr;
    // The records of the family whose EEPROM is relayed; null: every record
    // of the family is reached through its own interface.
    const EepromRelay* eepromRelay = nullptr;
    // The image file format the family's maker defined; null: none.
    const ImageFormat* imageFormat = nullptr;
};

// Every family's driver in identification order.
std::span<const Driver* const> Drivers();

// Each family's driver and detector, by the family's name:
// amlib::<family>::kDriver and amlib::<family>::Detect.
#define TRELLISK_FAMILY(f)                        \
    namespace f {                                 \
    extern const Driver kDriver;                  \
    int Detect(const std::u16string& path);       \
    }
#include "devicelib/devices/families.def"
#undef TRELLISK_FAMILY

// The driver whose family lists records of this type; null for none (the
// generic mouse, a logic record of another kind, an unknown type).
const Driver* DriverOfType(std::uint32_t type);

// The image format of the first driver that gives one; empty when none does.
const ImageFormat& ImageFormatOfDrivers();

// The name at `index`; empty when the index lies outside the list.
std::u16string NameAt(NameList names, std::size_t index);

}  // namespace amlib
