# The real window, started under a virtual display. Its file is not a *_test.cpp, so that the
# folder's test program (which needs no display) does not include it.
add_executable(client_window_tests ${CMAKE_CURRENT_SOURCE_DIR}/client/window_check.cpp)
target_link_libraries(client_window_tests PRIVATE halvicor_app GTest::gtest GTest::gtest_main)
target_include_directories(client_window_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_compile_definitions(client_window_tests PRIVATE HALVICOR_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
find_program(XVFB_RUN xvfb-run)
if(XVFB_RUN)
  add_test(NAME client.window
    COMMAND ${XVFB_RUN} -a -s "-screen 0 1280x720x24" $<TARGET_FILE:client_window_tests>)
  set_tests_properties(client.window PROPERTIES TIMEOUT 300 ENVIRONMENT
    "SDL_AUDIODRIVER=dummy;LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_SOURCE_DIR}/client/lsan.supp")
else()
  add_test(NAME client.window COMMAND client_window_tests)
  set_tests_properties(client.window PROPERTIES ENVIRONMENT "HALVICOR_NO_XVFB=1")
endif()
