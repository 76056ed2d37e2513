# Extras of the engine-layer tests: the network message decoder's fuzzer, built with clang whatever
# compiler builds the rest (libFuzzer is clang's), and run briefly from the committed seeds.
find_program(HALVICOR_CLANGXX NAMES clang++ clang++-16 clang++-15 clang++-14)
if(HALVICOR_CLANGXX)
  set(net_fuzz_sources
    ${CMAKE_SOURCE_DIR}/tests/platform/fuzz/net_protocol_fuzz.cpp
    ${CMAKE_SOURCE_DIR}/src/platform/services/net/Protocol.cpp
    ${CMAKE_SOURCE_DIR}/src/platform/core/Value.cpp)
  file(GLOB net_fuzz_headers CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/platform/services/net/*.h)
  set(net_fuzzer ${CMAKE_CURRENT_BINARY_DIR}/fuzz/net_protocol_fuzz)
  add_custom_command(OUTPUT ${net_fuzzer}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/fuzz
    COMMAND ${HALVICOR_CLANGXX} -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined
            -fno-sanitize-recover=undefined -I${CMAKE_SOURCE_DIR}/src ${net_fuzz_sources} -o ${net_fuzzer}
    DEPENDS ${net_fuzz_sources} ${net_fuzz_headers}
    COMMENT "Building the network message decoder fuzzer with clang"
    VERBATIM)
  add_custom_target(net_protocol_fuzzer ALL DEPENDS ${net_fuzzer})
  add_test(NAME platform.net_protocol_fuzz
    COMMAND ${CMAKE_SOURCE_DIR}/tests/platform/fuzz/run_fuzzer.sh ${net_fuzzer}
            ${CMAKE_SOURCE_DIR}/tests/platform/fuzz/net_corpus ${CMAKE_CURRENT_BINARY_DIR}/fuzz/net_run 25)
  set_tests_properties(platform.net_protocol_fuzz PROPERTIES TIMEOUT 120)
else()
  message(STATUS "clang++ not found: the network message decoder's fuzzer is not built")
endif()

# The services' behaviour tests run against halvicor-server's services on loopback as well.
target_link_libraries(platform_tests PRIVATE halvicor_server)

# The services' request/response decoder's fuzzer, built and run like the message decoder's.
if(HALVICOR_CLANGXX)
  set(service_fuzz_sources
    ${CMAKE_SOURCE_DIR}/tests/platform/fuzz/service_protocol_fuzz.cpp
    ${CMAKE_SOURCE_DIR}/src/platform/services/net/ServiceProtocol.cpp)
  set(service_fuzzer ${CMAKE_CURRENT_BINARY_DIR}/fuzz/service_protocol_fuzz)
  add_custom_command(OUTPUT ${service_fuzzer}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/fuzz
    COMMAND ${HALVICOR_CLANGXX} -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined
            -fno-sanitize-recover=undefined -I${CMAKE_SOURCE_DIR}/src ${service_fuzz_sources} -o ${service_fuzzer}
    DEPENDS ${service_fuzz_sources} ${CMAKE_SOURCE_DIR}/src/platform/services/net/ServiceProtocol.h
    COMMENT "Building the services' request decoder fuzzer with clang"
    VERBATIM)
  add_custom_target(service_protocol_fuzzer ALL DEPENDS ${service_fuzzer})
  add_test(NAME platform.service_protocol_fuzz
    COMMAND ${CMAKE_SOURCE_DIR}/tests/platform/fuzz/run_fuzzer.sh ${service_fuzzer}
            ${CMAKE_SOURCE_DIR}/tests/platform/fuzz/service_corpus ${CMAKE_CURRENT_BINARY_DIR}/fuzz/service_run 25)
  set_tests_properties(platform.service_protocol_fuzz PROPERTIES TIMEOUT 120)
endif()
