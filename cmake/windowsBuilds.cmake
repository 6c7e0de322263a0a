# The Windows players (32-bit and 64-bit), cross-compiled into build/windows-x86
# and build/windows-x64 with the mingw-w64 toolchain files, each leaving a
# folder and its zip. Built on request: `cmake --build build --target windows`.
file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/windows/coreSources.txt
  CONTENT "$<JOIN:$<TARGET_PROPERTY:brantivo_core,SOURCES>,\n>\n")

include(ExternalProject)
set(windowsPlayers)
foreach(arch x86 x64)
  if(arch STREQUAL "x86")
    set(triple i686-w64-mingw32)
  else()
    set(triple x86_64-w64-mingw32)
  endif()
  find_program(BRANTIVO_${arch}_COMPILER ${triple}-g++-posix)
  if(NOT BRANTIVO_${arch}_COMPILER)
    message(STATUS "No ${triple}-g++-posix: the ${arch} Windows player cannot be built")
    continue()
  endif()
  ExternalProject_Add(windows-${arch}
    SOURCE_DIR ${CMAKE_SOURCE_DIR}
    BINARY_DIR ${CMAKE_BINARY_DIR}/windows-${arch}
    CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${CMAKE_SOURCE_DIR}/cmake/${triple}.cmake
               -DCMAKE_BUILD_TYPE=Release -DBRANTIVO_HOST_BUILD=${CMAKE_BINARY_DIR}
    BUILD_ALWAYS ON
    INSTALL_COMMAND ""
    EXCLUDE_FROM_ALL ON
    DEPENDS embeddedShaders shippedProjectData showMusic showImages buildVersion)
  list(APPEND windowsPlayers windows-${arch})
endforeach()
if(windowsPlayers)
  add_custom_target(windows DEPENDS ${windowsPlayers})
endif()
