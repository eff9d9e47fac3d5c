/*
 * Exports of the lab variant of the library only (build/win/lab/amlib.dll);
 * the production DLL and program have none of them. A client of the lab
 * declares them from this header beside amlib.h.
 */
#ifndef TRELLISK_LAB_H
#define TRELLISK_LAB_H

#include "devicelib/amlib.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Raises one input report of the virtual interface with this path (any
 * letter case, the enumeration's or raw input's spelling), as Windows would:
 * a WM_INPUT HID block of one report, sent to the library's message window
 * under the interface's raw-input name (upper-case ids, "Col"). `bytes` is
 * the whole report, report id first, 1 to 512 bytes. Returns 1 once the
 * library's window has handled it; 0 when the library has no window yet, no
 * virtual interface has the path, or the length is out of range. */
AMLIB_API int AMLIB_CALL AMLAB_SendReport(const am_wchar* path, const unsigned char* bytes, int length);

/* What a client must be shown when the lab runs its example scenario
 * (lab/scenarios/example.json), as the lab's virtual devices describe their
 * families: the type and name of the device record at `index` (in no fixed
 * order; the name cut to `chars` characters with its terminating zero).
 * Returns 1, or 0 past the last record, for a null pointer or no room. */
AMLIB_API int AMLIB_CALL AMLAB_GetExampleDevice(int index, unsigned int* type, am_wchar* name, int chars);
/* The number of logic records the example scenario lists. */
AMLIB_API int AMLIB_CALL AMLAB_GetExampleLogicCount(void);

#ifdef __cplusplus
}
#endif

#endif /* TRELLISK_LAB_H */
