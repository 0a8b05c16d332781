# Unity build: each library compiles its sources in batches, one compiler run per batch, so the
# headers that most of them share (the engine's, the stage's, the standard library) are parsed once
# a batch instead of once a file. Names local to a file (anonymous namespaces, statics) must then be
# unique within the library: a clash is a compile error, never a silent mix-up. BARN_UNITY=OFF
# compiles file by file, as a check that every source still includes what it uses.
option(BARN_UNITY "Compile each library's sources in batches (unity build)" ON)
set(BARN_UNITY_BATCH 16 CACHE STRING "Sources per batch in the unity build")

function(barn_unity target)
  if(BARN_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${BARN_UNITY_BATCH})
  endif()
endfunction()
