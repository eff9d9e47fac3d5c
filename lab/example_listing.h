// What a client sees when the lab runs lab/scenarios/example.json: one device
// record per scenario device, by family type and name, in no fixed order.
// Checked on the simulated platform and, through the lab DLL, under Wine.
#pragma once

namespace lab {

struct ListedDevice {
    unsigned type;
    const char16_t* name;
};

inline constexpr ListedDevice kExampleListing[] = {
    {10, u"AM device"},
    {1, u"AIT RX"},
    {7, u"Mosart"},
    {3, u"Gaming RX[ARM model 12]"},
    {5, u"G4 model 0"},
    {12, u"PAR2801 model 12"},
    {14, u"PAR_RX"},
    {6, u"BT model 11"},
    {8, u"Muchip RX"},
    {9, u"Nordic RX"},
    {250, u"TZR-PL846NV"},
    {254, u"Mouse"},
    {254, u"Mouse"},
};

// The receiver's two transmitters add two logic records to the thirteen.
inline constexpr int kExampleLogicCount = 15;

}  // namespace lab
