#pragma once
// The three orders in which the generation sorts element rows: a show's episode schedule by
// its scheduled text and position, episodes by title, announces by their last play. Each is a
// "less than" for a stable sort, so rows that compare equal keep their order. Texts compare
// byte by byte (a prefix first, an empty or missing text before every other), the way the
// stored texts must sort for a run to be repeatable on every server whatever its locale.

#include "catalog/tables/row_map.hpp"

#include <cstddef>
#include <span>
#include <string_view>

namespace nuv::generate {

// By the "scheduled" text, then by the "position" integer (5 before 12).
bool scheduled_position_less(const catalog::RowMap& a, const catalog::RowMap& b);

// By the "title" text.
bool title_less(const catalog::RowMap& a, const catalog::RowMap& b);

// By the "lastplay" text of the rows at two positions of the list; the positions lie inside
// it.
bool lastplay_less(std::span<const catalog::RowMap> rows, std::size_t a, std::size_t b);
// The text lastplay_less compares, without a copy, for a sort that reads it once per row.
std::string_view lastplay_text(const catalog::RowMap& row);

}  // namespace nuv::generate
