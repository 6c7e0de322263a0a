# The close-window test sends the window manager's close request itself.
pkg_check_modules(TEST_X11 REQUIRED IMPORTED_TARGET x11)
target_link_libraries(app_tests PRIVATE PkgConfig::TEST_X11)
