# Run by cmake --install once the files are in place (HVLIC_INSTALL_LIBDIR is
# set by the caller): programs find the new libhvlic.so.1 only where the
# dynamic linker looks, and in /usr/local/lib only after ldconfig. As root
# into such a directory this runs ldconfig; otherwise it says the line that
# makes programs find the library. A staged install (DESTDIR, as packages
# make) leaves that to the package's own triggers.
if(NOT "$ENV{DESTDIR}" STREQUAL "")
    return()
endif()
if(IS_ABSOLUTE "${HVLIC_INSTALL_LIBDIR}")
    set(_libdir "${HVLIC_INSTALL_LIBDIR}")
else()
    set(_libdir "${CMAKE_INSTALL_PREFIX}/${HVLIC_INSTALL_LIBDIR}")
endif()
file(REAL_PATH "${_libdir}" _libdir)
find_program(_ldconfig ldconfig PATHS /sbin /usr/sbin NO_CACHE)
if(NOT _ldconfig)
    return()
endif()

# The directories that ldconfig reads, without touching its cache or links.
execute_process(COMMAND ${_ldconfig} -v -N -X OUTPUT_VARIABLE _listing ERROR_QUIET)
string(REGEX MATCHALL "(^|\n)/[^:\n]*:" _entries "${_listing}")
set(_searched FALSE)
foreach(_entry IN LISTS _entries)
    string(REGEX REPLACE "^\n?(/[^:]*):$" "\\1" _dir "${_entry}")
    if(EXISTS "${_dir}")
        file(REAL_PATH "${_dir}" _dir)
        if(_dir STREQUAL _libdir)
            set(_searched TRUE)
        endif()
    endif()
endforeach()

if(NOT _searched)
    message(STATUS "libhvlic.so.1 is in ${_libdir}, where the dynamic linker does not look: "
        "run programs with LD_LIBRARY_PATH=${_libdir}, or link them with -Wl,-rpath,${_libdir}")
    return()
endif()
execute_process(COMMAND id -u OUTPUT_VARIABLE _user OUTPUT_STRIP_TRAILING_WHITESPACE)
if(_user STREQUAL "0")
    execute_process(COMMAND ${_ldconfig} RESULT_VARIABLE _status)
    if(_status EQUAL 0)
        message(STATUS "Ran ldconfig: programs find libhvlic.so.1 in ${_libdir}")
    else()
        message(WARNING "ldconfig failed; run it as root so that programs find libhvlic.so.1")
    endif()
else()
    message(STATUS "Run 'sudo ldconfig' so that programs find libhvlic.so.1 in ${_libdir}")
endif()
