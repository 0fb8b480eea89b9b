# hvlic-make: writes license texts from field values, for users and tests.
add_executable(hvlic-make
    source/make/main.cpp
    source/make/license_operands.cpp
    source/make/decimal_operand.cpp
    source/make/hex_operand.cpp
    source/make/operand_error.cpp)
target_link_libraries(hvlic-make PRIVATE hvlic_license hvlic_warnings)
if(HVLIC_STATIC)
    target_link_options(hvlic-make PRIVATE -static)
endif()
