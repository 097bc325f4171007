# Precompiled headers for the components: the standard library headers most of their units
# include, and {fmt}. The set is compiled once, by a small object library with exactly the
# components' flags, and every component reuses it (REUSE_FROM) instead of compiling it again:
# about 0.3 s less a unit. GCC takes a precompiled header only when the unit's flags match the
# ones it was made with (-Winvalid-pch, an error under NUV_WERROR, says when they do not), so a
# source compiled with flags of its own (the Beast files) leaves it out with
# SKIP_PRECOMPILE_HEADERS. Only headers from outside the project, so that a change to the
# project's own headers never rebuilds everything. ccache caches the units that use it with
# the sloppiness set in the top-level CMakeLists.txt.
#
# The test programs have none: their units spend their time generating code (gtest's and
# nlohmann-json's templates under both sanitizers), and a set with GoogleTest, gmock and
# nlohmann-json (156 MB) took as long to load as the headers took to read.
if(NUV_BUILD_FUZZ)
  set(NUV_PCH_DEFAULT OFF)  # the fuzz build (clang) reads the headers
else()
  set(NUV_PCH_DEFAULT ON)
endif()
option(NUV_PCH "Precompile the standard library and {fmt} headers of the components" ${NUV_PCH_DEFAULT})

if(NUV_PCH)
  # Every target links {fmt}, so that every unit is compiled with the definitions the
  # precompiled header saw.
  target_link_libraries(nuv_flags INTERFACE fmt::fmt)
  add_library(nuv_pch_component OBJECT ${PROJECT_SOURCE_DIR}/cmake/pch_component.cpp)
  target_link_libraries(nuv_pch_component PRIVATE nuv_flags)
  target_precompile_headers(nuv_pch_component PRIVATE
    <algorithm> <array> <charconv> <chrono> <cstddef> <cstdint> <filesystem> <functional> <limits>
    <map> <memory> <optional> <span> <string> <string_view> <system_error> <unordered_map>
    <unordered_set> <utility> <variant> <vector> <fmt/format.h>)
endif()

# nuv_use_pch(target): the target's units start from the components' set.
function(nuv_use_pch target)
  if(NUV_PCH)
    target_precompile_headers(${target} REUSE_FROM nuv_pch_component)
  endif()
endfunction()
