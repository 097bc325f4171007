#pragma once
// The records that the external-data import and export exchange with the catalog: the kind
// of a table's column as the conversions of incoming texts need it, a code with its optional
// track, one element to write with what the write gives back, and the filters of an export.

#include "catalog/catalog_error.hpp"
#include "catalog/elements/element_records.hpp"
#include "domain/value.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace nuv::catalog::extdata {

// How a text from a file becomes a column's value (convert_value), decided by the column's
// declared type (Catalog::date_columns).
enum class ColumnKind : std::uint8_t { Text = 0, Integer = 1, Float = 2, Boolean = 3, DateTime = 4 };

// A column of a table as the server spells it, with its kind.
struct TableColumn {
    std::string name;
    ColumnKind kind = ColumnKind::Text;

    friend bool operator==(const TableColumn&, const TableColumn&) = default;
};

// The key of an element that the import looks for: its code and, for songs of record files,
// its track.
struct CodeTrack {
    std::string code;
    std::optional<std::int64_t> track;

    friend bool operator==(const CodeTrack&, const CodeTrack&) = default;
};

// A row of the table whose code equals a key's code as the table compares them ("a1" finds
// "A1"): the code asked, the row's ID, its code as stored and its track (read only when some
// key has one).
struct KeyRow {
    std::string key;
    std::int64_t id = 0;
    std::string code;
    std::optional<std::int64_t> track;

    friend bool operator==(const KeyRow&, const KeyRow&) = default;
};

// Looks up the rows of one table in one channel's view for a list of keys, every row whose
// code equals one of the keys' codes (KeyRow), in the rows' order batch after batch. It holds
// copies of what it needs of the catalog and opens a connection of its own for each call, so
// that a job's worker thread reads with it while the engine thread goes on using the catalog:
// the table has no index on its codes, and each batch of keys is a pass over the table.
using KeyReader = std::function<CatalogResult<std::vector<KeyRow>>(std::span<const CodeTrack> keys)>;

// One element to write: a new one (insert), or every row of the table with the key (code,
// track when given, channel) otherwise.
struct ExternalRowWrite {
    explicit ExternalRowWrite(TableRef table) : table(table) {}

    std::optional<std::int64_t> track;
    TableRef table;       // songs or clips
    std::string code;
    std::string channel;  // the element's channel; "" for the common channel
    std::vector<FieldValue> values;
    // The song's artists for songs_artist (they replace the old ones); none leaves them.
    std::optional<std::vector<std::string>> artists;
    std::string computer;  // the author of the change stamps
    // An update only: the rows the key found when it was looked up (KeyReader). The rows are
    // then read by primary key, each still checked against the key, and none is scanned for.
    std::optional<std::vector<std::int64_t>> ids;
    bool insert = false;
};

// What a write did: the IDs of the rows written (none for an update that found no row) and
// the statement for the log, with its values written in.
struct ExternalRowWritten {
    std::vector<std::int64_t> ids;
    std::string statement;

    friend bool operator==(const ExternalRowWritten&, const ExternalRowWritten&) = default;
};

// A column of the table with the values an exported row may hold in it (any of them), in the
// order the definition file gave them.
struct ExportFilter {
    std::string column;
    std::vector<domain::Value> values;

    friend bool operator==(const ExportFilter&, const ExportFilter&) = default;
};

}  // namespace nuv::catalog::extdata
