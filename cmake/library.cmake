# The license library, built twice from one list of sources:
#
#   hvlic_license  libhvlic.a: the C++ interface (hv_license_utils.h) and the C
#                  interface (hvlic.h), for the tools and for programs that
#                  link statically; hvlic::license once installed
#   hvlic_shared   libhvlic.so.1: the C interface only, hidden visibility and
#                  a version script, needing nothing but the C library;
#                  hvlic::hvlic once installed
set(HVLIC_LIBRARY_SOURCES
    source/license/hv_license_utils.cpp
    source/license/hv_license_form.cpp
    source/license/hv_standard_output.cpp
    source/license/hvlic.cpp
    source/license/hvlic_walk.cpp
    source/license/blank_scan.cpp
    source/license/reason_text.cpp
    source/license/text_check.cpp
    source/license/json_writer.cpp
    source/license/csv_writer.cpp
    source/license/utf8.cpp)

add_library(hvlic_license STATIC ${HVLIC_LIBRARY_SOURCES})
add_library(hvlic::license ALIAS hvlic_license)
set_target_properties(hvlic_license PROPERTIES OUTPUT_NAME hvlic EXPORT_NAME license)
target_include_directories(hvlic_license PUBLIC
    $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/source/license>
    $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/hvlic>
    $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
target_compile_features(hvlic_license PUBLIC cxx_std_20)
# Build-only: the warning flags are not part of the installed package.
target_link_libraries(hvlic_license PRIVATE $<BUILD_INTERFACE:hvlic_warnings>)
# Nothing in the library throws; without the unwinding tables an unoptimised
# build's calls from noexcept code need no C++ runtime either, so a C program
# links the archive with the C compiler alone in every build.
target_compile_options(hvlic_license PRIVATE -fno-exceptions -fno-rtti)

set(HVLIC_SYMBOL_MAP ${PROJECT_SOURCE_DIR}/source/license/hvlic.map)
add_library(hvlic_shared SHARED ${HVLIC_LIBRARY_SOURCES})
add_library(hvlic::hvlic ALIAS hvlic_shared)
set_target_properties(hvlic_shared PROPERTIES
    OUTPUT_NAME hvlic EXPORT_NAME hvlic
    VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR}
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
    # Linked by the C compiler driver: no C++ runtime is wanted, and none is
    # needed, which --no-undefined below proves.
    LINKER_LANGUAGE C
    LINK_DEPENDS ${HVLIC_SYMBOL_MAP})
target_include_directories(hvlic_shared PUBLIC
    $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/source/license>
    $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
target_compile_definitions(hvlic_shared PRIVATE HVLIC_BUILDING_LIBRARY)
# Debug info lets the ABI check see the structs' members; packages and
# `cmake --install --strip` strip it from the installed file.
target_compile_options(hvlic_shared PRIVATE -fno-exceptions -fno-rtti -g)
# CMake still hands the C driver the C++ runtime libraries that it found for
# C++; --as-needed drops them, and the shared_library test checks that
# nothing but the C library is left.
target_link_options(hvlic_shared PRIVATE LINKER:--version-script=${HVLIC_SYMBOL_MAP} LINKER:--as-needed)
if(NOT (HVLIC_SANITIZE OR HVLIC_BUILD_FUZZ OR HVLIC_COVERAGE))
    # Instrumented builds leave their runtime's symbols to the executable.
    target_link_options(hvlic_shared PRIVATE LINKER:--no-undefined)
endif()
target_link_libraries(hvlic_shared PRIVATE $<BUILD_INTERFACE:hvlic_warnings>)

# The header's version is the project's.
file(STRINGS source/license/hvlic.h _hvlic_header_version REGEX "^#define HVLIC_VERSION_(MAJOR|MINOR|PATCH) ")
string(REGEX REPLACE "[^;]*_(MAJOR|MINOR|PATCH) +([0-9]+)" "\\2" _hvlic_header_version "${_hvlic_header_version}")
string(REPLACE ";" "." _hvlic_header_version "${_hvlic_header_version}")
if(NOT _hvlic_header_version STREQUAL PROJECT_VERSION)
    message(FATAL_ERROR "hvlic.h gives version ${_hvlic_header_version}, the project ${PROJECT_VERSION}")
endif()
