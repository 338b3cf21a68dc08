# Each layer of src/ is a static library whose public include root holds its own headers
# alone, under a folder of the layer's name: "platform/machine.h" is found by the code that
# links the platform and by nothing else. So an include that points up the layers fails the
# build, as a call that points up already fails the link.
#
#   psconv_layer(NAME SOURCES file... LINKS library...)
#
# makes the library psconv_NAME from the sources, with the include root
# <build>/include-roots/NAME/NAME -> src/NAME, linked publicly to the libraries below it.
function(psconv_layer name)
    cmake_parse_arguments(LAYER "" "" "SOURCES;LINKS;PRIVATE_LINKS" ${ARGN})
    set(root ${CMAKE_BINARY_DIR}/include-roots/${name})
    file(MAKE_DIRECTORY ${root})
    file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${root}/${name} SYMBOLIC)
    add_library(psconv_${name} STATIC ${LAYER_SOURCES})
    target_include_directories(psconv_${name} PUBLIC ${root})
    target_link_libraries(psconv_${name} PUBLIC ${LAYER_LINKS} PRIVATE ${LAYER_PRIVATE_LINKS})
endfunction()
