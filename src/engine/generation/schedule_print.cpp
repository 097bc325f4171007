#include "engine/generation/schedule_print.hpp"

namespace nuv::engine::schedprint {

std::vector<std::size_t> printed_column_indexes(std::span<const grid::ViewColumn>, std::span<const grid::Column>) {
    return {};
}

std::vector<protocol::PrintColumnOut> print_columns(std::span<const std::size_t>, const grid::GridData&) { return {}; }

std::optional<std::size_t> next_printable_row(RowCursor&, const grid::GridData&, std::optional<std::size_t>,
                                              std::optional<std::size_t>, std::int64_t, std::optional<std::int64_t>) {
    return std::nullopt;
}

void fill_artist_cells(std::span<protocol::PrintDayOut>, const std::map<std::int64_t, std::vector<std::string>>&) {}

}  // namespace nuv::engine::schedprint
