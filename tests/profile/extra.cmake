# The player test runs the built player.
add_dependencies(profile_tests brantivo)
