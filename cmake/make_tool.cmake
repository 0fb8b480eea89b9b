# hvlic-make: writes license texts from field values, for users and tests.
hvlic_add_tool(hvlic-make
    source/make/main.cpp
    source/make/license_operands.cpp
    source/make/decimal_operand.cpp
    source/make/hex_operand.cpp
    source/make/operand_error.cpp)
target_compile_definitions(hvlic-make PRIVATE HVLIC_VERSION="${PROJECT_VERSION}")
