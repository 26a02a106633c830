# The Linux desktop's view of Brevix: menu entry, AppStream metadata, icons in the hicolor theme, the
# manual page and the package's documentation, then the Debian package that CPack makes of it all.
if(NOT UNIX OR APPLE)
    return()
endif()
include(GNUInstallDirs)
include(${PROJECT_SOURCE_DIR}/resources/icons/icons.cmake)

set(BREVIX_WEBSITE "https://brevix.org/" CACHE STRING "The project's web site, named in the metadata and the package")
set(BREVIX_SCREENSHOT_URL "${BREVIX_WEBSITE}docs/screenshot.png"
    CACHE STRING "Where software centres fetch docs/screenshot.png from")
set(BREVIX_MAINTAINER "The Brevix developers <developers@brevix.org>" CACHE STRING "The package's maintainer")
# No licence has been published for the program's own files yet; the fonts are under the OFL.
set(BREVIX_PROJECT_LICENSE "LicenseRef-proprietary AND OFL-1.1")

set(_linux_src ${CMAKE_CURRENT_LIST_DIR})
set(_linux_out ${CMAKE_BINARY_DIR}/packaging/linux)
configure_file(${_linux_src}/org.brevix.Brevix.metainfo.xml.in ${_linux_out}/org.brevix.Brevix.metainfo.xml @ONLY)
configure_file(${_linux_src}/brevix.1.in ${_linux_out}/brevix.1 @ONLY)

# Debian wants manual pages and changelogs compressed, without a time stamp that would change each build.
foreach(_doc brevix.1 changelog)
    if(_doc STREQUAL "brevix.1")
        set(_doc_in ${_linux_out}/brevix.1)
    else()
        set(_doc_in ${_linux_src}/${_doc})
    endif()
    add_custom_command(OUTPUT ${_linux_out}/${_doc}.gz
        COMMAND sh -c "gzip -9nc \"$1\" > \"$2\"" sh ${_doc_in} ${_linux_out}/${_doc}.gz
        DEPENDS ${_doc_in}
        VERBATIM)
endforeach()
add_custom_target(brevix_linux_docs ALL DEPENDS ${_linux_out}/brevix.1.gz ${_linux_out}/changelog.gz)

install(FILES ${_linux_src}/org.brevix.Brevix.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${_linux_out}/org.brevix.Brevix.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${BREVIX_ICON_DIR}/org.brevix.Brevix.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(_size IN LISTS BREVIX_ICON_SIZES)
    install(FILES ${BREVIX_ICON_DIR}/org.brevix.Brevix-${_size}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${_size}x${_size}/apps
            RENAME org.brevix.Brevix.png)
endforeach()
install(FILES ${_linux_out}/brevix.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${_linux_src}/copyright ${_linux_out}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME brevix)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Brevix developers")
set(CPACK_PACKAGE_CONTACT ${BREVIX_MAINTAINER})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${BREVIX_WEBSITE})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "text expander: type a short word anywhere and get the whole text
Brevix keeps shortcuts such as “addr” together with the text each one stands
for, grouped in categories. While expansion is on, typing a shortcut followed
by a space in any X11 application replaces it with its text, with date and
time variables filled in. One window manages the shortcuts, JSON backups keep
them safe, and a tray icon keeps Brevix running while the window is hidden.")
include(CPack)
