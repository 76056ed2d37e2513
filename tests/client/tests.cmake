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

# The desktop entry and the metainfo, checked by the validators the desktops use.
find_program(DESKTOP_FILE_VALIDATE desktop-file-validate)
find_program(APPSTREAMCLI appstreamcli)
foreach(check desktop metainfo)
  if(check STREQUAL "desktop")
    set(tool ${DESKTOP_FILE_VALIDATE})
    set(args ${CMAKE_SOURCE_DIR}/data/halvicor.desktop)
    set(package desktop-file-utils)
  else()
    set(tool ${APPSTREAMCLI})
    set(args validate --no-net --pedantic ${CMAKE_SOURCE_DIR}/data/com.quorvale.halvicor.metainfo.xml)
    set(package appstream)
  endif()
  if(tool)
    add_test(NAME install.${check} COMMAND ${tool} ${args})
  else()
    add_test(NAME install.${check} COMMAND ${CMAKE_COMMAND} -E echo "the ${package} package is not installed")
    set_tests_properties(install.${check} PROPERTIES SKIP_REGULAR_EXPRESSION "not installed")
  endif()
endforeach()

# The install target puts every file where the program and the desktops look for it.
add_test(NAME install.tree
  COMMAND ${CMAKE_COMMAND} --install ${CMAKE_BINARY_DIR} --prefix ${CMAKE_BINARY_DIR}/install-check)
