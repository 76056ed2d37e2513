# Whole-process run of the network server: its command line and a clean stop on SIGTERM.
add_test(NAME server.process COMMAND ${CMAKE_SOURCE_DIR}/tests/server/server_process_test.sh $<TARGET_FILE:halvicor-server>)
set_tests_properties(server.process PROPERTIES TIMEOUT 30)
