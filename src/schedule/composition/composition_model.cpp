#include "schedule/composition/composition_model.hpp"

#include "catalog/tables/row_readers.hpp"
#include "catalog/tables/table_kinds.hpp"
#include "domain/saturating.hpp"
#include "domain/text.hpp"

#include <array>
#include <utility>

namespace nuv::schedule {

std::uint8_t composition_mode_code(std::string_view text) {
    const std::string_view trimmed = domain::trim_white_space(text);
    if (trimmed == "WB") return composition::kWholeBackground;
    if (trimmed == "B") return composition::kBackground;
    return composition::kForeground;
}

namespace composition {

std::optional<std::string_view> canonical_command(std::string_view text) {
    static constexpr std::array<std::string_view, 4> commands = {"END", "WAIT", "WAIT END BACKGROUND", "RESYNC TIME"};
    const std::string_view trimmed = domain::trim_white_space(text);
    for (const std::string_view command : commands)
        if (domain::equals_ascii_ci(trimmed, command)) return command;
    return std::nullopt;
}

bool is_command_row(const CompositionRow& row) { return canonical_command(row.command).has_value(); }

std::int64_t validity_minutes_to_ms(std::int64_t minutes) { return domain::sat_mul(minutes, kMsPerMinute); }

std::int64_t validity_ms_to_minutes(std::int64_t ms) { return ms / kMsPerMinute; }

std::int64_t element_length(const catalog::RowMap& row) {
    std::int64_t mark_out = catalog::row_int(row, "markout");
    if (mark_out == 0) mark_out = catalog::row_int(row, "duration");
    const std::int64_t length = domain::sat_sub(mark_out, catalog::row_int(row, "markin"));
    return length > 0 ? length : 0;
}

void chain_pass(std::span<CompositionRow> rows) {
    if (rows.empty()) return;
    bool linked = false;  // the row before links into this one
    for (std::size_t i = 0; i + 1 < rows.size(); ++i) {
        std::int64_t& state = rows[i].chain;
        switch (state) {
        case 1:
        case 2:
            state = linked ? 2 : 1;
            linked = true;
            break;
        case 0:
            if (linked) {
                state = 3;
                linked = false;
            }
            break;
        case 3:
            // A chain's last row followed by a chained row joins the two chains.
            if (!linked)
                state = 0;
            else if (rows[i + 1].chain > 0)
                state = 2;
            else
                linked = false;
            break;
        default:
            break;
        }
    }
    // The last row links to nothing: it ends the chain that reaches it, and a row that asked to
    // be linked stays first of a chain of its own.
    std::int64_t& last = rows.back().chain;
    if (linked)
        last = 3;
    else if (last == 2)
        last = 1;
    else if (last == 3)
        last = 0;
}

void load_rows(CompositionRows& composition, std::vector<CompositionRow> stored) {
    for (CompositionRow& row : stored) {
        if (!is_command_row(row)) {
            row.command = std::string(kFileCommand);
            // A command row keeps its own length even when odd data gives it a catalog row.
            if (row.row && !catalog::is_automation_table(row.table_element)) row.duration = element_length(*row.row);
        }
    }
    composition.rows.replace_all(std::move(stored));
    chain_pass(composition.rows.mutable_rows());
    composition.modified = false;
}

}  // namespace composition

}  // namespace nuv::schedule
