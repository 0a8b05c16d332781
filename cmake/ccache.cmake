# ccache, when installed (scripts/deps installs it): a source compiled before with the same flags and
# headers comes out of the cache, so a header touched but unchanged, a branch switched back, or a
# build folder made anew costs seconds. GCC's precompiled headers are cached only with the
# sloppiness below: their -D flags and __TIME__ are not part of what ccache can compare.
option(BARN_CCACHE "Compile through ccache when it is installed" ON)
if(BARN_CCACHE AND NOT EMSCRIPTEN AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  find_program(BARN_CCACHE_PROGRAM ccache)
  if(BARN_CCACHE_PROGRAM)
    set(CMAKE_CXX_COMPILER_LAUNCHER
        ${CMAKE_COMMAND} -E env CCACHE_SLOPPINESS=pch_defines,time_macros ${BARN_CCACHE_PROGRAM})
  endif()
endif()
