# web.cmake - the browser build, included by the top CMakeLists.txt when
# configured with emcmake (scripts/web.sh).
#
# Builds the game's own libraries over the web back end and links them into
# knotrunner.js + knotrunner.wasm, with the data folder of a desktop build
# (KNOTRUNNER_DATA, made by its `assets` target) packed into knotrunner.data.
# The site folder (KNOTRUNNER_SITE) gets those, our own index.html and the
# licence texts. Sleeping yields to the browser through ASYNCIFY.

set(KNOTRUNNER_DATA "" CACHE PATH "The Files/ folder of a desktop build")
set(KNOTRUNNER_SITE ${CMAKE_BINARY_DIR}/site CACHE PATH "Where the finished site goes")
set(KNOTRUNNER_STB_INCLUDE /usr/include/stb CACHE PATH "Holds stb_image.h (Debian libstb-dev)")
if(NOT EXISTS "${KNOTRUNNER_DATA}/271")
  message(FATAL_ERROR "KNOTRUNNER_DATA must name a desktop build's Files/ folder (got '${KNOTRUNNER_DATA}')")
endif()
if(NOT EXISTS "${KNOTRUNNER_STB_INCLUDE}/stb_image.h")
  message(FATAL_ERROR "stb headers not found: install the Debian package libstb-dev")
endif()

set(DATA_DIR ${KNOTRUNNER_DATA})
include(GNUInstallDirs)

add_subdirectory(platform)
add_subdirectory(core)
add_subdirectory(audio)
add_subdirectory(settings)
add_subdirectory(scores)
add_subdirectory(game)

set(WEB_DIR ${CMAKE_SOURCE_DIR}/platform/web)
add_executable(knotrunner game/main.cpp)
target_link_libraries(knotrunner PRIVATE game)
set_target_properties(knotrunner PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${KNOTRUNNER_SITE})
# The packed data changes when any file in the data folder does.
file(GLOB_RECURSE WEB_DATA_FILES CONFIGURE_DEPENDS ${KNOTRUNNER_DATA}/271/* ${KNOTRUNNER_DATA}/Common/*)
set_property(TARGET knotrunner APPEND PROPERTY LINK_DEPENDS ${WEB_DIR}/page.js ${WEB_DATA_FILES})
# Only what the game reads is packed: no log, settings or scores of the
# desktop build that made the data.
target_link_options(knotrunner PRIVATE
  -sASYNCIFY=1
  -sASYNCIFY_STACK_SIZE=65536
  -sALLOW_MEMORY_GROWTH=1
  -sINITIAL_MEMORY=67108864
  -sMIN_WEBGL_VERSION=1
  -sMAX_WEBGL_VERSION=1
  -sENVIRONMENT=web
  "-sEXPORTED_RUNTIME_METHODS=['FS','IDBFS']"
  -lidbfs.js
  -lopenal
  -lGL
  "SHELL:--pre-js ${WEB_DIR}/page.js"
  "SHELL:--preload-file ${KNOTRUNNER_DATA}/271@/Files/271"
  "SHELL:--preload-file ${KNOTRUNNER_DATA}/Common@/Files/Common")

add_custom_command(TARGET knotrunner POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${WEB_DIR}/index.html ${KNOTRUNNER_SITE}/index.html
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${KNOTRUNNER_DATA}/Common/knotrunner.png ${KNOTRUNNER_SITE}/icon.png
  VERBATIM)
