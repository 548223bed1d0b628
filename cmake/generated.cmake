# The default network is not stored in the repository: a build-time program
# writes it with the engine's own writer, and an assembler file includes the
# bytes into every configuration's core library. The same program writes a
# dense random network that the benchmarks and tests read from the build tree.

set(VARKON_NETWORK_DIR ${CMAKE_BINARY_DIR}/generated)
set(VARKON_DEFAULT_NETWORK ${VARKON_NETWORK_DIR}/nn-0000000000a0.nnue)
set(VARKON_DENSE_NETWORK ${VARKON_NETWORK_DIR}/dense-test.nnue)
set(VARKON_EMBED_SOURCE ${VARKON_NETWORK_DIR}/embedded_network.S)

# Built without instruction-set flags: it runs on the build machine and its
# output must not depend on the configuration.
add_executable(varkon_make_network
  ${PROJECT_SOURCE_DIR}/tools/make_network.cpp
  ${PROJECT_SOURCE_DIR}/tools/network_builders.cpp
  ${PROJECT_SOURCE_DIR}/src/nnue/network_format.cpp
  ${PROJECT_SOURCE_DIR}/src/nnue/leb128.cpp)
target_include_directories(varkon_make_network PRIVATE ${PROJECT_SOURCE_DIR}/src)

add_custom_command(
  OUTPUT ${VARKON_DEFAULT_NETWORK}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${VARKON_NETWORK_DIR}
  COMMAND varkon_make_network ${VARKON_DEFAULT_NETWORK}
  DEPENDS varkon_make_network
  COMMENT "Writing the default network"
  VERBATIM)
add_custom_command(
  OUTPUT ${VARKON_DENSE_NETWORK}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${VARKON_NETWORK_DIR}
  COMMAND varkon_make_network --dense ${VARKON_DENSE_NETWORK}
  DEPENDS varkon_make_network
  COMMENT "Writing the dense test network"
  VERBATIM)
add_custom_target(varkon_networks DEPENDS ${VARKON_DEFAULT_NETWORK} ${VARKON_DENSE_NETWORK})

file(MAKE_DIRECTORY ${VARKON_NETWORK_DIR})
file(WRITE ${VARKON_EMBED_SOURCE}.in
"/* Generated: the default network image and its length. */
    .section .rodata.varkon_network,\"a\",@progbits
    .balign 64
    .globl varkon_embedded_network
    .hidden varkon_embedded_network
varkon_embedded_network:
    .incbin \"${VARKON_DEFAULT_NETWORK}\"
varkon_embedded_network_end:
    .balign 4
    .globl varkon_embedded_network_size
    .hidden varkon_embedded_network_size
varkon_embedded_network_size:
    .long varkon_embedded_network_end - varkon_embedded_network
    .section .note.GNU-stack,\"\",@progbits
")
configure_file(${VARKON_EMBED_SOURCE}.in ${VARKON_EMBED_SOURCE} COPYONLY)
set_source_files_properties(${VARKON_EMBED_SOURCE} PROPERTIES OBJECT_DEPENDS ${VARKON_DEFAULT_NETWORK})

set(VARKON_GENERATED_SOURCES ${VARKON_EMBED_SOURCE})
set(VARKON_GENERATED_INCLUDES "")
set(VARKON_GENERATED_DEPENDS varkon_networks)

# Benchmarks and tests find the dense network here.
add_compile_definitions(VARKON_DENSE_NETWORK_PATH="${VARKON_DENSE_NETWORK}")
