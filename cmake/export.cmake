# The build folder as a CMake package: find_package(hvlic) with hvlic_DIR set
# to this build folder gives the same imported targets as an install,
# hvlic::hvlic and hvlic::license, over the build tree's headers and
# libraries. hvlic-config.cmake (from install.cmake) includes the targets
# file beside it, so one config file serves both.

# A static library's private links become part of its interface (as link-only
# entries), and a build tree's export keeps $<BUILD_INTERFACE:...> ones: the
# warning flags of this project would be asked of every consumer. They are
# compile flags only, so the archive's interface drops them; its own objects
# still get them through LINK_LIBRARIES.
get_target_property(_hvlic_interface hvlic_license INTERFACE_LINK_LIBRARIES)
list(FILTER _hvlic_interface EXCLUDE REGEX "hvlic_warnings")
set_target_properties(hvlic_license PROPERTIES INTERFACE_LINK_LIBRARIES "${_hvlic_interface}")

export(EXPORT hvlic-targets NAMESPACE hvlic:: FILE ${PROJECT_BINARY_DIR}/hvlic-targets.cmake)
