#pragma once
// Sending one element to another channel (Catalog::send_element on the MySQL backend): the
// copy row is built from the source row (its code, name, execution mode and media source
// made for the target), then the copy, the detail rows of its send rules, a show's episodes
// with their segments, events and schedule lists, the element's events and the change
// stamps are written in one transaction. A failure rolls all of it back.
//
// A refresh (SendRequest::existing_copy) first checks, inside the transaction, that the
// copy still exists ("elemento non trovato (forse cancellato)"), and deletes the copy's old
// detail rows, events and, for a show, its old episodes with their segments and events and
// its schedule lists with their elements, so that nothing is doubled.

#include "catalog/catalog_error.hpp"
#include "catalog/send/send_records.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace nuv::catalog::mysql {
class Backend;
}

namespace nuv::db {
class Connection;
}

namespace nuv::catalog::mysql::send_db {

CatalogResult<SendOutcome> send_element(Backend& backend, const SendRequest& request);

// The target channel's codes that a copy's code may collide with: with code mode 0, those
// of the target table that begin with the code (a numeric code: those whose number is at
// least the code's); otherwise those of every code-bearing table present that begin with
// the code's prefix (send::code_prefix).
CatalogResult<std::vector<std::string>> codes_in_use(db::Connection& conn, const Backend& backend,
                                                     TableRef target_table, std::string_view channel,
                                                     std::string_view code, std::uint64_t code_mode);

}  // namespace nuv::catalog::mysql::send_db
