# Cross-compiles Brevix for 64-bit Windows with MinGW-w64 and runs the results under wine.
# BREVIX_WINDOWS_PREFIXES: folders holding Windows builds of the dependencies (the static Qt, a copy of
# nlohmann_json); find_package looks only there and in MinGW's own root.
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-compilers.cmake)

list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES BREVIX_WINDOWS_PREFIXES)
if(BREVIX_WINDOWS_PREFIXES)
    list(APPEND CMAKE_FIND_ROOT_PATH ${BREVIX_WINDOWS_PREFIXES})
endif()

# A static executable imports only system DLLs, which wine provides. Sections of their own let the
# linker drop what nothing uses (most of a static Qt); Release programs are stripped.
set(CMAKE_C_FLAGS_INIT "-ffunction-sections -fdata-sections")
set(CMAKE_CXX_FLAGS_INIT "-ffunction-sections -fdata-sections")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -Wl,--gc-sections")
set(CMAKE_EXE_LINKER_FLAGS_RELEASE_INIT "-s")

find_program(BREVIX_WINE wine REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${BREVIX_WINE})
