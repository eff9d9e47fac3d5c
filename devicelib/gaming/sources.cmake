# Gaming mouse configuration: DPI, buttons and macros kept in the mouse.
set(AMLIB_GAMING_SOURCES
  gaming/buttons.cpp
  gaming/device_io.cpp
  gaming/dpi_button_exports.cpp
  gaming/eeprom_chunks.cpp
  gaming/layout.cpp
  gaming/live_commands.cpp
  gaming/macro_exports.cpp
  gaming/macro_store.cpp
  gaming/macro_table.cpp
  gaming/macro_turns.cpp
)
