# The close-window test sends the window manager's close request itself.
pkg_check_modules(TEST_X11 REQUIRED IMPORTED_TARGET x11)
target_link_libraries(app_tests PRIVATE PkgConfig::TEST_X11)
# A show file's tempo is tested on a render of the show's own track.
add_dependencies(app_tests showMusic)
# The committed docs/programs.md is what the tool makes from this tree.
add_test(NAME ProgramDocsUpToDate COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/app/programDocsCheck.sh
  $<TARGET_FILE:programDocs> ${CMAKE_SOURCE_DIR}/docs/programs.md ${CMAKE_BINARY_DIR}/tests/programs.md)
