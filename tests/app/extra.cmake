# The render tests open the written videos with FFmpeg's libraries.
pkg_check_modules(TEST_FFMPEG REQUIRED IMPORTED_TARGET libavformat libavcodec libswscale libavutil)
target_link_libraries(app_tests PRIVATE PkgConfig::TEST_FFMPEG)
# The close-window test sends the window manager's close request itself.
pkg_check_modules(TEST_X11 REQUIRED IMPORTED_TARGET x11)
target_link_libraries(app_tests PRIVATE PkgConfig::TEST_X11)
