# Computes the asset version, a digest of every file the game loads (the checked-in assets and the
# clips made at build time), and writes it into a small header; the header is touched only when
# the digest changes, so an unchanged build compiles nothing again.
# Run as: cmake -DSOURCE_ASSETS=dir -DBUILD_ASSETS=dir -DOUTPUT=file -P asset_version.cmake
set(listing "")
foreach(root IN ITEMS "${SOURCE_ASSETS}" "${BUILD_ASSETS}")
  if(NOT IS_DIRECTORY "${root}")
    continue()
  endif()
  file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${root}" "${root}/*")
  list(SORT files)
  foreach(f IN LISTS files)
    # What is not shipped (the generators' scripts, the notes) does not make another version.
    if(f MATCHES "\\.py$" OR f MATCHES "(^|/)README\\.md$")
      continue()
    endif()
    file(SHA256 "${root}/${f}" digest)
    string(APPEND listing "${f} ${digest}\n")
  endforeach()
endforeach()
string(SHA256 total "${listing}")
string(SUBSTRING "${total}" 0 16 short)
set(text "#pragma once\n\n// Made at build time from the assets' content: a replay names the assets it was played with.\nnamespace app {\ninline constexpr const char* asset_version = \"${short}\";\n}  // namespace app\n")
file(WRITE "${OUTPUT}.new" "${text}")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
