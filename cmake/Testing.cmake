# Declaring tests, system tests, fuzz targets and benchmarks. CONTRIBUTING.md shows each in use.
#
# Every function here may be called in every preset, and does nothing in those where its program does not
# belong. They have these arguments in common:
#
#   SOURCES <file>...
#   MODULES <Module>...      the modules to build in
#   LIBRARIES <library>...   further targets to link
#   ORACLES <package>...     Linux libraries to compare with, by their pkg-config names
#   STANDALONE               link neither the core nor a host

enable_testing()
include(GoogleTest)

# Built from source, so that every preset has it.
set(GORVEL_GOOGLETEST_DIR /usr/src/googletest CACHE PATH "The sources of GoogleTest")
set(INSTALL_GTEST OFF)
add_subdirectory(${GORVEL_GOOGLETEST_DIR} googletest EXCLUDE_FROM_ALL SYSTEM)

# Test names begin with this, so that one run of CTest can hold every preset.
cmake_path(GET PROJECT_BINARY_DIR FILENAME GORVEL_BUILD_NAME)

if(CMAKE_BUILD_TYPE STREQUAL "Sanitize")
    set(GORVEL_SANITIZE ON)
elseif(NOT CMAKE_CROSSCOMPILING)
    set(GORVEL_NATIVE ON)
endif()

# In seconds. Limits only end what hangs, so they leave room for a busy machine.
set(GORVEL_CASE_TIME_LIMIT 300)
set(GORVEL_PROGRAM_TIME_LIMIT 600)

# Makes the program that the caller's parsed arguments describe.
function(_gorvel_add_program name)
    if(arg_UNPARSED_ARGUMENTS)
        message(FATAL_ERROR "${name}: unknown arguments ${arg_UNPARSED_ARGUMENTS}")
    endif()

    add_executable(${name} ${arg_SOURCES})
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PRIVATE gorvel_api gorvel_test_utilities ${arg_LIBRARIES})
    if(NOT arg_STANDALONE)
        target_link_libraries(${name} PRIVATE gorvel_test_support)
        gorvel_link_modules(${name} ${arg_MODULES})
    endif()

    if(arg_ORACLES AND NOT CMAKE_CROSSCOMPILING)
        find_package(PkgConfig REQUIRED QUIET)
        foreach(package IN LISTS arg_ORACLES)
            pkg_check_modules(oracle_${package} REQUIRED QUIET IMPORTED_TARGET ${package})
            target_link_libraries(${name} PRIVATE PkgConfig::oracle_${package})
        endforeach()
    endif()
endfunction()

# Reading GoogleTest's headers is nearly half the cost of a test file, so Linux builds do it once. The result
# holds this checkout's paths, so it stays out of ccache.
file(CONFIGURE OUTPUT empty.cpp CONTENT "")
add_library(gorvel_test_headers OBJECT EXCLUDE_FROM_ALL ${PROJECT_BINARY_DIR}/empty.cpp)
target_link_libraries(gorvel_test_headers PRIVATE gorvel_warnings gmock)
target_precompile_headers(gorvel_test_headers PRIVATE <gmock/gmock.h> <filesystem>)
set_target_properties(gorvel_test_headers PROPERTIES CXX_COMPILER_LAUNCHER "")

function(_gorvel_use_test_headers name)
    if(NOT WIN32)
        target_precompile_headers(${name} REUSE_FROM gorvel_test_headers)
        # GCC reads the headers afresh for a program whose options differ.
        target_compile_options(${name} PRIVATE -Wno-error=invalid-pch)
    endif()
endfunction()

# Tells CTest of a GoogleTest program: case by case, but whole under Wine, where a process is slow to start.
function(_gorvel_register_tests name)
    if(WIN32)
        set(properties TIMEOUT ${GORVEL_PROGRAM_TIME_LIMIT})
    else()
        set(properties TIMEOUT ${GORVEL_CASE_TIME_LIMIT})
    endif()
    if(arg_LOCK)
        list(APPEND properties RESOURCE_LOCK ${arg_LOCK})
    endif()

    if(WIN32)
        add_test(NAME ${GORVEL_BUILD_NAME}.${name} COMMAND ${name})
        set_tests_properties(${GORVEL_BUILD_NAME}.${name} PROPERTIES ${properties})
    elseif(arg_WINDOWS_PRESETS)
        # A system test runs once against each Windows program; the 64-bit run keeps the plain name.
        foreach(preset IN LISTS arg_WINDOWS_PRESETS)
            set(prefix ${GORVEL_BUILD_NAME}.${name}.)
            if(NOT preset STREQUAL "win64")
                set(prefix ${GORVEL_BUILD_NAME}.${preset}.${name}.)
            endif()
            gtest_discover_tests(${name} TEST_PREFIX ${prefix} TEST_LIST ${name}_${preset}_tests NO_PRETTY_VALUES
                                 DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT ${GORVEL_CASE_TIME_LIMIT}
                                 PROPERTIES ${properties} ENVIRONMENT GORVEL_PRESET=${preset})
        endforeach()
    else()
        gtest_discover_tests(${name} TEST_PREFIX ${GORVEL_BUILD_NAME}.${name}. NO_PRETTY_VALUES
                             DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT ${GORVEL_CASE_TIME_LIMIT}
                             PROPERTIES ${properties})
    endif()
endfunction()

# Makes the GoogleTest program that the caller's parsed arguments describe, with the main that the libraries after
# its name give, and tells CTest of it.
function(_gorvel_add_test_program name)
    _gorvel_add_program(${name})
    target_link_libraries(${name} PRIVATE ${ARGN})
    _gorvel_use_test_headers(${name})
    _gorvel_register_tests(${name})
endfunction()

# gorvel_add_test(<name> ... [ORACLE_SOURCES <file>...] [LINUX | WINDOWS] [LOCK <resource>])
#
# A GoogleTest program: on the test host in the three Linux presets or, with WINDOWS, on the Windows host in
# win32 and win64. A STANDALONE one is built in all five unless LINUX or WINDOWS says otherwise. Only sanitize
# and native have oracles: the others leave out the ORACLE_SOURCES or, when none are named, the whole program.
# Tests that name the same LOCK never run at the same time.
function(gorvel_add_test name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "STANDALONE;LINUX;WINDOWS" "LOCK"
                          "SOURCES;MODULES;LIBRARIES;ORACLES;ORACLE_SOURCES")
    if(NOT arg_STANDALONE AND NOT arg_WINDOWS)
        set(arg_LINUX ON)
    endif()
    if((arg_LINUX AND WIN32) OR (arg_WINDOWS AND NOT WIN32))
        return()
    elseif(NOT CMAKE_CROSSCOMPILING)
        list(APPEND arg_SOURCES ${arg_ORACLE_SOURCES})
    elseif(NOT arg_SOURCES OR (arg_ORACLES AND NOT arg_ORACLE_SOURCES))
        return()
    endif()

    _gorvel_add_test_program(${name} gmock gtest_main)
endfunction()

# gorvel_add_system_test(<name> ... [LOCK <resource>])
#
# A GoogleTest program of the native preset that runs the programs of a Windows preset under Wine. It has no
# core of its own. Its cases run twice: as native.<name>.<Suite>.<Case> against win64, and as
# native.win32.<name>.<Suite>.<Case> against win32. GORVEL_PRESET tells the program which.
function(gorvel_add_system_test name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "LOCK" "SOURCES;LIBRARIES;ORACLES")
    if(NOT GORVEL_NATIVE)
        return()
    endif()
    set(arg_STANDALONE ON)
    set(arg_WINDOWS_PRESETS win64 win32)
    _gorvel_add_test_program(${name} gorvel_system_test_main)
endfunction()

# gorvel_add_windows_program(<name> SOURCES <file>... [LIBRARIES <library>...] [DLL])
#
# A program or DLL of a Windows preset for system tests and benchmarks, which find it with
# windowsProgram("<name>.exe") or windowsProgram("<name>.dll"). The target windows_programs builds them all.
if(WIN32)
    add_custom_target(windows_programs)
endif()
function(gorvel_add_windows_program name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "DLL" "" "SOURCES;LIBRARIES")
    if(NOT WIN32)
        return()
    elseif(arg_DLL)
        add_library(${name} SHARED ${arg_SOURCES})
    else()
        add_executable(${name} ${arg_SOURCES})
    endif()
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PRIVATE gorvel_api ${arg_LIBRARIES})
    set_target_properties(${name} PROPERTIES PREFIX "" RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/programs)
    add_dependencies(windows_programs ${name})
endfunction()

# gorvel_add_fuzzer(<name> ... [CORPUS <directory>] [RUNS <count>] [OPTIONS <libFuzzer option>...])
#
# A libFuzzer program of the sanitize preset. Its test replays the files in CORPUS (by default corpus/) and goes
# on from a fixed seed for RUNS inputs. scripts/fuzz runs it in earnest.
function(gorvel_add_fuzzer name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "STANDALONE" "CORPUS;RUNS" "SOURCES;MODULES;LIBRARIES;ORACLES;OPTIONS")
    if(NOT GORVEL_SANITIZE)
        return()
    endif()
    if(NOT arg_CORPUS)
        set(arg_CORPUS corpus)
    endif()
    if(NOT DEFINED arg_RUNS)
        set(arg_RUNS 1000)
    endif()

    set(directory ${PROJECT_BINARY_DIR}/fuzzers)
    _gorvel_add_program(${name})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${directory})

    # The corpus is given file by file, since libFuzzer would write into a directory.
    set(options -timeout=60 -artifact_prefix=${directory}/${name}- ${arg_OPTIONS})
    file(GLOB seeds CONFIGURE_DEPENDS LIST_DIRECTORIES false ${arg_CORPUS}/*)
    if(seeds)
        list(JOIN seeds "," seeds)
        list(APPEND options -seed_inputs=${seeds})
    endif()
    list(JOIN options "\n" lines)
    file(WRITE ${directory}/${name}.options "${lines}\n")

    add_test(NAME ${GORVEL_BUILD_NAME}.${name} COMMAND ${name} -seed=1 -runs=${arg_RUNS} ${options})
    set_tests_properties(${GORVEL_BUILD_NAME}.${name} PROPERTIES TIMEOUT ${GORVEL_PROGRAM_TIME_LIMIT})
endfunction()

add_custom_target(benchmarks)
file(GENERATE OUTPUT benchmarks.txt
     CONTENT "$<JOIN:$<TARGET_PROPERTY:benchmarks,MANUALLY_ADDED_DEPENDENCIES>,\n>\n")

# gorvel_add_benchmark(<name> ...)
#
# A program of the native preset on the harness in bench/harness/. scripts/bench runs them all.
function(gorvel_add_benchmark name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "STANDALONE" "" "SOURCES;MODULES;LIBRARIES;ORACLES")
    if(NOT GORVEL_NATIVE)
        return()
    endif()
    _gorvel_add_program(${name})
    target_link_libraries(${name} PRIVATE gorvel_bench_main)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/benchmarks)
    add_dependencies(benchmarks ${name})
endfunction()
