#pragma once
// The save of one setup record on the MySQL backend (Catalog::save_setup_record): the
// record is checked (required fields, the rules across its fields, a setting's automation),
// then inserted or updated in one transaction with the table's own uniqueness checks and its
// change stamps.

#include "catalog/catalog_error.hpp"
#include "catalog/elements/element_records.hpp"
#include "catalog/setup/setup_records.hpp"

#include <span>
#include <string>

namespace nuv::catalog::mysql {
class Backend;
}

namespace nuv::catalog::mysql::setup_db {

// Inserts the record (no id) or updates the row of its id. Refusals are Composed with their
// translated texts ("User already inserted", "elemento non trovato (forse cancellato)"...);
// UnknownTable for a table the catalog lacks; Database for a failed statement. Values are
// bound; the outcome's one log line shows them as literals, a user's password as '***'.
// A refusal or a failure leaves the tables as they were.
CatalogResult<EditOutcome> save_setup_record(Backend& backend, const SetupRecord& record);

}  // namespace nuv::catalog::mysql::setup_db
