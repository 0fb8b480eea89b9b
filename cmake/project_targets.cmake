# The targets defined in a directory and in all directories below it, for
# checks that run once the whole project is defined (cmake_language(DEFER)).
#
#   hvlic_targets_below(<dir> <out-var>)
function(hvlic_targets_below dir out)
    get_property(found DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(subdir IN LISTS subdirs)
        hvlic_targets_below(${subdir} below)
        list(APPEND found ${below})
    endforeach()
    set(${out} ${found} PARENT_SCOPE)
endfunction()
