# Run by the build: unpacks a library's upstream tarball, which it first fetches if need be.
#
#   cmake -DTARBALL=<path> -DSHA256=<hash> -DDESTINATION=<directory> [-DPATCH=<file>] -P UnpackLibrary.cmake

cmake_minimum_required(VERSION 3.25)

# Takes the tarball from Debian's source package, by way of the mirror that the system uses. The source list and
# the index are our own, so this needs no privileges and changes nothing in the system.
function(fetch directory package)
    set(state ${directory}/apt)
    set(apt apt-get -qq -o Dir::Etc::SourceList=${state}/sources.list -o Dir::Etc::SourceParts=-
            -o Dir::State::Lists=${state}/lists -o Dir::Cache=${state}/cache -o APT::Sandbox::User=root)

    execute_process(COMMAND apt-get indextargets --no-release-info --format "deb-src $(REPO_URI) $(RELEASE) main"
                            "Created-By: Packages" "Component: main"
                    OUTPUT_VARIABLE sources COMMAND_ERROR_IS_FATAL ANY)
    string(REGEX MATCHALL "deb-src [^ ]+ bookworm main\n" sources "${sources}")
    if(NOT sources)
        message(FATAL_ERROR "The system's package sources name no mirror of Debian 12. Put ${TARBALL} in place "
                            "by hand, or set GORVEL_TARBALL_DIR to a folder that holds it.")
    endif()
    list(REMOVE_DUPLICATES sources)
    file(MAKE_DIRECTORY ${state}/lists/partial ${state}/cache/archives/partial)
    file(WRITE ${state}/sources.list ${sources})

    message(STATUS "Fetching ${package}")
    execute_process(COMMAND ${apt} update COMMAND_ERROR_IS_FATAL ANY)
    execute_process(COMMAND ${apt} source --download-only --tar-only --only-source ${package}
                    WORKING_DIRECTORY ${directory} COMMAND_ERROR_IS_FATAL ANY)
endfunction()

cmake_path(GET TARBALL PARENT_PATH directory)
cmake_path(GET TARBALL FILENAME name)

set(hash "")
if(EXISTS ${TARBALL})
    file(SHA256 ${TARBALL} hash)
endif()
if(NOT hash STREQUAL SHA256)
    # The presets share the folder, and may be building at the same time.
    file(LOCK ${directory} DIRECTORY)
    string(REGEX REPLACE "_.*" "" package ${name})
    fetch(${directory} ${package})
    file(LOCK ${directory} DIRECTORY RELEASE)
    file(SHA256 ${TARBALL} hash)
endif()
if(NOT hash STREQUAL SHA256)
    message(FATAL_ERROR "${TARBALL} has the SHA-256 ${hash}, not ${SHA256}")
endif()

file(REMOVE_RECURSE ${DESTINATION} ${DESTINATION}.unpacking)
file(ARCHIVE_EXTRACT INPUT ${TARBALL} DESTINATION ${DESTINATION}.unpacking TOUCH)
file(GLOB top ${DESTINATION}.unpacking/*)
if(PATCH)
    execute_process(COMMAND patch --silent --batch -p1 -i ${PATCH} WORKING_DIRECTORY ${top} COMMAND_ERROR_IS_FATAL ANY)
endif()
file(RENAME ${top} ${DESTINATION})
file(REMOVE_RECURSE ${DESTINATION}.unpacking)
