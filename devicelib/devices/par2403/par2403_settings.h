// The PAR receiver's setting operations, its transmitters' operations and its
// refresh (operation-table entries besides the button mask).
#pragma once

#include <cstdint>
#include <span>

#include "devicelib/amlib.h"
#include "platform/hidbus.h"

namespace amlib::par2403 {

int AMLIB_CALL Pairing(AM_HANDLE h, unsigned char seconds, int reset);
int AMLIB_CALL RfTest(AM_HANDLE h, int type, unsigned char channel);
int AMLIB_CALL RemoveTx(unsigned int uniqueId);
int AMLIB_CALL TxPcIndex(unsigned int uniqueId, unsigned int index);
int AMLIB_CALL TxButtonMask(unsigned int uniqueId, unsigned int mask, int b, unsigned int c, int d);
int AMLIB_CALL TxLedFlash(unsigned int uniqueId, unsigned int a, unsigned int b);
// Rereads the identity string; adds, updates and removes the transmitters'
// logic records; raises 1, 3 or 7 per slot in slot order, then 6.
int AMLIB_CALL Refresh(unsigned int uniqueId);

// Hands up to 30 request bytes to the transmitter in `slot` and asks the
// receiver for its answer, which starts with the request's first bytes (at
// most three), until it comes or `budgetMs` runs out (PollWithinBudget, from
// the request's send). 1 with the 32 answer bytes, or 0.
int TransmitterChannel(plat::HidHandle h, std::uint8_t slot, std::span<const std::uint8_t> request,
                       std::uint32_t budgetMs, std::uint8_t (&answer)[32]);

}  // namespace amlib::par2403

namespace amlib::par2403 {
// The report interval's EEPROM byte `v`, as AM_SetReportInterval takes it.
int ReportInterval(const AM_ITEM_DEF& rec, unsigned char v);
}  // namespace amlib::par2403
