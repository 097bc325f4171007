// The rows of an open day renewed from the catalog: one query per table of the day, not one
// per row, each element asked once however many rows play it, then the model takes each
// row's element from what came back, every row of one element sharing its one map. A catalog
// failure comes before any change.

#include "catalog/daily_playlists.hpp"
#include "catalog/tables/row_readers.hpp"
#include "catalog/tables/table_kinds.hpp"
#include "domain/text.hpp"
#include "engine/core/catalog_access.hpp"
#include "engine/core/engine.hpp"
#include "engine/schedule/adv_day.hpp"
#include "engine/schedule/schedule_tabs.hpp"
#include "schedule/daily/daily_edits.hpp"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace nuv::engine {

namespace {

using catalog::DailyRow;

// Rows that carry no element of their own (notes, empty ids, the slots generation left
// unfilled) keep what they have.
bool takes_element(const DailyRow& row) {
    return row.id_element != 0 && !row.errors &&
           catalog::element_table_class(row.table_element) != catalog::TableClass::Note;
}

// The stored rows by table (ASCII lower case, as the day's rows spell it in any case) and id.
using ElementsByTable =
    std::unordered_map<std::string, std::unordered_map<std::int64_t, std::shared_ptr<const catalog::RowMap>>>;

}  // namespace

EngineResult<bool> refresh_schedule_rows(Engine& engine, OpenSchedule& tab) {
    std::map<std::string, std::set<std::int64_t>> wanted;
    for (const DailyRow& row : tab.day.rows.rows())
        if (takes_element(row)) wanted[row.table_element.sql_name()].insert(row.id_element);
    ElementsByTable found;
    for (const auto& [table, id_set] : wanted) {
        const std::vector<std::int64_t> ids(id_set.begin(), id_set.end());
        auto& of_table = found[table];
        for (catalog::RowMap& element : NUV_TRY(daily_playlists(engine).playlist_element_refs(table, ids))) {
            const std::int64_t id = catalog::row_int(element, "id");
            of_table.insert_or_assign(id, std::make_shared<const catalog::RowMap>(std::move(element)));
        }
    }
    const auto lookup = [&found](const DailyRow& row) -> std::shared_ptr<const catalog::RowMap> {
        const auto table = found.find(row.table_element.sql_name());
        if (table == found.end()) return nullptr;
        const auto element = table->second.find(row.id_element);
        if (element == table->second.end()) return nullptr;
        return element->second;
    };
    const bool renewed = schedule::daily::refresh_rows(tab.day, lookup);
    // All rows: the advertising refresh's whole-day form, one pass over the day.
    const bool breaks = advsched::refresh_tab_commercials(engine, tab, std::nullopt);
    // New break lengths alone change the day as much as renewed elements do.
    if (breaks && !renewed) schedule::daily::finish_edit(tab.day);
    return renewed || breaks;
}

bool refresh_schedule_breaks(Engine& engine, OpenSchedule& tab, std::span<const std::int64_t> rows) {
    return advsched::refresh_tab_commercials(engine, tab, rows);
}

}  // namespace nuv::engine
