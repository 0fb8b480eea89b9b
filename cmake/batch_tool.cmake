# hvlic-batch: decodes license texts line by line, to JSON lines or CSV,
# through the library's walk (hvlic.h); what is its own is the descriptors,
# the output buffer and the signals.
add_library(hvlic_batch STATIC
    source/batch/output_buffer.cpp
    source/batch/descriptor_io.cpp)
target_include_directories(hvlic_batch PUBLIC ${PROJECT_SOURCE_DIR}/source/batch)
target_link_libraries(hvlic_batch PUBLIC hvlic_license PRIVATE hvlic_warnings)

hvlic_add_tool(hvlic-batch source/batch/main.cpp source/batch/stop_signal.cpp)
target_compile_definitions(hvlic-batch PRIVATE HVLIC_VERSION="${PROJECT_VERSION}")
target_link_libraries(hvlic-batch PRIVATE hvlic_batch)
