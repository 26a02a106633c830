# Makes the portable Windows folder and zip: brevix.exe, the Qt libraries and plugins that
# windeployqt finds for it, and the two font files beside the executable (they are looked up in
# the executable's folder).
#
#   cmake -DBREVIX_EXE=build-msvc/src/app/brevix.exe [-DBREVIX_OUT=dist/Brevix] [-DWINDEPLOYQT=...]
#         -P packaging/windows/deploy.cmake
cmake_minimum_required(VERSION 3.25)

get_filename_component(_root "${CMAKE_CURRENT_LIST_DIR}/../.." ABSOLUTE)
if(NOT BREVIX_EXE OR NOT EXISTS "${BREVIX_EXE}")
    message(FATAL_ERROR "Set BREVIX_EXE to the built brevix.exe (got '${BREVIX_EXE}').")
endif()
if(NOT BREVIX_OUT)
    set(BREVIX_OUT "${_root}/dist/Brevix")
endif()
if(NOT WINDEPLOYQT)
    find_program(WINDEPLOYQT windeployqt HINTS "$ENV{QT_DIR}/bin" REQUIRED)
endif()

file(REMOVE_RECURSE "${BREVIX_OUT}")
file(MAKE_DIRECTORY "${BREVIX_OUT}")
file(COPY "${BREVIX_EXE}" DESTINATION "${BREVIX_OUT}")
get_filename_component(_exe_name "${BREVIX_EXE}" NAME)

execute_process(
    COMMAND "${WINDEPLOYQT}" --release --no-translations --no-system-d3d-compiler --no-opengl-sw
            --dir "${BREVIX_OUT}" "${BREVIX_OUT}/${_exe_name}"
    RESULT_VARIABLE _result)
if(NOT _result EQUAL 0)
    message(FATAL_ERROR "windeployqt failed (${_result}).")
endif()

foreach(_file Teko-Light.ttf Outfit-ExtraLight.ttf Teko-OFL.txt Outfit-OFL.txt)
    if(NOT EXISTS "${_root}/resources/fonts/${_file}")
        message(FATAL_ERROR "resources/fonts/${_file} is missing.")
    endif()
    file(COPY "${_root}/resources/fonts/${_file}" DESTINATION "${BREVIX_OUT}")
endforeach()

get_filename_component(_parent "${BREVIX_OUT}" DIRECTORY)
get_filename_component(_name "${BREVIX_OUT}" NAME)
execute_process(COMMAND "${CMAKE_COMMAND}" -E tar cf "${_name}.zip" --format=zip "${_name}"
                WORKING_DIRECTORY "${_parent}" RESULT_VARIABLE _result)
if(NOT _result EQUAL 0)
    message(FATAL_ERROR "Could not write ${_parent}/${_name}.zip.")
endif()
message(STATUS "Portable Brevix: ${BREVIX_OUT} and ${_parent}/${_name}.zip")
