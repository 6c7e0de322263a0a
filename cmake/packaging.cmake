# Install rules and the Debian package (cpack -G DEB from a configured build).
# The player finds its music and pictures in ../share/brantivo relative to its
# own folder, so the layout below is fixed: bin/ and share/brantivo/.
set(BRANTIVO_MAINTAINER "Brantivo developers <brantivo@users.noreply.invalid>" CACHE STRING
  "Maintainer named in the package and its changelog")

# The version of this build (see writeVersion.cmake), made again at every
# build so that a new commit shows in --version and in the package.
add_custom_target(buildVersion
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DBINARY_DIR=${CMAKE_BINARY_DIR}
          -DPROJECT_VERSION=${PROJECT_VERSION} "-DMAINTAINER=${BRANTIVO_MAINTAINER}"
          -P ${CMAKE_SOURCE_DIR}/cmake/writeVersion.cmake
  BYPRODUCTS ${CMAKE_BINARY_DIR}/generated/buildVersion.h ${CMAKE_BINARY_DIR}/version.txt
             ${CMAKE_BINARY_DIR}/packaging/changelog.gz
  COMMENT "Version of this build"
  VERBATIM)
add_dependencies(brantivo buildVersion)

# Man pages are installed compressed.
set(manPage ${CMAKE_BINARY_DIR}/packaging/brantivo.1.gz)
add_custom_command(OUTPUT ${manPage}
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/packaging/brantivo.1 ${CMAKE_BINARY_DIR}/packaging/brantivo.1
  COMMAND gzip -9nf ${CMAKE_BINARY_DIR}/packaging/brantivo.1
  DEPENDS ${CMAKE_SOURCE_DIR}/packaging/brantivo.1
  VERBATIM)
add_custom_target(manPage ALL DEPENDS ${manPage})

# The documents, compressed as Debian's policy asks of those over 4 KB (all
# three are): the overview, the show file's format and the programs' page.
set(packagedDocs)
foreach(doc README.md docs/show-format.md docs/programs.md)
  get_filename_component(docName ${doc} NAME)
  set(packed ${CMAKE_BINARY_DIR}/packaging/doc/${docName}.gz)
  add_custom_command(OUTPUT ${packed}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging/doc
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/${doc} ${CMAKE_BINARY_DIR}/packaging/doc/${docName}
    COMMAND gzip -9nf ${CMAKE_BINARY_DIR}/packaging/doc/${docName}
    DEPENDS ${CMAKE_SOURCE_DIR}/${doc}
    VERBATIM)
  list(APPEND packagedDocs ${packed})
endforeach()
add_custom_target(packagedDocs ALL DEPENDS ${packagedDocs})

# Packing (cpack, the package tests) installs from a build that is already
# made; it does not build the whole tree, tests included, first.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY TRUE)
install(TARGETS brantivo RUNTIME DESTINATION bin)
install(FILES ${BRANTIVO_SHOW_ROOT}/music.ogg DESTINATION share/brantivo)
install(DIRECTORY ${BRANTIVO_SHOW_ROOT}/data DESTINATION share/brantivo)
# Shows kept as files, when the tree has them.
if(EXISTS ${CMAKE_SOURCE_DIR}/examples)
  install(DIRECTORY ${CMAKE_SOURCE_DIR}/examples/ DESTINATION share/brantivo/examples)
endif()
install(FILES ${manPage} DESTINATION share/man/man1)
install(FILES packaging/brantivo.desktop DESTINATION share/applications)
foreach(size 16 32 48 64 128 256)
  install(FILES packaging/icons/brantivo-${size}.png DESTINATION share/icons/hicolor/${size}x${size}/apps
    RENAME brantivo.png)
endforeach()
install(FILES packaging/brantivo.bash-completion DESTINATION share/bash-completion/completions RENAME brantivo)
install(FILES packaging/copyright ${CMAKE_BINARY_DIR}/packaging/changelog.gz ${packagedDocs}
  DESTINATION share/doc/brantivo)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME brantivo)
set(CPACK_PACKAGE_VENDOR "Brantivo developers")
set(CPACK_PACKAGE_CONTACT "${BRANTIVO_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${BRANTIVO_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "real-time audiovisual show player")
set(CPACK_PACKAGE_DESCRIPTION "Brantivo plays a show of raymarched scenes, post-processing, text and
pictures, drawn by a node graph of shader passes in time with its music,
full screen until the music ends or Escape is pressed. Without a display
it renders the show offscreen: to a video file, numbered pictures, a
storyboard or single frames.")
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Libraries come from dpkg-shlibdeps; what is no library is named here: the
# fonts the text and the loading screen are drawn with, and Mesa's drivers,
# which EGL and GL load at run time without linking them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation2, fonts-dejavu-core, libgl1-mesa-dri, libegl-mesa0")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
# The version is read when cpack runs, from what the last build made.
set(CPACK_BRANTIVO_VERSION_FILE ${CMAKE_BINARY_DIR}/version.txt)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_SOURCE_DIR}/cmake/cpackVersion.cmake)
include(CPack)
