# Table names past the edge, run as a test (tests/CMakeLists.txt):
#   cmake -DSOURCE_DIR=<src> -P CheckTableNames.cmake
# Past the edge where a name comes in, a catalog table travels as a catalog::TableRef: its
# name's letter case is settled once, by TableRef::named. This check reads every line of the
# sources (.cpp, .hpp, .def, .inc) that folds a text's case (domain::ascii_lower,
# domain::equals_ascii_ci) with a table in what it folds, and refuses it unless its file is an
# edge listed below, or lies in an edge folder, with what comes in there.
# Each refused line is "path:line: text"; the last line counts them, and the script fails when
# there are any.

cmake_minimum_required(VERSION 3.25)

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "CheckTableNames.cmake: SOURCE_DIR not set")
endif()
get_filename_component(SOURCE_DIR "${SOURCE_DIR}" ABSOLUTE)

# The files (and folders, ending in "/") where table names come in, and what comes in.
set(edges
  # Days, clocks, compositions, rules and filters as the desktop program and the playout
  # system stored them: a row's table_element names its table with the channel's prefix, in
  # the case it was written, and a rule's or a filter's table likewise.
  schedule/
  generate/
  catalog/clocks/
  catalog/filters/filter_elements.cpp
  catalog/filters/sheet_checks.cpp
  catalog/mysql/clock_db/
  catalog/mysql/composition_db/
  catalog/mysql/daily_db/
  catalog/mysql/generation_db/
  # A channel's settings of reference, keyed by the table their setting names, and the tables
  # of a channel copy with the IDs it maps, by SQL name.
  catalog/channels/channel_refs.cpp
  catalog/chcopy/
  # SQL names: a table's name with the catalog's prefix, the tables a schema lists, the keys
  # of the change stamps.
  catalog/mysql/core/table_names.cpp
  catalog/mysql/restore_db/schema_swap_db.cpp
  db/last_update.cpp
  # Rows of stored days, clocks, compositions and logs, which name their table as the desktop
  # program wrote it, with the channel's prefix.
  engine/generation/daily_creation.cpp
  engine/playlists/playlist_save.cpp
  engine/schedule/schedule_refresh.cpp
  engine/schedule/schedule_export.cpp
  engine/schedule/schedule_grid.cpp
  engine/clocks/clock_edits.cpp
  engine/compositions/composition_grid.cpp
  engine/logs/transmitted_log.cpp
  # SQL names: the tables a schema lists, a table's name with the catalog's prefix.
  engine/database/backup_restore.cpp
  engine/grids/row_color_source.cpp
  engine/schedule/day_export.cpp
  engine/schedule/day_export_reads.cpp
  # Names a client sends: a filter's archive, the tables of a channel copy, the source of a
  # segment import and the target of a send, in the refusals that repeat them.
  engine/filters/filter_sheet_help.cpp
  engine/transfers/channel_copy_job.cpp
  engine/transfers/transfer_options.cpp
  engine/imports/segment_import.cpp
  # A field named "table_element", not a table.
  engine/sheets/save_elements.cpp
  catalog/mysql/multi_db/edit_elements.cpp
  # Where a name becomes a table: TableRef::named finds the row whatever the name's case.
  catalog/tables/table_traits.cpp
  # Stored rows again (a day's, a clock's or a filter's table_element, with the channel's
  # prefix), and the tables a catalog file names, in the case the file wrote them.
  catalog/tables/table_kinds.cpp
  catalog/memory/memory_catalog.cpp
)

set(edge_files)
set(edge_folders)
foreach(edge IN LISTS edges)
  if(edge MATCHES "/$")
    list(APPEND edge_folders "${edge}")
  else()
    list(APPEND edge_files "${edge}")
  endif()
endforeach()

set(refused 0)
file(GLOB_RECURSE sources RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*.cpp" "${SOURCE_DIR}/*.hpp" "${SOURCE_DIR}/*.def"
     "${SOURCE_DIR}/*.inc")
list(SORT sources)
foreach(source IN LISTS sources)
  if(source IN_LIST edge_files)
    continue()
  endif()
  set(in_edge_folder FALSE)
  foreach(folder IN LISTS edge_folders)
    string(FIND "${source}" "${folder}" at)
    if(at EQUAL 0)
      set(in_edge_folder TRUE)
    endif()
  endforeach()
  if(in_edge_folder)
    continue()
  endif()
  # One list element per line: the characters a CMake list treats as its own are put aside.
  file(READ "${SOURCE_DIR}/${source}" content)
  string(REPLACE ";" "<semicolon>" content "${content}")
  string(REPLACE "[" "<open>" content "${content}")
  string(REPLACE "]" "<close>" content "${content}")
  string(REPLACE "\\" "<backslash>" content "${content}")
  string(REPLACE "\n" ";" lines "${content}")
  set(number 0)
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    string(TOLOWER "${line}" lower)
    if(lower MATCHES "(ascii_lower|equals_ascii_ci)\\([^)]*table")
      string(STRIP "${line}" text)
      string(REPLACE "<semicolon>" ";" text "${text}")
      string(REPLACE "<open>" "[" text "${text}")
      string(REPLACE "<close>" "]" text "${text}")
      string(REPLACE "<backslash>" "\\" text "${text}")
      message(STATUS "${source}:${number}: ${text}")
      math(EXPR refused "${refused} + 1")
    endif()
  endforeach()
endforeach()

message(STATUS "${refused} table names folded past the edge")
if(refused GREATER 0)
  message(FATAL_ERROR "table names folded past the edge")
endif()
