#pragma once
// The choices of lookup columns: the rows of the small code tables (origin, nationality,
// programdetails) whose descriptions a layout column shows in place of the stored id.

#include "catalog/columns/column_model.hpp"
#include "db/connection.hpp"

#include <string_view>

namespace nuv::catalog::mysql {

class Backend;

// The lists that the layout of the table needs, each starting with the empty choice (code
// 0). Never fails: a code table that is absent or cannot be read leaves its list out.
columns::LookupLists lookup_list(Backend& backend, std::string_view table);
// The same on a connection the caller holds.
columns::LookupLists lookup_list(db::Connection& conn, const Backend& backend, std::string_view table);

}  // namespace nuv::catalog::mysql
