#pragma once
// The element lookups of the playlist file readers: a cache that asks the catalog once per
// code and table during one reading of a file, the search of a looked-up row by its code, and
// the rows one lookup found, held once each and found by the readers through an index.

#include "catalog/tables/row_map.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace nuv::schedule {

using catalog::RowMap;

// A catalog row held once for all the rows of a day made from it (DailyRow::element): a file
// that names one song on ten thousand lines keeps one copy of the song's row, not ten thousand.
using SharedRow = std::shared_ptr<const RowMap>;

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
        std::vector<SharedRow> rows;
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

// The rows one catalog lookup of an import found, in catalog order, each held once, with the
// searches the readers make of them. Each search answers the first row, in catalog order,
// that matches; it walks the rows once, the first time it is asked, into an index, so that a
// file of ten thousand lines over ten thousand found rows costs ten thousand look-ups rather
// than a hundred million comparisons. A row without a column reads it as the empty text.
class FoundRows {
public:
    FoundRows() = default;
    FoundRows(std::vector<RowMap> rows);  // NOLINT: a lookup's rows are found rows

    const std::vector<SharedRow>& rows() const { return rows_; }
    bool empty() const { return rows_.empty(); }

    // The code column equal to the code byte for byte; a row without the column is never found.
    const SharedRow* with_exact_code(std::string_view code) const;
    // The code column equal without regard to ASCII case (find_row_by_code's rule).
    const SharedRow* with_code(std::string_view code) const;
    // The code as with_code and the "track" column, read as a whole number, equal to the track.
    const SharedRow* with_code_and_track(std::string_view code, std::uint64_t track) const;
    // The "title" column equal without regard to ASCII case.
    const SharedRow* with_title(std::string_view title) const;
    // The code, '-' and the "track" column as a whole number equal to the text without regard
    // to ASCII case: the form normalize_code_track gives a line's code-track.
    const SharedRow* with_code_track(std::string_view code_track) const;

private:
    using Index = std::unordered_map<std::string, std::size_t>;
    const SharedRow* first(std::optional<Index>& index, const std::function<std::optional<std::string>(const RowMap&)>& key,
                           const std::string& wanted) const;

    std::vector<SharedRow> rows_;
    mutable std::optional<Index> exact_codes_;
    mutable std::optional<Index> codes_;
    mutable std::optional<Index> codes_and_tracks_;
    mutable std::optional<Index> titles_;
    mutable std::optional<Index> code_tracks_;
};

}  // namespace nuv::schedule
