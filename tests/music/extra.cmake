# Tests make their own Ogg files with the same encoder the track generator uses.
target_link_libraries(music_tests PRIVATE brantivo_vorbis_writer)

# Benchmarks are run by hand: build/tests/music_benchmarks.
find_package(benchmark REQUIRED)
add_executable(music_benchmarks ${CMAKE_CURRENT_SOURCE_DIR}/music/benchmarks/musicBenchmark.cpp)
target_link_libraries(music_benchmarks PRIVATE brantivo_core benchmark::benchmark)
target_compile_definitions(music_benchmarks PRIVATE BRANTIVO_BUILD_DIR="${CMAKE_BINARY_DIR}")
add_dependencies(music_benchmarks showMusic)
add_dependencies(music_tests showMusic)
# The loudness test measures every generated track (FFmpeg's ebur128 filter).
list(JOIN BRANTIVO_SHOW_TRACKS "," showTrackList)
target_compile_definitions(music_tests PRIVATE BRANTIVO_SHOW_TRACKS="${showTrackList}")

# The whole player with broken or missing sound. It draws the show on the CPU
# but plays nothing in real time, so unlike the tests above it need not run alone.
add_executable(music_player_tests ${CMAKE_CURRENT_SOURCE_DIR}/music/player/soundFallbackTest.cpp)
target_link_libraries(music_player_tests PRIVATE brantivo_test_support GTest::gtest_main)
target_compile_definitions(music_player_tests PRIVATE BRANTIVO_BINARY="$<TARGET_FILE:brantivo>"
  BRANTIVO_BUILD_DIR="${CMAKE_BINARY_DIR}")
add_dependencies(music_player_tests brantivo showMusic)
gtest_discover_tests(music_player_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 1200)

# The transport keys in the whole player, heard through a null sink in real
# time: like the sound tests above, they run alone. The sanitizer pass leaves
# these long runs to the normal one.
if(NOT BRANTIVO_SANITIZE)
  add_executable(music_transport_tests ${CMAKE_CURRENT_SOURCE_DIR}/music/player/transportKeysTest.cpp)
  target_link_libraries(music_transport_tests PRIVATE brantivo_test_support brantivo_vorbis_writer GTest::gtest_main)
  target_compile_definitions(music_transport_tests PRIVATE BRANTIVO_BINARY="$<TARGET_FILE:brantivo>"
    BRANTIVO_BUILD_DIR="${CMAKE_BINARY_DIR}")
  add_dependencies(music_transport_tests brantivo showMusic)
  gtest_discover_tests(music_transport_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 600 RUN_SERIAL TRUE)
endif()
