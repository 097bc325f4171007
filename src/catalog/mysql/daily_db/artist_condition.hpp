#pragma once
// The condition that picks the plays of an element or of its artists in the play history:
// "(b.Artist IN (?,?) OR a.ID_Element IN (4,9))", the artist names bound as parameters so
// that any name (O'Hara, a backslash) is compared as it is. The history query puts it into
// both its parts (transmitted rows and playlist rows), each with its own aliases.

#include "db/sql_text.hpp"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace nuv::catalog::mysql::history_db {

// "({element_alias}.Artist IN (?,...))" with one value per non-empty name in order, and
// " OR {history_alias}.ID_Element IN (ids)" inside the brackets when there are ids. No
// names give the one value "", which matches only rows without an artist.
db::BoundSql artist_condition(std::span<const std::string> artists, std::span<const std::int64_t> element_ids,
                              std::string_view element_alias, std::string_view history_alias);

}  // namespace nuv::catalog::mysql::history_db
