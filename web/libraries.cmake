# The browser build's libraries: the static prefix that scripts/web-prefix builds with emscripten
# (BARN_WEB_PREFIX), under the same target names as the native packages give.
if(NOT BARN_WEB_PREFIX)
  message(FATAL_ERROR "the browser build needs -DBARN_WEB_PREFIX=<the prefix scripts/web-prefix prints>")
endif()
list(APPEND CMAKE_FIND_ROOT_PATH ${BARN_WEB_PREFIX})
list(APPEND CMAKE_PREFIX_PATH ${BARN_WEB_PREFIX})

find_package(box2d REQUIRED)
find_package(pugixml REQUIRED)
find_package(nlohmann_json REQUIRED)

function(barn_web_library target)
  add_library(${target} INTERFACE IMPORTED GLOBAL)
  set(libs)
  foreach(name IN LISTS ARGN)
    list(APPEND libs ${BARN_WEB_PREFIX}/lib/lib${name}.a)
  endforeach()
  set_target_properties(${target} PROPERTIES INTERFACE_LINK_LIBRARIES "${libs}"
    INTERFACE_INCLUDE_DIRECTORIES "${BARN_WEB_PREFIX}/include;${BARN_WEB_PREFIX}/include/SDL2")
endfunction()
barn_web_library(SQLite::SQLite3 sqlite3)
barn_web_library(ZLIB::ZLIB z)
barn_web_library(SDL2::SDL2 SDL2)
# Order matters for static links: each library before the ones it uses.
barn_web_library(PkgConfig::SDL2X SDL2_image SDL2_ttf SDL2_mixer harfbuzz freetype SDL2)

# Every source of the build sees the standard library fills; <coroutine> comes from there too.
set(BARN_WEB_FILLS ${CMAKE_SOURCE_DIR}/src/app/web/libcxx)
# clang 14 warns of the std::experimental coroutine names that library still needs.
add_compile_options(-fwasm-exceptions "SHELL:-include ${BARN_WEB_FILLS}/std_fill.hpp"
                    -Wno-deprecated-experimental-coroutine)
set(CMAKE_CXX_FLAGS_RELEASE "-O2 -DNDEBUG")
include_directories(BEFORE SYSTEM ${BARN_WEB_FILLS})

# In the page the assets are one folder of the packed file system.
set(BARN_ASSET_DIR /assets)
set(BARN_BUILD_ASSET_DIR /assets)
add_custom_target(audio_assets)
