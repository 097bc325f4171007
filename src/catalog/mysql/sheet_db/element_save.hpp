#pragma once
// The save of one element (Catalog::save_element on the MySQL backend): the checks of its
// code and (automations) name, then in one transaction its row, the rows other tables hold
// for it, its similar songs, the change notices for the desktop program and the change
// stamps. A refusal or a failure anywhere leaves every table as it was.

#include "catalog/catalog_error.hpp"
#include "catalog/elements/element_records.hpp"

namespace nuv::catalog::mysql {
class Backend;
}

namespace nuv::catalog::mysql::sheet_db {

CatalogResult<EditOutcome> save_element(Backend& backend, const ElementSave& request);

}  // namespace nuv::catalog::mysql::sheet_db
