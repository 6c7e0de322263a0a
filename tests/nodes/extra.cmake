find_library(NODES_TEST_STB stb REQUIRED)
target_link_libraries(nodes_tests PRIVATE ${NODES_TEST_STB})
# The shipped-show tests run the player itself.
add_dependencies(nodes_tests brantivo)
# The picture tests read the pictures the build draws.
add_dependencies(nodes_tests showImages)
# The committed plot of the interpolations is what the tool draws today; a
# change to an interpolation or to the plot that is not drawn again fails here.
add_test(NAME InterpolationPlotIsCurrent
  COMMAND sh -c "\"$0\" \"$1\" && cmp \"$1\" \"$2\" || { echo 'docs/interpolation.png is stale: cmake --build build --target interpolationPlot'; exit 1; }"
    $<TARGET_FILE:plotInterpolation> ${CMAKE_BINARY_DIR}/interpolation.png ${CMAKE_SOURCE_DIR}/docs/interpolation.png)
