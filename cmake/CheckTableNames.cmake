# Table names written as text where the code folds a text's case, run as a test
# (tests/CMakeLists.txt):
#   cmake -DSOURCE_DIR=<src> -P CheckTableNames.cmake
# A table is a catalog::TableRef: the questions about it take one, a name that comes in is
# resolved by TableRef::named (the one place its case is folded), a stored row's table is a
# RowTable, and a table written in the code is TableRef("songs"), checked when compiled. What
# the types cannot say is a table compared as text by hand: a case fold (ascii_lower,
# ascii_upper, equals_ascii_ci, to_lower_unicode, to_upper_unicode) given the name of a table
# of table_traits.def written as text (as its row writes it), or whose result is compared
# with one; and TableRef::named given a name written as text, which TableRef("...") would
# check when compiled. "channel" and "source" are column names too: with them a fold counts
# only where what it folds is named a table. A fold is read within its line (a folded text
# kept in a variable and compared later is not seen). This check reads every line of the
# sources (.cpp, .hpp, .def, .inc); each refused line is "path:line: text", the last line
# counts them, and the script fails when there are any.

cmake_minimum_required(VERSION 3.25)

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "CheckTableNames.cmake: SOURCE_DIR not set")
endif()
get_filename_component(SOURCE_DIR "${SOURCE_DIR}" ABSOLUTE)

# The tables' names, from the table of tables.
file(STRINGS "${SOURCE_DIR}/catalog/tables/table_traits.def" rows REGEX "^NUV_TABLE\\(\"")
set(tables)
foreach(row IN LISTS rows)
  string(REGEX MATCH "^NUV_TABLE\\(\"([a-z_]+)\"" found "${row}")
  list(APPEND tables "${CMAKE_MATCH_1}")
endforeach()
list(LENGTH tables table_count)
if(table_count EQUAL 0)
  message(FATAL_ERROR "CheckTableNames.cmake: no table in ${SOURCE_DIR}/catalog/tables/table_traits.def")
endif()

# A fold's call, its arguments holding at most one level of parentheses; and a name written
# as text compared with what follows or precedes it.
set(fold_call "(ascii_lower|ascii_upper|equals_ascii_ci|to_lower_unicode|to_upper_unicode)\\(([^()]|\\([^()]*\\))*\\)")
set(compared "[ \t]*[!=]=[ \t]*\"[a-z_]+\"")
set(compared_before "\"[a-z_]+\"[ \t]*[!=]=[ \t]*([A-Za-z_]+::)*")

# Whether the text names a table written as text, as its row names it ("songs"; "Songs" is
# a caption, "RecycleBin" a folder).
function(names_a_table text context out)
  set(${out} FALSE PARENT_SCOPE)
  string(REGEX MATCHALL "\"[a-z_]+\"" literals "${text}")
  string(TOLOWER "${context}" lower_context)
  foreach(literal IN LISTS literals)
    string(REPLACE "\"" "" name "${literal}")
    if(NOT name IN_LIST tables)
      continue()
    endif()
    if((name STREQUAL "channel" OR name STREQUAL "source") AND NOT lower_context MATCHES "table")
      continue()
    endif()
    set(${out} TRUE PARENT_SCOPE)
    return()
  endforeach()
endfunction()

set(refused 0)
file(GLOB_RECURSE sources RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*.cpp" "${SOURCE_DIR}/*.hpp" "${SOURCE_DIR}/*.def"
     "${SOURCE_DIR}/*.inc")
list(SORT sources)
foreach(source IN LISTS sources)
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
    set(named FALSE)
    if(line MATCHES "TableRef::named\\([ \t]*\"")
      set(named TRUE)
    endif()
    if(NOT named AND line MATCHES "(ascii_lower|ascii_upper|equals_ascii_ci|to_lower_unicode|to_upper_unicode)\\(")
      # A table's name among a fold's arguments, or compared with what it gives (either side).
      string(REGEX MATCHALL "(${compared_before})?${fold_call}(${compared})?" calls "${line}")
      foreach(call IN LISTS calls)
        names_a_table("${call}" "${call}" named)
        if(named)
          break()
        endif()
      endforeach()
    endif()
    if(named)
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

message(STATUS "${refused} table names compared as text")
if(refused GREATER 0)
  message(FATAL_ERROR "table names compared as text")
endif()
