# The browser build: the app compiled with emcc into build-web/site/ (brivolen.js, brivolen.wasm,
# brivolen.data with the assets, tracks/ with the relaxation tracks as plain files). Every
# library is a static one that web/deps/build made from Debian's sources into the prefix; none
# of emscripten's own ports is used (they would download from the internet). Only the app is
# built here: no tests, benchmarks or back end.

if(NOT DEFINED BRIVOLEN_WEB_PREFIX)
  if(DEFINED ENV{BRIVOLEN_WEB_PREFIX})
    set(BRIVOLEN_WEB_PREFIX $ENV{BRIVOLEN_WEB_PREFIX})
  else()
    message(FATAL_ERROR "BRIVOLEN_WEB_PREFIX is not set: run web/build, which sources web/deps/env.sh")
  endif()
endif()
set(_prefix ${BRIVOLEN_WEB_PREFIX})
set(BRIVOLEN_SITE_DIR ${CMAKE_BINARY_DIR}/site)
set(BRIVOLEN_ASSET_OUT ${CMAKE_BINARY_DIR}/assets)

# Exceptions are caught in the app (a script's bad number, a content table's bad entry), so the
# browser build keeps catching them, at compile and link time alike.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)

# A static library of the prefix, by its file name; the first of several names that is there.
function(brivolen_web_library var)
  foreach(name ${ARGN})
    if(EXISTS ${_prefix}/lib/${name})
      set(${var} ${_prefix}/lib/${name} PARENT_SCOPE)
      return()
    endif()
  endforeach()
  message(FATAL_ERROR "${ARGN} is missing from ${_prefix}/lib: run web/deps/build")
endfunction()
# The same for a library that may be absent (one libsndfile brings only where it was built with it).
function(brivolen_web_optional_libraries var)
  set(found)
  foreach(name ${ARGN})
    if(EXISTS ${_prefix}/lib/${name})
      list(APPEND found ${_prefix}/lib/${name})
    endif()
  endforeach()
  set(${var} ${found} PARENT_SCOPE)
endfunction()

brivolen_web_library(WEB_SDL2 libSDL2.a)
brivolen_web_library(WEB_SDL2_TTF libSDL2_ttf.a)
brivolen_web_library(WEB_FREETYPE libfreetype.a)
brivolen_web_library(WEB_HARFBUZZ libharfbuzz.a)
brivolen_web_library(WEB_PNG libpng16.a libpng.a)
brivolen_web_library(WEB_Z libz.a)
brivolen_web_library(WEB_SQLITE libsqlite3.a)
brivolen_web_library(WEB_SNDFILE libsndfile.a)
brivolen_web_library(WEB_SAMPLERATE libsamplerate.a)
brivolen_web_library(WEB_BOX2D libbox2d.a)
brivolen_web_library(WEB_XML2 libxml2.a)
brivolen_web_library(WEB_SODIUM libsodium.a)
brivolen_web_library(HPDF_LIBRARY libhpdfs.a libhpdf.a)
set(HPDF_INCLUDE_DIR ${_prefix}/include)
set(HPDF_DEPENDENCIES ${WEB_PNG} ${WEB_Z})
brivolen_web_optional_libraries(WEB_SNDFILE_DEPS libmpg123.a libmp3lame.a libFLAC.a libvorbisenc.a
  libvorbis.a libogg.a libopus.a)

set(_webIncludes ${_prefix}/include ${_prefix}/include/SDL2 ${_prefix}/include/freetype2
  ${_prefix}/include/harfbuzz ${_prefix}/include/libxml2)
# nlohmann JSON is header-only: Debian's installed headers, alone, so no other header of the
# machine is ever seen by the browser build.
set(_jsonIncludes ${CMAKE_BINARY_DIR}/json-include)
file(MAKE_DIRECTORY ${_jsonIncludes})
if(NOT EXISTS ${_jsonIncludes}/nlohmann)
  file(CREATE_LINK /usr/include/nlohmann ${_jsonIncludes}/nlohmann SYMBOLIC)
endif()

# The engine without the desktop host, the modules' desktop back ends and the libraries the
# desktop opens on first use (libcurl, libxml2): the browser build links libxml2 in and talks HTTP through fetch. The
# physics solver is linked in as well, and the headless driver's script code serves the page's.
file(GLOB_RECURSE ENGINE_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/engine/*.cpp)
list(FILTER ENGINE_SOURCES EXCLUDE REGEX
  "/src/engine/[a-z]+/desktop/|/src/engine/net/Curl[A-Za-z]*\\.cpp$|/src/engine/native/XmlLibrary\\.cpp$")
add_library(brivolen_engine STATIC ${ENGINE_SOURCES})
target_include_directories(brivolen_engine PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_include_directories(brivolen_engine SYSTEM PUBLIC ${_webIncludes} ${_jsonIncludes})
target_link_libraries(brivolen_engine PUBLIC ${WEB_SDL2_TTF} ${WEB_SDL2} ${WEB_HARFBUZZ}
  ${WEB_FREETYPE} ${WEB_PNG} ${WEB_SNDFILE} ${WEB_SNDFILE_DEPS} ${WEB_SAMPLERATE} ${WEB_BOX2D}
  ${WEB_XML2} ${WEB_Z})
target_compile_definitions(brivolen_engine PRIVATE BRIVOLEN_MODULE_DIR="/")

file(GLOB_RECURSE APP_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/app/*.cpp)
list(REMOVE_ITEM APP_SOURCES ${CMAKE_SOURCE_DIR}/src/app/main.cpp)
# The report's code is built by cmake/DiaryPdf.cmake, with the back end the build chose.
list(FILTER APP_SOURCES EXCLUDE REGEX "/src/app/pdf/")
add_library(brivolen_app STATIC ${APP_SOURCES})
target_link_libraries(brivolen_app PUBLIC brivolen_engine ${WEB_SQLITE} ${WEB_SODIUM})
include(${CMAKE_SOURCE_DIR}/cmake/DiaryPdf.cmake)
target_compile_definitions(brivolen_app PUBLIC BRIVOLEN_VERSION="${PROJECT_VERSION}")

include(${CMAKE_SOURCE_DIR}/cmake/Assets.cmake)

# The assets go into brivolen.data, preloaded before the app starts, all but the three tracks:
# they are plain files in site/tracks/, fetched the first time one is played.
add_custom_target(brivolen_site_tracks ALL
  COMMAND ${CMAKE_COMMAND} -E make_directory ${BRIVOLEN_SITE_DIR}/tracks
  COMMAND ${CMAKE_COMMAND} -E copy ${BRIVOLEN_ASSET_OUT}/sounds/rapid.mp3
          ${BRIVOLEN_ASSET_OUT}/sounds/anxiety.mp3 ${BRIVOLEN_ASSET_OUT}/sounds/relax.mp3
          ${BRIVOLEN_SITE_DIR}/tracks/
  DEPENDS brivolen_assets
  VERBATIM)
add_dependencies(brivolen_site_tracks brivolen_assets)

add_executable(brivolen ${CMAKE_SOURCE_DIR}/src/app/main.cpp)
target_link_libraries(brivolen PRIVATE brivolen_app)
set_target_properties(brivolen PROPERTIES OUTPUT_NAME brivolen SUFFIX ".js"
  RUNTIME_OUTPUT_DIRECTORY ${BRIVOLEN_SITE_DIR})
add_dependencies(brivolen brivolen_assets brivolen_site_tracks)
# A changed asset makes brivolen.data anew, which the link writes.
set(_preloaded ${_assetOutputs})
list(FILTER _preloaded EXCLUDE REGEX "\\.mp3$")
set_property(TARGET brivolen APPEND PROPERTY LINK_DEPENDS ${_preloaded})
# Audio needs these two of emscripten's library functions. They go through a file: a "$" on
# the link line would be taken by the shell.
set(_libraryFuncs ${CMAKE_BINARY_DIR}/library-funcs.json)
file(WRITE ${_libraryFuncs} "[\"$autoResumeAudioContext\", \"$dynCall\"]\n")
target_link_options(brivolen PRIVATE
  -sALLOW_MEMORY_GROWTH=1
  -sMINIFY_HTML=0
  "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${_libraryFuncs}"
  "-sEXPORTED_RUNTIME_METHODS=['ccall','cwrap','UTF8ToString','stringToUTF8','lengthBytesUTF8']"
  "-sEXPORTED_FUNCTIONS=['_main','_malloc','_free']"
  -sENVIRONMENT=web
  -lidbfs.js
  "SHELL:--preload-file ${BRIVOLEN_ASSET_OUT}@/assets"
  "SHELL:--exclude-file '*.mp3'")

# The page's own files, copied as they are.
if(EXISTS ${CMAKE_SOURCE_DIR}/web/static)
  add_custom_target(brivolen_site_static ALL
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_SOURCE_DIR}/web/static ${BRIVOLEN_SITE_DIR}
    VERBATIM)
endif()
if(EXISTS ${CMAKE_SOURCE_DIR}/web/dev.html)
  add_custom_target(brivolen_site_dev ALL
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/web/dev.html ${BRIVOLEN_SITE_DIR}/dev.html
    VERBATIM)
endif()
