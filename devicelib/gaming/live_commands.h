// The short commands that make a gaming mouse take its settings at once:
// reload the buttons or the DPI table, set the current level's DPI pair,
// apply one button's values, read one button's live values.
#pragma once

#include <cstdint>
#include <vector>

namespace amlib::gaming {

using Command = std::vector<std::uint8_t>;

Command ReloadButtonsCommand(std::uint32_t type);
Command ReloadDpiCommand(std::uint32_t type);
Command LiveDpiCommand(std::uint32_t type, std::uint8_t first, std::uint8_t second);
// Family 5 has no per-button command: it reloads the buttons instead.
Command LiveButtonCommand(std::uint32_t type, std::uint8_t button, std::uint8_t kind, std::uint8_t v1, std::uint8_t v2,
                          std::uint8_t v3);
// Family 3 only; its answer carries the values in bytes 2 to 5.
Command ReadLiveButtonCommand(std::uint8_t button);
Command WriteLiveButtonCommand(std::uint8_t button, std::uint8_t kind, std::uint8_t v1, std::uint8_t v2,
                               std::uint8_t v3);

}  // namespace amlib::gaming
