#pragma once
// Compositions as their tables store them: the head in compositions, the rows in
// compositions_detail, each media row naming its element by the table's SQL name (any
// letter case) and ID. A read attaches to each row the element it plays, with the folder
// of the element's media source.

#include "catalog/catalog_error.hpp"
#include "catalog/composition/composition_records.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace nuv::db {
class Connection;
}

namespace nuv::catalog::mysql {
class Backend;
}

namespace nuv::catalog::mysql::composition_db {

// The SQL names (unquoted) of the two tables of compositions.
struct CompositionTables {
    std::string head;    // compositions
    std::string detail;  // compositions_detail
};

// Both tables, when the database has them.
std::optional<CompositionTables> composition_tables(const Backend& backend);

// The composition with its rows (by Position, then ID) and their elements; none when the
// database lacks either table or no composition has the id. Reads on one pooled connection.
CatalogResult<std::optional<CompositionRecord>> read_composition(Backend& backend, std::int64_t id);

// The same on the caller's connection: the head, the rows, the sources' folders (a source
// table that cannot be read leaves every folder unknown) and one statement per element
// table, whatever the letter case the rows name it in. A table the database lacks, or an
// element gone, leaves its rows without an element.
CatalogResult<std::optional<CompositionRecord>> read_composition(Backend& backend, db::Connection& conn,
                                                                 std::int64_t id);

}  // namespace nuv::catalog::mysql::composition_db
