// Nothing thrown below the library's boundaries passes them. Each test makes
// the code below one kind of boundary throw std::bad_alloc (an allocation, a
// platform call, the HID bus or a family operation) and checks that the
// boundary answers its documented failure, that the process goes on, and
// that the throw was really stopped there (plat::ContainedExceptions).
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <new>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "devicelib/amlib.h"
#include "devicelib/core/hooks.h"
#include "devicelib/core/library_state.h"
#include "devicelib/core/message_window.h"
#include "devicelib/devices/device_list.h"
#include "devicelib/devices/insert.h"
#include "devicelib/util/text.h"
#include "platform/guarded.h"
#include "platform/hidbus.h"
#include "platform/hooks.h"
#include "platform/sim/sim.h"
#include "platform/sim/sim_model.h"
#include "testing/event_recorder.h"
#include "testing/list_records.h"
#include "tests/core/allocation_fault.h"

namespace {

namespace ts = testing_support;

// Drives each library boundary with the code beneath it made to throw: the exported operations,
// the hooks, the window and timer procedures, detached threads, the client's callback, and start
// and stop. Faults come from three switches that AllFaults turns on together for the calling
// thread, from a bus whose methods all throw, and from device records whose operation slots hold
// throwing functions. The library is started once per process by whichever test first needs it.
// Each case reads a contained-exception counter before its faulted call and compares it
// afterwards, so a case proves both the failure answer and where the throw stopped.
constexpr unsigned kWaitMs = 10000;

// Marked [[noreturn]], so the bus methods and family operations below that return a value can end
// in this call without a return statement.
[[noreturn]] void Throw() { throw std::bad_alloc(); }

// A bus whose every call throws, as one that runs out of memory would.
class ThrowingBus final : public plat::HidBus {
public:
    // Atomic because an enumeration pass bumps it on its own thread while the enumeration test
    // polls it from the test thread; a change shows that a pass reached the bus.
    std::atomic<int> enumerations{0};

    // Counts the call before throwing, so the count still moves when the pass fails here.
    bool EnumerateInterfaces(std::vector<plat::HidInterface>&) override {
        ++enumerations;
        Throw();
    }
    bool ContainerIdOf(const std::u16string&, std::u16string&) override { Throw(); }
    plat::HidHandle Open(const char16_t*, plat::OpenMode, std::uint32_t*) override { Throw(); }
    void Close(plat::HidHandle) override { Throw(); }
    void CancelIo(plat::HidHandle) override { Throw(); }
    bool GetCaps(plat::HidHandle, plat::HidCaps&) override { Throw(); }
    bool GetAttributes(plat::HidHandle, plat::HidAttributes&) override { Throw(); }
    bool GetProductString(plat::HidHandle, char16_t*, std::size_t) override { Throw(); }
    bool GetManufacturerString(plat::HidHandle, char16_t*, std::size_t) override { Throw(); }
    bool GetSerialNumberString(plat::HidHandle, char16_t*, std::size_t) override { Throw(); }
    bool GetIndexedString(plat::HidHandle, std::uint32_t, void*, std::size_t) override { Throw(); }
    bool GetFeature(plat::HidHandle, std::uint8_t*, std::size_t) override { Throw(); }
    bool SetFeature(plat::HidHandle, const std::uint8_t*, std::size_t) override { Throw(); }
    bool SetOutputReport(plat::HidHandle, const std::uint8_t*, std::size_t) override { Throw(); }
    bool GetInputReport(plat::HidHandle, std::uint8_t*, std::size_t) override { Throw(); }
    bool Write(plat::HidHandle, const std::uint8_t*, std::size_t, std::uint32_t, std::size_t*) override { Throw(); }
    bool Read(plat::HidHandle, std::uint8_t*, std::size_t, std::uint32_t, std::size_t*) override { Throw(); }
};

// A function-local static, so the one bus lives for the whole process and every test that installs
// it shares its enumeration count.
ThrowingBus& Bus() {
    static ThrowingBus bus;
    return bus;
}

// Family operations that throw.
int AMLIB_CALL RfTest(AM_HANDLE, int, unsigned char) { Throw(); }
int AMLIB_CALL Pairing(AM_HANDLE, unsigned char, int) { Throw(); }
int AMLIB_CALL ById(unsigned int) { Throw(); }
int AMLIB_CALL FirmwareFile(unsigned int, const am_wchar*, int, int) { Throw(); }
int AMLIB_CALL FirmwareData(unsigned int, const unsigned char*, int, int, int) { Throw(); }
int AMLIB_CALL EepromWrite(AM_HANDLE, unsigned int, const unsigned char*, unsigned int, unsigned char*,
                           unsigned char*) {
    Throw();
}
int AMLIB_CALL EepromRead(AM_HANDLE, unsigned int, unsigned char*, unsigned int, unsigned char*, unsigned char*) {
    Throw();
}
int AMLIB_CALL ButtonMask(unsigned int, unsigned int, int, unsigned int, int) { Throw(); }
int AMLIB_CALL TwoArgs(unsigned int, unsigned int) { Throw(); }
int AMLIB_CALL ThreeArgs(unsigned int, unsigned int, unsigned int) { Throw(); }
int AMLIB_CALL TempDpi(unsigned int, unsigned char, unsigned char) { Throw(); }

// Zeroes the whole record first, so every field not set below is 0. Each operation slot then gets
// a throwing function with a matching signature, and a device slot and its tx twin share one
// function.
AM_ITEM_DEF ThrowingRecord(std::uint32_t uniqueId, std::uint32_t type, const char16_t* path) {
    AM_ITEM_DEF rec;
    std::memset(&rec, 0, sizeof rec);
    rec.uniqueId = uniqueId;
    rec.type = type;
    amlib::CopyToField(rec.path, path);
    AM_OPERATIONS& o = rec.ops;
    o.rfTest = RfTest;
    o.pairing = Pairing;
    o.removeTx = ById;
    o.firmwareFile = o.txFirmwareFile = FirmwareFile;
    o.firmwareData = o.txFirmwareData = FirmwareData;
    o.refresh = ById;
    o.eepromWrite = o.txEepromWrite = EepromWrite;
    o.eepromRead = o.txEepromRead = EepromRead;
    o.buttonMask = o.txButtonMask = ButtonMask;
    o.state = TwoArgs;
    o.pcIndex = o.txPcIndex = TwoArgs;
    o.ledFlash = o.txLedFlash = ThreeArgs;
    o.tempDpi = TempDpi;
    return rec;
}

// The client's callback: records, then throws on the kind a test asks for.
std::atomic<int> gThrowOnKind{-1};
// Records the event before it may throw, so an event whose delivery threw is still counted by
// ts::CountOfKind.
void AMLIB_CALL ThrowingClient(AM_CALLBACK_EVENT event) {
    ts::RecordEvent(event);
    if (event.type == gThrowOnKind.load()) throw std::runtime_error("the client's own failure");
}

// The library runs once per process: the first test to need it starts it,
// without the message-window thread (the tests call its procedures directly).
void StartLibraryOnce() {
    // notInitialised reads 0 once the library has started; any other value means it still needs
    // starting.
    if (amlib::State().notInitialised.load() == 0) return;
    AM_SetSimpleMode(0);
    // ASSERT_EQ in a void helper returns only from this helper, so a failed start is reported here
    // and the calling test carries on.
    ASSERT_EQ(AM_InitLib(ThrowingClient, nullptr, 0), 1);
}

// Every fault on, on this thread: allocations, platform calls, the HID bus.
class AllFaults {
public:
    // Allocation failure is switched on last and off first, so the other two switches never run
    // while operator new throws on this thread.
    AllFaults() {
        plat::SetHidBus(&Bus());
        sim::SetPlatformCallsThrow(true);
        boundarytest::FailAllocations(true);
    }
    ~AllFaults() {
        boundarytest::FailAllocations(false);
        sim::SetPlatformCallsThrow(false);
        plat::SetHidBus(nullptr);
    }
};

// ---- the exported operations --------------------------------------------

constexpr unsigned kDevice = 9000;  // type 13: EEPROM, report interval, every operation
constexpr unsigned kMouse = 9010;   // type 3: a gaming mouse
// Listed with type 2, the address bytes 1 to 6 and infoBytes[2] = 3, which the AM_GetPCIndex rows
// expect back as the index.
constexpr unsigned kPcIndexDevice = 9020;

enum class Throws { Yes, No };

// One row per exported operation name; overloads and transport forms appear as separate rows under
// the same name.
struct ExportCase {
    const char* name;
    // No: nothing the operation does on the caller's thread can throw, so
    // it answers as usual with every fault on.
    Throws throws;
    std::function<bool()> answersFailure;  // calls the operation; true on its documented failure
};

// Compares every byte of the object, including padding, against 0.
bool Zero(const void* p, std::size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    for (std::size_t i = 0; i < n; ++i)
        if (b[i] != 0) return false;
    return true;
}
template <typename Record>
bool AllZero(const Record& r) {
    return Zero(&r, sizeof r);
}

// Namespace-scope arrays, so both start zeroed; the rows pass them as request and reply buffers.
unsigned char gRequest[256], gReply[256];
// A non-null handle no open device was given, for the handle forms of the transports.
AM_HANDLE const kSomeHandle = reinterpret_cast<AM_HANDLE>(0x10);
// A null-terminated path spelled out as am_wchar, since no listed device has it; the by-path
// lookup must return an all-zero record.
const am_wchar kSomePath[] = {'C', ':', '\\', 'f', 'w', '.', 'h', 'e', 'x', 0};
const unsigned char kImage[64] = {1};

std::vector<ExportCase> ExportCases() {
    using T = Throws;
    // Static so the macro record and its data outlive this function, since a row's lambda uses it
    // later; the pointer and length are set again on every call.
    static AM_GAMING_MACRO_DEF macro{};
    static unsigned char macroData[4] = {1, 2, 3, 4};
    macro.data = macroData;
    macro.dataLength = sizeof macroData;
    return {
        // lifecycle and setters (AM_InitLib and AM_FreeLib: Lifecycle test below)
        {"AM_EnableRawInput", T::No, [] { AM_EnableRawInput(0); return true; }},
        {"AM_EnableTilt", T::No, [] { AM_EnableTilt(0); return true; }},
        {"AM_SetActiveNotify", T::No, [] { AM_SetActiveNotify(0); return true; }},
        {"AM_SetSimpleMode", T::No, [] { AM_SetSimpleMode(0); return true; }},
        {"AM_SetSlowdoenModifier", T::No, [] { AM_SetSlowdoenModifier(0, 8); return true; }},
        {"AM_SetSlowDown", T::No, [] { AM_SetSlowDown(kDevice, 1.0f); return true; }},
        {"AM_SetScrollRules", T::Yes, [] { return AM_SetScrollRules("[]", nullptr, 0) == 5; }},
        {"AM_ExplainScrollStep", T::Yes,
         [] {
             char text[64];
             // The row treats a return of 0 as this operation's documented failure.
             return AM_ExplainScrollStep(1, text, sizeof text) == 0;
         }},
        // device list and queries
        {"AM_FindAllDevice", T::No, [] { AM_FindAllDevice(); return true; }},
        {"AM_GetDeviceCount", T::No, [] { return AM_GetDeviceCount() == 3; }},
        {"AM_GetDeviceInfoByIndex", T::No, [] { return AM_GetDeviceInfoByIndex(0).uniqueId == kDevice; }},
        {"AM_GetDeviceInfoByPath", T::No, [] { return AllZero(AM_GetDeviceInfoByPath(kSomePath)); }},
        {"AM_GetDeviceInfoByUinqueID", T::No, [] { return AM_GetDeviceInfoByUinqueID(kDevice).uniqueId == kDevice; }},
        {"AM_GetDeviceLogicCount", T::No, [] { return AM_GetDeviceLogicCount() == 3; }},
        {"AM_GetDeviceLogicInfoByIndex", T::No, [] { return AM_GetDeviceLogicInfoByIndex(0).uniqueId == kDevice; }},
        {"AM_GetDeviceLogicInfoByUinqueID", T::No,
         [] { return AM_GetDeviceLogicInfoByUinqueID(kDevice).uniqueId == kDevice; }},
        {"AM_RefreshInfo", T::No, [] { AM_RefreshInfo(); return true; }},
        {"AM_RemoveTx", T::Yes, [] { return AM_RemoveTx(kDevice) == 0; }},
        // overlays
        {"AM_ToggleSpotLight", T::Yes, [] { AM_ToggleSpotLight(0, 0); return true; }},
        {"AM_IsSpotLightOn", T::Yes, [] { return AM_IsSpotLightOn() == 0; }},
        {"AM_ToggleHighlight", T::Yes, [] { AM_ToggleHighlight(0, 0); return true; }},
        {"AM_ToggleLaserPen", T::Yes, [] { AM_ToggleLaserPen(1, 0, 1); return true; }},
        {"AM_IsLaserPenOn", T::Yes, [] { return AM_IsLaserPenOn() == 0; }},
        {"AM_ToggleSnap", T::Yes, [] { AM_ToggleSnap(0, 0); return true; }},
        {"AM_ToggleMag", T::Yes, [] { AM_ToggleMag(0); return true; }},
        {"AM_SaveSnap", T::Yes, [] { AM_SaveSnap(am_wstring(), 1); return true; }},
        // resource helpers and HTTP post
        {"AM_MISC_LoadBinaryFromID", T::Yes,
         [] {
             // Starts null and must still be null after the failure, so no buffer was handed out.
             unsigned char* out = nullptr;
             return AM_MISC_LoadBinaryFromID(1, &out, nullptr) == 0 && out == nullptr;
         }},
        {"AM_MISC_FreeBinary", T::No, [] { AM_MISC_FreeBinary(nullptr); return true; }},
        {"AM_MISC_Hex2Dec", T::No, [] { return AM_MISC_Hex2Dec(am_wstring()) == 0; }},
        {"AM_HttpPost", T::No, [] { return AM_HttpPost(nullptr, nullptr).empty(); }},
        // transports: the handle forms, then those that address a listed device
        {"am_ait_sendCommand", T::Yes, [] { return am_ait_sendCommand(kSomeHandle, gRequest, gReply, 0, 0) == 0; }},
        {"am_gaming_8bit_sendCommand", T::Yes,
         [] { return am_gaming_8bit_sendCommand(kSomeHandle, gRequest, gReply, 0, 0) == 0; }},
        {"am_gaming_g4_sendCommand", T::Yes,
         [] { return am_gaming_g4_sendCommand(kSomeHandle, gRequest, gReply, 0, 0) == 0; }},
        {"am_fami_sendCommand", T::Yes, [] { return am_fami_sendCommand(0, gRequest, gReply, 0, 0) == 0; }},
        {"am_muchip_sendCommand", T::Yes,
         [] { return am_muchip_sendCommand(kSomeHandle, gRequest, 8, gReply, 8, 1) == 0; }},
        {"am_gaming_arm_sendCommand", T::Yes,
         [] { return am_gaming_arm_sendCommand(kSomeHandle, gRequest, gReply, 0, 0) == 0; }},
        {"am_gaming_arm_sendCommand", T::Yes,
         [] { return am_gaming_arm_sendCommand(static_cast<int>(kDevice), gRequest, gReply, 0, 0) == 0; }},
        {"am_par2403_sendCommand", T::Yes,
         [] { return am_par2403_sendCommand(kSomeHandle, gRequest, gReply, 0, 0) == 0; }},
        {"am_par2403_sendCommand", T::Yes, [] { return am_par2403_sendCommand(kDevice, gRequest, gReply, 0, 0) == 0; }},
        {"am_par2801_sendCommand", T::Yes,
         [] { return am_par2801_sendCommand(kSomeHandle, gRequest, gReply, 0, 0) == 0; }},
        {"am_par2801_sendCommand", T::Yes, [] { return am_par2801_sendCommand(kDevice, gRequest, gReply, 0, 0) == 0; }},
        {"am_par2801_sendCommand", T::Yes, [] { return am_par2801_sendCommand(0, gRequest, gReply, 0, 0) == 0; }},
        {"am_par2801_sendCommand", T::Yes, [] { return am_par2801_sendCommand(kDevice, 0x1234u) == 0; }},
        {"am_par2801_sendCommand", T::Yes, [] { return am_par2801_sendCommand(0, 0x1234u) == 0; }},
        // device settings
        {"AM_SetButtonMask", T::Yes, [] { return AM_SetButtonMask(kDevice, 1, 0, 0, 0) == 0; }},
        {"AM_SetDeviceState", T::Yes, [] { return AM_SetDeviceState(kDevice, 1) == 0; }},
        {"AM_SetTempDPI", T::Yes, [] { return AM_SetTempDPI(kDevice, 1, 1) == 0; }},
        {"am_ait_set_temp_dpi", T::Yes, [] { return am_ait_set_temp_dpi(kDevice, 1, 1) == 0; }},
        {"am_par2801_set_temp_dpi", T::Yes, [] { return am_par2801_set_temp_dpi(kDevice, 1, 1) == 0; }},
        {"AM_SetPCIndex", T::Yes, [] { return AM_SetPCIndex(kDevice, 1) == 0; }},
        {"AM_LedFlashOn", T::Yes, [] { return AM_LedFlashOn(kDevice, 1, 1) == 0; }},
        {"AM_SetRFTestMode", T::Yes, [] { return AM_SetRFTestMode(kDevice, 1, 1) == 0; }},
        {"AM_StartPairing", T::Yes, [] { return AM_StartPairing(kDevice, 10, 0) == 0; }},
        {"AM_SetReportInterval", T::Yes, [] { return AM_SetReportInterval(kDevice, 8.0f) == 0; }},
        {"AM_GetPCIndex", T::No,
         [] {
             unsigned char index = 0;
             // Succeeds even with faults on: the index comes from the listed record, where
             // infoBytes[2] was set to 3.
             return AM_GetPCIndex(kPcIndexDevice, &index) == 1 && index == 3;
         }},
        {"AM_GetPCIndex", T::No,
         [] {
             // The same six address bytes that ListThrowingDevices copied into the record, so this
             // address form finds that record.
             const unsigned char address[6] = {1, 2, 3, 4, 5, 6};
             unsigned char index = 0;
             return AM_GetPCIndex(address, &index) == 1 && index == 3;
         }},
        // EEPROM and firmware
        {"AM_ReadEEPROM", T::Yes, [] { return AM_ReadEEPROM(kDevice, 0, gReply, 4) == 0; }},
        {"AM_WriteEEPROM", T::Yes, [] { return AM_WriteEEPROM(kDevice, 0, gRequest, 4) == 0; }},
        {"AM_UpgradeFirmware", T::Yes, [] { return AM_UpgradeFirmware(kDevice, kImage, sizeof kImage, 1, 0) == 0; }},
        {"AM_UpgradeFirmware", T::Yes, [] { return AM_UpgradeFirmware(kDevice, kSomePath, 1, 0) == 0; }},
        {"AM_GetGamingTXFirmwareInfo", T::Yes, [] { return AllZero(AM_GetGamingTXFirmwareInfo(kSomePath)); }},
        // gaming mouse configuration
        {"AM_GamingGetDpiInfo", T::Yes, [] { return AllZero(AM_GamingGetDpiInfo(kMouse, 0)); }},
        {"AM_GamingSaveDPI", T::Yes, [] { return AM_GamingSaveDPI(kMouse, 0, 1, 1) == 0; }},
        {"AM_GamingReloadDpiSetting", T::Yes, [] { return AM_GamingReloadDpiSetting(kMouse) == 0; }},
        {"AM_GamingEnableAngleSnapping", T::Yes, [] { return AM_GamingEnableAngleSnapping(kMouse, 1) == 0; }},
        {"AM_GamingEnableAutoSpeed", T::Yes, [] { return AM_GamingEnableAutoSpeed(kMouse, 0, 1) == 0; }},
        {"AM_GamingGetButtonInfo", T::Yes, [] { return AllZero(AM_GamingGetButtonInfo(kMouse, 0, 0)); }},
        {"AM_GamingGetButtonDefaultInfo", T::No, [] { return AllZero(AM_GamingGetButtonDefaultInfo(kMouse, 0)); }},
        {"AM_GamingGetButtonInfoMemory", T::Yes, [] { return AllZero(AM_GamingGetButtonInfoMemory(kMouse, 0)); }},
        {"AM_GamingSetButtonType", T::Yes, [] { return AM_GamingSetButtonType(kMouse, 0, 0, 1, 1, 0, 0) == 0; }},
        {"AM_GamingSetButtonTypeMemory", T::Yes,
         [] { return AM_GamingSetButtonTypeMemory(kMouse, 0, 1, 1, 0, 0) == 0; }},
        {"AM_GamingReloadButtonSetting", T::Yes, [] { return AM_GamingReloadButtonSetting(kMouse) == 0; }},
        {"AM_GamingGetMacroInfo", T::Yes,
         [] {
             AM_GAMING_MACRO_DEF def{};
             return AM_GamingGetMacroInfo(kMouse, 0, &def, 1) == 0;
         }},
        {"AM_GamingGetMacroList", T::Yes,
         [] {
             // The result is copied into this record before its bytes are checked for zero.
             static AM_GAMING_MACRO_LIST_DEF list;
             list = AM_GamingGetMacroList(kMouse, 1);
             return AllZero(list);
         }},
        {"AM_GamingFreeMacroList", T::No, [] { AM_GamingFreeMacroList(nullptr); return true; }},
        {"AM_GamingFreeMacroBuffer", T::No, [] { AM_GamingFreeMacroBuffer(nullptr); return true; }},
        {"AM_GamingSaveMacro", T::Yes, [] { return AM_GamingSaveMacro(kMouse, 0, &macro, 0) == 0; }},
        {"AM_GamingDeleteMacro", T::Yes, [] { return AM_GamingDeleteMacro(kMouse, 0, 0) == 0; }},
        // triggers and actions
        {"AM_SetTriggerEvent", T::Yes,
         [] {
             AM_TRIGGER_DEF binding{};
             // A non-zero action, so the call has a binding to store.
             binding.action = 2;
             return AM_SetTriggerEvent(binding) == 0;
         }},
        {"AM_RemoveModelTriggerEvent", T::Yes, [] { AM_RemoveModelTriggerEvent(AM_TRIGGER_DEF{}); return true; }},
        {"AM_ClearAllTriggerEvent", T::No, [] { AM_ClearAllTriggerEvent(); return true; }},
        {"AM_ExecuteAction", T::Yes,
         [] {
             unsigned char keys[3] = {1, 0x41, 0};  // key down, 'A'
             return AM_ExecuteAction(2, keys, sizeof keys, 1) == 1;
         }},
    };
}

// Exports that only the Windows build has (they pass GDI+ types); guarded
// there like every other.
const char* const kWindowsOnly[] = {"AM_MISC_LoadPNGFromID", "AM_MISC_CreateRoundPath"};
// Started and stopped in the Lifecycle test.
const char* const kLifecycle[] = {"AM_InitLib", "AM_FreeLib"};

// Name -> how many operations carry it, from the list of exported names:
// "NAME" is one, "c++ NAME" one more, "c++ NAME N" N more.
std::map<std::string, int> ExportedNames() {
    // Each line is split into words. Blank lines and lines whose first word starts with '#' are
    // skipped.
    std::ifstream in(TRELLISK_EXPORTS_LIST);
    EXPECT_TRUE(in) << TRELLISK_EXPORTS_LIST;
    std::map<std::string, int> names;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string first, name;
        // "NAME" adds 1 to its name and "c++ NAME" adds 1. "c++ NAME N" adds N, so "X" followed by
        // "c++ X 4" gives X a total of 5.
        int count = 1;
        if (!(words >> first) || first[0] == '#') continue;
        if (first == "c++") {
            words >> name;
            if (!(words >> count)) count = 1;
        } else {
            name = first;
        }
        names[name] += count;
    }
    return names;
}

// Takes the list lock for the three inserts and the change note, so no reader sees a partly built
// list.
void ListThrowingDevices() {
    std::lock_guard<std::mutex> lock(amlib::Lists().lock);
    // The first device listed, which is why the index-0 rows expect kDevice.
    ts::ListWithLogicLocked(ThrowingRecord(kDevice, 13, u"\\\\?\\hid#vid_aaaa&pid_0001"));
    ts::ListWithLogicLocked(ThrowingRecord(kMouse, 3, u"\\\\?\\hid#vid_aaaa&pid_0002"));
    AM_ITEM_DEF pc = ThrowingRecord(kPcIndexDevice, 2, u"\\\\?\\hid#vid_aaaa&pid_0003");
    const unsigned char address[6] = {1, 2, 3, 4, 5, 6};
    std::memcpy(pc.address, address, sizeof address);
    pc.infoBytes[2] = 3;
    ts::ListWithLogicLocked(pc);
    // Three devices in all, which the count rows expect as 3.
    amlib::NoteDevicesChangedLocked();
}

TEST(Boundaries, EveryExportCoversEachExportedName) {
    std::map<std::string, int> covered;
    // Counts duplicate rows, so the map matches the exported list only if each name has as many
    // rows as the list gives it.
    for (const ExportCase& c : ExportCases()) ++covered[c.name];
    for (const char* name : kWindowsOnly) ++covered[name];
    for (const char* name : kLifecycle) ++covered[name];
    // Map equality also fails when a name has rows but is not exported.
    EXPECT_EQ(covered, ExportedNames());
}

TEST(Boundaries, EveryExportAnswersItsFailureWhenTheCodeBelowItThrows) {
    StartLibraryOnce();
    ListThrowingDevices();
    // The trigger table is made on first use; made here, its first use
    // cannot be what throws in the rows.
    AM_ClearAllTriggerEvent();
    for (const ExportCase& c : ExportCases()) {
        SCOPED_TRACE(c.name);
        // Read before faults go on, because reading it afterwards would run under failing
        // allocations.
        const std::size_t before = plat::ContainedOnThisThread();
        bool answered = false;
        {
            // The faults are scoped to the call alone; gtest's expectations allocate, so they run
            // only after the destructor has switched faults off.
            AllFaults faults;
            answered = c.answersFailure();
        }
        EXPECT_TRUE(answered);
        // A Yes row must add at least one contained throw on this thread; a No row must add none.
        if (c.throws == Throws::Yes)
            EXPECT_GT(plat::ContainedOnThisThread(), before) << "no throw reached a boundary";
        else
            EXPECT_EQ(plat::ContainedOnThisThread(), before) << "listed as unable to throw";
    }
}

// ---- hooks, window and timer procedures ---------------------------------

class BoundaryProcedures : public ::testing::Test {
protected:
    void SetUp() override {
        StartLibraryOnce();
        ts::ClearEvents();
        // Registers the process that owns the frame, so the foreground hook has a process to read
        // when faults are off.
        sim::AddProcess(310, u"C:\\Apps\\viewer.exe");
        sim::WindowSpec spec;
        spec.className = u"ViewerFrame";
        spec.style = plat::kStyleVisible | plat::kStyleOverlappedWindow;
        spec.rect = {0, 0, 400, 300};
        spec.processId = 310;
        window = sim::CreateWindow(spec);
    }
    plat::WindowHandle window = 0;
};

TEST_F(BoundaryProcedures, HooksPassTheInputOnWhenAPlatformCallThrows) {
    std::size_t before = plat::ContainedOnThisThread();
    plat::MouseHookEvent click;
    click.message = plat::kMsgLButtonDown;
    click.point = {10, 10};
    std::intptr_t answer = -1;
    {
        AllFaults faults;  // the click's report asks for the cursor and the window below it
        // A return of 0 passes the input on down the hook chain.
        answer = amlib::MouseHook(click);
    }
    EXPECT_EQ(answer, 0) << "passed on down the chain";
    EXPECT_GT(plat::ContainedOnThisThread(), before);

    before = plat::ContainedOnThisThread();
    {
        AllFaults faults;  // the foreground hook reads the window's class and process
        amlib::ForegroundHook(window);
    }
    EXPECT_GT(plat::ContainedOnThisThread(), before);
    // ClearEvents in SetUp emptied the record, so 0 here shows the faulted call raised no event.
    EXPECT_EQ(ts::CountOfKind(AM_EVENT_FOREGROUND), 0);

    // Afterwards the hooks work as before.
    amlib::ForegroundHook(window);
    EXPECT_EQ(ts::CountOfKind(AM_EVENT_FOREGROUND), 1);
    EXPECT_EQ(amlib::MouseHook(click), 0);
    EXPECT_EQ(ts::CountOfKind(AM_EVENT_MOUSE_HOOK), 1);
}

TEST_F(BoundaryProcedures, WindowProcedureFallsBackToDefaultHandlingWhenAPlatformCallThrows) {
    const std::size_t before = plat::ContainedOnThisThread();
    std::intptr_t answer = -1;
    // Only the message window schedules the resume pass: this window plays it.
    const plat::WindowHandle messageWindow = amlib::State().messageWindow.exchange(window);
    {
        AllFaults faults;  // a resume restarts the re-enumeration timer
        answer = amlib::LibraryWindowProc(window, plat::kMsgPowerBroadcast, plat::kPbtResumeSuspend, 0);
    }
    amlib::State().messageWindow.store(messageWindow);
    // The fallback must match the default procedure's answer for the same message, worked out here
    // with faults off.
    EXPECT_EQ(answer, plat::DefaultWindowProc(window, plat::kMsgPowerBroadcast, plat::kPbtResumeSuspend, 0));
    EXPECT_GT(plat::ContainedOnThisThread(), before);
}

// Matches the timer-procedure signature, so its address can be carried in a timer message's
// lParam.
void ThrowingTimerProc(plat::WindowHandle, std::uint32_t) { Throw(); }

TEST_F(BoundaryProcedures, TimerProcedureThatThrowsIsStoppedAtTheDispatch) {
    const std::size_t before = plat::ContainedOnThisThread();
    // The timer message's lParam carries the procedure's address, and the dispatch calls it.
    plat::DispatchWindowMessage(
        {window, plat::kMsgTimer, 7, reinterpret_cast<std::intptr_t>(&ThrowingTimerProc)});
    // Exactly one contained throw, the one the timer procedure raised.
    EXPECT_EQ(plat::ContainedOnThisThread(), before + 1);
}

// ---- detached threads -----------------------------------------------------

bool WaitForDetachedThreads(std::size_t count) {
    // Polls up to 1000 times at 5 ms, about 5 seconds in all, until no more than `count` detached
    // threads are running.
    for (int i = 0; i < 1000; ++i) {
        if (plat::DetachedThreadsRunning() <= count) return true;
        plat::SleepMs(5);
    }
    return false;
}

TEST(Boundaries, DetachedThreadThatThrowsEndsAloneAndIsCounted) {
    const std::size_t running = plat::DetachedThreadsRunning();
    // The process-wide count, because the throw happens on the detached thread and not on this
    // one.
    const std::size_t before = plat::ContainedExceptions();
    ASSERT_TRUE(plat::RunDetached([] { Throw(); }));
    // Waiting for the count to fall back to its earlier value shows that the throwing thread ended
    // on its own.
    EXPECT_TRUE(WaitForDetachedThreads(running));
    EXPECT_GT(plat::ContainedExceptions(), before);
}

// An enumeration pass over a bus that throws ends its thread; the
// enumeration lock is free again and the next pass reports as usual.
TEST(Boundaries, EnumerationPassThatThrowsLeavesTheNextPassWorking) {
    StartLibraryOnce();
    ts::ClearEvents();
    const std::size_t before = plat::ContainedExceptions();
    const int enumerations = Bus().enumerations.load();
    // Installed before the pass starts, so the pass's enumeration reaches the throwing bus.
    plat::SetHidBus(&Bus());
    AM_FindAllDevice();
    // Waits about 5 seconds at most for the pass to reach the bus, and then as long again for its
    // throw to be contained.
    for (int i = 0; i < 1000 && Bus().enumerations.load() == enumerations; ++i) plat::SleepMs(5);
    for (int i = 0; i < 1000 && plat::ContainedExceptions() == before; ++i) plat::SleepMs(5);
    // The default bus is put back before the expectations, so the next pass enumerates as usual.
    plat::SetHidBus(nullptr);
    EXPECT_GT(Bus().enumerations.load(), enumerations);
    EXPECT_GT(plat::ContainedExceptions(), before);
    EXPECT_EQ(ts::CountOfKind(AM_EVENT_ENUMERATED), 0);

    AM_FindAllDevice();
    // Waits up to kWaitMs, 10 seconds, for one enumerated event from the second pass.
    EXPECT_TRUE(ts::WaitForKindCount(AM_EVENT_ENUMERATED, 1, kWaitMs));
}

// ---- the client's callback ---------------------------------------------------

// The client throws from event 0 of a new device: the device is still
// listed and its logic event still comes, as if the callback had returned.
TEST(Boundaries, ClientCallbackThatThrowsDoesNotStopTheOperationThatRaisedIt) {
    StartLibraryOnce();
    ts::ClearEvents();
    const std::size_t before = plat::ContainedOnThisThread();
    AM_ITEM_DEF rec;
    std::memset(&rec, 0, sizeof rec);
    // uniqueId stays 0 from the memset; InsertDevice returns the id it assigns, and the lookups
    // below use that id.
    rec.type = 254;
    amlib::CopyToField(rec.path, u"\\\\?\\hid#vid_bbbb&pid_0001");
    // Set only around the insert, so no later callback throws.
    gThrowOnKind = AM_EVENT_DEVICE_ADDED;
    const std::uint32_t id = amlib::InsertDevice(rec);
    gThrowOnKind = -1;
    // Exactly one more contained throw on this thread, so the callback ran on the inserting thread
    // and its throw was stopped there.
    EXPECT_EQ(plat::ContainedOnThisThread(), before + 1);
    EXPECT_EQ(AM_GetDeviceInfoByUinqueID(id).uniqueId, id);
    // The added event is counted even though its delivery threw, because ThrowingClient records
    // the event before it throws.
    EXPECT_EQ(ts::CountOfKind(AM_EVENT_DEVICE_ADDED), 1);
    EXPECT_EQ(ts::CountOfKind(AM_EVENT_LOGIC_ADDED), 1);
}

// ---- AM_InitLib and AM_FreeLib ---------------------------------------------

// Last in the program: the stop ends the library for every later test.
// AM_InitLib throws before it changes anything (the Windows build is read
// first); AM_FreeLib throws while it removes the hooks. Each answers its
// failure; the library is left as it was, and events stop.
TEST(BoundariesLast, LifecycleAnswersItsFailureWhenAPlatformCallThrows) {
    // Kept so the test can check that the failed start left this flag as it was.
    const int startedBefore = amlib::State().notInitialised.load();
    std::size_t before = plat::ContainedOnThisThread();
    {
        AllFaults faults;
        EXPECT_EQ(AM_InitLib(ThrowingClient, nullptr, 0), 0);
    }
    EXPECT_GT(plat::ContainedOnThisThread(), before);
    EXPECT_EQ(amlib::State().notInitialised.load(), startedBefore) << "a failed start changes nothing";
    // Makes sure the library is running before the stop, whether or not an earlier test started
    // it.
    StartLibraryOnce();

    before = plat::ContainedOnThisThread();
    {
        AllFaults faults;
        // Runs with every fault on, so the stop has to end in its failure answer while the throw
        // is contained on this thread.
        AM_FreeLib();
    }
    EXPECT_GT(plat::ContainedOnThisThread(), before);
    EXPECT_EQ(amlib::State().callback.load(), nullptr) << "events stop whatever else failed";
}

}  // namespace
