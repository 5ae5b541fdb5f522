# Three layers that use each other round a cycle, above one that is sound.
include(${CMAKE_CURRENT_LIST_DIR}/../../../cmake/KorvexLayer.cmake)
set(KORVEX_LAYERS)
korvex_layer(ground DIRS ground)
korvex_layer(a DIRS a USES ground b)
korvex_layer(b DIRS b USES c)
korvex_layer(c DIRS c USES a)
korvex_layer(d DIRS d USES a nowhere)
set(KORVEX_LAYER_EXCEPTIONS)
