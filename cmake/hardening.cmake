# The defences a Debian binary carries, for every target of the project.
# Included before any target is defined: add_compile_options and
# add_link_options reach every executable and library added afterwards, in
# this directory and below, with nothing to do per target.
#
#   compiling  -fstack-protector-strong, -D_FORTIFY_SOURCE=2 (in the optimized
#              build types, and None, where the packager's flags bring the
#              optimization: glibc warns of it without), -Wformat
#              -Werror=format-security, -fstack-clash-protection, and on
#              x86-64 -fcf-protection; position-independent code
#   linking    -z relro -z now; executables -pie, or -static-pie where the
#              target sets HVLIC_STATIC_PIE (the tools when HVLIC_STATIC, see
#              hvlic_add_tool in cmake/tools.cmake)
#
# Sanitizer, fuzz and coverage builds keep everything but _FORTIFY_SOURCE,
# whose checking wrappers hide accesses from AddressSanitizer's interceptors.
#
# A target that must stay unhardened (the benchmarks' plain floor) resets its
# COMPILE_OPTIONS and LINK_OPTIONS and sets HVLIC_UNHARDENED.
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

set(HVLIC_HARDENING_COMPILE_OPTIONS
    -fstack-protector-strong -Wformat -Werror=format-security -fstack-clash-protection)
if(NOT (HVLIC_SANITIZE OR HVLIC_BUILD_FUZZ OR HVLIC_COVERAGE))
    set(optimized "$<CONFIG:Release,RelWithDebInfo,MinSizeRel,None>")
    list(APPEND HVLIC_HARDENING_COMPILE_OPTIONS
        $<${optimized}:-U_FORTIFY_SOURCE> $<${optimized}:-D_FORTIFY_SOURCE=2>)
endif()
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
    list(APPEND HVLIC_HARDENING_COMPILE_OPTIONS -fcf-protection)
endif()
# Executables link as PIE, or as static-pie when their HVLIC_STATIC_PIE
# property is set (never both: the compiler driver's last word would count).
# Hence no check_pie_supported() here: after it CMake adds its own -pie behind
# every option of ours, and -static-pie would quietly become a dynamic PIE.
# A C library without static-pie start files (Debian 12's s390x cross
# libc6-dev has no rcrt1.o) gets plain -static instead, with a warning.
set(HVLIC_STATIC_LINK_OPTION -static-pie)
if(HVLIC_STATIC)
    include(CheckCXXSourceCompiles)
    set(CMAKE_REQUIRED_FLAGS -fPIE)
    set(CMAKE_REQUIRED_LINK_OPTIONS -static-pie)
    check_cxx_source_compiles("int main() { return 0; }" HVLIC_HAVE_STATIC_PIE)
    unset(CMAKE_REQUIRED_FLAGS)
    unset(CMAKE_REQUIRED_LINK_OPTIONS)
    if(NOT HVLIC_HAVE_STATIC_PIE)
        message(WARNING "This toolchain cannot link -static-pie: the tools are linked -static, "
                        "without position independence. HVLIC_STATIC=OFF links them as PIE.")
        set(HVLIC_STATIC_LINK_OPTION -static)
    endif()
endif()
set(executable "$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>")
set(static_pie "$<BOOL:$<TARGET_PROPERTY:HVLIC_STATIC_PIE>>")
set(HVLIC_HARDENING_LINK_OPTIONS LINKER:-z,relro LINKER:-z,now
    $<${executable}:$<IF:${static_pie},${HVLIC_STATIC_LINK_OPTION},-pie>>)

add_compile_options(${HVLIC_HARDENING_COMPILE_OPTIONS})
add_link_options(${HVLIC_HARDENING_LINK_OPTIONS})
