#pragma once
// The check that a new element's code is free, made away from the engine thread. The element
// tables have no index on their codes: the save's own check reads the whole table, which holds
// the engine thread for a long while when the table is large and a job saves element after
// element. A worker asks a CodeChecker first, beside its other work; the save then only looks
// at the rows added since (ElementSave::code_free_up_to), a short range of the primary key.

#include "catalog/catalog_error.hpp"

#include "catalog/tables/table_ref.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace nuv::catalog::import {

// One element's code, as the save checks it: free when no other row of the table with the
// same Channel has it.
struct CodeCheck {
    TableRef table;       // an element table
    std::string channel;  // the element's Channel: an acronym, empty for the common channel
    std::string code;     // compared trimmed, as the save writes it
    std::int64_t id = 0;  // the element's own ID, which the check passes over; 0 for a new element
};

// Checks codes of one table for a worker thread. It owns its own database connection (opened
// at its first check, opened again after a failure), so that the engine thread goes on using
// the catalog meanwhile; calls from several threads take turns.
class CodeChecker {
public:
    virtual ~CodeChecker() = default;

    // The highest ID of the table's rows when the code was found free among all of them; none
    // when another row has the code. The rows read are those of one moment: a row written
    // later has a higher ID, so the save needs to look only above the answer. A check of
    // another table than the checker's is refused ("tabella {} sconosciuta").
    virtual CatalogResult<std::optional<std::int64_t>> code_free_up_to(const CodeCheck& check) = 0;
};

}  // namespace nuv::catalog::import
