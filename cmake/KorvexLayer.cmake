# One entry of a layering table (cmake/Layers.cmake):
#
#   korvex_layer(<name> [DIRS <folders under src/>] [FILES <files under src/>] [USES <layers>]
#                [SYSTEM <header prefixes>] [EXECUTABLE] [EXTERNAL <target>])
#
# A layer reaches what it uses and, through them, everything below. The most specific DIRS entry
# owns a file. EXECUTABLE entries are programs, not libraries; EXTERNAL ones are built elsewhere
# and only named here so that a layer can use them.

macro(korvex_layer name)
  cmake_parse_arguments(_layer "EXECUTABLE" "EXTERNAL" "DIRS;FILES;USES;SYSTEM" ${ARGN})
  list(APPEND KORVEX_LAYERS ${name})
  set(KORVEX_LAYER_${name}_DIRS ${_layer_DIRS})
  set(KORVEX_LAYER_${name}_FILES ${_layer_FILES})
  set(KORVEX_LAYER_${name}_USES ${_layer_USES})
  set(KORVEX_LAYER_${name}_SYSTEM ${_layer_SYSTEM})
  set(KORVEX_LAYER_${name}_EXECUTABLE ${_layer_EXECUTABLE})
  set(KORVEX_LAYER_${name}_EXTERNAL ${_layer_EXTERNAL})
endmacro()

