# The library for Python and for SQL, both over libhvlic.so.1's C interface:
#
#   bindings/python/hvlic  the Python package (ctypes, no compiled part;
#                          bindings/python/pyproject.toml builds it),
#                          installed to lib/python3/dist-packages/hvlic as
#                          Debian lays Python packages out
#   bindings/sqlite        hvlic.so, a loadable SQLite extension, installed as
#                          <libdir>/hvlic/hvlic.so, which links libhvlic.so.1
#                          and sees no header of the library but hvlic.h
# hvlic.h alone, for the bindings: the library's own folder holds its internal
# headers too.
set(HVLIC_C_INTERFACE_INCLUDE ${PROJECT_BINARY_DIR}/c-interface)
configure_file(${PROJECT_SOURCE_DIR}/source/license/hvlic.h ${HVLIC_C_INTERFACE_INCLUDE}/hvlic.h
               COPYONLY)

# Links a binding with libhvlic.so.1 by its file, without the library
# target's include folder.
function(hvlic_link_c_interface target)
    target_link_libraries(${target} PRIVATE $<TARGET_FILE:hvlic_shared>)
    add_dependencies(${target} hvlic_shared)
endfunction()

option(HVLIC_BUILD_SQLITE "Build the SQLite extension (needs sqlite3ext.h: libsqlite3-dev)" ON)

# A distribution package installs the Python package through its
# pyproject.toml (Debian: pybuild, debian/rules); cmake --install copies the
# package's directory as Debian lays it out.
set(HVLIC_PYTHON_DIR lib/python3/dist-packages)
if(NOT HVLIC_PACKAGE_BUILD)
    install(DIRECTORY bindings/python/hvlic DESTINATION ${HVLIC_PYTHON_DIR}
            FILES_MATCHING PATTERN "*.py" PATTERN "py.typed" PATTERN "__pycache__" EXCLUDE)
endif()

if(NOT HVLIC_BUILD_SQLITE)
    return()
endif()

find_path(HVLIC_SQLITE3EXT_INCLUDE sqlite3ext.h)
if(NOT HVLIC_SQLITE3EXT_INCLUDE)
    if(CMAKE_CROSSCOMPILING)
        # A cross build finds only the target's headers, and Debian's cross
        # set-up installs none of SQLite's.
        message(STATUS "The SQLite extension is not built: no sqlite3ext.h for ${CMAKE_SYSTEM_PROCESSOR}")
        return()
    endif()
    message(FATAL_ERROR "sqlite3ext.h not found: install libsqlite3-dev, or configure with -DHVLIC_BUILD_SQLITE=OFF")
endif()
# Also compiled into the fuzz target and its replay, with SQLITE_CORE.
set(sqlite ${PROJECT_SOURCE_DIR}/bindings/sqlite)
set(HVLIC_SQLITE_SOURCES
    ${sqlite}/extension.cpp ${sqlite}/license_argument.cpp ${sqlite}/make_function.cpp
    ${sqlite}/scalar_functions.cpp ${sqlite}/sql_text.cpp ${sqlite}/table_function.cpp)
set(HVLIC_SQLITE_INCLUDES ${HVLIC_SQLITE3EXT_INCLUDE} ${HVLIC_C_INTERFACE_INCLUDE} ${sqlite})
add_library(hvlic_sqlite MODULE ${HVLIC_SQLITE_SOURCES})
# hvlic.so: SQLite derives the entry point sqlite3_hvlic_init from the name.
set_target_properties(hvlic_sqlite PROPERTIES
    OUTPUT_NAME hvlic PREFIX "" SUFFIX .so
    LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/sqlite
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
    # No C++ runtime is needed (--as-needed drops it); SQLite's shell is C.
    LINKER_LANGUAGE C)
target_include_directories(hvlic_sqlite PRIVATE ${HVLIC_SQLITE_INCLUDES})
target_compile_options(hvlic_sqlite PRIVATE -fno-exceptions -fno-rtti)
hvlic_link_c_interface(hvlic_sqlite)
target_link_libraries(hvlic_sqlite PRIVATE hvlic_warnings)
target_link_options(hvlic_sqlite PRIVATE LINKER:--as-needed)
if(NOT (HVLIC_SANITIZE OR HVLIC_BUILD_FUZZ OR HVLIC_COVERAGE))
    target_link_options(hvlic_sqlite PRIVATE LINKER:--no-undefined)
endif()
# In the build tree as installed, libhvlic.so.1 is one directory up, so one
# search path serves both and the file is not rewritten on install (a
# rewritten path would leave the build directory's length in the file). A
# distribution package installs to the system's library directory and needs
# no search path; its tests name the build's library instead.
set_target_properties(hvlic_sqlite PROPERTIES BUILD_WITH_INSTALL_RPATH ON)
if(NOT HVLIC_PACKAGE_BUILD)
    set_target_properties(hvlic_sqlite PROPERTIES INSTALL_RPATH "$ORIGIN/..")
endif()
install(TARGETS hvlic_sqlite LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/hvlic)
install(FILES man/hvlic-sqlite.7 DESTINATION ${CMAKE_INSTALL_MANDIR}/man7)
