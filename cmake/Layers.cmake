# The layering of src/: which library each folder builds into and which libraries it may use,
# lowest first. This is the one table: src/CMakeLists.txt makes a library of every entry that
# links exactly what its entry uses, and the layering check (cmake/CheckLayers.cmake, run by
# ctest) fails on a file that includes a header of a layer its own does not reach, on an
# include of SDL or Box2D outside the layers allowed them, and on a cycle here.
#
# The entries are made with korvex_layer() (cmake/KorvexLayer.cmake).

include(${CMAKE_CURRENT_LIST_DIR}/KorvexLayer.cmake)

# Header prefixes only layers that name them in SYSTEM may include.
set(KORVEX_GUARDED_SYSTEM_HEADERS SDL box2d)

set(KORVEX_LAYERS)
korvex_layer(backend EXTERNAL korvex_backend_lib DIRS backend)
korvex_layer(engine DIRS engine SYSTEM box2d)
korvex_layer(engine_sdl DIRS engine/sdl USES engine SYSTEM SDL)
korvex_layer(persistence DIRS persistence USES engine)
korvex_layer(race DIRS race USES persistence)
korvex_layer(competitors DIRS competitors USES race)
korvex_layer(ui DIRS ui USES persistence)
korvex_layer(hud DIRS hud USES competitors ui)
korvex_layer(online DIRS online USES ui backend)
korvex_layer(levelplay DIRS levelplay USES competitors hud online)
korvex_layer(frontend DIRS frontend USES levelplay)
korvex_layer(demo DIRS demo USES engine)
korvex_layer(game FILES GameRegistration.cpp GameRegistration.h USES frontend)
korvex_layer(korvex EXECUTABLE FILES main.cpp USES game demo engine_sdl)

# Includes allowed against the table, each as "file|header". Keep it empty: a lower layer that
# must tell a higher one something owns the event for it.
set(KORVEX_LAYER_EXCEPTIONS)
