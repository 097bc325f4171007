#pragma once
// The in-memory catalog file: one JSON document that gives the in-memory catalog all of its
// tables, each with its identity (name, caption, group), its complete grid (columns and
// rows) and optionally the time of its last change. Read once at program start.
//
// Every record may be a JSON object with named members or an array holding the members'
// values in their listed order, from which members that are not required may be left out at
// the end. Unknown members of an object are skipped; a member given twice, a missing
// required member, a wrong type or an unknown word refuses the whole file. So do a row
// whose number of cells differs from the number of columns and a date format that is no
// strftime pattern: the grids assume one cell per column and valid patterns, so such a
// file is refused with the table it concerns rather than read half-right.

#include "catalog/memory/memory_catalog.hpp"
#include "domain/result.hpp"

#include <string>
#include <string_view>

namespace nuv::catalog::memory {

// The catalog of a file's text, or what is wrong with it: a syntax error with its line and
// column ("syntax error while parsing value ... at line 3, column 7"), or the record where
// reading stopped and why ("tables[1] (songs): data.schema.columns[2]: missing field
// `caption`", "tabella songs: la riga 5 ha 3 celle, le colonne sono 4").
Result<MemoryCatalog, std::string> read_catalog_file(std::string_view text);

// Whether a strftime pattern has only known conversions: '%' followed by one of
// aAbBcCdDeFgGhHIjmMnprRStTuUVwWxXyYzZ%, optionally with the E or O modifier where the
// C library accepts one. A lone '%' at the end is not one.
bool valid_date_pattern(std::string_view pattern);

}  // namespace nuv::catalog::memory
