# Presenter overlays: spotlight, input shield, highlighter, laser pointer,
# screen snap, magnifier, and their geometry and pictures.
set(AMLIB_PRESENTER_SOURCES
  presenter/action_functions.cpp
  presenter/actions.cpp
  presenter/canvas.cpp
  presenter/geometry.cpp
  presenter/highlighter.cpp
  presenter/input_step.cpp
  presenter/laser.cpp
  presenter/magnifier.cpp
  presenter/overlay_common.cpp
  presenter/pictures.cpp
  presenter/snap.cpp
  presenter/snap_save.cpp
  presenter/spotlight.cpp
  presenter/trigger_table.cpp
)
