#pragma once
// The element lookups of the playlist file readers: a cache that asks the catalog once per
// code and table during one reading of a file, and the search of a looked-up row by its code.

#include "catalog/tables/row_map.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nuv::schedule {

using catalog::RowMap;

// The catalog rows of an element given a code and a table text; an empty list when there
// are none or the catalog fails. The readers pass their lookup object's rows_in_category;
// an empty function finds nothing.
using ElementRowsLookup = std::function<std::vector<RowMap>(std::string_view code, std::string_view table)>;

// Owned by one run of a playlist file reader. An entry is known by its place in the list;
// a failed lookup stays cached as an entry without rows.
struct ElementLookupCache {
    struct Entry {
        std::string code;
        std::string table;
        std::vector<RowMap> rows;
        std::int64_t position = -1;  // the reader's cursor in rows, before the first at the start
    };
    std::vector<Entry> entries;
};

// The place of the entry for the code and table, asking the lookup only when no entry has
// exactly that code and table. An empty table with a code equal to `second` without regard
// to ASCII case (the readers pass the code itself there) means JINGLE.
std::size_t cached_element_lookup(ElementLookupCache& cache, const ElementRowsLookup& lookup, std::string_view code,
                                  std::string_view second, std::string_view table);

// A copy of the first row whose code column equals the code without regard to ASCII case;
// a row without that column has the empty code. None when no row matches.
std::optional<RowMap> find_row_by_code(const std::vector<RowMap>& rows, std::string_view code);

}  // namespace nuv::schedule
