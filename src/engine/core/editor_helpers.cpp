/*
 * Turns what a browser sends to an editor into catalog rows the session may use, and words the
 * refusals met on the way. rows_from_table ties the steps together: pick_tables narrows the
 * candidates by channel, catalog list and rights, picked_ids accepts only values found in the
 * session's own open grids, cell_as_integer turns those into ids, and one catalog call fetches
 * their rows.
 */
#include "engine/core/editor_helpers.hpp"

#include "catalog/clocks/clock_head_checks.hpp"
#include "catalog/clocks_and_templates.hpp"
#include "catalog/tables/row_readers.hpp"
#include "domain/text.hpp"
#include "engine/core/catalog_access.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/sessions.hpp"
#include "grid/id_set.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <map>
#include <utility>

namespace nuv::engine {

std::vector<catalog::TableInfo> shown_tables(const Engine& engine) {
    const catalog::TablesAndChannels& catalog = tables(engine);
    std::vector<catalog::TableInfo> list = catalog.tables();
    // The loop writes into the local copy, so the catalog's own list keeps its untranslated
    // captions.
    for (catalog::TableInfo& table : list) {
        table.caption = catalog.translate(table.caption);
        table.group = catalog.translate(table.group);
    }
    return list;
}

std::vector<catalog::TableInfo> pick_tables(const Engine& engine, const SessionContext& context,
                                            std::span<const std::string_view> candidates) {
    // Stays false when the session's channel does not resolve to one, so songs are then left out
    // only for want of a right.
    bool no_songs = false;
    if (const auto channel = resolve_channel(engine, context.channel))
        no_songs = channel->kind == config::ChannelKind::Tv;
    // The candidates are catalog tables, which the menu lists as shown_tables gives them
    // among the engine's own entries.
    const std::vector<catalog::TableInfo> menu = shown_tables(engine);
    std::vector<catalog::TableInfo> picked;
    for (const std::string_view name : candidates) {
        if (no_songs && name == "songs") continue;
        for (const catalog::TableInfo& entry : menu) {
            if (entry.name != name) continue;
            if (has_right(engine, context, catalog::TableRef::named(name)) != Access::None) picked.push_back(entry);
            // Names are taken as unique in the list: the first match settles the candidate,
            // whether or not the right let it in.
            break;
        }
    }
    return picked;
}

namespace editor_helpers {
namespace {

// The longest file name, in bytes, that the file systems of a shared folder take.
constexpr std::size_t kLongestFileName = 255;

}  // namespace
}  // namespace editor_helpers

// The limit counts bytes with the extension included: a description of 251 bytes still passes, one
// of 252 is refused.
EngineResult<void> check_file_name_description(std::string_view description) {
    if (std::optional<std::string> refusal = catalog::clocks::file_name_refusal("Descrizione", description))
        return fail(CommandError::invalid(std::move(*refusal)));
    // The file's name is the description and ".xml", and file systems take names of at most
    // 255 bytes: a longer one would be stored but never written (or cut by the database and
    // then name another file).
    if (description.size() > editor_helpers::kLongestFileName - std::string_view(".xml").size())
        return fail(CommandError::invalid("Descrizione: troppo lunga per essere il nome di un file"));
    return {};
}

CommandError element_maybe_deleted_error() {
    return CommandError::invalid("elemento non trovato (forse cancellato)");
}

std::optional<std::int64_t> cell_as_integer(const domain::Value& cell) {
    if (const std::int64_t* value = cell.if_int()) return *value;
    // A text never falls through to the number reading below: the text "1.5" gives none, while a
    // real number 1.5 gives 1.
    if (const std::string* text = cell.if_text()) {
        std::string_view digits = domain::trim_white_space(*text);
        if (digits.empty()) return std::nullopt;
        // from_chars takes a minus sign but no plus sign.
        if (digits.front() == '+') {
            // With the plus gone, "+-5" would read as -5, so a minus right after it is refused, as
            // is a plus alone.
            digits.remove_prefix(1);
            if (digits.empty() || digits.front() == '-') return std::nullopt;
        }
        std::int64_t value = 0;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        // Both checks are needed: "12a" parses without an error but stops before the end, and a
        // number beyond 64 bits reaches the end with a range error.
        if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
        return value;
    }
    const std::optional<double> number = cell.as_f64();
    if (!number) return std::nullopt;
    // Not a number fails both range comparisons below and would reach the cast, whose result is
    // then undefined.
    if (std::isnan(*number)) return 0;
    const double whole = std::trunc(*number);
    // The bound is 2 to the 63rd, one above the largest id and exact as a double, hence "at least"
    // here. Its negative is itself a valid id, hence the strict comparison on the next line.
    if (whole >= 9223372036854775808.0) return std::numeric_limits<std::int64_t>::max();
    if (whole < -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(whole);
}

// Works in two passes. The first marks which of the wanted values occur in the id column of a
// matching grid; the second walks the values as they were sent and refuses the whole request at
// the first one left unmarked.
EngineResult<std::vector<std::int64_t>> picked_ids(const Engine& engine, const SessionContext& context,
                                                   std::string_view table, bool nested,
                                                   std::span<const domain::Value> values) {
    grid::IdSet wanted;
    wanted.reserve(values.size());
    for (const domain::Value& value : values) wanted.insert(value);
    std::vector<bool> seen(wanted.size(), false);
    // Counts the wanted values not met yet, so that both loops stop as soon as the last is found.
    // The seen flags keep a value shown in two grids from being counted twice.
    std::size_t missing = wanted.size();
    for (const auto& [id, grid] : engine.open_grids) {
        if (missing == 0) break;
        if (!owned_by(grid.session, context) || !grid.table || grid.table->name() != table || !grid.data) continue;
        if (grid.parent && !nested) continue;
        const std::optional<std::size_t> column = grid.data->column_index(grid.data->schema.id);
        if (!column) continue;
        for (const grid::Row& row : grid.data->rows) {
            // A row may hold fewer cells than the schema has columns; reading past its end would
            // be undefined.
            if (*column >= row.cells.size()) continue;
            const std::optional<std::size_t> at = wanted.position(row.cells[*column]);
            if (at && !seen[*at]) {
                seen[*at] = true;
                if (--missing == 0) break;
            }
        }
    }
    std::vector<std::int64_t> ids;
    ids.reserve(values.size());
    // Going through the values rather than the set keeps their order and repeats: 7, 3, 7 gives
    // three ids.
    for (const domain::Value& value : values) {
        const std::optional<std::size_t> at = wanted.position(value);
        if (!at || !seen[*at]) return fail(CommandError::invalid("riga non trovata"));
        const std::optional<std::int64_t> id = cell_as_integer(value);
        if (!id) return fail(CommandError::invalid("ID non valido"));
        ids.push_back(*id);
    }
    return ids;
}

EngineResult<PickedRows> rows_from_table(Engine& engine, const SessionContext& context,
                                         std::span<const std::string_view> candidates, std::string_view table,
                                         std::span<const domain::Value> values) {
    const std::vector<catalog::TableInfo> offered = pick_tables(engine, context, candidates);
    if (std::none_of(offered.begin(), offered.end(), [&](const catalog::TableInfo& info) { return info.name == table; }))
        return fail(CommandError::invalid(fmt::format("{}: non si aggiunge qui", table)));
    if (has_right(engine, context, catalog::TableRef::named(table)) == Access::None)
        return fail(CommandError::invalid(fmt::format("tabella {} non permessa", table)));
    // Only top-level grids count here: a row seen just in a nested grid is refused as not found.
    const std::vector<std::int64_t> ids = NUV_TRY(picked_ids(engine, context, table, false, values));
    PickedRows picked{tables(engine).table_name(table), {}};
    std::map<std::int64_t, catalog::RowMap> found;
    for (catalog::RowMap& row : NUV_TRY(clocks(engine).clock_element_refs(picked.table, ids))) {
        // The id is read first because the next line moves the row away.
        const std::int64_t id = catalog::row_int(row, "id");
        found.emplace(id, std::move(row));
    }
    picked.rows.reserve(ids.size());
    // Rows are put back in the order picked, whatever order the catalog gave. They are copied, not
    // moved, because an id may come again: for 7, 3, 7 with 3 deleted, the result is row 7 twice.
    for (const std::int64_t id : ids)
        if (const auto row = found.find(id); row != found.end()) picked.rows.push_back(row->second);
    return picked;
}

}  // namespace nuv::engine
