# Device discovery: device list, identification, enumeration.
set(AMLIB_DEVICES_SOURCES
  devices/bluetooth_name.cpp
  devices/container_ids.cpp
  devices/device_list.cpp
  devices/enumeration.cpp
  devices/find_by_path.cpp
  devices/generic_mouse.cpp
  devices/identification.cpp
  devices/insert.cpp
  devices/open_device.cpp
  devices/queries.cpp
  devices/trigger_bindings.cpp
)
if(NOT WIN32)
  list(APPEND AMLIB_DEVICES_SOURCES ${PROJECT_SOURCE_DIR}/platform/sim/sim_bluetooth.cpp)
endif()
