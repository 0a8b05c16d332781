# Precompiled headers: the standard and third-party headers that most of the game's sources include,
# parsed once per set instead of once per source. Only headers that never change with the game go
# here: one of the game's own headers would make touching it rebuild everything. Every source keeps
# its own #includes, so the build with BARN_PCH=OFF still compiles (build it so after adding one).
option(BARN_PCH "Precompile the common standard and library headers" ON)
if(EMSCRIPTEN)
  set(BARN_PCH OFF)  # the browser build compiles as it always did
endif()

set(BARN_PCH_STD <algorithm> <array> <cmath> <cstdint> <functional> <map> <memory> <optional>
    <string> <string_view> <utility> <vector>)

# barn_pch(TARGET OWNER SET...): TARGET uses the header set precompiled by OWNER (the first target
# to name a set owns it; the others reuse its copy, their flags being the same).
function(barn_pch target owner)
  if(NOT BARN_PCH)
    return()
  endif()
  if(target STREQUAL owner)
    target_precompile_headers(${target} PRIVATE ${ARGN})
  else()
    target_precompile_headers(${target} REUSE_FROM ${owner})
  endif()
endfunction()
