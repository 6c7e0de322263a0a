find_library(GOLDEN_TEST_STB stb REQUIRED)
target_link_libraries(golden_tests PRIVATE ${GOLDEN_TEST_STB})
# The frames are rendered with the pictures and the music the player reads.
add_dependencies(golden_tests showMusic showImages)
