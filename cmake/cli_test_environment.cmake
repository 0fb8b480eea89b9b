# Command-line tests are Python scripts that start the built executables
# themselves. In a cross build they must start them through the emulator: the
# scripts read its command prefix from HVLIC_EMULATOR (whitespace-separated
# words; unset or empty runs the programs directly).
function(hvlic_cli_test_environment)
    if(CMAKE_CROSSCOMPILING AND CMAKE_CROSSCOMPILING_EMULATOR)
        list(JOIN CMAKE_CROSSCOMPILING_EMULATOR " " emulator)
    else()
        set(emulator "")
    endif()
    foreach(test IN LISTS ARGN)
        set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT "HVLIC_EMULATOR=${emulator}")
    endforeach()
endfunction()
