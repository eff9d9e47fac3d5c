# Device discovery: device list, identification, enumeration.
set(AMLIB_DEVICES_SOURCES
  devices/container_ids.cpp
  devices/device_list.cpp
  devices/enumeration.cpp
  devices/identification.cpp
)
