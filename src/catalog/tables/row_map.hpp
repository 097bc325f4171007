#pragma once
// RowMap: a stored row handed out whole, as a map from the lower-case column name to the
// cell's text. The schedule and the playlist readers read element rows in this form; the
// MySQL backend builds it with mysql::row_to_map.

#include <functional>
#include <map>
#include <string>

namespace nuv::catalog {

// Lookups are exact: callers ask with lower-case names.
using RowMap = std::map<std::string, std::string, std::less<>>;

}  // namespace nuv::catalog
