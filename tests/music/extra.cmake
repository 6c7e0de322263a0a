# Tests make their own Ogg files with the same encoder the track generator uses.
target_link_libraries(music_tests PRIVATE brantivo_vorbis_writer)

# Benchmarks are run by hand: build/tests/music_benchmarks.
find_package(benchmark REQUIRED)
add_executable(music_benchmarks ${CMAKE_CURRENT_SOURCE_DIR}/music/benchmarks/musicBenchmark.cpp)
target_link_libraries(music_benchmarks PRIVATE brantivo_core benchmark::benchmark)
target_compile_definitions(music_benchmarks PRIVATE BRANTIVO_BUILD_DIR="${CMAKE_BINARY_DIR}")
add_dependencies(music_benchmarks showMusic)
add_dependencies(music_tests showMusic)
