# Device discovery: device list, identification, enumeration.
set(AMLIB_DEVICES_SOURCES
  devices/bluetooth_name.cpp
  devices/container_ids.cpp
  devices/device_index.cpp
  devices/device_list.cpp
  devices/eeprom_exports.cpp
  devices/enumeration.cpp
  devices/family_ait.cpp
  devices/family_ait_settings.cpp
  devices/family_am.cpp
  devices/family_bt.cpp
  devices/family_common.cpp
  devices/family_gaming.cpp
  devices/family_gaming_arm.cpp
  devices/family_gaming_g4.cpp
  devices/family_keyboard.cpp
  devices/family_mosart.cpp
  devices/family_mosart_settings.cpp
  devices/family_muchip.cpp
  devices/family_muchip_settings.cpp
  devices/family_par2403.cpp
  devices/family_par2403_settings.cpp
  devices/family_par2801.cpp
  devices/family_par2801_settings.cpp
  devices/family_par_eeprom.cpp
  devices/feature_transport.cpp
  devices/file_transports.cpp
  devices/find_by_path.cpp
  devices/firmware_exports.cpp
  devices/firmware_image.cpp
  devices/firmware_par2403.cpp
  devices/firmware_par2801.cpp
  devices/firmware_upgrade.cpp
  devices/generic_mouse.cpp
  devices/identification.cpp
  devices/insert.cpp
  devices/model_tables.cpp
  devices/open_device.cpp
  devices/overlapped_io.cpp
  devices/queries.cpp
  devices/settings_commands.cpp
  devices/transmitter_eeprom.cpp
  devices/transport_exports.cpp
  devices/trigger_bindings.cpp
)
# The Bluetooth device list (platform/bluetooth.h): simulated on Linux; on
# Windows the platform's own once platform/win32 has it.
if(NOT WIN32)
  list(APPEND AMLIB_DEVICES_SOURCES ${PROJECT_SOURCE_DIR}/platform/sim/sim_bluetooth.cpp)
elseif(NOT EXISTS ${PROJECT_SOURCE_DIR}/platform/win32/win32_bluetooth.cpp)
  list(APPEND AMLIB_DEVICES_SOURCES devices/bluetooth_none.cpp)
endif()
# The firmware upgrade's dialogs (platform/dialogs.h).
if(WIN32)
  list(APPEND AMLIB_DEVICES_SOURCES ${PROJECT_SOURCE_DIR}/platform/win32/win32_dialogs.cpp)
else()
  list(APPEND AMLIB_DEVICES_SOURCES ${PROJECT_SOURCE_DIR}/platform/sim/sim_dialogs.cpp)
endif()
