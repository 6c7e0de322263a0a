# The dialog tests start the player under Xvfb.
add_dependencies(text_tests brantivo)
target_link_libraries(text_tests PRIVATE stb)
