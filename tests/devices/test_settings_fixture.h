// What the setting-command tests share: byte vectors, and an EEPROM-write
// operation that records what it was asked to write.
#pragma once

#include <utility>
#include <vector>

#include "devicelib/amlib.h"
#include "tests/devices/test_identification_fixture.h"

namespace settingstest {

using Bytes = std::vector<std::uint8_t>;

// The EEPROM writes RecordEepromWrite was asked for: (address, bytes).
inline std::vector<std::pair<unsigned, Bytes>> gEepromWrites;

inline int AMLIB_CALL RecordEepromWrite(AM_HANDLE, unsigned int address, const unsigned char* data,
                                        unsigned int length, unsigned char*, unsigned char*) {
    gEepromWrites.emplace_back(address, Bytes(data, data + length));
    return 1;
}

}  // namespace settingstest
