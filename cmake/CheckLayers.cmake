# The layers checked on the sources' includes, run as a test (tests/CMakeLists.txt):
#   cmake -DSOURCE_DIR=<src> -P CheckLayers.cmake
# The link order keeps a component from calling code above it, but an include of a header
# above compiles as long as what it uses is inline: this check reads every include of
# src/ and refuses
# - a component's include of a component above it in the link order (domain ← config ←
#   {grid, db} ← catalog ← protocol ← schedule ← generate ← engine ← server);
# - an include of the catalog's backends (catalog/mysql/, catalog/memory/) outside them and
#   program start (server/);
# - in the engine, an include of a module (engine/<module>/) from site/, which is below
#   everything of the engine, or from core/, which the modules stand on: core/ includes
#   only core/ and site/. What the core needs of a module is a hook the host lists
#   (engine/core/module_hooks.hpp);
# - in the engine, an include of a module from a module below it in engine_modules: each
#   module includes only those before it, so no two modules reach each other.
# Each refused include is one line "path: include "..." reason"; the last line counts
# them, and the script fails when there are any.

cmake_minimum_required(VERSION 3.25)

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "CheckLayers.cmake: SOURCE_DIR not set")
endif()

# Each component and the components it may include, itself included.
set(allowed_domain domain)
set(allowed_config domain config)
set(allowed_grid domain config grid)
set(allowed_db domain db)
set(allowed_catalog domain config grid db catalog)
set(allowed_protocol ${allowed_catalog} protocol)
set(allowed_schedule ${allowed_protocol} schedule)
set(allowed_generate ${allowed_schedule} generate)
set(allowed_engine ${allowed_generate} engine)
set(allowed_server ${allowed_engine} server)
set(components domain config grid db catalog protocol schedule generate engine server)

# The engine's modules, lowest first. A module may include the modules before it; the host,
# which lists every module's commands and hooks, comes last. Modules written in one entry
# ("a b") would share a place and might include each other; none do.
set(engine_modules site core grids devmgr logs media recycle session clocks tools templates playlists
    compositions schedule generation sheets filters packets imports play transfers setup database host)
set(rank 0)
foreach(entry IN LISTS engine_modules)
  string(REPLACE " " ";" names "${entry}")
  foreach(name IN LISTS names)
    set(engine_rank_${name} ${rank})
  endforeach()
  math(EXPR rank "${rank} + 1")
endforeach()

file(GLOB_RECURSE sources RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*.hpp" "${SOURCE_DIR}/*.cpp" "${SOURCE_DIR}/*.def")
list(SORT sources)
set(refused 0)
foreach(source IN LISTS sources)
  string(REGEX MATCH "^[^/]+" component "${source}")
  if(NOT component IN_LIST components)
    continue()
  endif()
  file(STRINGS "${SOURCE_DIR}/${source}" lines REGEX "^[ \t]*#[ \t]*include")
  foreach(line IN LISTS lines)
    if(NOT line MATCHES "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\"")
      continue()
    endif()
    set(included "${CMAKE_MATCH_1}")
    string(REGEX MATCH "^[^/]+" target "${included}")
    set(reason "")
    if(target IN_LIST components AND NOT target IN_LIST allowed_${component})
      set(reason "runs against the link order: ${component} is below ${target}")
    elseif(included MATCHES "^catalog/(mysql|memory)/" AND NOT source MATCHES "^(catalog/mysql|catalog/memory|server)/")
      set(reason "reaches a catalog backend, which only program start links")
    elseif(source MATCHES "^engine/site/" AND included MATCHES "^engine/" AND NOT included MATCHES "^engine/site/")
      set(reason "reaches above engine/site, which the whole engine stands on")
    elseif(source MATCHES "^engine/core/" AND included MATCHES "^engine/" AND NOT included MATCHES "^engine/(core|site)/")
      set(reason "reaches a module from engine/core, which the modules stand on: give the core a hook instead")
    elseif(source MATCHES "^engine/([^/]+)/" AND included MATCHES "^engine/([^/]+)/")
      string(REGEX MATCH "^engine/([^/]+)/" _ "${source}")
      set(from "${CMAKE_MATCH_1}")
      string(REGEX MATCH "^engine/([^/]+)/" _ "${included}")
      set(to "${CMAKE_MATCH_1}")
      if(NOT DEFINED engine_rank_${from} OR NOT DEFINED engine_rank_${to})
        set(reason "names an engine module that engine_modules does not place")
      elseif(engine_rank_${to} GREATER engine_rank_${from})
        set(reason "reaches engine/${to}, which stands above engine/${from}")
      endif()
    endif()
    if(reason)
      message(STATUS "${source}: include \"${included}\" ${reason}")
      math(EXPR refused "${refused} + 1")
    endif()
  endforeach()
endforeach()
message(STATUS "${refused} includes against the layers")
if(refused GREATER 0)
  message(FATAL_ERROR "includes against the layers")
endif()
