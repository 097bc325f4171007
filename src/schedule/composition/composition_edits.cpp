/*
 * Changes the rows of an open composition in place, finding them by row id or position. Edits that
 * add, remove, move or relink rows finish in settle, since they can leave chain states that
 * disagree; edits of a single field only set the modified flag. A refresh takes three steps:
 * element_ids_by_table lists what to read, add_element_row files each catalog row read, and
 * refresh_rows rebuilds the list from that index.
 */
#include "schedule/composition/composition_edits.hpp"

#include "catalog/tables/row_readers.hpp"
#include "catalog/tables/table_kinds.hpp"
#include "domain/text.hpp"
#include "schedule/composition/composition_length.hpp"

#include <algorithm>

namespace nuv::schedule::composition {

namespace composition_edits {
namespace {

// What every edit that changed the rows does last.
void settle(CompositionRows& composition) {
    // Neighbours may have changed: if the first row of a 1, 3 pair is deleted, the remaining 3 has
    // nothing linking into it and becomes 0.
    chain_pass(composition.rows.mutable_rows());
    composition.modified = true;
}

// A row that the playout runs as a file and that refers to a catalog element.
bool is_element_row(const CompositionRow& row) { return !is_command_row(row) && row.id_element > 0; }

}  // namespace

}  // namespace composition_edits

using composition_edits::is_element_row;
using composition_edits::settle;

editing::Bounded<std::vector<RowId>> insert_rows(CompositionRows& composition, std::size_t at,
                                                 std::vector<PickedElement> elements) {
    NUV_TRY(composition.rows.room_for(elements.size()));
    std::vector<CompositionRow> rows;
    rows.reserve(elements.size());
    for (PickedElement& element : elements) {
        CompositionRow row;
        row.command = std::string(kFileCommand);
        row.id_element = catalog::row_int(element.row, "id");
        // The id, the length and the table test must be read before the two moves below take the
        // table name and the catalog row out of the element.
        if (!catalog::is_automation_table(element.table)) row.duration = element_length(element.row);
        row.table_element = std::move(element.table);
        row.row = std::move(element.row);
        rows.push_back(std::move(row));
    }
    std::vector<RowId> ids = NUV_TRY(composition.rows.insert(at, std::move(rows)));
    // An empty pick inserts nothing, so it must not mark the composition as modified.
    if (!ids.empty()) settle(composition);
    return ids;
}

editing::Bounded<std::optional<RowId>> insert_command(CompositionRows& composition, std::size_t at,
                                                      std::string_view text) {
    const std::optional<std::string_view> command = canonical_command(text);
    if (!command) return std::optional<RowId>();
    CompositionRow row;
    row.command = std::string(*command);
    // The command is already in canonical form here, so exact comparison is enough: " wait end
    // background " arrives as WAIT END BACKGROUND.
    row.mode = *command == "END" || *command == "WAIT END BACKGROUND" ? kBackground : kForeground;
    std::vector<CompositionRow> rows;
    rows.push_back(std::move(row));
    const RowId id = NUV_TRY(composition.rows.insert(at, std::move(rows))).front();
    settle(composition);
    return std::optional(id);
}

// With rows A B C D, moving A to position 2 lands it at 1, because A itself stood before 2: B A C
// D.
bool move_rows(CompositionRows& composition, std::span<const RowId> ids, std::size_t at) {
    if (!composition.rows.move(ids, at)) return false;
    settle(composition);
    return true;
}

bool delete_rows(CompositionRows& composition, std::span<const RowId> ids) {
    if (composition.rows.remove(ids).empty()) return false;
    settle(composition);
    return true;
}

std::vector<std::size_t> row_indices(const CompositionRows& composition, std::span<const RowId> ids) {
    return composition.rows.positions(ids);
}

bool toggle_chain(CompositionRows& composition, RowId id) {
    CompositionRow* row = composition.rows.find(id);
    if (row == nullptr) return false;
    // State 3 counts as not linked onward, so toggling it extends the chain: 1, 3, 0 becomes 1, 1,
    // 0 and the chain pass makes it 1, 2, 3. Toggling the middle of 1, 2, 3 gives 1, 0, 3, which
    // settles to 1, 3, 0.
    row->chain = row->chain == 1 || row->chain == 2 ? 0 : 1;
    settle(composition);
    return true;
}

bool toggle_agc(CompositionRows& composition, RowId id) {
    CompositionRow* row = composition.rows.find(id);
    if (row == nullptr || is_command_row(*row)) return false;
    row->agc = !row->agc;
    composition.modified = true;
    return true;
}

Result<void, std::string> set_mode(CompositionRows& composition, RowId id, std::uint8_t mode) {
    CompositionRow* row = composition.rows.find(id);
    if (row == nullptr) return fail(std::string("riga non trovata"));
    const std::optional<std::string_view> command = canonical_command(row->command);
    // An element row has no canonical command, so it passes this test along with END.
    if (command && *command != "END") return fail(std::string("il modo di questo comando non cambia"));
    if (row->mode != mode) {
        row->mode = mode;
        composition.modified = true;
    }
    return {};
}

Result<void, std::string> set_cell(CompositionRows& composition, RowId id, CompositionColumn column,
                                   std::int64_t value) {
    CompositionRow* row = composition.rows.find(id);
    if (row == nullptr) return fail(std::string("riga non trovata"));
    switch (column) {
    case CompositionColumn::Length:
        // For an element row the optional is empty, which compares unequal to WAIT, so it is
        // refused too.
        if (canonical_command(row->command) != "WAIT") return fail(std::string("la lunghezza si cambia solo nei WAIT"));
        row->duration = std::max<std::int64_t>(value, 0);
        break;
    case CompositionColumn::ValidityTime: {
        // A typed value is never saturated: what is stored must be what was typed.
        std::int64_t ms = 0;
        // Zero and negative values skip the multiplication and leave ms at 0. 90 minutes become
        // 5,400,000 ms; the largest value accepted is 153,722,867,280,912 minutes. On overflow the
        // return comes before the assignment, so the row keeps its old time.
        if (value > 0 && __builtin_mul_overflow(value, kMsPerMinute, &ms))
            return fail(std::string(kValidityRefusal));
        row->validitytime = ms;
        break;
    }
    case CompositionColumn::ValidityGroup:
        row->validitygroup = value;
        break;
    case CompositionColumn::Gain:
        if (is_command_row(*row)) return fail(std::string("i comandi non hanno il gain"));
        row->gaindb = value;
        break;
    }
    composition.modified = true;
    return {};
}

std::vector<TableIds> element_ids_by_table(const CompositionRows& composition) {
    std::vector<TableIds> tables;
    std::map<std::string, std::size_t, std::less<>> index_of;  // table in ASCII lower case
    for (const CompositionRow& row : composition.rows.rows()) {
        if (!is_element_row(row)) continue;
        // The size before the push is the slot a new table is about to take; for a table already
        // seen, `found` keeps its earlier slot. An element used in several rows has its id listed
        // once per row.
        const auto [found, added] = index_of.try_emplace(row.table_element.sql_name(), tables.size());
        if (added) tables.push_back(TableIds{row.table_element.text(), {}});
        tables[found->second].ids.push_back(row.id_element);
    }
    return tables;
}

void add_element_row(ElementRowIndex& index, std::string_view table, catalog::RowMap row) {
    const std::int64_t id = catalog::row_int(row, "id");
    // The lower-case key has to agree with the sql_name lookup in refresh_rows. A second row with
    // the same table and id replaces the first.
    index.insert_or_assign({domain::ascii_lower(table), id}, std::move(row));
}

void refresh_rows(CompositionRows& composition, const ElementRowIndex& found) {
    // Both values must be taken before load_rows, which clears modified and recomputes element
    // lengths.
    const bool was_modified = composition.modified;
    const std::int64_t length_before = total_length(composition);
    std::vector<CompositionRow> rows = composition.rows.rows();
    for (CompositionRow& row : rows) {
        // Old catalog data is dropped first, so an element no longer found ends with no row;
        // load_rows then leaves its duration as it was.
        row.row.reset();
        if (!is_element_row(row)) continue;
        const auto element = found.find({row.table_element.sql_name(), row.id_element});
        if (element != found.end()) row.row = element->second;
    }
    load_rows(composition, std::move(rows));
    composition.modified = was_modified || total_length(composition) != length_before;
}

}  // namespace nuv::schedule::composition
