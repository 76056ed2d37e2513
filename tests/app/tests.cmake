# The app tests start the game itself as a separate process.
if(TARGET app_tests)
  target_compile_definitions(app_tests PRIVATE HALVICOR_BINARY="$<TARGET_FILE:halvicor>")
  add_dependencies(app_tests halvicor)
endif()

# The game binary itself takes a screenshot and exits: status 0 and no report of the sanitizers.
add_test(NAME app.shot_exit
  COMMAND halvicor --headless --assets ${CMAKE_SOURCE_DIR}/assets
          --script ${CMAKE_CURRENT_SOURCE_DIR}/app/fixtures/shot_exit.hcs
  WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
set_tests_properties(app.shot_exit PROPERTIES
  FAIL_REGULAR_EXPRESSION "Sanitizer|runtime error|FAIL")
