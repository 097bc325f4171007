#pragma once
// Deleting records of a catalog table (Catalog::delete_elements on the MySQL backend): the
// records that another computer holds locked or that are still used elsewhere stay, each
// with its reason; the others go with their link rows in one transaction, which also writes
// the change stamps, so a failure anywhere leaves every table as it was.
//
// The order: the media sources are read on the pooled connection; then, inside the
// transaction, the records' rows are read FOR UPDATE, and only after them come the lock
// check (one share-locking read) and the where-used check, so that a lock or a placement
// committed while the deletion waited for a row is seen; then per record its log lines,
// media, image files and link rows; then the final DELETE and every change stamp, each
// touched once, in byte order, on the transaction's connection.

#include "catalog/catalog_error.hpp"
#include "catalog/elements/deletion.hpp"

#include <string>
#include <string_view>

namespace nuv::catalog::mysql {

class Backend;

CatalogResult<DeleteOutcome> delete_elements(Backend& backend, const DeleteRequest& request);

// An image path found in a metadata folder, split after the last "METADATA\" (any letter
// case) into its folder and the name in it; without such a folder the whole path is the name.
file_ref::Path metadata_image(std::string_view path);

}  // namespace nuv::catalog::mysql
