# The Windows players under wine, in one test process: one X display, one
# sound server and one wine session serve the cases in turn. The players are
# built by the `windows` target, which ./test builds before the suite.
add_executable(windows_tests ${CMAKE_CURRENT_LIST_DIR}/windowsPlayerTest.cpp)
target_link_libraries(windows_tests PRIVATE brantivo_test_support GTest::gtest_main ${STB_LIBRARY})
target_compile_definitions(windows_tests PRIVATE
  BRANTIVO_BINARY="$<TARGET_FILE:brantivo>"
  BRANTIVO_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
  BRANTIVO_BUILD_DIR="${CMAKE_BINARY_DIR}")
add_dependencies(windows_tests brantivo)
add_test(NAME WindowsPlayer COMMAND windows_tests)
# Its sound case plays in real time, like the music tests.
set_tests_properties(WindowsPlayer PROPERTIES TIMEOUT 2400 RUN_SERIAL TRUE)
