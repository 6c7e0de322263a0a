# The render tests open the written videos with FFmpeg's libraries.
pkg_check_modules(TEST_FFMPEG REQUIRED IMPORTED_TARGET libavformat libavcodec libswscale libavutil)
target_link_libraries(app_tests PRIVATE PkgConfig::TEST_FFMPEG)
