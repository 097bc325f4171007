#include "generate/params/row_orders.hpp"

#include "catalog/tables/row_readers.hpp"

#include <string>
#include <string_view>

namespace nuv::generate {

namespace {

// The column's text without a copy; a missing column reads as the empty text, as row_text
// gives it.
std::string_view text_of(const catalog::RowMap& row, std::string_view column) {
    const auto found = row.find(column);
    return found == row.end() ? std::string_view() : std::string_view(found->second);
}

}  // namespace

bool scheduled_position_less(const catalog::RowMap& a, const catalog::RowMap& b) {
    const int order = text_of(a, "scheduled").compare(text_of(b, "scheduled"));
    if (order != 0) return order < 0;
    return catalog::row_int(a, "position") < catalog::row_int(b, "position");
}

bool title_less(const catalog::RowMap& a, const catalog::RowMap& b) { return text_of(a, "title") < text_of(b, "title"); }

bool lastplay_less(std::span<const catalog::RowMap> rows, std::size_t a, std::size_t b) {
    return lastplay_text(rows[a]) < lastplay_text(rows[b]);
}

std::string_view lastplay_text(const catalog::RowMap& row) { return text_of(row, "lastplay"); }

}  // namespace nuv::generate
