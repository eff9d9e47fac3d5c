// Input reports of the lab's virtual devices, raised as Windows raises a HID
// device's input (see lab_reports.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "testing/virtual/scenario.h"

namespace lab {

// Takes this DLL's import entries of the two raw-input reads; once, at load.
void InstallRawInputAnswers();
// One report of the interface with this path (any spelling), handled by the
// library's window before it returns; false when it could not be raised.
bool SendReport(const std::u16string& path, const std::uint8_t* bytes, std::size_t length);
// Raises the scenario's scripted reports on a thread of their own, once the
// library's first enumeration has finished.
void StartReplay(std::vector<vdev::ScriptedReport> reports);

}  // namespace lab
