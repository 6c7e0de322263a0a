# Start-up benchmark of the program library, built with the tests, run by hand.
find_package(benchmark REQUIRED)
add_executable(programs_benchmark ${CMAKE_CURRENT_SOURCE_DIR}/programs/benchmark/buildBenchmark.cpp)
target_link_libraries(programs_benchmark PRIVATE brantivo_test_support benchmark::benchmark)
