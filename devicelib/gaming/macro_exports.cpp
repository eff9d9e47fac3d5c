// The exported macro operations; the asynchronous save and delete run on
// threads of their own with copies of their arguments.
#include <algorithm>
#include <cstring>
#include <vector>

#include "devicelib/amlib.h"
#include "devicelib/gaming/device_io.h"
#include "devicelib/gaming/macro_store.h"
#include "platform/guarded.h"
#include "platform/platform.h"

using namespace amlib::gaming;

namespace {

// Clearing both pointers makes a second free of the same definition a no-op.
void FreeDef(AM_GAMING_MACRO_DEF& def) {
    delete[] def.buffer;
    def.buffer = nullptr;
    def.data = nullptr;
}

}  // namespace

extern "C" {

AMLIB_API int AMLIB_CALL AM_GamingGetMacroInfo(unsigned int uniqueId, int index, AM_GAMING_MACRO_DEF* def,
                                               int withData) try {
    // Arguments are checked before the device look-up, so a bad index or null def answers 5 even
    // for an unknown device.
    if (index < 0 || index >= kMacroSlots || !def) return kOutOfRange;
    const auto m = FindMouse(uniqueId);
    if (!m) return kUnsupported;
    // The definition is zeroed first. An unused slot therefore returns 1 with only index set.
    std::memset(def, 0, sizeof *def);
    def->index = static_cast<std::uint8_t>(index);
    TableBlock block{};
    if (!ReadBytes(*m, m->layout->macroTable, block)) return kFailed;
    const TableEntry e = ParseTable(block, AreaOf(*m)).slots[static_cast<std::size_t>(index)];
    if (!e.used) return kDone;
    // Without data, at most the 33-byte head with the name is read. For example, a 120-byte record
    // reads 33 bytes and a 10-byte record reads 10.
    std::vector<std::uint8_t> record(withData ? e.length : std::min(e.length, kRecordOverhead));
    if (!ReadBytes(*m, e.address, record)) return kFailed;
    FillMacroDef(*def, index, e, record, withData != 0);
    return kDone;
} catch (...) {
    return plat::Contained(0);
}

AMLIB_API AM_GAMING_MACRO_LIST_DEF AMLIB_CALL AM_GamingGetMacroList(unsigned int uniqueId, int withData) try {
    const auto m = FindMouse(uniqueId);
    if (!m) return AM_GAMING_MACRO_LIST_DEF{};
    bool ok = true;
    MacroList list = ReadMacroList(*m, withData != 0, ok);
    // A failed list read frees whatever buffers were filled and returns a zeroed list.
    if (!ok) {
        AM_GamingFreeMacroList(&list.defs);
        return AM_GAMING_MACRO_LIST_DEF{};
    }
    // The caller owns the returned buffers and frees them with AM_GamingFreeMacroList.
    return list.defs;
} catch (...) {
    return plat::Contained(AM_GAMING_MACRO_LIST_DEF{});
}

AMLIB_API void AMLIB_CALL AM_GamingFreeMacroList(AM_GAMING_MACRO_LIST_DEF* list) try {
    if (!list) return;
    // Every slot is freed. Slots never filled hold null buffers, and delete[] on null does
    // nothing.
    for (AM_GAMING_MACRO_DEF& def : list->macros) FreeDef(def);
} catch (...) {
    plat::Contained();
}

AMLIB_API void AMLIB_CALL AM_GamingFreeMacroBuffer(AM_GAMING_MACRO_DEF* def) try {
    if (def) FreeDef(*def);
} catch (...) {
    plat::Contained();
}

AMLIB_API int AMLIB_CALL AM_GamingSaveMacro(unsigned int uniqueId, int index, const AM_GAMING_MACRO_DEF* def,
                                            int async) try {
    const auto m = FindMouse(uniqueId);
    if (!m) return kUnsupported;
    // Slot 255 is accepted besides 0 to 79. The invalid status is reported on the mouse's record
    // before answering 5.
    if (!def || !def->data || (index >= kMacroSlots && index != 255) || index < 0) {
        ReportProgress(m->rec, 0, kStatusInvalid);
        return kOutOfRange;
    }
    // The caller's bytes are copied before the call returns.
    std::vector<std::uint8_t> data(def->data, def->data + def->dataLength);
    std::array<char, kMacroNameBytes> name{};
    std::copy(std::begin(def->name), std::end(def->name), name.begin());
    const std::uint8_t mode = def->mode;
    if (!async) return SaveMacro(*m, index, {name, mode, data});
    // The thread gets its own Mouse copy, whose BufferUse keeps the record's buffers valid while
    // the thread runs.
    const Mouse mouse = *m;
    const bool started = plat::RunDetached([mouse, index, name, mode, data = std::move(data)] {
        SaveMacro(mouse, index, {name, mode, data});
    });
    // In async mode the answer only tells whether the thread started. SaveMacro's result is not
    // returned to the caller.
    return started ? kDone : kFailed;
} catch (...) {
    return plat::Contained(0);
}

AMLIB_API int AMLIB_CALL AM_GamingDeleteMacro(unsigned int uniqueId, int index, int async) try {
    const auto m = FindMouse(uniqueId);
    if (!m) return kUnsupported;
    // The index is passed to DeleteMacro unchecked.
    if (!async) return DeleteMacro(*m, index);
    const Mouse mouse = *m;
    return plat::RunDetached([mouse, index] { DeleteMacro(mouse, index); }) ? kDone : kFailed;
} catch (...) {
    return plat::Contained(0);
}

}  // extern "C"
