#pragma once
// StoredRow: an element's catalog row as a generation run holds it. The rows a run reads by
// the ten thousand (its candidates, their plays) stay in the flat tables their reads filled,
// one handle per row, so that a run builds and frees them without an allocation per cell;
// the few rows read one at a time (programs, shows, stand-ins) keep the map they came in.
// Either way a row is read by its lower-case column names.

#include "catalog/tables/flat_element_rows.hpp"
#include "catalog/tables/row_map.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace nuv::generate {

class StoredRow {
public:
    // A row without columns: the row of an element that is gone.
    StoredRow() = default;
    // A row of a flat read; none reads as a row without columns.
    explicit StoredRow(catalog::ElementRow row) : flat_(std::move(row)), is_flat_(true) {}
    // A row read as a map. Implicit, so that the readers of single rows pass their maps.
    StoredRow(catalog::RowMap map) : map_(std::move(map)) {}  // NOLINT(google-explicit-constructor)
    // A row written out column by column: {{"title", "Uno"}, {"id", "1"}}.
    StoredRow(std::initializer_list<catalog::RowMap::value_type> columns) : map_(columns) {}

    // The column's text; none when the row lacks the column. Callers ask in lower case.
    std::optional<std::string_view> find(std::string_view key) const;
    // The column's text; empty when the row lacks the column.
    std::string_view text(std::string_view key) const { return find(key).value_or(std::string_view()); }
    // The column's text; throws std::out_of_range when the row lacks it, as a map's at does.
    std::string_view at(std::string_view key) const;
    // Whether the row has no columns.
    bool empty() const;
    // The row as a map: for the rows a run writes into its day, a few hundred.
    catalog::RowMap to_map() const;
    // The flat row, when the row is one; none for a row kept as a map.
    const catalog::ElementRow* flat() const { return is_flat_ ? &flat_ : nullptr; }

    // Rows are equal when they have the same columns with the same texts, however held.
    friend bool operator==(const StoredRow& a, const StoredRow& b);

private:
    catalog::ElementRow flat_;
    catalog::RowMap map_;
    bool is_flat_ = false;
};

// One immutable row per element read, shared by every candidate, play and check that speaks
// of it: its address names the row for the run.
using SharedRow = std::shared_ptr<const StoredRow>;

// The row of a map, shared.
SharedRow make_row(catalog::RowMap map);

// Reads the same columns of many rows. Their positions are found once for each flat table the
// rows come from, where a lookup by name for every row and column costs a hash and a
// comparison of the name each time; rows kept as maps are read by name.
template <std::size_t N>
class ColumnReader {
public:
    explicit ColumnReader(const std::array<std::string_view, N>& names) : names_(names) {}

    // The texts of the columns in the row, in the order of the names; none for a column the
    // row lacks. A text lives as long as the row.
    std::array<std::optional<std::string_view>, N> read(const StoredRow& row) {
        std::array<std::optional<std::string_view>, N> texts;
        const catalog::ElementRow* flat = row.flat();
        if (!flat || !*flat) {
            for (std::size_t i = 0; i < N; ++i) texts[i] = row.find(names_[i]);
            return texts;
        }
        if (flat->table() != table_) {
            table_ = flat->table();
            for (std::size_t i = 0; i < N; ++i) at_[i] = table_->key_index(names_[i]);
        }
        for (std::size_t i = 0; i < N; ++i)
            if (at_[i]) texts[i] = table_->text(flat->index(), *at_[i]);
        return texts;
    }

private:
    std::array<std::string_view, N> names_;
    // Held, so that no other table can take its address while the positions are kept.
    std::shared_ptr<const catalog::ElementTable> table_;
    std::array<std::optional<std::size_t>, N> at_{};
};

// vb_clng of the column's text, 0 without the column: catalog::row_int's reading.
std::int64_t row_int(const StoredRow& row, std::string_view column);
// A copy of the column's text, empty without the column.
std::string row_text(const StoredRow& row, std::string_view column);

}  // namespace nuv::generate
