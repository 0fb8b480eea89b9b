# Instrumented builds, chosen by cache options. Included before any target is
# defined, so the flags below reach every target of the project.
#
#   HVLIC_SANITIZE  AddressSanitizer + UndefinedBehaviorSanitizer, no recovery:
#                   the first finding ends the process with a non-zero status.
#   HVLIC_BUILD_FUZZ  clang only: coverage feedback for libFuzzer in every
#                   object; fuzz/ links the fuzz_* targets with the fuzzer runtime.
#   HVLIC_COVERAGE  clang only: source-based coverage; the target
#                   coverage_report merges the profiles of a ctest run and
#                   prints line and branch coverage of source/.

option(HVLIC_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(HVLIC_COVERAGE "Build with source-based coverage (clang) and add the coverage_report target" OFF)

if((HVLIC_SANITIZE OR HVLIC_BUILD_FUZZ OR HVLIC_COVERAGE) AND HVLIC_STATIC)
    message(FATAL_ERROR "Sanitizer, fuzz and coverage builds cannot link statically: set HVLIC_STATIC=OFF")
endif()

if((HVLIC_BUILD_FUZZ OR HVLIC_COVERAGE) AND NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "Fuzz and coverage builds need clang (CMAKE_CXX_COMPILER=clang++-14)")
endif()

if(HVLIC_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all
                        -fno-omit-frame-pointer -g)
    add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
endif()

if(HVLIC_BUILD_FUZZ)
    add_compile_options(-fsanitize=fuzzer-no-link)
    # The fuzz targets' runs are ctest tests even when the unit tests are off.
    enable_testing()
endif()

if(HVLIC_COVERAGE)
    # The file prefix map makes source names relative to the project root;
    # recording that root as the compilation directory lets llvm-cov find them.
    add_compile_options(-fprofile-instr-generate -fcoverage-mapping
                        -fcoverage-compilation-dir=${PROJECT_SOURCE_DIR})
    add_link_options(-fprofile-instr-generate)

    string(REGEX MATCH "^[0-9]+" _hvlic_llvm_major "${CMAKE_CXX_COMPILER_VERSION}")
    find_program(HVLIC_LLVM_PROFDATA NAMES llvm-profdata-${_hvlic_llvm_major} llvm-profdata REQUIRED)
    find_program(HVLIC_LLVM_COV NAMES llvm-cov-${_hvlic_llvm_major} llvm-cov REQUIRED)

    # Every process of a test run writes its own profile here (the coverage
    # test preset sets LLVM_PROFILE_FILE to this directory). Configuring
    # empties it, so a workflow run reports on its own tests only.
    set(HVLIC_PROFILE_DIR ${PROJECT_BINARY_DIR}/profiles)
    file(REMOVE_RECURSE ${HVLIC_PROFILE_DIR})

    # Runs once the whole project is defined, so every executable is known.
    function(_hvlic_add_coverage_report)
        hvlic_targets_below(${PROJECT_SOURCE_DIR} targets)
        set(executables)
        foreach(target IN LISTS targets)
            get_target_property(type ${target} TYPE)
            if(type STREQUAL "EXECUTABLE")
                list(APPEND executables ${target})
            endif()
        endforeach()
        # llvm-cov takes the first executable bare, the others after -object.
        set(objects)
        foreach(target IN LISTS executables)
            if(objects)
                list(APPEND objects -object)
            endif()
            list(APPEND objects $<TARGET_FILE:${target}>)
        endforeach()
        set(profdata ${PROJECT_BINARY_DIR}/coverage.profdata)
        # Only source/ is reported: not the tests, the fuzz harnesses, nor
        # system and GoogleTest headers.
        set(cov_args -instr-profile=${profdata} ${objects} ${PROJECT_SOURCE_DIR}/source)
        add_custom_target(coverage_report
            COMMAND sh -c "${HVLIC_LLVM_PROFDATA} merge -sparse -o ${profdata} ${HVLIC_PROFILE_DIR}/*.profraw"
            COMMAND ${HVLIC_LLVM_COV} show -show-branches=count -show-line-counts-or-regions
                    -output-dir=${PROJECT_BINARY_DIR}/coverage ${cov_args}
            COMMAND ${HVLIC_LLVM_COV} report ${cov_args}
            COMMAND ${CMAKE_COMMAND} -E echo "Annotated sources: ${PROJECT_BINARY_DIR}/coverage/"
            WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
            COMMENT "Coverage of source/ from the profiles in ${HVLIC_PROFILE_DIR}"
            VERBATIM)
    endfunction()
    cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL _hvlic_add_coverage_report)
endif()
