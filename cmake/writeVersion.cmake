# Run at every build (cmake -P): the version that --version prints and the
# package carries, from the project's version and `git describe`.
#   0.1.0                       at the tag v0.1.0 of a clean tree
#   0.1.0+git12.gabc1234        twelve commits after the tag (or since the
#                               first commit when there is no tag yet)
#   0.1.0+git12.gabc1234.dirty  with changes not committed
# A source tarball has no .git: the release script puts the version it was
# made at in a file VERSION at its top.
# In: SOURCE_DIR, BINARY_DIR, PROJECT_VERSION, MAINTAINER. Out (rewritten only when they
# change): BINARY_DIR/generated/buildVersion.h, BINARY_DIR/version.txt,
# BINARY_DIR/packaging/changelog.gz.
set(describe "")
set(version "")
find_program(GIT git)
if(GIT AND EXISTS ${SOURCE_DIR}/.git)
  execute_process(COMMAND ${GIT} describe --tags --match "v[0-9]*" --always --dirty --abbrev=7
    WORKING_DIRECTORY ${SOURCE_DIR} OUTPUT_VARIABLE describe OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE failed ERROR_QUIET)
  if(failed)
    set(describe "")
  endif()
endif()
if(describe)
  set(dirty "")
  if(describe MATCHES "-dirty$")
    set(dirty ".dirty")
    string(REGEX REPLACE "-dirty$" "" describe "${describe}")
  endif()
  if(describe STREQUAL "v${PROJECT_VERSION}")
    set(version "${PROJECT_VERSION}")
  elseif(describe MATCHES "^v.*-([0-9]+)-g([0-9a-f]+)$")
    set(version "${PROJECT_VERSION}+git${CMAKE_MATCH_1}.g${CMAKE_MATCH_2}")
  else()
    execute_process(COMMAND ${GIT} rev-list --count HEAD WORKING_DIRECTORY ${SOURCE_DIR}
      OUTPUT_VARIABLE count OUTPUT_STRIP_TRAILING_WHITESPACE)
    set(version "${PROJECT_VERSION}+git${count}.g${describe}")
  endif()
  string(APPEND version "${dirty}")
  if(dirty)
    string(APPEND describe "-dirty")
  endif()
  execute_process(COMMAND ${GIT} log -1 --format=%aD WORKING_DIRECTORY ${SOURCE_DIR}
    OUTPUT_VARIABLE date OUTPUT_STRIP_TRAILING_WHITESPACE)
elseif(EXISTS ${SOURCE_DIR}/VERSION)
  file(STRINGS ${SOURCE_DIR}/VERSION lines LIMIT_COUNT 3)
  list(GET lines 0 version)
  list(GET lines 1 describe)
  list(GET lines 2 date)
else()
  set(version "${PROJECT_VERSION}")
  set(describe "no git")
  string(TIMESTAMP date "%a, %d %b %Y %H:%M:%S +0000" UTC)
endif()

set(changed FALSE)
function(writeIfChanged path content)
  if(EXISTS ${path})
    file(READ ${path} old)
    if(old STREQUAL content)
      return()
    endif()
  endif()
  file(WRITE ${path} "${content}")
  set(changed TRUE PARENT_SCOPE)
endfunction()

writeIfChanged(${BINARY_DIR}/generated/buildVersion.h
  "// Made by cmake/writeVersion.cmake at build time.\n#pragma once\n#define BRANTIVO_BUILD_VERSION \"${version}\"\n#define BRANTIVO_GIT_DESCRIBE \"${describe}\"\n")
writeIfChanged(${BINARY_DIR}/version.txt "${version}\n${describe}\n${date}\n")

# The package's changelog names the version it holds (a Debian package must
# carry one); gzip -n keeps it the same for the same version.
set(changed FALSE)
set(changelog ${BINARY_DIR}/packaging/changelog)
writeIfChanged(${changelog} "brantivo (${version}) unstable; urgency=medium\n\n  * Built from ${describe}.\n\n -- ${MAINTAINER}  ${date}\n")
if(changed OR NOT EXISTS ${changelog}.gz)
  execute_process(COMMAND gzip -9nkf ${changelog} RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gzip failed on ${changelog}")
  endif()
endif()
