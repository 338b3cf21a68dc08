# Each layer of src/ is a static library whose public include root holds its own headers
# alone, under a folder of the layer's name: "platform/machine.h" is found by the code that
# links the platform and by nothing else. So an include that points up the layers fails the
# build, as a call that points up already fails the link.
#
#   psconv_layer(NAME SOURCES file... LINKS library... [INCLUDE_AS path] [HEADERS file...])
#
# makes the library psconv_NAME from the sources, with the include root
# <build>/include-roots/NAME, linked publicly to the libraries below it. The headers appear
# in the root under INCLUDE_AS (NAME unless given): the whole source folder, or with
# HEADERS only those files, for a folder whose subfolders are libraries of their own
# ("platform/disk" is the disk service's, "platform/machine.h" the machine's).
function(psconv_layer name)
    cmake_parse_arguments(LAYER "" "INCLUDE_AS" "SOURCES;LINKS;PRIVATE_LINKS;HEADERS" ${ARGN})
    if(NOT LAYER_INCLUDE_AS)
        set(LAYER_INCLUDE_AS ${name})
    endif()
    set(root ${CMAKE_BINARY_DIR}/include-roots/${name})
    set(place ${root}/${LAYER_INCLUDE_AS})
    get_filename_component(parent ${place} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    if(LAYER_HEADERS)
        # A link to the whole folder, left by an older build, would take the header links
        # into the source folder itself.
        if(IS_SYMLINK ${place})
            file(REMOVE ${place})
        endif()
        file(MAKE_DIRECTORY ${place})
        foreach(header ${LAYER_HEADERS})
            file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR}/${header} ${place}/${header} SYMBOLIC)
        endforeach()
    else()
        file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${place} SYMBOLIC)
    endif()
    add_library(psconv_${name} STATIC ${LAYER_SOURCES})
    target_include_directories(psconv_${name} PUBLIC ${root})
    target_link_libraries(psconv_${name} PUBLIC ${LAYER_LINKS} PRIVATE ${LAYER_PRIVATE_LINKS})
endfunction()
