# bindings/postgresql: hvlic.so, the PostgreSQL extension, over libhvlic.so.1's
# C interface, with its control file and SQL script. Built when PostgreSQL's
# server headers are found (postgresql-server-dev-15: pg_config), or demanded
# with -DHVLIC_BUILD_POSTGRESQL=ON; installed into pg_config's directories:
#   <pkglibdir>/hvlic.so
#   <sharedir>/extension/hvlic.control, hvlic--1.0.sql, hvlic--1.0--1.1.sql
# It is plain C over hvlic.h alone, linked with libhvlic.so.1.
set(HVLIC_BUILD_POSTGRESQL AUTO CACHE STRING "Build the PostgreSQL extension: ON, OFF or AUTO (when pg_config is found)")
set_property(CACHE HVLIC_BUILD_POSTGRESQL PROPERTY STRINGS AUTO ON OFF)
# An instrumented extension cannot be loaded by the uninstrumented server.
if(HVLIC_BUILD_POSTGRESQL STREQUAL "OFF" OR CMAKE_CROSSCOMPILING OR HVLIC_SANITIZE OR HVLIC_COVERAGE
   OR HVLIC_BUILD_FUZZ)
    return()
endif()

find_program(HVLIC_PG_CONFIG NAMES pg_config PATHS /usr/lib/postgresql/15/bin NO_DEFAULT_PATH)
find_program(HVLIC_PG_CONFIG NAMES pg_config)
set(postgresql_server_include "")
if(HVLIC_PG_CONFIG)
    execute_process(COMMAND ${HVLIC_PG_CONFIG} --includedir-server
                    OUTPUT_VARIABLE postgresql_server_include OUTPUT_STRIP_TRAILING_WHITESPACE)
endif()
if(NOT EXISTS "${postgresql_server_include}/postgres.h")
    if(HVLIC_BUILD_POSTGRESQL STREQUAL "ON")
        message(FATAL_ERROR "PostgreSQL's server headers not found: install postgresql-server-dev-15")
    endif()
    message(STATUS "The PostgreSQL extension is not built: no postgresql-server-dev-15")
    return()
endif()
foreach(directory bindir pkglibdir sharedir)
    execute_process(COMMAND ${HVLIC_PG_CONFIG} --${directory}
                    OUTPUT_VARIABLE HVLIC_PG_${directory} OUTPUT_STRIP_TRAILING_WHITESPACE)
endforeach()

set(postgresql ${PROJECT_SOURCE_DIR}/bindings/postgresql)
set(HVLIC_PG_SQL_FILES ${postgresql}/hvlic--1.0.sql ${postgresql}/hvlic--1.0--1.1.sql)
add_library(hvlic_postgresql MODULE ${postgresql}/hvlic.c)
set_target_properties(hvlic_postgresql PROPERTIES
    OUTPUT_NAME hvlic PREFIX "" SUFFIX .so
    LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/postgresql
    # PostgreSQL 15 finds the functions and the magic block by name, and its
    # PGDLLEXPORT marks nothing on Linux: C keeps default visibility.
    # The server's headers need POSIX and GNU C (sigjmp_buf, struct timespec).
    C_EXTENSIONS ON)
# The server's headers are not written for -Wconversion and -Wpedantic.
target_include_directories(hvlic_postgresql SYSTEM PRIVATE ${postgresql_server_include})
target_include_directories(hvlic_postgresql PRIVATE ${HVLIC_C_INTERFACE_INCLUDE})
# The server's headers assume the flags that PostgreSQL itself is compiled
# with (pg_config --cflags): wrapping signed arithmetic and no type-based
# alias analysis; GCC's excess precision as the C standard has it.
target_compile_options(hvlic_postgresql PRIVATE -fno-strict-aliasing -fwrapv
    $<$<C_COMPILER_ID:GNU>:-fexcess-precision=standard>)
hvlic_link_c_interface(hvlic_postgresql)
target_link_libraries(hvlic_postgresql PRIVATE hvlic_warnings)
# The server's symbols are resolved when it loads the extension, so no
# --no-undefined here.
target_link_options(hvlic_postgresql PRIVATE LINKER:--as-needed)
# As for the SQLite extension: the build tree's library by a search path
# outside a package build, none in a package (libhvlic1 is in the system's
# directory).
set_target_properties(hvlic_postgresql PROPERTIES BUILD_WITH_INSTALL_RPATH ON)
if(NOT HVLIC_PACKAGE_BUILD)
    set_target_properties(hvlic_postgresql PROPERTIES INSTALL_RPATH "${CMAKE_INSTALL_FULL_LIBDIR}")
endif()

# Installed where the server looks, relative to the prefix, so that
# `cmake --install build --prefix /usr` puts the files into pg_config's
# directories (Debian's /usr/lib/postgresql/15/lib and
# /usr/share/postgresql/15), and another prefix keeps them under it.
foreach(directory pkglibdir sharedir)
    string(REGEX REPLACE "^/usr/" "" HVLIC_PG_${directory} "${HVLIC_PG_${directory}}")
endforeach()
set(HVLIC_PG_PKGLIBDIR ${HVLIC_PG_pkglibdir} CACHE STRING "Where the PostgreSQL extension's hvlic.so goes")
set(HVLIC_PG_SHAREDIR ${HVLIC_PG_sharedir} CACHE STRING "PostgreSQL's sharedir, whose extension/ gets the control file")
# A running server maps hvlic.so: the new file is written beside it and
# renamed over it, so that no server ever reads a file half rewritten.
install(CODE "
    set(destination \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${HVLIC_PG_PKGLIBDIR}\")
    if(IS_ABSOLUTE \"${HVLIC_PG_PKGLIBDIR}\")
        set(destination \"\$ENV{DESTDIR}${HVLIC_PG_PKGLIBDIR}\")
    endif()
    message(STATUS \"Installing: \${destination}/hvlic.so (by rename)\")
    file(MAKE_DIRECTORY \"\${destination}\")
    file(COPY_FILE \"$<TARGET_FILE:hvlic_postgresql>\" \"\${destination}/.hvlic.so.new\")
    file(CHMOD \"\${destination}/.hvlic.so.new\" FILE_PERMISSIONS OWNER_READ OWNER_WRITE
         OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    file(RENAME \"\${destination}/.hvlic.so.new\" \"\${destination}/hvlic.so\")
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${destination}/hvlic.so\")
")
install(FILES ${postgresql}/hvlic.control ${HVLIC_PG_SQL_FILES}
        DESTINATION ${HVLIC_PG_SHAREDIR}/extension)
install(FILES man/hvlic-postgresql.7 DESTINATION ${CMAKE_INSTALL_MANDIR}/man7)
