# The project's command-line tools: every one is added with hvlic_add_tool,
# which links it with the license library and the warning set, links it
# statically as a position-independent executable when HVLIC_STATIC is on, and
# lists it for installation (cmake/install.cmake installs every listed tool
# and its manual page, man/<name>.1). The hardening options reach it like
# every other target (cmake/hardening.cmake).
#
#   hvlic_add_tool(<name> <source>...)
function(hvlic_add_tool name)
    add_executable(${name} ${ARGN})
    target_link_libraries(${name} PRIVATE hvlic_license hvlic_warnings)
    if(HVLIC_STATIC)
        # -static-pie (cmake/hardening.cmake): plain -static would silently
        # drop position independence.
        set_target_properties(${name} PROPERTIES HVLIC_STATIC_PIE ON)
    endif()
    set_property(GLOBAL APPEND PROPERTY HVLIC_TOOLS ${name})
endfunction()

# A target linked with plain -static would be an executable at a fixed
# address: refuse the configuration instead of building it. Only a target that
# sets HVLIC_UNHARDENED (the benchmarks' plain floor) may.
function(_hvlic_check_no_plain_static)
    hvlic_targets_below(${PROJECT_SOURCE_DIR} targets)
    foreach(target IN LISTS targets)
        get_target_property(options ${target} LINK_OPTIONS)
        get_target_property(unhardened ${target} HVLIC_UNHARDENED)
        if(options AND "-static" IN_LIST options AND NOT unhardened)
            message(FATAL_ERROR "${target} links with -static, which is not position independent: "
                                "add it with hvlic_add_tool (cmake/tools.cmake), which uses -static-pie")
        endif()
    endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL _hvlic_check_no_plain_static)
