# The three libraries of others that modules use, built statically from their upstream tarballs:
#
#   gorvel_jpeg    libjpeg-turbo   <jpeglib.h>
#   gorvel_gsm     libgsm          <gsm.h>, and <private.h> for its state record
#   gorvel_mpeg3   libmpeg3        <mpeg3.h>; whoever links it defines the hooks declared there
#
# Nothing is fetched or built until a target links one.

include(ExternalProject)

set(GORVEL_TARBALL_DIR ${PROJECT_SOURCE_DIR}/build/tarballs CACHE PATH "Where the libraries' tarballs are kept")

set(librariesDir ${PROJECT_BINARY_DIR}/libraries)

function(_gorvel_unpack_command result name tarball hash)
    set(${result} ${CMAKE_COMMAND} -DTARBALL=${GORVEL_TARBALL_DIR}/${tarball} -DSHA256=${hash}
                  -DDESTINATION=${librariesDir}/${name} ${ARGN}
                  -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/UnpackLibrary.cmake PARENT_SCOPE)
endfunction()

# A library whose C files we compile ourselves. FILES names those, and the headers that its users include.
function(_gorvel_add_library name tarball hash)
    cmake_parse_arguments(PARSE_ARGV 3 arg "" "PATCH" "FILES")
    list(TRANSFORM arg_FILES PREPEND ${librariesDir}/${name}/)
    _gorvel_unpack_command(unpack ${name} ${tarball} ${hash} -DPATCH=${arg_PATCH})
    add_custom_command(OUTPUT ${arg_FILES} COMMAND ${unpack} DEPENDS ${arg_PATCH} COMMENT "Unpacking ${tarball}"
                       VERBATIM)
    add_library(gorvel_${name} STATIC EXCLUDE_FROM_ALL ${arg_FILES})
    # They are written for compilers on which signed numbers wrap and shift as unsigned ones do.
    target_compile_options(gorvel_${name} PRIVATE -w -std=gnu99 -fno-strict-aliasing -fwrapv -fno-sanitize=shift-base)
endfunction()

block()
    _gorvel_unpack_command(unpack jpeg libjpeg-turbo_2.1.5.orig.tar.gz
                           254f3642b04e309fee775123133c6464181addc150499561020312ec61c1bf7c)
    string(TOUPPER "${CMAKE_BUILD_TYPE}" buildType)
    get_directory_property(options COMPILE_OPTIONS)
    list(JOIN options " " options)
    if(CMAKE_TOOLCHAIN_FILE)
        cmake_path(ABSOLUTE_PATH CMAKE_TOOLCHAIN_FILE OUTPUT_VARIABLE toolchain)
        set(compiler -DCMAKE_TOOLCHAIN_FILE=${toolchain})
    else()
        set(compiler -DCMAKE_C_COMPILER=${CMAKE_C_COMPILER})
    endif()
    # The sanitizers cannot see into assembly code. Elsewhere it is used if nasm is found.
    string(COMPARE NOTEQUAL "${buildType}" SANITIZE simd)

    set(source ${librariesDir}/jpeg)
    set(binary ${librariesDir}/jpeg-build)
    ExternalProject_Add(jpeg_build
        EXCLUDE_FROM_ALL ON
        PREFIX ${librariesDir}/jpeg-steps
        SOURCE_DIR ${source}
        BINARY_DIR ${binary}
        DOWNLOAD_COMMAND ${unpack}
        CMAKE_ARGS ${compiler} -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE} -DCMAKE_INSTALL_PREFIX=${binary}/installed
                   "-DCMAKE_C_FLAGS=${options} ${CMAKE_C_FLAGS_${buildType}}"
                   -DENABLE_SHARED=0 -DWITH_TURBOJPEG=0 -DWITH_SIMD=${simd}
        CMAKE_CACHE_ARGS "-DCMAKE_C_COMPILER_LAUNCHER:STRING=${CMAKE_C_COMPILER_LAUNCHER}"
        BUILD_COMMAND ${CMAKE_COMMAND} --build . --target jpeg-static --parallel 4
        BUILD_BYPRODUCTS ${binary}/libjpeg.a
        INSTALL_COMMAND ""
        LOG_CONFIGURE ON
        LOG_BUILD ON
        LOG_OUTPUT_ON_FAILURE ON)

    add_library(gorvel_jpeg INTERFACE)
    add_dependencies(gorvel_jpeg jpeg_build)
    target_include_directories(gorvel_jpeg SYSTEM INTERFACE ${source} ${binary})
    target_link_libraries(gorvel_jpeg INTERFACE ${binary}/libjpeg.a)
endblock()

block()
    set(units add code decode gsm_create gsm_decode gsm_destroy gsm_encode gsm_option long_term lpc preprocess rpe
              short_term table)
    list(TRANSFORM units REPLACE ".+" "src/\\0.c")
    _gorvel_add_library(gsm libgsm_1.0.22.orig.tar.gz
                        f0072e91f6bb85a878b2f6dbf4a0b7c850c4deb8049d554c65340b3bf69df0ac
                        FILES ${units} inc/gsm.h inc/private.h)
    target_compile_definitions(gorvel_gsm PRIVATE SASR NDEBUG NeedFunctionPrototypes=1)
    target_include_directories(gorvel_gsm SYSTEM PUBLIC ${librariesDir}/gsm/inc)
endblock()

block()
    set(glue ${CMAKE_CURRENT_LIST_DIR}/libmpeg3)
    set(units libmpeg3 workarounds mpeg3atrack mpeg3bits mpeg3css_fake mpeg3demux mpeg3io mpeg3strack mpeg3title
              mpeg3tocutil mpeg3vtrack
              audio/dct audio/huffman audio/layer2 audio/layer3 audio/mpeg3audio audio/pcm audio/synthesizers
              audio/tables
              video/getpicture video/headers video/idct video/macroblocks video/motion video/mpeg3cache
              video/mpeg3video video/reconstruct video/seek video/slice video/subtitle video/vlc)
    list(TRANSFORM units APPEND .c)
    _gorvel_add_library(mpeg3 libmpeg3_1.8.dfsg.orig.tar.bz2
                        e90e7de1dbc783c62c37c7096b91ed8bf175497d9a6b0b7bc42ae17f17616820
                        PATCH ${glue}/libmpeg3.patch FILES ${units} libmpeg3.h mpeg3private.h mpeg3protos.h)
    target_sources(gorvel_mpeg3 PRIVATE ${glue}/unsupported.c)
    target_compile_options(gorvel_mpeg3 PRIVATE -include ${glue}/prefix.h)
    target_compile_definitions(gorvel_mpeg3 PRIVATE _GNU_SOURCE _FILE_OFFSET_BITS=64)
    target_include_directories(gorvel_mpeg3 SYSTEM PUBLIC ${glue} ${librariesDir}/mpeg3)
endblock()
