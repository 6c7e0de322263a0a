# The Windows player, configured with one of the mingw-w64 toolchain files by
# the Linux build (cmake/windowsBuilds.cmake). The Linux build supplies what
# its build tools make: the embedded shaders and show, music.ogg and data/,
# and the list of the core's sources. Of platform/ only the portable files and
# the Win32 backend are compiled.
if(NOT BRANTIVO_HOST_BUILD OR NOT EXISTS ${BRANTIVO_HOST_BUILD}/windows/coreSources.txt)
  message(FATAL_ERROR "BRANTIVO_HOST_BUILD must name a configured Linux build of Brantivo")
endif()
set(hostBuild ${BRANTIVO_HOST_BUILD})
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${hostBuild}/windows/coreSources.txt)
file(STRINGS ${hostBuild}/windows/coreSources.txt coreSources)
list(FILTER coreSources EXCLUDE REGEX "^${CMAKE_SOURCE_DIR}/platform/")
# No FFmpeg for Windows here: the player says so if a video is asked for.
list(FILTER coreSources EXCLUDE REGEX "^${CMAKE_SOURCE_DIR}/render/(videoFile|segmentJoin).cpp$")
list(APPEND coreSources ${CMAKE_SOURCE_DIR}/render/videoFileUnavailable.cpp)
file(GLOB win32Sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/platform/win32/*.cpp)

set(folder Brantivo-windows-${BRANTIVO_WINDOWS_ARCH})
set(folderPath ${CMAKE_BINARY_DIR}/${folder})

add_executable(brantivo WIN32 ${CMAKE_SOURCE_DIR}/app/main.cpp ${coreSources} ${win32Sources}
  ${CMAKE_SOURCE_DIR}/platform/audio.cpp ${CMAKE_SOURCE_DIR}/platform/messageQueue.cpp
  ${CMAKE_SOURCE_DIR}/platform/headless/offlineAudio.cpp
  ${CMAKE_SOURCE_DIR}/platform/windowMessages.cpp ${CMAKE_SOURCE_DIR}/platform/files.cpp
  ${CMAKE_SOURCE_DIR}/platform/outputFile.cpp
  ${CMAKE_SOURCE_DIR}/platform/showFiles.cpp
  ${CMAKE_SOURCE_DIR}/platform/messages.cpp)
# Header-only libraries from Debian (stb, CLI11) are reached through links, so
# that the rest of /usr/include stays out of the Windows build.
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/debianHeaders)
foreach(library stb CLI nlohmann)
  if(EXISTS /usr/include/${library})
    file(CREATE_LINK /usr/include/${library} ${CMAKE_BINARY_DIR}/debianHeaders/${library} SYMBOLIC)
  endif()
endforeach()
target_include_directories(brantivo PRIVATE ${CMAKE_SOURCE_DIR} ${hostBuild}/generated
  ${CMAKE_BINARY_DIR}/debianHeaders)
target_compile_definitions(brantivo PRIVATE WIN32_LEAN_AND_MEAN NOMINMAX)
# The same warnings as the Linux build (brantivo_warnings is not defined in
# this cross build); stb's implementations keep their own flags below.
# -Wno-restrict: at -O3 GCC 12 misreads std::string's own concatenation as
# overlapping copies (GCC bug 105329) in code that the -O2 Linux build
# compiles without a word.
target_compile_options(brantivo PRIVATE -Wall -Wextra -Werror -Wno-restrict)
set_source_files_properties(${CMAKE_SOURCE_DIR}/platform/win32/stbImplementations.cpp PROPERTIES
  COMPILE_OPTIONS "-w")
target_link_options(brantivo PRIVATE -static -static-libgcc -static-libstdc++)
target_link_libraries(brantivo PRIVATE opengl32 gdi32 winmm user32)
set_target_properties(brantivo PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${folderPath})

# The folder a Windows user unpacks: the program, the music and the pictures,
# and the example shows with the files the host build made beside them.
add_custom_command(TARGET brantivo POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${hostBuild}/show-root/music.ogg ${folderPath}/music.ogg
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${hostBuild}/show-root/data ${folderPath}/data
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_SOURCE_DIR}/examples ${folderPath}/examples
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${CMAKE_SOURCE_DIR}/packaging/copyright ${folderPath}/COPYRIGHT.txt)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/${folder}.zip
  COMMAND ${CMAKE_COMMAND} -E tar cf ${CMAKE_BINARY_DIR}/${folder}.zip --format=zip ${folder}
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
  DEPENDS brantivo
  COMMENT "Packing ${folder}.zip")
add_custom_target(zip ALL DEPENDS ${CMAKE_BINARY_DIR}/${folder}.zip)
