#pragma once
// The catalog's elements (the records of the library tables) and their sheets: for now
// their deletion, with its records in catalog/deletion.hpp.

#include "catalog/catalog_error.hpp"
#include "catalog/deletion.hpp"

#include <string_view>

namespace nuv::catalog {

class ElementsAndSheets {
public:
    // Deletes the records with their link rows in one transaction, leaving out the ones
    // locked by another computer or still in use; Database for a table without deletion rules.
    virtual CatalogResult<DeleteOutcome> delete_elements(const DeleteRequest& request) = 0;
    // Removes every record lock held under the name (this server's computer name at start:
    // locks an earlier run left behind); failures are not reported.
    virtual void release_locks(std::string_view lock_name) = 0;

protected:
    // Used through a reference, never owned through it (see TablesAndChannels).
    ~ElementsAndSheets() = default;
};

}  // namespace nuv::catalog
