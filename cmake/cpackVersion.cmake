# Read by cpack when it runs: the package takes the version of the build it
# packs (the first line of version.txt, written at every build).
if(NOT EXISTS "${CPACK_BRANTIVO_VERSION_FILE}")
  message(FATAL_ERROR "No ${CPACK_BRANTIVO_VERSION_FILE}: build the player before packing it")
endif()
file(STRINGS "${CPACK_BRANTIVO_VERSION_FILE}" brantivoVersionLines LIMIT_COUNT 1)
list(GET brantivoVersionLines 0 CPACK_PACKAGE_VERSION)
set(CPACK_DEBIAN_PACKAGE_VERSION "${CPACK_PACKAGE_VERSION}")
