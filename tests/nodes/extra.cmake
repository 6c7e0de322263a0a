find_library(NODES_TEST_STB stb REQUIRED)
target_link_libraries(nodes_tests PRIVATE ${NODES_TEST_STB})
# The shipped-show tests run the player itself.
add_dependencies(nodes_tests brantivo)
