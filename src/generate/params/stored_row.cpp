/*
 * Answers each read from whichever of the two forms is_flat_ selects, so callers need not know how
 * a row is held. The other readers of a column's text go through find.
 */
#include "generate/params/stored_row.hpp"

#include "catalog/tables/row_readers.hpp"

#include <stdexcept>
#include <utility>

namespace nuv::generate {

std::optional<std::string_view> StoredRow::find(std::string_view key) const {
    if (is_flat_) return flat_.find(key);
    const auto found = map_.find(key);
    if (found == map_.end()) return std::nullopt;
    // The view points into the map's own string, so it must not outlive the row.
    return std::string_view(found->second);
}

std::string_view StoredRow::at(std::string_view key) const {
    const auto found = find(key);
    if (!found) throw std::out_of_range("StoredRow::at");
    return *found;
}

// A flat row is empty when it equals a map without columns.
bool StoredRow::empty() const { return is_flat_ ? flat_.same_as(catalog::RowMap()) : map_.empty(); }

catalog::RowMap StoredRow::to_map() const { return is_flat_ ? flat_.to_map() : map_; }

bool operator==(const StoredRow& a, const StoredRow& b) {
    if (a.is_flat_ && b.is_flat_) return a.flat_ == b.flat_;
    // Rows held in different forms are compared flat row against map, whichever side is flat,
    // without converting either first.
    if (a.is_flat_) return a.flat_.same_as(b.map_);
    if (b.is_flat_) return b.flat_.same_as(a.map_);
    return a.map_ == b.map_;
}

SharedRow make_row(catalog::RowMap map) { return std::make_shared<const StoredRow>(std::move(map)); }

std::int64_t row_int(const StoredRow& row, std::string_view column) {
    const auto text = row.find(column);
    return text ? catalog::vb_clng(*text) : 0;
}

std::string row_text(const StoredRow& row, std::string_view column) { return std::string(row.text(column)); }

}  // namespace nuv::generate
