# Install layout, the CMake package and pkg-config file for the library, and
# the Debian package (cpack -G DEB).
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(HVLIC_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/hvlic)
set(HVLIC_PKGCONFIG_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

install(TARGETS hvlic hvlic-make hvlic-batch RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS hvlic_license EXPORT hvlic-targets
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(FILES source/license/hv_license_utils.h
    DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/hvlic)
install(FILES man/hvlic.1 man/hvlic-make.1 man/hvlic-batch.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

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
configure_file(cmake/hvlic.pc.in ${PROJECT_BINARY_DIR}/hvlic.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/hvlic.pc DESTINATION ${HVLIC_PKGCONFIG_DIR})

set(CPACK_PACKAGE_NAME hvlic)
set(CPACK_PACKAGE_VENDOR hvlic)
set(CPACK_PACKAGE_CONTACT "hvlic maintainers <hvlic@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION "hvlic shows a license text's fields as a plain line, XML or JSON;
hvlic-make writes license texts; hvlic-batch decodes many license texts,
one per line, to JSON lines or CSV. With the static license library, its
header, CMake package and pkg-config file.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
# Dynamically linked tools get their library dependencies from dpkg-shlibdeps;
# static ones have none.
if(HVLIC_STATIC)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
else()
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()
include(CPack)
