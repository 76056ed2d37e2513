# Whole-process run of the network server: its command line and a clean stop on SIGTERM.
add_test(NAME server.process COMMAND ${CMAKE_SOURCE_DIR}/tests/server/server_process_test.sh $<TARGET_FILE:halvicor-server>)
set_tests_properties(server.process PROPERTIES TIMEOUT 30)

# The durability test starts the server program itself.
add_dependencies(server_tests halvicor-server)
target_compile_definitions(server_tests PRIVATE HALVICOR_SERVER_BINARY="$<TARGET_FILE:halvicor-server>")
target_link_libraries(server_tests PRIVATE nlohmann_json::nlohmann_json)
# The multiplayer behaviour tests of the engine layer, run here against a server on loopback.
target_sources(server_tests PRIVATE
  ${CMAKE_SOURCE_DIR}/tests/platform/multiplayer_rooms_test.cpp
  ${CMAKE_SOURCE_DIR}/tests/platform/multiplayer_objects_test.cpp)
# Online battles between two game processes through one server: a room by name and its first
# seconds, and a whole battle from the lobbies back to them, decided by play.
add_test(NAME server.two_processes
  COMMAND ${CMAKE_SOURCE_DIR}/tests/server/two_processes_test.sh $<TARGET_FILE:halvicor-server>
          $<TARGET_FILE:halvicor> ${CMAKE_SOURCE_DIR}/assets ${CMAKE_SOURCE_DIR}/tests/server/scripts
          two_processes "\"two processes\"")
set_tests_properties(server.two_processes PROPERTIES TIMEOUT 200)
add_test(NAME server.online_battle
  COMMAND ${CMAKE_SOURCE_DIR}/tests/server/two_processes_test.sh $<TARGET_FILE:halvicor-server>
          $<TARGET_FILE:halvicor> ${CMAKE_SOURCE_DIR}/assets ${CMAKE_SOURCE_DIR}/tests/server/scripts
          online_battle "\"battlefield_original_2\"")
set_tests_properties(server.online_battle PROPERTIES TIMEOUT 240)
# Two game processes, each given its own server of two on one throwaway PostgreSQL (started by the
# test, which skips when PostgreSQL is missing), meet by random join through the room directory.
add_dependencies(server_tests halvicor)
target_compile_definitions(server_tests PRIVATE HALVICOR_GAME_BINARY="$<TARGET_FILE:halvicor>")
