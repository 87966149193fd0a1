# Turns a square picture drawn in text into a resource script, one character to a pixel.

function(gorvel_write_icon_script picture script)
    set(characters "." "#" "-" "=" "O" "*")
    set(colours 0x00000000L 0xFF10304AL 0xFF1F7A8CL 0xFF1B6880L 0xFFF7F4EAL 0xFFFFB530L)

    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${picture})
    file(STRINGS ${picture} rows)
    list(LENGTH rows side)
    list(REVERSE rows) # a bitmap begins with its bottom row

    set(pixels "")
    set(mask "")
    foreach(row IN LISTS rows)
        string(REGEX MATCHALL "." cells "${row}")
        foreach(cell IN LISTS cells)
            list(FIND characters "${cell}" index)
            list(GET colours ${index} colour)
            string(APPEND pixels "${colour}, ")
        endforeach()
        string(APPEND pixels "\n")
        string(APPEND mask "0L, ") # the alpha channel says what is transparent
    endforeach()

    math(EXPR bothPlanes "2 * ${side}")
    math(EXPR extent "${side} * 256 + ${side}")
    math(EXPR bytes "40 + ${side} * (${side} * 4 + 4)")
    configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/icon.rc.in ${script} @ONLY)
endfunction()
