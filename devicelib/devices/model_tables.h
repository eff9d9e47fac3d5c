// Model and sensor names by index, as the devices report them. The names
// themselves live in model_tables.cpp, which holds nothing but data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace amlib {

enum class NameTable {
    BtModel,          // "BT" devices, by code3
    Par2801Model,     // PAR2801 devices, by code3
    GamingArmModel,   // gaming ARM receivers and mice, by code3
    GamingG4Model,    // gaming G4 mice, by code3
    Sensor,           // "BT" and PAR2801 devices, by detailCode
    GamingArmSensor,  // gaming ARM, by detailCode
    GamingG4Sensor,   // gaming G4, by detailCode
};

// The name at `index`; empty when the index lies outside the table.
std::u16string TableName(NameTable table, std::size_t index);
// How many entries the table has.
std::size_t TableSize(NameTable table);

}  // namespace amlib
