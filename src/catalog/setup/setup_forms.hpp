#pragma once
// The forms of the setup tables: the ordered fields of every form with their kinds, limits,
// value lists, conditions and pages; the dialog titles; the fixed value lists; and the
// record a submitted form becomes (each stored field converted by its kind, then the rules
// of a few tables that fold fields which are not stored into stored columns, fix columns the
// form does not show and clear values that the chosen options make meaningless). Pure
// functions over constant tables.

#include "catalog/setup/menu_keys.hpp"
#include "catalog/tables/table_ref.hpp"

#include "domain/json_value.hpp"
#include "domain/value.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nuv::catalog::setup {

// The kind of a field; kind_text is what the setup sheet sends as the field's kind.
enum class FieldKind : std::uint8_t {
    Text = 0,           // "text": a text cut to its most characters
    Memo = 1,           // "memo": a text
    Number = 2,         // "number": an integer clamped to min..max
    Check = 3,          // "check": 0 or 1
    IntegerChoice = 4,  // "choice": the integer code of a list's entry
    TextChoice = 5,     // "pick": the text code of a list's entry
    Suggest = 6,        // "suggest": a text cut to its most characters, a list's entries offered
    Length = 7,         // "length": milliseconds, 0 to 2147483647
    Color = 8,          // "color": 0xFFRRGGBB as a signed 32-bit number
    Time = 9,           // "time": signed 32-bit milliseconds
    Tags = 10,          // "tags": the chosen codes joined by "+"
    Password = 11,      // "password": a text cut to its most characters
};

std::string_view kind_text(FieldKind kind);

// An entry of a value list: its code and its untranslated caption.
struct ListOption {
    std::string_view code;
    std::string_view caption;
};

// A field is shown (or editable) only while the value of `field`, as text, is one of
// `texts` (a check's value reads "true" or "false").
struct FieldCondition {
    std::string_view field;
    std::span<const std::string_view> texts;
};

struct FieldDef {
    FieldKind kind = FieldKind::Text;
    std::string_view name;     // for a stored field also its column
    std::string_view caption;  // untranslated
    // Present when the field must not be left empty: the untranslated message, where
    // "Insert" stands for "Insert" followed by the caption (field_text).
    std::optional<std::string_view> required;
    std::optional<std::string_view> hidden_by;  // a check of the form that hides this field while on
    std::optional<FieldCondition> shown_when;
    std::optional<FieldCondition> enabled_when;
    std::optional<std::string_view> page;        // untranslated; none on a single-page form
    std::optional<std::string_view> options_by;  // the field whose value selects this one's options
    bool files_only = false;  // a folder only a source of files has: hidden and stored empty for a live source
    bool stored = true;       // a column; otherwise computed from other columns and folded back on save
    bool read_only = false;   // shown, never written

    // The parameters of the kind.
    std::int64_t max_chars = -1;     // text, password, suggest; -1 for no limit
    std::int64_t min = 0, max = 0;   // number
    std::string_view list;           // choice, pick, suggest: the value list's name
    std::string_view by;             // suggest: the field naming the table whose values are offered
    std::span<const ListOption> tag_options;  // tags: fixed options; empty when the engine supplies them
};

// The fields of a setup table's form in form order; none exactly when setup_table gives none.
std::optional<std::span<const FieldDef>> form_fields(std::string_view name);

// The untranslated title of a form's dialog ("New User", "Modify Channel"...); names that
// are no setup table have the titles of a property.
std::string_view dialog_title(std::string_view name, bool is_new);

// The translated required message of a field; none when it is not required.
std::optional<std::string> field_text(const FieldDef& field, const Translate& translate);

// A message of two words: translate("Insert") and translate(word) joined by a blank.
std::string insert_message(std::string_view word, const Translate& translate);

// The entries of a value list with fixed codes (channel_type, length_format, time_correction,
// hosmer_mode, source_type, user_types, import_type, timespan, settings_table, colors_table),
// in the order offered; none for the lists that come from the catalog or the engine.
std::optional<std::span<const ListOption>> fixed_value_list(std::string_view list);

// The tables whose values fill the group and category lists of a colour entry for the
// colours' TableName `name` (compared exactly; none for a name that has no values).
std::span<const TableRef> color_source_tables(std::string_view name);

// The colours' TableNames whose entries name a group and a category ("" for every table), in
// the order of the colours' list.
std::span<const std::string_view> color_group_tables();

// A setup record as stored: ordered (column, value) pairs.
using ColumnValues = std::vector<std::pair<std::string, domain::Value>>;

// The column's value replaced in its first entry of exactly that name, else appended.
void set_record_value(ColumnValues& record, std::string_view column, domain::Value value);

// The record a submitted form (a JSON object of field names and values) becomes: one value
// per stored, writable field converted by its kind, then the table's rules; empty for a name
// that is no setup table.
ColumnValues form_record(std::string_view name, const domain::JsonValue& values);

// A time field's text: "[-]HH:MM:SS" of whole seconds, hours with at least two digits.
std::string format_time_field(std::int64_t milliseconds);

// Milliseconds of "[+|-]H:M:S" (one or two digits each, minutes and seconds below 60); none
// for any other text.
std::optional<std::int64_t> parse_time_field(std::string_view text);

// The port and host a channel's stored PlayoutHost "port:host" stands for.
struct PlayoutHost {
    std::int64_t port = 0;
    std::string host;

    friend bool operator==(const PlayoutHost&, const PlayoutHost&) = default;
};
PlayoutHost split_playout_host(std::string_view text);

// Whether a conversion profile's stored Cmd is the internal converter (the form's Internal box).
bool is_internal_converter(std::string_view command);

// A source's CommandIN ("1+7") as the names of its device tags ("Logo+Mixer"); ids no tag
// has are left out.
struct DeviceTag {
    std::string id;
    std::string name;
};
std::string tag_ids_to_names(std::string_view text, std::span<const DeviceTag> tags);

}  // namespace nuv::catalog::setup
