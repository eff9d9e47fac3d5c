// The PAR2801 device's setting operations and its refresh (operation-table
// entries besides the button mask).
#pragma once

#include "devicelib/amlib.h"

namespace amlib::par2801 {

int AMLIB_CALL SetState(unsigned int uniqueId, unsigned int state);
int AMLIB_CALL PcIndex(unsigned int uniqueId, unsigned int index);
int AMLIB_CALL LedFlash(unsigned int uniqueId, unsigned int a, unsigned int b);
int AMLIB_CALL Refresh(unsigned int uniqueId);

}  // namespace amlib::par2801

namespace amlib::par2801 {
// The report interval's EEPROM byte `v`, as AM_SetReportInterval takes it.
int ReportInterval(const AM_ITEM_DEF& rec, unsigned char v);
// The PC index a type-2 device keeps in its record; -1 for the other types.
int PcIndexOf(const AM_ITEM_DEF& rec);
}  // namespace amlib::par2801
