// The names of the vendor's own mouse sensors, by the detailCode a device
// reports; several families' records and the firmware images carry them.
// Data only: an entry's position is its code, so append new sensors at the
// end. UTF-8, each fits a 32-character record field.
#pragma once

namespace amlib {

inline constexpr const char* kVendorSensorNames[] = {
    "Paw3204", "Paw3204UL", "Paw3212", "Paw3220", "Paw3610", "A3000", "A7532",
};

}  // namespace amlib
