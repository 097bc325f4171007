#pragma once
// The edits of an open composition, one per operation of the composition editor. Rows are
// named by their row ids; ids that no row has are ignored (an operation on none of them
// answers false or an empty list and changes nothing). Positions count from 0 and past the end
// mean the end. Every edit that changes the rows ends with the chain pass and sets modified;
// a refusal changes nothing. The edits that add rows are refused past the bound of row
// documents (editing/row_bound.hpp).

#include "catalog/tables/row_map.hpp"
#include "domain/result.hpp"
#include "schedule/composition/composition_model.hpp"

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nuv::schedule::composition {

using editing::RowId;

// An element picked for the composition: its table's SQL name and its catalog row.
struct PickedElement {
    std::string table;
    catalog::RowMap row;
};

// Element rows at `at`, in their order: command "File", the element's id and length (0 for
// the automation table), validity day of week 255, everything else 0. Their new row ids.
editing::Bounded<std::vector<RowId>> insert_rows(CompositionRows& composition, std::size_t at,
                                                 std::vector<PickedElement> elements);

// A command row at `at`: END and WAIT END BACKGROUND in the background, WAIT and RESYNC TIME in
// the foreground, validity day of week 255, everything else 0. None, and no change, when the
// text is no command (canonical_command).
editing::Bounded<std::optional<RowId>> insert_command(CompositionRows& composition, std::size_t at,
                                                      std::string_view text);

// The rows land, in their order, at `at` minus the number of them that stood before `at`.
bool move_rows(CompositionRows& composition, std::span<const RowId> ids, std::size_t at);
bool delete_rows(CompositionRows& composition, std::span<const RowId> ids);
// The positions of the rows with those ids, ascending, without repeats.
std::vector<std::size_t> row_indices(const CompositionRows& composition, std::span<const RowId> ids);

// A chained row (state 1 or 2) is unchained, any other row chained to the next; the chain
// pass then settles the states. False for an unknown id.
bool toggle_chain(CompositionRows& composition, RowId id);
// False for an unknown id and for a command row, which has no automatic gain.
bool toggle_agc(CompositionRows& composition, RowId id);

// The mode (a code of composition_mode_code) of an element or END row; WAIT, WAIT END
// BACKGROUND and RESYNC TIME keep theirs: "il modo di questo comando non cambia". Unknown id:
// "riga non trovata".
Result<void, std::string> set_mode(CompositionRows& composition, RowId id, std::uint8_t mode);

// The text of a typed validity time too large to be held in milliseconds (and of a negative
// one, which the editor refuses before asking the model).
inline constexpr std::string_view kValidityRefusal = "Validità: minuti da 0 in su";

// One value of a row, as typed (the editor reads and checks the text):
// - Length: only a WAIT row ("la lunghezza si cambia solo nei WAIT"); a negative value gives 0.
// - ValidityTime: whole minutes, kept as milliseconds; a negative value gives 0, a value whose
//   milliseconds do not fit 64 bits is refused with kValidityRefusal. Any row.
// - ValidityGroup: as given, negative values included. Any row.
// - Gain: not on a command row ("i comandi non hanno il gain").
// Unknown id: "riga non trovata". Success sets modified, also for an unchanged value.
Result<void, std::string> set_cell(CompositionRows& composition, RowId id, CompositionColumn column,
                                   std::int64_t value);

// What a refresh reads again from the catalog: the element rows' ids (rows that are no command,
// with an element id above 0) grouped by table, tables compared without ASCII case and named
// as the first row of each spells them, tables and ids in row order.
struct TableIds {
    std::string table;
    std::vector<std::int64_t> ids;

    bool operator==(const TableIds&) const = default;
};
std::vector<TableIds> element_ids_by_table(const CompositionRows& composition);

// The catalog rows read again for a refresh, under (table in ASCII lower case, element id).
using ElementRowIndex = std::map<std::pair<std::string, std::int64_t>, catalog::RowMap>;
// Files a catalog row of the table under its column "id".
void add_element_row(ElementRowIndex& index, std::string_view table, catalog::RowMap row);

// A refresh: every row loaded again (load_rows, so with new row ids) with its own fields and
// the catalog row found under its table and element id, or none. Modified stays set when it
// was, and is set when the total length changed.
void refresh_rows(CompositionRows& composition, const ElementRowIndex& found);

}  // namespace nuv::schedule::composition
