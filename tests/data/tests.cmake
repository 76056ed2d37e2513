# Extras of the save-data tests: the reader's fuzzer, built with clang whatever compiler builds the
# rest (libFuzzer is clang's), and run briefly from the committed seeds.
find_program(HALVICOR_CLANGXX NAMES clang++ clang++-16 clang++-15 clang++-14)
if(HALVICOR_CLANGXX)
  set(nrbf_fuzz_sources
    ${CMAKE_SOURCE_DIR}/tests/data/fuzz/nrbf_reader_fuzz.cpp
    ${CMAKE_SOURCE_DIR}/src/data/nrbf/Reader.cpp
    ${CMAKE_SOURCE_DIR}/src/data/nrbf/Graph.cpp
    ${CMAKE_SOURCE_DIR}/src/data/nrbf/Format.cpp
    ${CMAKE_SOURCE_DIR}/src/data/nrbf/Utf8.cpp)
  file(GLOB nrbf_fuzz_headers CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/data/nrbf/*.h)
  set(nrbf_fuzzer ${CMAKE_CURRENT_BINARY_DIR}/fuzz/nrbf_reader_fuzz)
  add_custom_command(OUTPUT ${nrbf_fuzzer}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/fuzz
    COMMAND ${HALVICOR_CLANGXX} -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined
            -fno-sanitize-recover=undefined -I${CMAKE_SOURCE_DIR}/src ${nrbf_fuzz_sources} -o ${nrbf_fuzzer}
    DEPENDS ${nrbf_fuzz_sources} ${nrbf_fuzz_headers}
    COMMENT "Building the save-stream reader fuzzer with clang"
    VERBATIM)
  add_custom_target(nrbf_reader_fuzzer ALL DEPENDS ${nrbf_fuzzer})
  add_test(NAME data.nrbf_reader_fuzz
    COMMAND ${CMAKE_SOURCE_DIR}/tests/data/fuzz/run_fuzzer.sh ${nrbf_fuzzer}
            ${CMAKE_SOURCE_DIR}/tests/data/fuzz/corpus ${CMAKE_CURRENT_BINARY_DIR}/fuzz/run 25)
  set_tests_properties(data.nrbf_reader_fuzz PROPERTIES TIMEOUT 120)
else()
  message(STATUS "clang++ not found: the save-stream reader's fuzzer is not built")
endif()
