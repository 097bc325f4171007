#pragma once
// What one request may ask of a grid. The engine thread serves every client in turn, so a
// request whose cost has no bound stops everyone: 30,000 sort keys held it for 52 s and left
// the process 1.5 GB larger, a 40 MB wildcard filter for 22 s. The bounds are what a real
// client can reach: a sort by every column of the grid, each once; a filter, search or
// condition text a person could type; id lists no longer than the grid has rows (a client
// selects rows, and a row is selected once). They are checked before any work, and each
// refusal says in Italian what was too much.

#include "domain/result.hpp"
#include "domain/value.hpp"
#include "grid/grid_model.hpp"
#include "grid/query.hpp"
#include "grid/view.hpp"

#include <cstddef>
#include <span>
#include <string>
#include <vector>

namespace nuv::grid {

// Characters (code points) of a filter, search or seek text, and of a text in a condition.
inline constexpr std::size_t kMaxQueryTextChars = 1000;
// Tests (Equals, Like, In, And, Or, Not) of a query's conditions together, and the characters
// of their texts together: each test costs once a row, and the web client sends none (other
// tools may send a filter a person composed).
inline constexpr std::size_t kMaxConditionTerms = 100;
inline constexpr std::size_t kMaxConditionTextChars = 10'000;
// Values of the In tests together: this many, or the grid's rows when it has more.
inline constexpr std::size_t kMinConditionValues = 1000;

using LimitResult = Result<void, std::string>;

// At most one key per column of the grid and no column twice (ASCII case ignored); keys
// naming no column count like the others.
LimitResult check_sort_keys(const GridData& grid, std::span<const SortKey> sort);

// The query's sort keys, filter and search texts and conditions; its kept ids lose their
// repeats and may not outnumber the grid's rows.
LimitResult limit_query(const GridData& grid, GridQuery& query);

// A seek text of a person's length.
LimitResult check_seek_text(std::string_view seek);

// The view's sort keys, and at most one entry per column of the grid, none twice.
LimitResult check_view(const GridData& grid, const View& view);

// The ids without their repeats (equal as IdSet compares them), first occurrences in
// order; refused when more remain than the grid has rows.
LimitResult limit_ids(const GridData& grid, std::vector<domain::Value>& ids);

}  // namespace nuv::grid
