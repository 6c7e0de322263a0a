# Some show tests run the player on a show file, as a person would.
add_dependencies(show_tests brantivo)
