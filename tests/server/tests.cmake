# Whole-process run of the network server: its command line and a clean stop on SIGTERM.
add_test(NAME server.process COMMAND ${CMAKE_SOURCE_DIR}/tests/server/server_process_test.sh $<TARGET_FILE:halvicor-server>)
set_tests_properties(server.process PROPERTIES TIMEOUT 30)

# The durability test starts the server program itself.
add_dependencies(server_tests halvicor-server)
target_compile_definitions(server_tests PRIVATE HALVICOR_SERVER_BINARY="$<TARGET_FILE:halvicor-server>")
target_link_libraries(server_tests PRIVATE nlohmann_json::nlohmann_json)
