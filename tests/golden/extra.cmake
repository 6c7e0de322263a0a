find_library(GOLDEN_TEST_STB stb REQUIRED)
target_link_libraries(golden_tests PRIVATE ${GOLDEN_TEST_STB})
# The frames are rendered with the pictures and the music the player reads.
add_dependencies(golden_tests showMusic showImages)
# The same goldens drawn from the embedded show exported to a show file and
# read back (two of them: the title over the building and a picture layer).
add_dependencies(golden_tests brantivo)
set(exportedShow ${CMAKE_BINARY_DIR}/show-root/exported-show.json)
add_test(NAME GoldenFrames.FromExportedShowFile
  COMMAND sh -c "\"$0\" --export-show \"$1\" && \"$2\" --show=\"$1\" --only=title-over-building,quorvelin3a-fading-in"
    $<TARGET_FILE:brantivo> ${exportedShow} $<TARGET_FILE:golden_tests>)
set_tests_properties(GoldenFrames.FromExportedShowFile PROPERTIES TIMEOUT 600)
