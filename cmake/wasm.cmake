# The WebAssembly build: the library as a wasm32 archive (libhvlic.a), whose
# only header for its users is hvlic.h, and hvlic_add_wasm_module(), which
# links a module of exported calls over it for the npm package and the page.
#
# Flags for wasm32 alone. The host's flags (a packager's CXXFLAGS, LDFLAGS and
# CPPFLAGS, the build type's -g) are left out: stack-clash and control-flow
# protection do not exist for wasm32, and debug information would land in
# the package and the page.
set(CMAKE_CXX_FLAGS "")
set(CMAKE_EXE_LINKER_FLAGS "")
foreach(config DEBUG RELEASE RELWITHDEBINFO MINSIZEREL)
    set(CMAKE_CXX_FLAGS_${config} "")
    set(CMAKE_EXE_LINKER_FLAGS_${config} "")
endforeach()
set(HVLIC_WASM_FLAGS -O2 -flto -mbulk-memory -DNDEBUG -fno-exceptions -fno-rtti)

# hvlic.h alone, in a folder of its own: a module's sources cannot reach the
# library's internal headers.
set(hvlic_wasm_include ${PROJECT_BINARY_DIR}/wasm-include)
configure_file(${PROJECT_SOURCE_DIR}/source/license/hvlic.h ${hvlic_wasm_include}/hvlic.h COPYONLY)

# The library's sources but hv_standard_output.cpp (hvlic's own descriptor
# output).
set(library ${PROJECT_SOURCE_DIR}/source/license)
add_library(hvlic_wasm STATIC
    ${library}/hvlic.cpp
    ${library}/hvlic_walk.cpp
    ${library}/hv_license_utils.cpp
    ${library}/hv_license_form.cpp
    ${library}/blank_scan.cpp
    ${library}/reason_text.cpp
    ${library}/text_check.cpp
    ${library}/json_writer.cpp
    ${library}/csv_writer.cpp
    ${library}/utf8.cpp)
set_target_properties(hvlic_wasm PROPERTIES OUTPUT_NAME hvlic)
target_include_directories(hvlic_wasm PRIVATE ${library} INTERFACE ${hvlic_wasm_include})
target_link_libraries(hvlic_wasm PRIVATE hvlic_warnings)
target_compile_options(hvlic_wasm PRIVATE ${HVLIC_WASM_FLAGS})

# hvlic_add_wasm_module(NAME SOURCES file... EXPORTS name...): NAME.wasm, a
# library of the exported calls without a main, over libhvlic.a; the script
# owns the memory above __heap_base. Its calls are marked MODULE_EXPORT
# (bindings/js/module/module_export.h). Every module has module_layout(),
# the C interface's constants and layouts, which the script reads. Stripped of names and of every custom
# section.
function(hvlic_add_wasm_module name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;EXPORTS")
    add_executable(${name} ${arg_SOURCES} ${PROJECT_SOURCE_DIR}/bindings/js/module/layout.cpp)
    set_target_properties(${name} PROPERTIES SUFFIX .wasm)
    target_link_libraries(${name} PRIVATE hvlic_wasm hvlic_warnings)
    # MODULE_EXPORT(name), for every module's calls.
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/bindings/js/module)
    target_compile_options(${name} PRIVATE ${HVLIC_WASM_FLAGS})
    set(exports ${arg_EXPORTS} module_layout __heap_base)
    list(TRANSFORM exports PREPEND "LINKER:--export=")
    target_link_options(${name} PRIVATE
        -O2 -flto -mbulk-memory -nostartfiles LINKER:--no-entry LINKER:--gc-sections
        LINKER:--strip-all LINKER:-z,stack-size=65536 ${exports})
endfunction()
