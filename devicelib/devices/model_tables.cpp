// The model and sensor names that records carry. Data only: a maintainer
// adds or renames a model here without touching code. Each table is indexed
// by the code the device reports; an entry's position is its index, so keep
// the order and append new models at the end. Names are stored as UTF-8 and
// fit a 32-character record field.
#include "devicelib/devices/model_tables.h"


namespace amlib {
namespace {

// "BT" devices: 26 models, by code3.
const char* const kBtModels[] = {
    "BT model 0",
    "BT model 1",
    "BT model 2",
    "BT model 3",
    "BT model 4",
    "BT model 5",
    "BT model 6",
    "BT model 7",
    "BT model 8",
    "BT model 9",
    "BT model 10",
    "BT model 11",
    "BT model 12",
    "BT model 13",
    "BT model 14",
    "BT model 15",
    "BT model 16",
    "BT model 17",
    "BT model 18",
    "BT model 19",
    "BT model 20",
    "BT model 21",
    "BT model 22",
    "BT model 23",
    "BT model 24",
    "BT model 25",
};

// PAR2801 devices: 40 models, by code3 (the record adds an 'L' or 'B' prefix
// from the detail code).
const char* const kPar2801Models[] = {
    "PAR2801 model 0",
    "PAR2801 model 1",
    "PAR2801 model 2",
    "PAR2801 model 3",
    "PAR2801 model 4",
    "PAR2801 model 5",
    "PAR2801 model 6",
    "PAR2801 model 7",
    "PAR2801 model 8",
    "PAR2801 model 9",
    "PAR2801 model 10",
    "PAR2801 model 11",
    "PAR2801 model 12",
    "PAR2801 model 13",
    "PAR2801 model 14",
    "PAR2801 model 15",
    "PAR2801 model 16",
    "PAR2801 model 17",
    "PAR2801 model 18",
    "PAR2801 model 19",
    "PAR2801 model 20",
    "PAR2801 model 21",
    "PAR2801 model 22",
    "PAR2801 model 23",
    "PAR2801 model 24",
    "PAR2801 model 25",
    "PAR2801 model 26",
    "PAR2801 model 27",
    "PAR2801 model 28",
    "PAR2801 model 29",
    "PAR2801 model 30",
    "PAR2801 model 31",
    "PAR2801 model 32",
    "PAR2801 model 33",
    "PAR2801 model 34",
    "PAR2801 model 35",
    "PAR2801 model 36",
    "PAR2801 model 37",
    "PAR2801 model 38",
    "PAR2801 model 39",
};

// Gaming ARM receivers and mice, by code3.
const char* const kGamingArmModels[] = {
    "ARM model 0",
    "ARM model 1",
    "ARM model 2",
    "ARM model 3",
    "ARM model 4",
    "ARM model 5",
    "ARM model 6",
    "ARM model 7",
    "ARM model 8",
    "ARM model 9",
    "ARM model 10",
    "ARM model 11",
    "ARM model 12",
    "ARM model 13",
    "ARM model 14",
    "ARM model 15",
    "ARM model 16",
    "ARM model 17",
    "ARM model 18",
    "ARM model 19",
    "ARM model 20",
    "ARM model 21",
    "ARM model 22",
    "ARM model 23",
    "ARM model 24",
    "ARM model 25",
    "ARM model 26",
    "ARM model 27",
    "ARM model 28",
    "ARM model 29",
    "ARM model 30",
    "ARM model 31",
};

// Gaming G4 mice, by code3.
const char* const kGamingG4Models[] = {
    "G4 model 0",
    "G4 model 1",
    "G4 model 2",
    "G4 model 3",
    "G4 model 4",
    "G4 model 5",
    "G4 model 6",
    "G4 model 7",
    "G4 model 8",
    "G4 model 9",
    "G4 model 10",
    "G4 model 11",
    "G4 model 12",
    "G4 model 13",
    "G4 model 14",
    "G4 model 15",
    "G4 model 16",
    "G4 model 17",
    "G4 model 18",
    "G4 model 19",
    "G4 model 20",
    "G4 model 21",
    "G4 model 22",
    "G4 model 23",
    "G4 model 24",
    "G4 model 25",
    "G4 model 26",
    "G4 model 27",
    "G4 model 28",
    "G4 model 29",
    "G4 model 30",
    "G4 model 31",
};

// Sensors of "BT" and PAR2801 devices, by detailCode.
const char* const kSensors[] = {
    "Paw3204", "Paw3204UL", "Paw3212", "Paw3220", "Paw3610", "A3000", "A7532",
};

// Sensors of gaming ARM mice, by detailCode.
const char* const kGamingArmSensors[] = {
    "ARM sensor 0", "ARM sensor 1", "ARM sensor 2", "ARM sensor 3",
    "ARM sensor 4", "ARM sensor 5", "ARM sensor 6", "ARM sensor 7",
};

// Sensors of gaming G4 mice, by detailCode.
const char* const kGamingG4Sensors[] = {
    "G4 sensor 0", "G4 sensor 1", "G4 sensor 2", "G4 sensor 3",
    "G4 sensor 4", "G4 sensor 5", "G4 sensor 6", "G4 sensor 7",
};

struct Table {
    const char* const* names;
    std::size_t size;
};

template <std::size_t N>
constexpr Table Of(const char* const (&names)[N]) {
    return {names, N};
}

Table Lookup(NameTable table) {
    switch (table) {
        case NameTable::BtModel: return Of(kBtModels);
        case NameTable::Par2801Model: return Of(kPar2801Models);
        case NameTable::GamingArmModel: return Of(kGamingArmModels);
        case NameTable::GamingG4Model: return Of(kGamingG4Models);
        case NameTable::Sensor: return Of(kSensors);
        case NameTable::GamingArmSensor: return Of(kGamingArmSensors);
        case NameTable::GamingG4Sensor: return Of(kGamingG4Sensors);
    }
    return {nullptr, 0};
}

// Names are UTF-8; the record's fields are UTF-16.
std::u16string FromUtf8(const char* s) {
    std::u16string out;
    const auto* p = reinterpret_cast<const unsigned char*>(s);
    while (*p) {
        std::uint32_t c = *p++;
        int more = c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        if (more) c &= more == 2 ? 0x0F : 0x1F;
        for (; more > 0 && (*p & 0xC0) == 0x80; --more) c = (c << 6) | (*p++ & 0x3F);
        out.push_back(static_cast<char16_t>(c));
    }
    return out;
}

}  // namespace

std::size_t TableSize(NameTable table) { return Lookup(table).size; }

std::u16string TableName(NameTable table, std::size_t index) {
    const Table t = Lookup(table);
    if (index >= t.size) return {};
    return FromUtf8(t.names[index]);
}

}  // namespace amlib
