find_library(NODES_TEST_STB stb REQUIRED)
target_link_libraries(nodes_tests PRIVATE ${NODES_TEST_STB})
# The shipped-show tests run the player itself.
add_dependencies(nodes_tests brantivo)
# The picture tests read the pictures the build draws.
add_dependencies(nodes_tests showImages)
