# The app tests start the game itself as a separate process.
if(TARGET app_tests)
  target_compile_definitions(app_tests PRIVATE HALVICOR_BINARY="$<TARGET_FILE:halvicor>")
  add_dependencies(app_tests halvicor)
endif()
