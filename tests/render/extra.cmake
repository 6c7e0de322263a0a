# The render tests open the written videos with FFmpeg's libraries.
pkg_check_modules(TEST_FFMPEG REQUIRED IMPORTED_TARGET libavformat libavcodec libswscale libavutil)
target_link_libraries(render_tests PRIVATE PkgConfig::TEST_FFMPEG)
add_dependencies(render_tests brantivo)
