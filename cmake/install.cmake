# Install layout (GNUInstallDirs, so a /usr prefix on Debian puts the library
# in the multiarch directory), the CMake package and the pkg-config file for
# the library. debian/ packages exactly what this installs.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(HVLIC_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/hvlic)
set(HVLIC_PKGCONFIG_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

get_property(HVLIC_TOOLS GLOBAL PROPERTY HVLIC_TOOLS)
install(TARGETS ${HVLIC_TOOLS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS hvlic_license hvlic_shared EXPORT hvlic-targets
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(FILES source/license/hvlic.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES source/license/hv_license_utils.h
    DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/hvlic)
list(TRANSFORM HVLIC_TOOLS REPLACE "(.+)" "man/\\1.1" OUTPUT_VARIABLE HVLIC_MAN_PAGES)
install(FILES ${HVLIC_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# The C interface's page, and one link page per call (man 3 hvlic_decode).
file(GLOB HVLIC_MAN3_PAGES ${PROJECT_SOURCE_DIR}/man/*.3)
install(FILES ${HVLIC_MAN3_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man3)

install(EXPORT hvlic-targets NAMESPACE hvlic:: DESTINATION ${HVLIC_CMAKE_DIR})
configure_package_config_file(cmake/hvlic-config.cmake.in
    ${PROJECT_BINARY_DIR}/hvlic-config.cmake INSTALL_DESTINATION ${HVLIC_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/hvlic-config-version.cmake
    COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/hvlic-config.cmake
    ${PROJECT_BINARY_DIR}/hvlic-config-version.cmake DESTINATION ${HVLIC_CMAKE_DIR})

# The .pc file finds the prefix from its own place, so the same file serves
# cmake --install to any prefix and the package's /usr.
file(RELATIVE_PATH HVLIC_PC_TO_PREFIX /prefix/${HVLIC_PKGCONFIG_DIR} /prefix)
string(REGEX REPLACE "/$" "" HVLIC_PC_TO_PREFIX "${HVLIC_PC_TO_PREFIX}")
# hvlic is the C interface in the shared library; hvlic++ the C++ interface in
# the archive, named by its path, since -lhvlic finds the shared library first.
configure_file(cmake/hvlic.pc.in ${PROJECT_BINARY_DIR}/hvlic.pc @ONLY)
configure_file(cmake/hvlic++.pc.in ${PROJECT_BINARY_DIR}/hvlic++.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/hvlic.pc ${PROJECT_BINARY_DIR}/hvlic++.pc
    DESTINATION ${HVLIC_PKGCONFIG_DIR})

# hvlic-uninstalled.pc and hvlic++-uninstalled.pc, pkg-config's files for a
# library used where it was built: PKG_CONFIG_PATH=<this build folder> gives
# the build tree's headers and libraries, and a run path to the shared one.
# They stay in the build folder.
foreach(pc hvlic hvlic++)
    if(pc STREQUAL "hvlic")
        set(HVLIC_UNINSTALLED_LIBDIR "$<TARGET_FILE_DIR:hvlic_shared>")
    else()
        set(HVLIC_UNINSTALLED_LIBDIR "$<TARGET_FILE_DIR:hvlic_license>")
    endif()
    configure_file(cmake/${pc}-uninstalled.pc.in
        ${PROJECT_BINARY_DIR}/CMakeFiles/${pc}-uninstalled.pc.in @ONLY)
    file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/${pc}-uninstalled.pc
        INPUT ${PROJECT_BINARY_DIR}/CMakeFiles/${pc}-uninstalled.pc.in)
endforeach()

# Last, with every file in place: ldconfig, or the line that makes programs
# find the installed libhvlic.so.1.
install(CODE "set(HVLIC_INSTALL_LIBDIR \"${CMAKE_INSTALL_LIBDIR}\")")
install(SCRIPT cmake/after_install.cmake)
