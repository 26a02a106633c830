# Builds Qt itself for 64-bit Windows (scripts/build-qt-windows): the cross compilers alone; the
# program that links Qt decides on static linking and the emulator.
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-compilers.cmake)
