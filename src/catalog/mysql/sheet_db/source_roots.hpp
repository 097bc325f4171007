#pragma once
// The folder of each media source of the catalog, by its ID text: the clip lists and the
// commercials of a day resolve their files' paths with it.

#include "db/connection.hpp"

#include <functional>
#include <map>
#include <string>

namespace nuv::catalog::mysql {
class Backend;
}  // namespace nuv::catalog::mysql

namespace nuv::catalog::mysql::sheet_db {

using SourceRoots = std::map<std::string, std::string, std::less<>>;

// A later row of the same ID text replaces an earlier one. Empty without a source table or
// when it cannot be read: the elements are still listed, with their files as stored.
SourceRoots source_roots(Backend& backend, db::Connection& conn);

}  // namespace nuv::catalog::mysql::sheet_db
