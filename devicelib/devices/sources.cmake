# Device discovery: device list, identification, enumeration.
set(AMLIB_DEVICES_SOURCES
  devices/bluetooth_name.cpp
  devices/container_ids.cpp
  devices/device_index.cpp
  devices/device_list.cpp
  devices/drivers.cpp
  devices/eeprom_exports.cpp
  devices/enumeration.cpp
  devices/family_common.cpp
  devices/family_gaming.cpp
  devices/framed_eeprom.cpp
  devices/feature_transport.cpp
  devices/file_transports.cpp
  devices/find_by_path.cpp
  devices/firmware_exports.cpp
  devices/firmware_image.cpp
  devices/firmware_upgrade.cpp
  devices/generic_mouse.cpp
  devices/identification.cpp
  devices/insert.cpp
  devices/open_device.cpp
  devices/overlapped_io.cpp
  devices/queries.cpp
  devices/settings_commands.cpp
  devices/transport_exports.cpp
  devices/trigger_bindings.cpp
)
# Each chip family's own folder (cmake/Families.cmake).
trellisk_family_sources(_family_sources ${CMAKE_CURRENT_LIST_DIR}/<family>/*.cpp)
list(APPEND AMLIB_DEVICES_SOURCES ${_family_sources})
