# Declaring tests.

enable_testing()

# Built from source, so that every preset has it.
set(GORVEL_GOOGLETEST_DIR /usr/src/googletest CACHE PATH "The sources of GoogleTest")
set(INSTALL_GTEST OFF)
add_subdirectory(${GORVEL_GOOGLETEST_DIR} googletest EXCLUDE_FROM_ALL SYSTEM)

# gorvel_add_test(<name> SOURCES <file>... [MODULES <Module>...] [LIBRARIES <library>...])
#
# A GoogleTest program on the real core, with the given modules built in.
function(gorvel_add_test name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;MODULES;LIBRARIES")
    add_executable(${name} ${arg_SOURCES})
    target_link_libraries(${name} PRIVATE gorvel_test_support ${arg_LIBRARIES} gmock gtest_main)
    gorvel_link_modules(${name} ${arg_MODULES})
    add_test(NAME ${name} COMMAND ${name})
endfunction()
