# Declaring modules, and building them into programs.

# gorvel_add_module(<Name> SOURCES <file>... [LIBRARIES <library>...] [USES <Module>...] [WINDOWS] [VECTORISED])
#
# Makes the archive module_<Name>. USES names the modules that it looks up while it runs; they come along
# into every program that has it. A WINDOWS module needs the Windows host and is left out of other builds.
# A VECTORISED one has loops that are written for the compiler to vectorise, and is optimised to that end.
function(gorvel_add_module name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "WINDOWS;VECTORISED" "" "SOURCES;LIBRARIES;USES")
    if(arg_WINDOWS AND NOT WIN32)
        return()
    endif()
    add_library(module_${name} STATIC ${arg_SOURCES})
    target_link_libraries(module_${name} PUBLIC gorvel_api ${arg_LIBRARIES})
    # The body of an object is untyped memory: one word may be read as an integer, a float or two samples.
    target_compile_options(module_${name} PRIVATE -fno-strict-aliasing)
    if(arg_VECTORISED)
        target_compile_options(module_${name} PRIVATE $<$<CONFIG:Release>:-O3>)
    endif()
    set_target_properties(module_${name} PROPERTIES GORVEL_USES "${arg_USES}")
    if(arg_WINDOWS)
        target_link_libraries(module_${name} PUBLIC gorvel_win32_api)
    endif()
endfunction()

# gorvel_link_modules(<program> [ALL | <Module>...])
#
# Builds modules into a program, in the order of GORVEL_MODULES. Every program that links the core needs this.
function(gorvel_link_modules program)
    set(wanted ${ARGN})
    foreach(name IN LISTS ARGN)
        if(TARGET module_${name})
            get_target_property(used module_${name} GORVEL_USES)
            list(APPEND wanted ${used})
        elseif(NOT name STREQUAL "ALL")
            message(FATAL_ERROR "${program}: this build has no module ${name}")
        endif()
    endforeach()

    set(declarations "")
    set(tables "")
    foreach(name IN LISTS GORVEL_MODULES)
        if(TARGET module_${name} AND (name IN_LIST wanted OR "ALL" IN_LIST wanted))
            string(APPEND declarations "extern \"C\" const gorvel::BuiltinFunctionTable* gorvelTableOf${name}();\n")
            string(APPEND tables "        gorvelTableOf${name}(),\n")
            target_link_libraries(${program} PRIVATE module_${name})
        endif()
    endforeach()

    set(source ${CMAKE_CURRENT_BINARY_DIR}/${program}_modules.cpp)
    configure_file(${PROJECT_SOURCE_DIR}/core/modules/builtin_tables.cpp.in ${source} @ONLY)
    target_sources(${program} PRIVATE ${source})
    target_link_libraries(${program} PRIVATE gorvel_core)
endfunction()

# For tests, fuzz targets and benchmarks: adds those subdirectories of the current one that are named after a
# module. That includes the modules which this build leaves out, since Linux programs test and measure the
# Windows modules from outside.
function(gorvel_add_module_subdirectories)
    file(GLOB lists CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} */CMakeLists.txt)
    foreach(name IN LISTS GORVEL_MODULES)
        if(${name}/CMakeLists.txt IN_LIST lists)
            add_subdirectory(${name})
        endif()
    endforeach()
endfunction()
