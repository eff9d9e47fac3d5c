/*
 * Trellisk device library: exported records and operations.
 *
 * Records that cross this boundary are plain structs with fixed little-endian
 * layouts (natural alignment gives the documented offsets). In the 32-bit Windows build every size and field offset is checked
 * at compile time (pointers are 4 bytes there); the native Linux build keeps
 * the same field order with the platform's pointer size.
 *
 * Text fields are UTF-16 in every build: am_wchar is wchar_t on Windows and
 * char16_t elsewhere (wchar_t is 4 bytes on Linux).
 */
#ifndef TRELLISK_AMLIB_H
#define TRELLISK_AMLIB_H

#include <stdint.h>

#ifdef __cplusplus
#include <cstddef>
#include <string>
#endif

#if defined(_WIN32)
#if defined(AMLIB_BUILDING)
#define AMLIB_API __declspec(dllexport)
#elif defined(AMLIB_STATIC)
#define AMLIB_API
#else
#define AMLIB_API __declspec(dllimport)
#endif
#define AMLIB_CALL __cdecl
typedef wchar_t am_wchar;
#else
#define AMLIB_API __attribute__((visibility("default")))
#define AMLIB_CALL
typedef char16_t am_wchar;
#endif

/* Opaque device handle as the family operations receive it. */
typedef void* AM_HANDLE;

/* One device filter entry handed to AM_InitLib. */
typedef struct AM_FILTER_DEF {
    uint8_t type;       /* device kind code, as AM_ITEM_DEF.type */
    uint8_t reserved0;
    uint16_t code3;     /* 255 matches anything */
    uint16_t code2;     /* 255 matches anything */
    uint16_t code1;     /* 255 matches anything */
    uint32_t reserved1;
    uint32_t vendorId;  /* 0 matches anything */
    uint32_t productId; /* 0 matches anything */
} AM_FILTER_DEF;

/* The record passed by value to the client's callback. */
typedef struct AM_CALLBACK_EVENT {
    int32_t type;
    void* data; /* a pointer or an integer, by kind */
    int32_t param1;
    int32_t param2;
} AM_CALLBACK_EVENT;

typedef void(AMLIB_CALL* AM_EVENT_CALLBACK)(AM_CALLBACK_EVENT event);

/* Family operations carried by every device record, in table order. */
typedef int(AMLIB_CALL* AM_OP_RF_TEST)(AM_HANDLE handle, int type, unsigned char channel);
typedef int(AMLIB_CALL* AM_OP_PAIRING)(AM_HANDLE handle, unsigned char seconds, int reset);
typedef int(AMLIB_CALL* AM_OP_REMOVE_TX)(unsigned int uniqueId);
typedef int(AMLIB_CALL* AM_OP_FIRMWARE_FILE)(unsigned int uniqueId, const am_wchar* path, int noConfirm,
                                             int showMessages);
typedef int(AMLIB_CALL* AM_OP_FIRMWARE_DATA)(unsigned int uniqueId, const unsigned char* image, int size,
                                             int noConfirm, int showMessages);
typedef int(AMLIB_CALL* AM_OP_REFRESH)(unsigned int uniqueId);
typedef int(AMLIB_CALL* AM_OP_EEPROM_WRITE)(AM_HANDLE handle, unsigned int address, const unsigned char* data,
                                            unsigned int length, unsigned char* bufferA, unsigned char* bufferB);
typedef int(AMLIB_CALL* AM_OP_EEPROM_READ)(AM_HANDLE handle, unsigned int address, unsigned char* data,
                                           unsigned int length, unsigned char* bufferA, unsigned char* bufferB);
typedef int(AMLIB_CALL* AM_OP_BUTTON_MASK)(unsigned int uniqueId, unsigned int mask, int b, unsigned int c, int d);
typedef int(AMLIB_CALL* AM_OP_STATE)(unsigned int uniqueId, unsigned int state);
typedef int(AMLIB_CALL* AM_OP_PC_INDEX)(unsigned int uniqueId, unsigned int index);
typedef int(AMLIB_CALL* AM_OP_LED_FLASH)(unsigned int uniqueId, unsigned int a, unsigned int b);
typedef int(AMLIB_CALL* AM_OP_TEMP_DPI)(unsigned int uniqueId, unsigned char x, unsigned char y);

typedef struct AM_OPERATIONS {
    AM_OP_RF_TEST rfTest;                  /* 1 */
    AM_OP_PAIRING pairing;                 /* 2 */
    AM_OP_REMOVE_TX removeTx;              /* 3 */
    AM_OP_FIRMWARE_FILE firmwareFile;      /* 4 */
    AM_OP_FIRMWARE_DATA firmwareData;      /* 5 */
    AM_OP_FIRMWARE_FILE txFirmwareFile;    /* 6 -> 4 in a transmitter's logic record */
    AM_OP_FIRMWARE_DATA txFirmwareData;    /* 7 -> 5 */
    AM_OP_REFRESH refresh;                 /* 8 */
    AM_OP_EEPROM_WRITE eepromWrite;        /* 9 */
    AM_OP_EEPROM_WRITE txEepromWrite;      /* 10 -> 9 */
    AM_OP_EEPROM_READ eepromRead;          /* 11 */
    AM_OP_EEPROM_READ txEepromRead;        /* 12 -> 11 */
    AM_OP_BUTTON_MASK buttonMask;          /* 13 */
    AM_OP_BUTTON_MASK txButtonMask;        /* 14 -> 13 */
    AM_OP_STATE state;                     /* 15 */
    AM_OP_PC_INDEX pcIndex;                /* 16 */
    AM_OP_PC_INDEX txPcIndex;              /* 17 -> 16 */
    AM_OP_LED_FLASH ledFlash;              /* 18 */
    AM_OP_LED_FLASH txLedFlash;            /* 19 -> 18 */
    AM_OP_TEMP_DPI tempDpi;                /* 20 */
} AM_OPERATIONS;

/* One paired-device slot: byte 0 in use, byte 2 model code. */
typedef struct AM_SLOT_DEF {
    uint8_t bytes[20];
} AM_SLOT_DEF;

/* The device record of the device list and the logic list. */
typedef struct AM_ITEM_DEF {
    uint32_t type;
    uint8_t txIndex;
    uint8_t code2;
    uint8_t code1;
    uint8_t firmwareRev;
    uint8_t extraCode;
    uint8_t spare9;
    uint8_t code3;
    uint8_t detailCode;
    uint8_t infoBytes[4];
    uint32_t version;
    uint8_t address[8];
    uint32_t productId;
    uint32_t vendorId;
    uint32_t infoValue;
    uint32_t uniqueId;
    uint8_t familyData[56];
    float rateValue;
    uint8_t rateCode;
    uint8_t spare105[3];
    uint8_t statusByte1;
    uint8_t statusByte2;
    uint8_t spare110[2];
    uint32_t slotInfo;
    uint32_t spare116;
    AM_SLOT_DEF slots[6];
    am_wchar path[512];
    am_wchar name[32];
    am_wchar chipName[32];
    am_wchar productString[64];
    am_wchar manufacturerString[32];
    uint32_t flags;
    uint8_t spare1588[8];
    unsigned char* bufferA;
    unsigned char* bufferB;
    AM_OPERATIONS ops;
    unsigned char* scratch;
} AM_ITEM_DEF;

#ifdef __cplusplus
static_assert(sizeof(AM_FILTER_DEF) == 20, "AM_FILTER_DEF layout");
static_assert(offsetof(AM_FILTER_DEF, code3) == 2 && offsetof(AM_FILTER_DEF, code2) == 4 &&
                  offsetof(AM_FILTER_DEF, code1) == 6 && offsetof(AM_FILTER_DEF, vendorId) == 12 &&
                  offsetof(AM_FILTER_DEF, productId) == 16,
              "AM_FILTER_DEF offsets");
static_assert(sizeof(am_wchar) == 2, "text fields are UTF-16");
/* Offsets before the first pointer are the same in every build. */
static_assert(offsetof(AM_ITEM_DEF, txIndex) == 4 && offsetof(AM_ITEM_DEF, code2) == 5 &&
                  offsetof(AM_ITEM_DEF, code1) == 6 && offsetof(AM_ITEM_DEF, firmwareRev) == 7 &&
                  offsetof(AM_ITEM_DEF, extraCode) == 8 && offsetof(AM_ITEM_DEF, code3) == 10 &&
                  offsetof(AM_ITEM_DEF, detailCode) == 11 && offsetof(AM_ITEM_DEF, infoBytes) == 12 &&
                  offsetof(AM_ITEM_DEF, version) == 16 && offsetof(AM_ITEM_DEF, address) == 20 &&
                  offsetof(AM_ITEM_DEF, productId) == 28 && offsetof(AM_ITEM_DEF, vendorId) == 32 &&
                  offsetof(AM_ITEM_DEF, infoValue) == 36 && offsetof(AM_ITEM_DEF, uniqueId) == 40 &&
                  offsetof(AM_ITEM_DEF, familyData) == 44 && offsetof(AM_ITEM_DEF, rateValue) == 100 &&
                  offsetof(AM_ITEM_DEF, rateCode) == 104 && offsetof(AM_ITEM_DEF, statusByte1) == 108 &&
                  offsetof(AM_ITEM_DEF, statusByte2) == 109 && offsetof(AM_ITEM_DEF, slotInfo) == 112 &&
                  offsetof(AM_ITEM_DEF, spare116) == 116 && offsetof(AM_ITEM_DEF, slots) == 120 &&
                  offsetof(AM_ITEM_DEF, path) == 240 && offsetof(AM_ITEM_DEF, name) == 1264 &&
                  offsetof(AM_ITEM_DEF, chipName) == 1328 && offsetof(AM_ITEM_DEF, productString) == 1392 &&
                  offsetof(AM_ITEM_DEF, manufacturerString) == 1520 && offsetof(AM_ITEM_DEF, flags) == 1584,
              "AM_ITEM_DEF offsets");
#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(AM_CALLBACK_EVENT) == 16 && offsetof(AM_CALLBACK_EVENT, data) == 4 &&
                  offsetof(AM_CALLBACK_EVENT, param1) == 8 && offsetof(AM_CALLBACK_EVENT, param2) == 12,
              "AM_CALLBACK_EVENT layout");
static_assert(sizeof(AM_ITEM_DEF) == 1688 && offsetof(AM_ITEM_DEF, bufferA) == 1596 &&
                  offsetof(AM_ITEM_DEF, bufferB) == 1600 &&
                  offsetof(AM_ITEM_DEF, ops) == 1604 && sizeof(AM_OPERATIONS) == 80 &&
                  offsetof(AM_ITEM_DEF, scratch) == 1684,
              "AM_ITEM_DEF layout");
#endif
#endif

/* A firmware image as the library reads it (224 bytes). The identification
 * block starts at the first 0C 12 03 05 after the image's first byte. */
typedef struct AM_FIRMWARE_DEF {
    uint8_t noIdBlock;  /* 1: the image carries no identification block */
    uint8_t spare1[2];
    uint8_t version;    /* block byte 5 */
    uint8_t build;      /* block byte 13 */
    uint8_t modelCode;  /* block byte 4 */
    uint8_t detailCode; /* block byte 6 */
    uint8_t spare7;
    uint8_t code8;      /* block byte 9 */
    uint8_t code9;      /* block byte 8 */
    uint8_t code10;     /* block byte 10 */
    uint8_t code11;     /* block byte 7 */
    uint8_t spare12;
    uint8_t icKind;     /* block byte 12, low 5 bits */
    uint8_t spare14[10];
    uint32_t size;      /* image bytes */
    uint16_t sum;       /* 16-bit sum of every image byte */
    uint8_t spare30[2];
    am_wchar modelName[32];
    am_wchar sensorName[32];
    am_wchar imageName[32]; /* from the 16 bytes before the block, when marked 12 12 */
} AM_FIRMWARE_DEF;

/* The record that event 5 (firmware) points to. */
typedef struct AM_FIRMWARE_PROGRESS {
    uint32_t status;    /* bits: 1 finished, 2 failed, 4 refused or declined, 0x10 same version, 0x20 started */
    uint32_t uniqueId;
    float percent;      /* 0 to 100 */
    uint32_t elapsedMs; /* set at the end */
} AM_FIRMWARE_PROGRESS;

#ifdef __cplusplus
static_assert(sizeof(AM_FIRMWARE_DEF) == 224 && offsetof(AM_FIRMWARE_DEF, version) == 3 &&
                  offsetof(AM_FIRMWARE_DEF, build) == 4 && offsetof(AM_FIRMWARE_DEF, modelCode) == 5 &&
                  offsetof(AM_FIRMWARE_DEF, detailCode) == 6 && offsetof(AM_FIRMWARE_DEF, code8) == 8 &&
                  offsetof(AM_FIRMWARE_DEF, code11) == 11 && offsetof(AM_FIRMWARE_DEF, icKind) == 13 &&
                  offsetof(AM_FIRMWARE_DEF, size) == 24 && offsetof(AM_FIRMWARE_DEF, sum) == 28 &&
                  offsetof(AM_FIRMWARE_DEF, modelName) == 32 && offsetof(AM_FIRMWARE_DEF, sensorName) == 96 &&
                  offsetof(AM_FIRMWARE_DEF, imageName) == 160,
              "AM_FIRMWARE_DEF layout");
static_assert(sizeof(AM_FIRMWARE_PROGRESS) == 16 && offsetof(AM_FIRMWARE_PROGRESS, percent) == 8,
              "AM_FIRMWARE_PROGRESS layout");
#endif

/* Event kinds raised through the callback. Kind 15 is never raised. */
enum {
    AM_EVENT_DEVICE_ADDED = 0,
    AM_EVENT_LOGIC_ADDED = 1,
    AM_EVENT_DEVICE_REMOVED = 2,
    AM_EVENT_LOGIC_REMOVED = 3,
    AM_EVENT_ENUMERATED = 4,
    AM_EVENT_FIRMWARE = 5,
    AM_EVENT_DEVICE_CHANGED = 6,
    AM_EVENT_LOGIC_CHANGED = 7,
    AM_EVENT_VENDOR_REPORT = 8,
    AM_EVENT_MACRO_PROGRESS = 9,
    AM_EVENT_FOREGROUND = 10,
    AM_EVENT_MOUSE_HOOK = 11,
    AM_EVENT_TRIGGER = 12,
    AM_EVENT_KEY = 13,
    AM_EVENT_RAW_INPUT = 14,
    AM_EVENT_ACTIVE_DEVICE = 16
};

/* Event 8: a report of a vendor device (receiver, presenter, gaming mouse),
 * zeroed for each report; the path lives only for the call. Event 8's third
 * field is the same path pointer, its fourth the flags (0x40: the device asks
 * to be read again). */
typedef struct AM_REPORT_EVENT_DEF {
    const am_wchar* path;  /* the device's interface path */
    uint8_t keyByte;       /* presenter reports: report byte 3 */
    uint8_t secondKeyByte; /* presenter reports: report byte 4 */
    uint8_t reserved[2];
    uint8_t payloadLength; /* the report's length less its id, at most 255 */
    uint8_t reportId;      /* report byte 0 */
    uint8_t payload[1776 - sizeof(void*) - 6]; /* report bytes 1 on */
} AM_REPORT_EVENT_DEF;

/* Event 13: a key seen by the raw keyboard input or the low-level keyboard
 * hook. */
typedef struct AM_KEY_EVENT_DEF {
    int32_t modifiers;  /* low byte: 1 left Ctrl, 2 left Shift, 4 left Alt, 8 left Windows,
                           16 right Ctrl, 32 right Shift, 64 right Alt, 128 right Windows */
    int32_t virtualKey;
    int32_t scanCode;   /* 0xE000 added for extended keys */
    int32_t keyDown;    /* 1 press, 0 release */
} AM_KEY_EVENT_DEF;

#ifdef __cplusplus
static_assert(sizeof(AM_REPORT_EVENT_DEF) == 1776 &&
                  offsetof(AM_REPORT_EVENT_DEF, keyByte) == sizeof(void*) &&
                  offsetof(AM_REPORT_EVENT_DEF, payloadLength) == sizeof(void*) + 4,
              "AM_REPORT_EVENT_DEF layout");
static_assert(sizeof(AM_KEY_EVENT_DEF) == 16 && offsetof(AM_KEY_EVENT_DEF, virtualKey) == 4 &&
                  offsetof(AM_KEY_EVENT_DEF, scanCode) == 8 && offsetof(AM_KEY_EVENT_DEF, keyDown) == 12,
              "AM_KEY_EVENT_DEF layout");
#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(offsetof(AM_REPORT_EVENT_DEF, keyByte) == 4 && offsetof(AM_REPORT_EVENT_DEF, secondKeyByte) == 5 &&
                  offsetof(AM_REPORT_EVENT_DEF, payloadLength) == 8 && offsetof(AM_REPORT_EVENT_DEF, reportId) == 9 &&
                  offsetof(AM_REPORT_EVENT_DEF, payload) == 10,
              "AM_REPORT_EVENT_DEF layout");
#endif
#endif

/* Event 10: the foreground window changed. The texts live only for the call. */
typedef struct AM_FOREGROUND_DEF {
    const am_wchar* className; /* class of the top-level ancestor, at most 259 characters */
    const am_wchar* imagePath; /* image of its process (or of the process it hosts); empty when unreadable */
    uintptr_t window;          /* the window that came to the foreground */
    uintptr_t topWindow;       /* its top-level ancestor */
} AM_FOREGROUND_DEF;

/* Event 11: a click or wheel turn seen by the low-level mouse hook. A
 * non-zero `result` set by the callback swallows the input. */
typedef struct AM_MOUSE_HOOK_DEF {
    int32_t action;      /* 1..10 button down/up (left, right, middle, X1, X2), 12 wheel, 13 tilt */
    int32_t reserved[3]; /* always 0 */
    int32_t wheelDelta;  /* action 12 */
    int32_t hwheelDelta; /* action 13 */
    int32_t result;
    uint32_t window;     /* the window under the cursor */
    uint32_t topWindow;  /* its top-level ancestor */
} AM_MOUSE_HOOK_DEF;

#ifdef __cplusplus
static_assert(sizeof(AM_MOUSE_HOOK_DEF) == 36 && offsetof(AM_MOUSE_HOOK_DEF, wheelDelta) == 16 &&
                  offsetof(AM_MOUSE_HOOK_DEF, result) == 24 && offsetof(AM_MOUSE_HOOK_DEF, topWindow) == 32,
              "AM_MOUSE_HOOK_DEF layout");
#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(AM_FOREGROUND_DEF) == 16 && offsetof(AM_FOREGROUND_DEF, topWindow) == 12,
              "AM_FOREGROUND_DEF layout");
#endif
#endif

/* A binding of a device model's button or key to an action. The model is
 * code3, code2, code1, vendorId and productId; a binding's identity is its
 * model, both button masks and both keys. */
typedef struct AM_TRIGGER_DEF {
    uint32_t buttonMask;      /* device buttons (vendor reports) that fire it */
    uint32_t mouseButtonMask; /* logical mouse buttons: 1 primary, 2 secondary, 4 middle, 8 X1, 16 X2 */
    uint16_t code3;
    uint16_t code2;
    uint16_t code1;
    uint16_t reserved14;
    uint32_t vendorId;
    uint32_t productId;
    uint16_t triggerId;       /* the client's number, reported back in event 12 */
    uint8_t pressKey;         /* fires as a press (0 none); 0xFA and 0xFC also set device flags */
    uint8_t releaseKey;       /* fires as a release (0 none) */
    uint8_t swapSideButtons;  /* non-zero: a button mask of exactly 8 is read as 16 and 16 as 8 */
    uint8_t deviceFlags;      /* computed by the library; the client's value is ignored */
    uint8_t reserved30[2];
    uint8_t action;           /* 0 consume only, 0xFF report event 12, else an AM_ExecuteAction code */
    uint8_t actionExtra[7];
    uint8_t pressData[256];   /* action data when the binding fires as a press */
    uint8_t releaseData[256]; /* action data when it fires as a release */
} AM_TRIGGER_DEF;

/* Event 12's data: the binding's trigger id and whether it fired as a press.
 * The client sets `handled` non-zero to consume the input. */
typedef struct AM_TRIGGER_EVENT_DEF {
    uint16_t triggerId;
    uint16_t reserved;
    int32_t pressed; /* 1 press, 0 release */
    int32_t handled; /* 0 on entry */
} AM_TRIGGER_EVENT_DEF;

#ifdef __cplusplus
static_assert(sizeof(AM_TRIGGER_DEF) == 552 && offsetof(AM_TRIGGER_DEF, mouseButtonMask) == 4 &&
                  offsetof(AM_TRIGGER_DEF, code3) == 8 && offsetof(AM_TRIGGER_DEF, code2) == 10 &&
                  offsetof(AM_TRIGGER_DEF, code1) == 12 && offsetof(AM_TRIGGER_DEF, vendorId) == 16 &&
                  offsetof(AM_TRIGGER_DEF, productId) == 20 && offsetof(AM_TRIGGER_DEF, triggerId) == 24 &&
                  offsetof(AM_TRIGGER_DEF, pressKey) == 26 && offsetof(AM_TRIGGER_DEF, releaseKey) == 27 &&
                  offsetof(AM_TRIGGER_DEF, swapSideButtons) == 28 && offsetof(AM_TRIGGER_DEF, deviceFlags) == 29 &&
                  offsetof(AM_TRIGGER_DEF, action) == 32 && offsetof(AM_TRIGGER_DEF, pressData) == 40 &&
                  offsetof(AM_TRIGGER_DEF, releaseData) == 296,
              "AM_TRIGGER_DEF layout");
static_assert(sizeof(AM_TRIGGER_EVENT_DEF) == 12 && offsetof(AM_TRIGGER_EVENT_DEF, pressed) == 4 &&
                  offsetof(AM_TRIGGER_EVENT_DEF, handled) == 8,
              "AM_TRIGGER_EVENT_DEF layout");
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Library state and lifecycle.
 *
 * The library's threads and windows outlive AM_FreeLib (the scroll worker and
 * the overlays until the process ends), so AM_InitLib, and any operation that
 * starts a thread or a window of the library, pins the DLL: FreeLibrary then
 * leaves it loaded until the process ends.
 *
 * No exception leaves an operation: each answers its documented failure
 * instead (0, an all-zero record, an empty text, a null pointer; nothing for
 * those without a result). The callback should not throw; what it throws
 * (when the client shares the library's C++ runtime, as the tray program
 * does) ends where the library called it, and the operation goes on. */
AMLIB_API int AMLIB_CALL AM_InitLib(AM_EVENT_CALLBACK callback, AM_FILTER_DEF* filters, int count);
AMLIB_API void AMLIB_CALL AM_FreeLib(void);
AMLIB_API void AMLIB_CALL AM_EnableRawInput(int on);
AMLIB_API void AMLIB_CALL AM_EnableTilt(int on);
AMLIB_API void AMLIB_CALL AM_SetActiveNotify(int on);
AMLIB_API void AMLIB_CALL AM_SetSimpleMode(int mask);
AMLIB_API void AMLIB_CALL AM_SetSlowdoenModifier(int modifiers, int factor);
AMLIB_API void AMLIB_CALL AM_SetSlowDown(unsigned int uniqueId, float factor);

/* Addition: the user's scroll rules, UTF-8 JSON, a list of rules tried in
 * order before the built-in ones; "[]" or NULL clears them. Each rule matches
 * "app" (executable file name, any letter case) and/or "class" (with "match":
 * "exact", "prefix" or "lowerPrefix") of the window named by "whose"
 * ("target", "focus", "foreground", "targetParent" or "underCursor") and names
 * an "action" ("hscroll", "horizontalWheel", "shiftWheel", "ctrlWheel",
 * "dragPan" or "ignore"), with optional "lines" (1 to 20), "reverse" and
 * "note". Returns 1 when the rules are taken, 5 when they are refused: then
 * `error` (UTF-8, cut to errorSize) says why, as "line L, column C: reason",
 * and the previous rules stay in force. A step in progress keeps the rules it
 * began with. */
AMLIB_API int AMLIB_CALL AM_SetScrollRules(const char* utf8Json, char* error, int errorSize);
/* Addition: what a step to the right (direction 1) or left (-1) would do now
 * in the window the user works in, without posting anything: UTF-8 JSON with
 * "foreground", "focus" and "underCursor" (each "window", "classChain" from
 * the window to its top-level window, and "app"), "rules" (the user rule by
 * its number, or the built-in rows, that decided) and "messages" ("window",
 * "class", "message", "wParam", "lParam"). Returns the text's length; writes
 * at most size - 1 bytes and a terminator. 0 for direction 0. */
AMLIB_API int AMLIB_CALL AM_ExplainScrollStep(int direction, char* utf8Json, int size);

/* Device list and queries. Records come back by value, all zero when nothing
 * is found (uniqueId 0). Two names are spelt "Uinque", letter for letter. */
AMLIB_API void AMLIB_CALL AM_FindAllDevice(void);
AMLIB_API int AMLIB_CALL AM_GetDeviceCount(void);
AMLIB_API AM_ITEM_DEF AMLIB_CALL AM_GetDeviceInfoByIndex(unsigned int index);
AMLIB_API AM_ITEM_DEF AMLIB_CALL AM_GetDeviceInfoByPath(const am_wchar* path);
AMLIB_API AM_ITEM_DEF AMLIB_CALL AM_GetDeviceInfoByUinqueID(unsigned int uniqueId);
AMLIB_API int AMLIB_CALL AM_GetDeviceLogicCount(void);
AMLIB_API AM_ITEM_DEF AMLIB_CALL AM_GetDeviceLogicInfoByIndex(unsigned int index);
AMLIB_API AM_ITEM_DEF AMLIB_CALL AM_GetDeviceLogicInfoByUinqueID(unsigned int uniqueId);
AMLIB_API void AMLIB_CALL AM_RefreshInfo(void);
AMLIB_API int AMLIB_CALL AM_RemoveTx(unsigned int uniqueId);

/* Device settings. Each finds its record by unique id (device list, then
 * logic list) and calls the record's operation. "Unsupported" (no record or
 * no operation) is 256 for the button mask, state, temporary DPI and report
 * interval, 0 for the others. AM_StartPairing: 0 seconds means 30. */
AMLIB_API int AMLIB_CALL AM_SetButtonMask(unsigned int uniqueId, unsigned int mask, int b, unsigned int c, int d);
AMLIB_API int AMLIB_CALL AM_SetDeviceState(unsigned int uniqueId, unsigned int state);
AMLIB_API int AMLIB_CALL AM_SetTempDPI(unsigned int uniqueId, unsigned char x, unsigned char y);
AMLIB_API int AMLIB_CALL AM_SetPCIndex(unsigned int uniqueId, unsigned int index);
AMLIB_API int AMLIB_CALL AM_LedFlashOn(unsigned int uniqueId, unsigned int a, unsigned int b);
AMLIB_API int AMLIB_CALL AM_SetRFTestMode(unsigned int uniqueId, int type, unsigned char channel);
AMLIB_API int AMLIB_CALL AM_StartPairing(unsigned int uniqueId, unsigned char seconds, int reset);
AMLIB_API int AMLIB_CALL AM_GetPCIndex(unsigned int uniqueId, unsigned char* index);
AMLIB_API int AMLIB_CALL AM_SetReportInterval(unsigned int uniqueId, float milliseconds);

/* EEPROM of a device, or of a transmitter behind a PAR receiver (relayed
 * through the receiver, with a cache in its logic record). 256 when the
 * record has no EEPROM operation, 0 when the device cannot be opened or does
 * not answer, else the family operation's result. */
AMLIB_API int AMLIB_CALL AM_ReadEEPROM(unsigned int uniqueId, unsigned int address, unsigned char* data,
                                       unsigned int length);
AMLIB_API int AMLIB_CALL AM_WriteEEPROM(unsigned int uniqueId, unsigned int address, const unsigned char* data,
                                        unsigned int length);

/* Firmware upgrade from an image in memory: copies the image and runs the
 * device's upgrade on a thread of its own, which reports through event 5.
 * 1 when started, 0 when the device has no firmware operation, 3 when an
 * upgrade of that device still runs (from the call that started it until its
 * thread ends, just after its last event 5): nothing is started, no event is
 * raised. The family operations in the record answer 3 the same way. */
AMLIB_API int AMLIB_CALL AM_UpgradeFirmware(unsigned int uniqueId, const unsigned char* image, int size,
                                            int noConfirm, int showMessages);
/* The gaming transmitter's Intel HEX image file, its record with `size` the
 * parsed size (at most 0x5900). All zero but the size when it has no block. */
AMLIB_API AM_FIRMWARE_DEF AMLIB_CALL AM_GetGamingTXFirmwareInfo(const am_wchar* path);

/* Command transports of the chip families. The handle forms take a handle
 * opened on the device's HID interface (the Windows build: a file handle of
 * the interface). `request` and `reply` hold the family's report length; the
 * transport writes the report id and checksum into `request`. `ms` is the
 * wait before the first reply read (PAR2403: the whole reply budget). Flags:
 * 1 skip the busy poll, 2 no sleep before the reply, 4 read the status only,
 * 5 hand over the first status, 8 send only. Results: 1 done, 0 the device
 * could not be opened or a read failed, 3 it stayed busy. */
AMLIB_API int AMLIB_CALL am_ait_sendCommand(AM_HANDLE handle, unsigned char* request, unsigned char* reply,
                                            unsigned int ms, unsigned long flags);
AMLIB_API int AMLIB_CALL am_gaming_8bit_sendCommand(AM_HANDLE handle, unsigned char* request, unsigned char* reply,
                                                    unsigned int ms, unsigned long flags);
AMLIB_API int AMLIB_CALL am_gaming_arm_sendCommand(AM_HANDLE handle, unsigned char* request, unsigned char* reply,
                                                   unsigned int ms, unsigned long flags);
AMLIB_API int AMLIB_CALL am_gaming_g4_sendCommand(AM_HANDLE handle, unsigned char* request, unsigned char* reply,
                                                  unsigned int ms, unsigned long flags);
AMLIB_API int AMLIB_CALL am_par2403_sendCommand(AM_HANDLE handle, unsigned char* request, unsigned char* reply,
                                                unsigned int ms, unsigned long flags);
AMLIB_API int AMLIB_CALL am_par2801_sendCommand(AM_HANDLE handle, unsigned char* request, unsigned char* reply,
                                                unsigned int ms, unsigned long flags);
/* Sends a temporary DPI (x, y as the device counts them) to the listed device
 * with this unique id, as its family's request; the operation-table entry
 * `tempDpi` of AIT and PAR2801 devices. 1 when sent, 256 when there is no
 * such device or it cannot be opened. */
AMLIB_API int AMLIB_CALL am_ait_set_temp_dpi(unsigned int uniqueId, unsigned char x, unsigned char y);
AMLIB_API int AMLIB_CALL am_par2801_set_temp_dpi(unsigned int uniqueId, unsigned char x, unsigned char y);
/* The index-th listed device, opened read-write: writes 32 bytes of `data`
 * and, unless flags has 8, reads 32 bytes into `reply` after `ms`. */
AMLIB_API int AMLIB_CALL am_fami_sendCommand(int index, unsigned char* data, unsigned char* reply, unsigned int ms,
                                             unsigned long flags);
/* Writes the request and, when `wantReply`, reads the reply, retrying up to
 * twelve reads. Returns 1 always: check the reply bytes. */
AMLIB_API int AMLIB_CALL am_muchip_sendCommand(AM_HANDLE handle, unsigned char* request, int requestLength,
                                               unsigned char* reply, int replyLength, int wantReply);
/* Presenter overlays. Each is made on its first toggle and then only shown
 * and hidden. A toggle shows its overlay when it is hidden and forceOff is
 * not 1, else hides it. */
AMLIB_API void AMLIB_CALL AM_ToggleSpotLight(int passClicks, int forceOff);
AMLIB_API int AMLIB_CALL AM_IsSpotLightOn(void);
AMLIB_API void AMLIB_CALL AM_ToggleHighlight(int ignored, int forceOff);
/* on 0 hides the laser pointer and the input shields; otherwise shows it with
 * the style (1 green, else red) unless it is already shown. */
AMLIB_API void AMLIB_CALL AM_ToggleLaserPen(int style, int ignored, int on);
AMLIB_API int AMLIB_CALL AM_IsLaserPenOn(void);
/* mode 0 lasso, otherwise rectangle. */
AMLIB_API void AMLIB_CALL AM_ToggleSnap(int mode, int forceOff);
AMLIB_API void AMLIB_CALL AM_ToggleMag(int forceOff);

/* Gaming mouse configuration (types 3, 4 and 5): DPI levels, the button
 * table of five profiles and up to 80 named macros in the mouse's EEPROM.
 * Other device types answer 256; arguments out of range 5; a macro that
 * finds no room 32. */
typedef struct AM_GAMING_BUTTON_INFO {
    uint8_t type;
    uint8_t value1;
    uint8_t value2;
    uint8_t value3;
    char macroName[128];     /* a macro button's macro name (at most 62 bytes), zero filled */
    uint32_t macroReference; /* a macro button's value3 << 16 | value2 << 8 | value1 */
} AM_GAMING_BUTTON_INFO;

typedef struct AM_GAMING_DPI_INFO {
    uint8_t first;
    uint8_t second;
    uint8_t reserved[2];
    uint32_t flags; /* bit 0: the level's auto speed (types 3 and 4) */
} AM_GAMING_DPI_INFO;

typedef struct AM_GAMING_MACRO_DEF {
    uint8_t index;          /* slot 0 to 79 */
    uint8_t valid;          /* 1 when the slot holds a macro */
    uint8_t mode;           /* the slot's mode byte: button type 8, 9 or 10 */
    uint8_t reserved;
    uint32_t address;       /* EEPROM address of the record */
    char name[32];
    uint32_t dataAddress;   /* address + name length + 1 */
    uint32_t totalLength;   /* from the macro table */
    uint32_t dataLength;    /* with data only */
    unsigned char* buffer;  /* with data only: the whole record; free with AM_GamingFreeMacroBuffer */
    unsigned char* data;    /* into buffer, just past the name */
} AM_GAMING_MACRO_DEF;

typedef struct AM_GAMING_MACRO_LIST_DEF {
    AM_GAMING_MACRO_DEF macros[80];
} AM_GAMING_MACRO_LIST_DEF;

/* Event 9 (macro progress): `data` points at this record for the call; the
 * event's param2 holds the status: 1 finished, 2 failed (the mouse stopped
 * answering), 0x0A no room for the macro, 0x10 invalid argument. */
typedef struct AM_GAMING_PROGRESS_DEF {
    uint32_t reserved[2];
    AM_ITEM_DEF* device; /* the operation's copy of the device record */
    float percent;
} AM_GAMING_PROGRESS_DEF;

#ifdef __cplusplus
static_assert(sizeof(AM_GAMING_BUTTON_INFO) == 136 && offsetof(AM_GAMING_BUTTON_INFO, macroName) == 4 &&
                  offsetof(AM_GAMING_BUTTON_INFO, macroReference) == 132,
              "AM_GAMING_BUTTON_INFO layout");
static_assert(sizeof(AM_GAMING_DPI_INFO) == 8 && offsetof(AM_GAMING_DPI_INFO, flags) == 4,
              "AM_GAMING_DPI_INFO layout");
static_assert(offsetof(AM_GAMING_MACRO_DEF, address) == 4 && offsetof(AM_GAMING_MACRO_DEF, name) == 8 &&
                  offsetof(AM_GAMING_MACRO_DEF, dataAddress) == 40 &&
                  offsetof(AM_GAMING_MACRO_DEF, totalLength) == 44 &&
                  offsetof(AM_GAMING_MACRO_DEF, dataLength) == 48,
              "AM_GAMING_MACRO_DEF offsets");
#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(AM_GAMING_MACRO_DEF) == 60 && offsetof(AM_GAMING_MACRO_DEF, buffer) == 52 &&
                  offsetof(AM_GAMING_MACRO_DEF, data) == 56,
              "AM_GAMING_MACRO_DEF layout");
static_assert(sizeof(AM_GAMING_MACRO_LIST_DEF) == 4800, "AM_GAMING_MACRO_LIST_DEF layout");
static_assert(sizeof(AM_GAMING_PROGRESS_DEF) == 16 && offsetof(AM_GAMING_PROGRESS_DEF, device) == 8 &&
                  offsetof(AM_GAMING_PROGRESS_DEF, percent) == 12,
              "AM_GAMING_PROGRESS_DEF layout");
#endif
#endif

AMLIB_API AM_GAMING_DPI_INFO AMLIB_CALL AM_GamingGetDpiInfo(unsigned int uniqueId, int level);
AMLIB_API int AMLIB_CALL AM_GamingSaveDPI(unsigned int uniqueId, int level, unsigned char first, unsigned char second);
AMLIB_API int AMLIB_CALL AM_GamingReloadDpiSetting(unsigned int uniqueId);
AMLIB_API int AMLIB_CALL AM_GamingEnableAngleSnapping(unsigned int uniqueId, int on);
AMLIB_API int AMLIB_CALL AM_GamingEnableAutoSpeed(unsigned int uniqueId, int level, int on);
AMLIB_API AM_GAMING_BUTTON_INFO AMLIB_CALL AM_GamingGetButtonInfo(unsigned int uniqueId, int profile, int button);
AMLIB_API AM_GAMING_BUTTON_INFO AMLIB_CALL AM_GamingGetButtonDefaultInfo(unsigned int uniqueId, int button);
AMLIB_API AM_GAMING_BUTTON_INFO AMLIB_CALL AM_GamingGetButtonInfoMemory(unsigned int uniqueId, int button);
AMLIB_API int AMLIB_CALL AM_GamingSetButtonType(unsigned int uniqueId, int profile, int button, unsigned char type,
                                                unsigned char value1, unsigned char value2, unsigned char value3);
AMLIB_API int AMLIB_CALL AM_GamingSetButtonTypeMemory(unsigned int uniqueId, int button, unsigned char type,
                                                      unsigned char value1, unsigned char value2,
                                                      unsigned char value3);
AMLIB_API int AMLIB_CALL AM_GamingReloadButtonSetting(unsigned int uniqueId);
/* Fills *def (zeroed first) for slot 0 to 79; with data, def->buffer is the
 * caller's: free it with AM_GamingFreeMacroBuffer. */
AMLIB_API int AMLIB_CALL AM_GamingGetMacroInfo(unsigned int uniqueId, int index, AM_GAMING_MACRO_DEF* def,
                                               int withData);
AMLIB_API AM_GAMING_MACRO_LIST_DEF AMLIB_CALL AM_GamingGetMacroList(unsigned int uniqueId, int withData);
AMLIB_API void AMLIB_CALL AM_GamingFreeMacroList(AM_GAMING_MACRO_LIST_DEF* list);
AMLIB_API void AMLIB_CALL AM_GamingFreeMacroBuffer(AM_GAMING_MACRO_DEF* def);
/* index 255: the first free slot. The name, mode and data come from *def
 * (data copied before the call returns). async: runs on a thread of its own
 * and returns 1 at once; event 9 reports the end. */
AMLIB_API int AMLIB_CALL AM_GamingSaveMacro(unsigned int uniqueId, int index, const AM_GAMING_MACRO_DEF* def,
                                            int async);
AMLIB_API int AMLIB_CALL AM_GamingDeleteMacro(unsigned int uniqueId, int index, int async);

/* Trigger bindings and actions. AM_SetTriggerEvent adds a binding (or
 * updates the one with the same identity) and reprograms the listed devices
 * of its model; it returns 1. Removal deletes every binding of the same
 * identity (the mouse button mask not compared). ClearAll only zeroes the
 * combined mouse-button mask: the bindings stay and keep matching.
 * AM_ExecuteAction runs one action code with its data (`length` bytes):
 * 1 for a known code, 256 for a code outside the table (3, 4, 7, 8, 9, 22 up). */
AMLIB_API int AMLIB_CALL AM_SetTriggerEvent(AM_TRIGGER_DEF binding);
AMLIB_API void AMLIB_CALL AM_RemoveModelTriggerEvent(AM_TRIGGER_DEF binding);
AMLIB_API void AMLIB_CALL AM_ClearAllTriggerEvent(void);
AMLIB_API int AMLIB_CALL AM_ExecuteAction(unsigned char action, unsigned char* data, int length, int pressed);

/* Resource `id` of type "BINARY" from `module` (an HMODULE; null: the
 * program's executable). Returns the byte count and stores a new array in
 * *out, or returns 0 and leaves *out alone. The array is the caller's: free
 * it with AM_MISC_FreeBinary (or delete[] when linked statically). */
AMLIB_API int AMLIB_CALL AM_MISC_LoadBinaryFromID(unsigned int id, unsigned char** out, void* module);
AMLIB_API void AMLIB_CALL AM_MISC_FreeBinary(unsigned char* data);

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
/* Resource and drawing helpers, HTTP post: C++ linkage (they pass C++ and
 * GDI+ types). */
#if defined(_WIN32)
typedef std::wstring am_wstring;
namespace Gdiplus {
class Bitmap;
class GraphicsPath;
}  // namespace Gdiplus
#else
typedef std::u16string am_wstring;
#endif

/* The value of the hexadecimal digits in the text; other characters are
 * skipped, there is no "0x" handling, more than eight digits wrap. */
AMLIB_API int AMLIB_CALL AM_MISC_Hex2Dec(am_wstring text);

/* Posts `body` (sent as is) to `url` and returns the answer's body up to its
 * first zero byte; empty when nothing arrived. Blocks for the transfer. */
AMLIB_API std::string AMLIB_CALL AM_HttpPost(const char* url, const char* body);

/* Transports that address a listed device (C++ overloads of the handle forms
 * above): by unique id (as AM_GetDeviceInfoByUinqueID finds it) or by index in
 * the device list. They open the device in query mode, call the handle form
 * and close it; 0 when there is no such device. The word forms send the word
 * as a PAR2801 command: report id 5, the word's bytes least significant
 * first, zeros; send only. */
AMLIB_API int AMLIB_CALL am_gaming_arm_sendCommand(int uniqueId, unsigned char* request, unsigned char* reply,
                                                   unsigned int ms, unsigned long flags);
AMLIB_API int AMLIB_CALL am_par2403_sendCommand(unsigned int uniqueId, unsigned char* request, unsigned char* reply,
                                                unsigned int ms, unsigned long flags);
AMLIB_API int AMLIB_CALL am_par2801_sendCommand(unsigned int uniqueId, unsigned char* request, unsigned char* reply,
                                                unsigned int ms, unsigned long flags);
AMLIB_API int AMLIB_CALL am_par2801_sendCommand(int index, unsigned char* request, unsigned char* reply,
                                                unsigned int ms, unsigned long flags);
AMLIB_API int AMLIB_CALL am_par2801_sendCommand(unsigned int uniqueId, unsigned int word);
AMLIB_API int AMLIB_CALL am_par2801_sendCommand(int index, unsigned int word);
/* The PC index of the first listed type-2 device whose six-byte radio
 * address is `address`: 1 and the index, or 0. */
AMLIB_API int AMLIB_CALL AM_GetPCIndex(const unsigned char* address, unsigned char* index);
/* Firmware upgrade from an image file (path up to 2047 characters); as the
 * form above. */
AMLIB_API int AMLIB_CALL AM_UpgradeFirmware(unsigned int uniqueId, const am_wchar* path, int noConfirm,
                                            int showMessages);
/* Captures the snap selection (or the whole snap monitor) and puts it on the
 * clipboard as CF_DIB (toClipboard non-zero) or into a new PNG file in the
 * desktop's "Screen Snap" folder. The text is not read. Does nothing before
 * the snap overlay was first shown. */
AMLIB_API void AMLIB_CALL AM_SaveSnap(am_wstring ignored, int toClipboard);

#if defined(_WIN32)
/* Resource `id` of type "PNG" from `module`, decoded; the caller deletes the
 * bitmap. Null on a missing or undecodable resource. GDI+ must be started. */
AMLIB_API Gdiplus::Bitmap* AMLIB_CALL AM_MISC_LoadPNGFromID(unsigned int id, void* module);

/* Appends a rectangle outline with rounded corners to `path`: type 1 square
 * top and round bottom, type 2 round top and square bottom, any other type
 * all round; corners are drawn only when corner > 0. The figure is left open. */
AMLIB_API void AMLIB_CALL AM_MISC_CreateRoundPath(Gdiplus::GraphicsPath& path, int x, int y, int width, int height,
                                                  int corner, int type);
#endif
#endif /* __cplusplus */

#endif /* TRELLISK_AMLIB_H */
