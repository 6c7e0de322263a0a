# The Debian package: packed once from this build, then checked as unpacked.
# Not part of the sanitizer pass, whose player is not the one shipped.
set(packageTest ${CMAKE_CURRENT_SOURCE_DIR}/package/packageTest.sh)
# The option table, printed for the checks of the man page and the completion.
add_executable(optionTable ${CMAKE_CURRENT_SOURCE_DIR}/package/optionTable.cpp)
target_link_libraries(optionTable PRIVATE brantivo_core)
target_include_directories(optionTable PRIVATE ${CMAKE_SOURCE_DIR})
add_test(NAME PackageBuild COMMAND ${packageTest} build ${CMAKE_BINARY_DIR})
set_tests_properties(PackageBuild PROPERTIES FIXTURES_SETUP debianPackage TIMEOUT 600)
foreach(check installed-run man-page desktop-entry version documents lintian completion)
  add_test(NAME Package.${check} COMMAND ${packageTest} ${check} ${CMAKE_BINARY_DIR} $<TARGET_FILE:optionTable>)
  set_tests_properties(Package.${check} PROPERTIES FIXTURES_REQUIRED debianPackage TIMEOUT 600)
endforeach()
