# Unity build: each library compiles its sources in batches, one compiler run per batch, so the
# headers that most of them share (the engine's, the stage's, the standard library) are parsed and
# their inline code generated once a batch instead of once a file. Names local to a file (anonymous
# namespaces, statics) must then be unique within the library: a clash is a compile error, never a
# silent mix-up. BARN_UNITY=OFF compiles file by file, as a check that every source still includes
# what it uses.
option(BARN_UNITY "Compile each library's sources in batches (unity build)" ON)
set(BARN_UNITY_BATCH 16 CACHE STRING "Sources per batch in the unity build")
# The header that about half of the sources include and that changes most often: the sources that
# include it (or one of the game's headers that include it) are batched apart from the others, so
# that touching it rebuilds only their batches.
set(BARN_UNITY_HUB "engine/world.hpp")

# The #include lines that bring in the hub: its own and those of the headers under src/ that
# include it, read once a configure.
function(barn_unity_hub_includes out)
  get_property(known GLOBAL PROPERTY BARN_UNITY_HUB_INCLUDES SET)
  if(NOT known)
    set(includes "#include \"${BARN_UNITY_HUB}\"")
    file(GLOB_RECURSE headers RELATIVE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/src/*.hpp)
    foreach(h IN LISTS headers)
      file(STRINGS ${CMAKE_SOURCE_DIR}/src/${h} lines REGEX "^#include \"${BARN_UNITY_HUB}\"")
      if(lines)
        list(APPEND includes "#include \"${h}\"")
      endif()
    endforeach()
    set_property(GLOBAL PROPERTY BARN_UNITY_HUB_INCLUDES "${includes}")
  endif()
  get_property(includes GLOBAL PROPERTY BARN_UNITY_HUB_INCLUDES)
  set(${out} "${includes}" PARENT_SCOPE)
endfunction()

function(barn_unity target)
  if(NOT BARN_UNITY)
    return()
  endif()
  get_target_property(srcs ${target} SOURCES)
  get_target_property(dir ${target} SOURCE_DIR)
  barn_unity_hub_includes(hub_includes)
  string(REPLACE ";" "|" hub_pattern "${hub_includes}")
  string(REPLACE "." "\\." hub_pattern "${hub_pattern}")
  set(hub_srcs)
  set(other_srcs)
  foreach(src IN LISTS srcs)
    if(NOT src MATCHES "\\.cpp$")
      continue()
    endif()
    # Read when configuring: a source that starts including the hub later only costs speed until
    # the next configure, never correctness.
    cmake_path(ABSOLUTE_PATH src BASE_DIRECTORY ${dir} OUTPUT_VARIABLE path)
    file(STRINGS ${path} include_lines REGEX "^#include \"")
    set(hub_lines ${include_lines})
    list(FILTER hub_lines INCLUDE REGEX "^(${hub_pattern})$")
    if(hub_lines)
      list(APPEND hub_srcs ${src})
    else()
      list(APPEND other_srcs ${src})
    endif()
  endforeach()
  barn_unity_groups(hub ${hub_srcs})
  barn_unity_groups(rest ${other_srcs})
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
endfunction()

# barn_unity_groups(PREFIX SOURCES...): the sources in batches of BARN_UNITY_BATCH, as unity groups
# PREFIX_0, PREFIX_1, ...; the batches split the sources evenly.
function(barn_unity_groups prefix)
  list(LENGTH ARGN n)
  if(n EQUAL 0)
    return()
  endif()
  math(EXPR batches "(${n} + ${BARN_UNITY_BATCH} - 1) / ${BARN_UNITY_BATCH}")
  set(i 0)
  foreach(src IN LISTS ARGN)
    math(EXPR group "${i} * ${batches} / ${n}")
    set_source_files_properties(${src} PROPERTIES UNITY_GROUP ${prefix}_${group})
    math(EXPR i "${i} + 1")
  endforeach()
endfunction()
