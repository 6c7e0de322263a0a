# The message tests run the player for a render.
add_dependencies(platform_tests brantivo)
