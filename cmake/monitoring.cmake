# hvlic-metrics (Prometheus metrics of license files) and check_hvlic (a
# monitoring plugin), both on the library's walk; their reading of license
# files is shared, and so are hvlic-batch's descriptors and output buffer.
add_library(hvlic_monitoring STATIC
    source/monitoring/license_lines.cpp)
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

# What the monitoring needs besides the two programs: the pages, the alert
# rules, the Icinga 2 and Nagios command definitions, and the service and
# timer that rewrite the metrics from the files named in hvlic-metrics.conf.
set(HVLIC_SYSTEMD_UNIT_DIR lib/systemd/system CACHE STRING
    "Where the systemd units are installed (relative to the prefix, or absolute)")
set(HVLIC_TEXTFILE_DIR /var/lib/prometheus/node-exporter CACHE PATH
    "The folder that node_exporter's textfile collector reads (Debian's default)")
configure_file(monitoring/systemd/hvlic-metrics.service.in
    ${PROJECT_BINARY_DIR}/hvlic-metrics.service @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/hvlic-metrics.service monitoring/systemd/hvlic-metrics.timer
    DESTINATION ${HVLIC_SYSTEMD_UNIT_DIR})
install(FILES monitoring/hvlic-metrics.conf DESTINATION ${CMAKE_INSTALL_SYSCONFDIR})
install(FILES monitoring/nagios/hvlic.cfg DESTINATION ${CMAKE_INSTALL_SYSCONFDIR}/nagios-plugins/config)
install(FILES monitoring/icinga2/hvlic.conf
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icinga2/include/plugins-contrib.d)
install(FILES monitoring/prometheus/hvlic.rules.yml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/hvlic/prometheus)
install(FILES man/check_hvlic.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES man/hvlic-metrics.conf.5 DESTINATION ${CMAKE_INSTALL_MANDIR}/man5)
