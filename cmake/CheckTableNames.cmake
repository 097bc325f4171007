# Table names past the edge, run as a test (tests/CMakeLists.txt):
#   cmake -DSOURCE_DIR=<src> -P CheckTableNames.cmake
# In the engine, the server, the protocol and the catalog's grids, sheets, tables, imports and
# sends a catalog table travels as a catalog::TableRef: its name's letter case is settled once,
# by TableRef::named, where the name comes in. This check reads every line of those folders that
# folds a text's case (domain::ascii_lower, domain::equals_ascii_ci) with a table in what it
# folds, and refuses it unless its file is an edge listed below, with what comes in there.
# Each refused line is "path:line: text"; the last line counts them, and the script fails when
# there are any.

cmake_minimum_required(VERSION 3.25)

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "CheckTableNames.cmake: SOURCE_DIR not set")
endif()
get_filename_component(SOURCE_DIR "${SOURCE_DIR}" ABSOLUTE)

set(scanned engine server protocol
  # The catalog's tables, the grids' and sheets' reads and writes, and the in-memory catalog.
  catalog/tables catalog/sheet catalog/library catalog/columns catalog/memory
  catalog/mysql/table_db catalog/mysql/sheet_db catalog/mysql/tree_db catalog/mysql/packet_db
  catalog/mysql/multi_db
  # Imports of media, commercials and external data.
  catalog/import catalog/extdata catalog/mysql/import_db catalog/mysql/extdata_db
  # Sends of elements to other channels.
  catalog/send catalog/mysql/send_db)

# The files where table names come in, and what comes in.
set(edges
  # Rows of stored days, clocks, compositions and logs, which name their table as the desktop
  # program wrote it, with the channel's prefix.
  engine/generation/daily_creation.cpp
  engine/playlists/playlist_save.cpp
  engine/schedule/schedule_refresh.cpp
  engine/schedule/schedule_export.cpp
  engine/schedule/schedule_grid.cpp
  engine/clocks/clock_edits.cpp
  engine/clocks/clock_grid.cpp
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

set(refused 0)
foreach(folder IN LISTS scanned)
  file(GLOB_RECURSE sources RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/${folder}/*.cpp" "${SOURCE_DIR}/${folder}/*.hpp")
  list(SORT sources)
  foreach(source IN LISTS sources)
    if(source IN_LIST edges)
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
endforeach()

message(STATUS "${refused} table names folded past the edge")
if(refused GREATER 0)
  message(FATAL_ERROR "table names folded past the edge")
endif()
