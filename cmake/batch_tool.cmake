# hvlic-batch: decodes license texts line by line, to JSON lines or CSV.
# The line reader and the writers are a library of their own, which the
# fuzz target and the tests link without the program's main.
add_library(hvlic_batch STATIC
    source/batch/line_reader.cpp
    source/batch/problem_text.cpp
    source/batch/utf8.cpp
    source/batch/json_writer.cpp
    source/batch/csv_writer.cpp
    source/batch/output_buffer.cpp
    source/batch/descriptor_io.cpp
    source/batch/line_sink.cpp)
target_include_directories(hvlic_batch PUBLIC ${PROJECT_SOURCE_DIR}/source/batch)
target_link_libraries(hvlic_batch PUBLIC hvlic_license PRIVATE hvlic_warnings)

hvlic_add_tool(hvlic-batch source/batch/main.cpp source/batch/stop_signal.cpp)
target_compile_definitions(hvlic-batch PRIVATE HVLIC_VERSION="${PROJECT_VERSION}")
target_link_libraries(hvlic-batch PRIVATE hvlic_batch)
