#pragma once
// What every editor that takes rows from the catalog shares: the tables a tab may add rows
// from (the session's rights and channel decide), the reading of a grid cell as an id, the
// check that the ids a browser sends are cells the session really sees in an open grid of
// the table, the catalog rows of those ids, and the model's refusals (the bound of a
// document's rows among them) as the command's.

#include "catalog/tables/row_map.hpp"
#include "catalog/tables_and_channels.hpp"
#include "domain/value.hpp"
#include "engine/core/command_errors.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace nuv::engine {

struct Engine;
struct SessionContext;

// The catalog's table list as a client shows it: each caption and group passed through the
// station's language file, since a few of the list's captions are the program's own English
// ("Commercial", "Voice over"); without a language file, the list as the catalog gives it.
std::vector<catalog::TableInfo> shown_tables(const Engine& engine);

// The candidates (catalog tables), in their order, that the catalog lists, and so the menu
// (as shown_tables gives them), and that the session may at least read; never "songs" on a
// television channel. Every reason to leave one out is silent.
std::vector<catalog::TableInfo> pick_tables(const Engine& engine, const SessionContext& context,
                                            std::span<const std::string_view> candidates);

// A document model's answer to an edit: its value, or its refusal (a text for the user, such
// as the bound of a document's rows) as invalid with that text.
template <class T>
EngineResult<T> model_answer(Result<T, std::string> answer) {
    if (!answer) return fail(CommandError::invalid(std::move(answer).error()));
    if constexpr (std::is_void_v<T>)
        return {};
    else
        return std::move(answer).release_value();
}

// An edit refused with its text for the user.
inline CommandError refused(std::string reason) { return CommandError::invalid(std::move(reason)); }

// Invalid "elemento non trovato (forse cancellato)": a record the catalog no longer returns.
CommandError element_maybe_deleted_error();

// The description of a document saved as a file of the shared folder (a composition, a
// manual playlist) is that file's name: one that cannot name a file is refused before
// anything is stored, by the rule and with the texts of a clock's name under the label
// "Descrizione" (catalog::clocks::file_name_refusal), and so is one too long for a file name
// ("Descrizione: troppo lunga per essere il nome di un file").
EngineResult<void> check_file_name_description(std::string_view description);

// A cell read as an id: an Int as it is; a Text trimmed, an optional sign and digits only
// (none beyond the 64-bit range); every other kind by its number reading truncated toward
// zero and saturated (not a number gives 0; no number reading gives none).
std::optional<std::int64_t> cell_as_integer(const domain::Value& cell);

// The ids the session picked in its open top-level grids of the table (nested ones too when
// `nested` is set): each value must be a cell of a grid row in the grid's id column, else
// "riga non trovata"; each must read as an integer, else "ID non valido". The cells of each
// grid are gathered once per call, so that many ids in a large grid cost one pass over it.
EngineResult<std::vector<std::int64_t>> picked_ids(const Engine& engine, const SessionContext& context,
                                                   std::string_view table, bool nested,
                                                   std::span<const domain::Value> values);

// The catalog rows of the picked rows of a table, for an editor that adds them.
struct PickedRows {
    std::string table;                  // the table's SQL name
    std::vector<catalog::RowMap> rows;  // one per picked id found, in the order picked
};

// The rows the session picked in its open top-level grids of `table` (the cells of their id
// column), checked in this order: the table must be one of pick_tables over the candidates,
// byte for byte ("{table}: non si aggiunge qui"); the session may at least read it ("tabella
// {table} non permessa"); then picked_ids. The catalog then reads the ids in one call; an id
// picked twice gives two copies of its row, an id the catalog no longer has gives none.
EngineResult<PickedRows> rows_from_table(Engine& engine, const SessionContext& context,
                                         std::span<const std::string_view> candidates, std::string_view table,
                                         std::span<const domain::Value> values);

}  // namespace nuv::engine
