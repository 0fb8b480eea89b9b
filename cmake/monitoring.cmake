# hvlic-metrics (Prometheus metrics of license files) and check_hvlic (a
# monitoring plugin), both on the library's walk; their reading of license
# files is shared, and so are hvlic-batch's descriptors and output buffer.
add_library(hvlic_monitoring STATIC
    source/monitoring/license_lines.cpp
    source/monitoring/utf8_prefix.cpp)
target_include_directories(hvlic_monitoring PUBLIC ${PROJECT_SOURCE_DIR}/source/monitoring)
target_link_libraries(hvlic_monitoring PUBLIC hvlic_batch PRIVATE hvlic_warnings)

hvlic_add_tool(hvlic-metrics
    source/metrics/main.cpp
    source/metrics/config_names.cpp
    source/metrics/label_text.cpp
    source/metrics/metric_sections.cpp
    source/metrics/replaced_file.cpp
    source/batch/stop_signal.cpp)
target_compile_definitions(hvlic-metrics PRIVATE HVLIC_VERSION="${PROJECT_VERSION}")
target_link_libraries(hvlic-metrics PRIVATE hvlic_monitoring)

# check_hvlic lives where Debian's monitoring plugins do, not on the PATH.
set(HVLIC_PLUGIN_DIR lib/nagios/plugins CACHE STRING
    "Where check_hvlic is installed, relative to the prefix")
add_executable(check_hvlic
    source/check/main.cpp
    source/check/shown_text.cpp
    source/check/threshold_range.cpp
    source/check/timeout_signal.cpp)
target_link_libraries(check_hvlic PRIVATE hvlic_monitoring hvlic_license hvlic_warnings)
target_compile_definitions(check_hvlic PRIVATE HVLIC_VERSION="${PROJECT_VERSION}")
if(HVLIC_STATIC)
    set_target_properties(check_hvlic PROPERTIES HVLIC_STATIC_PIE ON)
endif()
install(TARGETS check_hvlic RUNTIME DESTINATION ${HVLIC_PLUGIN_DIR})
