# The Debian package: packed once from this build, then checked as unpacked.
# Not part of the sanitizer pass, whose player is not the one shipped.
set(packageTest ${CMAKE_CURRENT_SOURCE_DIR}/package/packageTest.sh)
add_test(NAME PackageBuild COMMAND ${packageTest} build ${CMAKE_BINARY_DIR})
set_tests_properties(PackageBuild PROPERTIES FIXTURES_SETUP debianPackage TIMEOUT 600)
foreach(check installed-run man-page desktop-entry version lintian completion)
  add_test(NAME Package.${check} COMMAND ${packageTest} ${check} ${CMAKE_BINARY_DIR})
  set_tests_properties(Package.${check} PROPERTIES FIXTURES_REQUIRED debianPackage TIMEOUT 600)
endforeach()
