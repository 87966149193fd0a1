# How everything is compiled and linked, in every preset.

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_POSITION_INDEPENDENT_CODE OFF)

foreach(language C CXX)
    set(CMAKE_${language}_FLAGS_RELEASE "-O2 -DNDEBUG")
    set(CMAKE_${language}_FLAGS_SANITIZE
        "-O1 -gline-tables-only -fno-omit-frame-pointer -D_GLIBCXX_ASSERTIONS \
         -fsanitize=address,undefined -fno-sanitize-recover=all")
endforeach()

find_program(GORVEL_CCACHE ccache)
if(GORVEL_CCACHE)
    # Paths are made relative, so that several checkouts share their results.
    foreach(language C CXX)
        set(CMAKE_${language}_COMPILER_LAUNCHER
            env CCACHE_BASEDIR=${PROJECT_SOURCE_DIR} CCACHE_NOHASHDIR=1 ${GORVEL_CCACHE})
    endforeach()
endif()

option(GORVEL_FUZZ_COVERAGE "Instrument all code, so that the fuzzers see which paths an input takes" OFF)
if(GORVEL_FUZZ_COVERAGE)
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# Every build computes the same floats.
add_compile_options(-msse2 -mfpmath=sse -ffp-contract=off)

if(CMAKE_CROSSCOMPILING)
    add_link_options(-static)
endif()

if(WIN32)
    add_compile_definitions(WIN32_LEAN_AND_MEAN NOMINMAX)
    if(CMAKE_SIZEOF_VOID_P EQUAL 4)
        # 32-bit Windows aligns the stack of callbacks and threads to four bytes only.
        add_compile_options(-mstackrealign)
        # The heap's reservation leaves too little of two gigabytes for the graphics drivers' buffers, so that
        # Direct3D cannot draw. The program makes nothing of an address's top bit, so it takes all four.
        add_link_options(-Wl,--large-address-aware)
    endif()
endif()

# The core, its host and the built-in modules call each other, so their archives are searched as a group.
string(REPLACE "<LINK_LIBRARIES>" "-Wl,--start-group <LINK_LIBRARIES> -Wl,--end-group"
       CMAKE_CXX_LINK_EXECUTABLE "${CMAKE_CXX_LINK_EXECUTABLE}")

# Linked by all of our own targets, and by no library of others.
add_library(gorvel_warnings INTERFACE)
target_compile_options(gorvel_warnings INTERFACE -Wall -Wextra -Wshadow -Werror)
