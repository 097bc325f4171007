#pragma once
// The rules a sheet's save shares with the other roads that write an element (the media
// editor's hand-off, the deletion of elements from a grid): the loose equality that decides
// what changed, the check of segment rows as the browser sends them, and the lines that tell
// where released media files went. Also what a sheet of one element and a sheet of many
// share: the fields offered by what the table can hold, and the refusal of a save that names
// one the table lacks.

#include "catalog/elements/element_records.hpp"
#include "catalog/sheet/fields.hpp"
#include "config/channel_kind.hpp"
#include "domain/json_value.hpp"
#include "domain/value.hpp"

#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace nuv::catalog {
class TablesAndChannels;
}  // namespace nuv::catalog


namespace nuv::protocol {
struct Recycled;
}  // namespace nuv::protocol

namespace nuv::engine {

struct OpenSheet;

// Whether a value sent for a required field leaves it empty: null, or a text of white space
// only.
bool blank(const domain::JsonValue& value);

// Whether a sheet's source (the one sent, else the element's) is a live source: the live
// fields apply then, the file fields otherwise.
bool live_source(const OpenSheet& sheet, const std::optional<std::string>& source);

// The layout's fields that a sheet offers: those its table can hold, by the columns the
// catalog read with the sheet's lists (all of them when it could not read them). The others
// go to `absent`, in the layout's order.
std::vector<catalog::sheet::Field> offered_fields(std::vector<catalog::sheet::Field> fields,
                                                  const std::optional<std::vector<std::string>>& columns,
                                                  std::vector<catalog::sheet::Field>& absent);

// For each value sent under the name of a field the sheet left out because its table lacks
// the column, in the sheet's order: "{caption}: la tabella {table} non ha questo campo,
// riapri la scheda" (the caption translated), appended to `errors`.
void refuse_absent_fields(const catalog::TablesAndChannels& catalog, const OpenSheet& sheet,
                          const std::map<std::string, domain::JsonValue>& values, std::vector<std::string>& errors);

// A field a save takes, with the value sent for it.
struct SentField {
    const catalog::sheet::Field* field;
    const domain::JsonValue* value;
};

// The fields of the sheet that a save (of one element or of many) takes from the sent
// values, in the sheet's order: editable ones (not read-only, not stamps or information),
// shown for the source (the live fields only with a live source, the file fields only
// without one), and sent. A field the sheet does not offer, or that the source hides, is
// passed by, whatever the browser sent for it.
std::vector<SentField> sent_fields(const OpenSheet& sheet, const std::map<std::string, domain::JsonValue>& values,
                                   bool live);

// The segment rows a save sends, checked and converted, each from its base: the current row
// its member "row" names, else the imported row its member "imported" names, else an empty
// row. Each editable segment field of the channel's kind that the row carries is checked
// under the label "Segmento {n}, {caption}" (the caption translated): a required one left
// blank gives "{label}: campo obbligatorio", the others the messages of the value rules.
// Every row gets "segment" = its number from 1. Messages are appended to `errors`.
std::vector<catalog::ColumnValues> validate_segment_rows(const catalog::TablesAndChannels& catalog,
                                                         const OpenSheet& sheet,
                                                         std::span<const domain::JsonValue> rows,
                                                         config::ChannelKind kind, std::vector<std::string>& errors);


}  // namespace nuv::engine
