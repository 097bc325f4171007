/*
 * Builds the sheet on which one setup record is viewed, changed or created, and makes two setup
 * grids readable. build_setup_sheet finds the table behind the grid, chooses the form, reads the
 * row or fills in defaults, and gathers what the fields draw on in one SheetData. Each field of
 * the form then becomes a description with its choices and a value. The opened tab remembers
 * table, record, option, form and lock state, on which the later save and the closing depend. The
 * order of the steps is part of the design: the defaults need the lists, and the lock comes after
 * everything else that can fail.
 */
#include "engine/setup/setup_sheet.hpp"

#include "catalog/elements_and_sheets.hpp"
#include "catalog/rules_and_filters.hpp"
#include "catalog/setup/menu_keys.hpp"
#include "catalog/setup/setup_tables.hpp"
#include "catalog/sheet/field_values.hpp"
#include "catalog/sheet/sheet_lists.hpp"
#include "catalog/tables/storage_table.hpp"
#include "catalog/tables_and_channels.hpp"
#include "config/devmgr_lists.hpp"
#include "config/files.hpp"
#include "config/open_folder.hpp"
#include "domain/text.hpp"
#include "engine/core/catalog_access.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/open_grids.hpp"
#include "engine/core/record_locks.hpp"
#include "engine/core/sessions.hpp"
#include "engine/setup/state.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <utility>

namespace nuv::engine {

namespace setup_sheet {
namespace {

namespace setup = catalog::setup;
using domain::JsonValue;
using domain::Value;
using protocol::OptionItem;
using setup::FieldDef;
using setup::FieldKind;

// The record as read, by column name in ASCII lower case: the form's fields find their
// columns without regard to letter case.
using Record = std::map<std::string, Value>;

// An absent column gives a shared null value, so callers can ask for any name without checking
// first. Being static, that null outlives the call; any other result points into the record and
// must not be kept longer than it.
const Value& column(const Record& record, std::string_view name) {
    static const Value null;
    const auto found = record.find(domain::ascii_lower(name));
    return found == record.end() ? null : found->second;
}

// Lower-cases the name just as column() does; a key stored in any other spelling would not be
// found again. A value already there is replaced.
void set_column(Record& record, std::string_view name, Value value) {
    record[domain::ascii_lower(name)] = std::move(value);
}

// Everything a field's options, suggestions and value are made from, read once per sheet.
struct SheetData {
    // Both are references, so a SheetData must not outlive the engine; it is made for one build
    // and then dropped.
    const catalog::TablesAndChannels& texts;
    const Engine& engine;
    std::vector<catalog::ChannelChoice> channels;  // without ALL and CMN
    std::string acronym;                           // the record's (a new channel's next)
    catalog::FieldValueLists lists;
    // Filled only for the "source" table. On other forms a tag field without options of its own
    // has nothing to choose from.
    std::vector<setup::DeviceTag> tags;
    std::vector<std::string> playout_logs;
    catalog::ResolvedChannel channel;

    std::string tr(std::string_view text) const { return texts.translate(text); }
    // "<{}>" of the translated word.
    std::string bracketed(std::string_view word) const { return fmt::format("<{}>", tr(word)); }
};

// Takes the two special codes out of the plain channel list; a list that needs them, such as that
// of the user rights, adds them itself with their own captions.
bool is_all_or_common(std::string_view code) {
    return domain::equals_ascii_ci(code, "ALL") || domain::equals_ascii_ci(code, "CMN");
}

// The year folders 2011 to 2200 are the playout's own archive, not logs of a playout.
bool is_year_folder(std::string_view name) {
    const std::optional<std::int64_t> year = domain::parse_i64_exact(name);
    // The first character is looked at only after the name has parsed as a number, so it exists.
    // It must be a digit, which keeps a signed name from passing as a year. A folder "2010" lies
    // outside the range and is listed as a log.
    return year && *year >= 2011 && *year <= 2200 && name.front() >= '0' && name.front() <= '9';
}

// Each obstacle on the way gives an empty list and not an error: the sheet still opens, and its
// log choice then offers just "None".
std::vector<std::string> playout_log_folders(const Engine& engine, std::string_view acronym) {
    std::vector<std::string> names;
    if (!engine.start.site || acronym.empty()) return names;
    const std::filesystem::path& shared = engine.start.site->shared_folder;
    const auto path = config::join_under(shared, {"Log", acronym, "Playout"});
    if (!path) return names;
    // Listed beneath the shared folder held open: a link on the way, or one among the
    // entries, shows nothing of a folder outside, as an unreadable folder shows nothing.
    const auto folder = config::folder_beneath(shared, *path);
    if (!folder) return names;
    const auto entries = folder->entries();
    if (!entries) return names;
    for (const config::FolderEntry& entry : *entries)
        if (entry.kind == config::FolderEntry::Kind::Folder && !is_year_folder(entry.name)) names.push_back(entry.name);
    // A folder promises no order for its entries; sorting keeps the choices in the same place each
    // time the sheet is opened.
    std::sort(names.begin(), names.end());
    return names;
}

OptionItem option(JsonValue code, std::string text) { return OptionItem{std::move(code), std::move(text), std::nullopt}; }
OptionItem number_option(std::int64_t code, std::string text) { return option(JsonValue::integer(code), std::move(text)); }
OptionItem text_option(std::string code, std::string text) {
    return option(JsonValue::string(std::move(code)), std::move(text));
}

// A list with fixed codes: numbers for a choice, texts for a pick, captions translated
// ("Table X" as the translated "Table" and X, "<All>" as the translated word between angle
// brackets, the import's "TEMPN" as the temporary type followed by " N").
std::vector<OptionItem> fixed_options(const SheetData& data, std::span<const setup::ListOption> list, bool numbers) {
    std::vector<OptionItem> options;
    for (const setup::ListOption& entry : list) {
        // A caption such as "Table songs" is taken apart so that both words are translated on
        // their own: substr(6) skips "Table" and the space after it.
        std::string text;
        if (entry.caption == "<All>") text = data.bracketed("All");
        else if (entry.caption.starts_with("Table ")) text = fmt::format("{} {}", data.tr("Table"), data.tr(entry.caption.substr(6)));
        else text = data.tr(entry.caption);
        if (entry.code == "TEMPN") text = fmt::format("{} N", text);
        // A code in a number list that does not parse becomes 0, so such lists must hold integers
        // only.
        if (numbers) options.push_back(number_option(domain::parse_i64_exact(entry.code).value_or(0), std::move(text)));
        else options.push_back(text_option(std::string(entry.code), std::move(text)));
    }
    return options;
}

// The blank entry has code 0, which is also what stored_value makes of a NULL. A field with
// nothing stored thus finds its entry in the list.
std::vector<OptionItem> id_texts(std::span<const catalog::IdText> rows, bool empty_first) {
    std::vector<OptionItem> options;
    if (empty_first) options.push_back(number_option(0, ""));
    for (const catalog::IdText& row : rows) options.push_back(number_option(row.id, row.text));
    return options;
}

// The channel options of a user right: every channel, all, the common one, or each channel.
std::vector<OptionItem> right_channel_options(const catalog::TablesAndChannels& texts,
                                              std::span<const catalog::ChannelChoice> channels) {
    // Takes texts and channels separately and not a SheetData, because the public function of the
    // same name has no sheet and must give the same list.
    const auto bracketed = [&texts](std::string_view word) { return fmt::format("<{}>", texts.translate(word)); };
    std::vector<OptionItem> options{text_option("", bracketed("For all channels")), text_option("ALL", bracketed("All")),
                                    text_option("CMN", bracketed("Common"))};
    for (const catalog::ChannelChoice& channel : channels)
        options.push_back(text_option(channel.code, fmt::format("{}    {}", channel.code, channel.label)));
    return options;
}

// The catalog's channels but ALL and CMN, in its order.
std::vector<catalog::ChannelChoice> plain_channels(const catalog::TablesAndChannels& texts) {
    std::vector<catalog::ChannelChoice> channels;
    for (catalog::ChannelChoice& choice : texts.channel_choices())
        if (!is_all_or_common(choice.code)) channels.push_back(std::move(choice));
    return channels;
}

// Choices whose codes are integers. Named lists from the catalog and the built-in ones are tried
// first, then the fixed lists.
std::vector<OptionItem> choice_options(const SheetData& data, std::string_view list) {
    if (list == "origin") return id_texts(data.lists.origins, true);
    if (list == "sources") return id_texts(data.lists.sources, true);
    if (list == "nationality") return id_texts(data.lists.nationalities, true);
    if (list == "automation") return id_texts(data.lists.automations, false);
    // The list has no entry for full access; for each operation dependent_options narrows these
    // two levels further.
    if (list == "rights") return {number_option(1, data.tr("Hide")), number_option(2, data.tr("Read only"))};
    if (list == "timespan") {
        std::vector<OptionItem> options;
        for (const std::int64_t minutes : {15, 20, 30, 60})
            options.push_back(number_option(minutes, fmt::format("{} {}", minutes, data.tr("minutes"))));
        return options;
    }
    if (const auto fixed = setup::fixed_value_list(list)) return fixed_options(data, *fixed, true);
    // Whatever name is left gets the programme details, so a new list needs a branch of its own
    // above this line.
    return id_texts(data.lists.program_details, true);
}

// Choices whose codes are texts, the counterpart of choice_options. Here too the last branch takes
// any name the others do not know, so a new list must be given its own.
std::vector<OptionItem> pick_options(const SheetData& data, std::string_view list) {
    std::vector<OptionItem> options;
    if (list == "users") {
        for (const catalog::UserAccount& account : data.engine.rights.users)
            options.push_back(text_option(account.user, account.user));
    } else if (list == "channels") {
        options.push_back(text_option("", data.bracketed("All")));
        for (const catalog::ChannelChoice& channel : data.channels) options.push_back(text_option(channel.code, channel.label));
    } else if (list == "operations") {
        const auto translate = [&](std::string_view text) { return data.tr(text); };
        for (const setup::MenuKey& key : setup::menu_keys())
            options.push_back(text_option(std::string(key.key), setup::menu_caption(key.key, translate)));
    } else if (list == "log_playout") {
        options.push_back(text_option("", data.bracketed("None")));
        for (const std::string& name : data.playout_logs) options.push_back(text_option(name, name));
    } else if (list == "ref_channels") {
        options.push_back(text_option("", ""));
        // The channel being edited is left out, so that it cannot be picked as its own reference.
        for (const catalog::ChannelChoice& channel : data.channels)
            if (!domain::equals_ascii_ci(channel.code, data.acronym)) options.push_back(text_option(channel.code, channel.label));
    } else if (list == "right_channels") {
        return right_channel_options(data.texts, data.channels);
    } else if (list == "settings_table") {
        // This branch has to stand before the general one for fixed lists, which would show the
        // same captions without the word "Table" in front.
        for (const setup::ListOption& entry : setup::fixed_value_list(list).value_or(std::span<const setup::ListOption>()))
            options.push_back(
                text_option(std::string(entry.code), fmt::format("{} {}", data.tr("Table"), data.tr(entry.caption))));
    } else if (const auto fixed = setup::fixed_value_list(list)) {
        return fixed_options(data, *fixed, false);
    } else {
        // The transition modes of a default mix: a radio channel only fades.
        if (data.channel.kind != catalog::ChannelKind::Radio) options.push_back(text_option("RevealTrans", data.tr("RevealTrans")));
        options.push_back(text_option("Fade", data.tr("Fade")));
    }
    return options;
}

// Only choices and tags carry options; any other kind of field is sent with an empty list.
std::vector<OptionItem> field_options(const SheetData& data, const FieldDef& field) {
    switch (field.kind) {
    case FieldKind::IntegerChoice: return choice_options(data, field.list);
    case FieldKind::TextChoice: return pick_options(data, field.list);
    case FieldKind::Tags: {
        std::vector<OptionItem> options;
        // Tags defined with the field win; the device tags read from the site are used only when
        // it has none.
        if (!field.tag_options.empty()) {
            for (const setup::ListOption& entry : field.tag_options)
                options.push_back(text_option(std::string(entry.code), data.tr(entry.caption)));
        } else {
            for (const setup::DeviceTag& tag : data.tags) options.push_back(text_option(tag.id, tag.name));
        }
        return options;
    }
    default: return {};
    }
}

// A name that occurs twice keeps the values of its last list.
std::map<std::string, std::vector<std::string>> by_table(std::span<const catalog::NamedValues> lists) {
    std::map<std::string, std::vector<std::string>> map;
    for (const catalog::NamedValues& list : lists) map[list.name] = list.values;
    return map;
}

std::map<std::string, std::vector<std::string>> suggestions(const SheetData& data, std::string_view list) {
    if (list == "groups") return by_table(data.lists.group_names);
    if (list == "categories") return by_table(data.lists.categories);
    // This list belongs to no table, so it goes under an empty name and has the same shape as the
    // other two.
    if (list == "adv_categories") return {{"", data.lists.commercial_categories}};
    return {};
}

// The codes each value of the options_by field allows.
std::map<std::string, std::vector<JsonValue>> dependent_options(const SheetData& data, const FieldDef& field) {
    // The map's keys are the values of the field this one depends on. The table is chosen by the
    // name of the dependent field itself, so a new field with options_by needs a branch here, or
    // it gets the length formats at the end.
    std::map<std::string, std::vector<JsonValue>> allowed;
    if (field.name == "Rights") {
        for (const setup::MenuKey& key : setup::menu_keys()) {
            std::vector<JsonValue> levels{JsonValue::integer(std::int64_t{1})};
            // Each operation allows level 1; level 2, read only, is added just where the operation
            // has such a mode.
            if (setup::allows_read_only(key.key)) levels.push_back(JsonValue::integer(std::int64_t{2}));
            allowed.emplace(std::string(key.key), std::move(levels));
        }
    } else if (field.name == "Channel") {
        for (const setup::MenuKey& key : setup::menu_keys()) {
            std::vector<JsonValue> codes;
            // The empty code, meaning all channels, is offered only for operations that may go
            // without a channel.
            if (setup::channel_optional(key.key)) codes.push_back(JsonValue::string(""));
            codes.push_back(JsonValue::string("ALL"));
            codes.push_back(JsonValue::string("CMN"));
            for (const catalog::ChannelChoice& channel : data.channels) codes.push_back(JsonValue::string(channel.code));
            allowed.emplace(std::string(key.key), std::move(codes));
        }
    } else {
        // The length formats of a channel type: radio and cinema count in milliseconds only.
        const auto numbers = [](std::initializer_list<std::int64_t> codes) {
            std::vector<JsonValue> list;
            for (const std::int64_t code : codes) list.push_back(JsonValue::integer(code));
            return list;
        };
        // The keys are the type codes as text: type "1" may use formats 0, 1 and 2, type "3" only
        // format 0.
        allowed = {{"0", numbers({0})}, {"1", numbers({0, 1, 2})}, {"2", numbers({0, 1, 2})}, {"3", numbers({0})}};
    }
    return allowed;
}

// A value that does not read as an integer, NULL among them, counts as 0, so an odd cell does not
// keep the sheet from opening.
std::int64_t integer_or_zero(const Value& value) { return value.as_i64().value_or(0); }

// The way from column to sheet; saving goes the other way. Times and lengths leave as text and are
// turned back into milliseconds by normalised_values, so a change of either text form has to be
// made on both sides.
JsonValue stored_value(const SheetData& data, const FieldDef& field, const Value& value) {
    switch (field.kind) {
    case FieldKind::Number:
    case FieldKind::IntegerChoice: return JsonValue::integer(integer_or_zero(value));
    case FieldKind::Check: return JsonValue::boolean(integer_or_zero(value) != 0);
    case FieldKind::Length:
        // Written in the length format of the session's channel, the same one the save uses to
        // read the text back.
        return JsonValue::string(domain::format_length(integer_or_zero(value), domain::LengthStyle{data.channel.length_format}));
    case FieldKind::Color:
        // The mask keeps the low 24 bits. A negative number would otherwise print with sixteen hex
        // digits; with it, -1 becomes #ffffff.
        return JsonValue::string(fmt::format("#{:06x}", static_cast<std::uint64_t>(integer_or_zero(value)) & 0xFFFFFF));
    case FieldKind::Time: return JsonValue::string(setup::format_time_field(integer_or_zero(value)));
    case FieldKind::Tags: {
        JsonValue::Array pieces;
        const std::string text = value.to_text();
        // Empty pieces are dropped: "12++7" gives 12 and 7, and an empty column gives an empty
        // array.
        for (const std::string_view piece : domain::split_all(text, '+'))
            if (!piece.empty()) pieces.push_back(JsonValue::string(std::string(piece)));
        return JsonValue::array(std::move(pieces));
    }
    // The stored password is not sent. On the users form a field left blank comes back blank, and
    // the save then keeps the stored password.
    case FieldKind::Password: return JsonValue::string("");
    default: return JsonValue::string(value.to_text());
    }
}

// A field that is no column shows what other columns hold: the internal converter's box,
// the playout host's port and name, a note colour's description.
JsonValue computed_value(const FieldDef& field, const Record& record) {
    if (field.name == "Internal") return JsonValue::boolean(setup::is_internal_converter(column(record, "Cmd").to_text()));
    // Port and name are the two halves of the one PlayoutHost column; each field splits it again
    // and takes its own half.
    if (field.name == "PlayoutPort")
        return JsonValue::integer(setup::split_playout_host(column(record, "PlayoutHost").to_text()).port);
    if (field.name == "PlayoutHostName")
        return JsonValue::string(setup::split_playout_host(column(record, "PlayoutHost").to_text()).host);
    // Any other field without a column ends here: it is filled only on a row whose TableName is
    // NOTE_NOTE and stays empty on the rest.
    if (column(record, "TableName").to_text() == "NOTE_NOTE") return JsonValue::string(column(record, "GroupName").to_text());
    return JsonValue::string("");
}

// Copies the form's texts into strings the reply owns. No condition stays none, which differs from
// a condition with an empty list of texts.
std::optional<protocol::FieldCondition> condition(const std::optional<setup::FieldCondition>& given) {
    if (!given) return std::nullopt;
    protocol::FieldCondition out{std::string(given->field), {}};
    for (const std::string_view text : given->texts) out.second.emplace_back(text);
    return out;
}

std::optional<std::string> text_of(const std::optional<std::string_view>& text) {
    if (!text) return std::nullopt;
    return std::string(*text);
}

protocol::SetupField wire_field(const SheetData& data, const FieldDef& field) {
    protocol::SetupField out;
    out.name = std::string(field.name);
    out.caption = data.tr(field.caption);
    out.kind = std::string(setup::kind_text(field.kind));
    switch (field.kind) {
    case FieldKind::Text:
    case FieldKind::Suggest:
    case FieldKind::Password:
        // For text this maximum counts characters, while for a number field it is the largest
        // value. A negative max_chars leaves it unset, so no limit is sent.
        if (field.max_chars >= 0) out.max = field.max_chars;
        break;
    case FieldKind::Number:
        out.min = field.min;
        out.max = field.max;
        break;
    default: break;
    }
    out.required = setup::field_text(field, [&](std::string_view text) { return data.tr(text); });
    out.files_only = field.files_only;
    out.options = field_options(data, field);
    out.hidden_by = text_of(field.hidden_by);
    out.shown_when = condition(field.shown_when);
    if (field.kind == FieldKind::Suggest) {
        out.by = std::string(field.by);
        out.suggest = suggestions(data, field.list);
    }
    out.enabled_when = condition(field.enabled_when);
    if (field.page) out.page = data.tr(*field.page);
    out.read_only = field.read_only;
    out.options_by = text_of(field.options_by);
    // Worked out only for a field that names the one it depends on; other fields send no such
    // table.
    if (field.options_by) out.options_of = dependent_options(data, field);
    return out;
}

// The values a new record of the form starts with.
void new_record_defaults(const SheetData& data, std::string_view form, Record& record) {
    // Chosen by form and not by table. A form not named here starts with an empty record, whose
    // columns all read as null and show as 0, unchecked or blank.
    if (form == "users") {
        set_column(record, "UserType", Value::text("I"));
    } else if (form == "colors") {
        // Run through the colour formatting of stored_value, these two give #000000 and #ffffff,
        // black on white.
        set_column(record, "ForeColor", Value::integer(-16777216));
        set_column(record, "BackColor", Value::integer(-1));
    } else if (form == "channel") {
        set_column(record, "Acronym", Value::text(data.acronym));
        set_column(record, "TimeCorrectionMode", Value::integer(0));
        set_column(record, "SchedulerColorTimespan", Value::integer(15));
        set_column(record, "ExportPlaylist_SkipReplaceFilters", Value::integer(1));
        set_column(record, "Color", Value::text("-1"));
    } else if (form == "userrights") {
        // The first account and, below, the first channel are preselected. When there is none, the
        // column stays absent and the field is blank.
        if (!data.engine.rights.users.empty()) set_column(record, "User", Value::text(data.engine.rights.users.front().user));
        set_column(record, "Operation", Value::text("MENU-CHANNELS"));
        if (!data.channels.empty()) set_column(record, "Channel", Value::text(data.channels.front().code));
        // Level 1 is the one dependent_options allows for each operation, so the default stays
        // valid whichever operation is picked next.
        set_column(record, "Rights", Value::integer(1));
    } else if (form == "mediaconversion") {
        set_column(record, "Cmd", Value::text("\"FFMPEG.EXE\""));
        set_column(record, "Enable", Value::integer(1));
    } else if (form == "settings_graphic" || form == "settings_mix") {
        set_column(record, "TableName", Value::text("songs"));
        if (!data.lists.automations.empty()) set_column(record, "ID_Value", Value::integer(data.lists.automations.front().id));
        // Must agree with pick_options, which does not offer RevealTrans on a radio channel: that
        // default would be a value absent from its own list.
        set_column(record, "ModeMixOut",
                   Value::text(data.channel.kind == catalog::ChannelKind::Radio ? "Fade" : "RevealTrans"));
    }
}

}  // namespace

}  // namespace setup_sheet

// Gives other dialogs the list the rights sheet uses, with the channels read anew on each call.
std::vector<protocol::OptionItem> right_channel_options(const Engine& engine) {
    const catalog::TablesAndChannels& texts = tables(engine);
    return setup_sheet::right_channel_options(texts, setup_sheet::plain_channels(texts));
}

// Without a site there is no shared folder to read from, and the list is empty. Tags without an id
// are dropped, as no stored value could refer to them.
std::vector<catalog::setup::DeviceTag> read_dev_tags_file(const Engine& engine) {
    std::vector<catalog::setup::DeviceTag> tags;
    if (!engine.start.site) return tags;
    for (auto& [id, description] : config::devmgr::read_tag_ids(engine.start.site->shared_folder))
        if (!id.empty()) tags.push_back({std::move(id), std::move(description)});
    return tags;
}

// Must name the same tables as decorate_setup_rows; a table added to one has to be added to the
// other.
bool decorates_setup_rows(catalog::TableRef table) { return table == "source" || table == "colors"; }

// Rewrites cells of the loaded data in place and saves nothing, so the decorated text is for
// display and must not be taken for the stored value.
void decorate_setup_rows(Engine& engine, catalog::TableRef table, grid::GridData& data) {
    const bool source = table == "source";
    if (!source && table != "colors") return;
    // A grid that did not load the column has nothing to decorate and is left as it is.
    const std::optional<std::size_t> column = data.column_index(source ? "CommandIN" : "Name");
    if (!column) return;
    if (source) {
        // Read once, before the loop, and used for all rows.
        const std::vector<catalog::setup::DeviceTag> tags = read_dev_tags_file(engine);
        for (grid::Row& row : data.rows) {
            if (*column >= row.cells.size()) continue;
            const std::string ids = row.cells[*column].to_text();
            if (!ids.empty()) row.cells[*column] = domain::Value::text(catalog::setup::tag_ids_to_names(ids, tags));
        }
        return;
    }
    const std::string all = fmt::format("<{}>", tables(engine).translate("All"));
    // For colours an empty name is shown as the translated "<All>". The size test comes first, so
    // a row with too few cells is skipped.
    for (grid::Row& row : data.rows)
        if (*column < row.cells.size() && row.cells[*column].to_text().empty()) row.cells[*column] = domain::Value::text(all);
}

EngineResult<protocol::SetupSheet> build_setup_sheet(Engine& engine, const SessionContext& context, std::uint64_t grid,
                                                     std::optional<std::int64_t> id, bool read_only) {
    namespace here = setup_sheet;
    namespace setup = catalog::setup;
    const OpenGrid* open = NUV_TRY(get_open_grid(engine, grid));
    // A grid without a table, a table that is no setup table and a name that gives no table
    // reference all end in the same refusal below.
    const std::optional<setup::SetupTable> table = open->table ? setup::setup_table(open->table->name()) : std::nullopt;
    const std::optional<catalog::TableRef> stored = table ? catalog::TableRef::named(table->name) : std::nullopt;
    if (!stored) return fail(CommandError::invalid("non è una tabella di base"));
    const std::string name(table->name);
    // The grid's group option chooses the settings table (and a new property's group); a
    // grid named after one member of a family stands for that member.
    std::optional<std::int64_t> option;
    // The option chosen in the grid wins over the variant fixed by the table's name. With neither,
    // the option stays empty.
    if (open->parent) option = open->parent->second;
    else if (table->variant) option = *table->variant;
    // Whether an option exists is passed beside its value, because the 0 put in for none would
    // otherwise look like a real option 0.
    const std::string form = catalog::storage_table(name, option.has_value(), option.value_or(0));
    // A sheet for a new record that cannot be written would have nothing to show and nothing to
    // save.
    if (read_only && !id) return fail(CommandError::invalid(fmt::format("{}: sola lettura", name)));
    // The channel is resolved before anything is locked: its failure must leave no lock.
    const catalog::ResolvedChannel channel = NUV_TRY(resolve_channel(engine, context.channel));

    here::Record record;
    if (id) {
        const auto read = NUV_TRY(filters(engine).read_fields(*stored, *id));
        // A row deleted after the grid was loaded is refused here, before any lock is asked for.
        if (!read) return fail(CommandError::invalid("elemento non trovato (forse cancellato)"));
        // If two columns differ only in letter case, emplace keeps the first.
        for (const auto& [column, value] : *read) record.emplace(domain::ascii_lower(column), value);
    }

    const catalog::TablesAndChannels& texts = tables(engine);
    // The braces follow the order of the members: acronym, lists, tags and playout_logs start
    // empty and are filled below. A member added in between has to be added here too.
    here::SheetData data{texts, engine, here::plain_channels(texts), {}, {}, {}, {}, channel};
    if (id) {
        data.acronym = here::column(record, "Acronym").to_text();
    } else {
        std::vector<std::string> acronyms;
        for (const catalog::ChannelChoice& choice : data.channels) acronyms.push_back(choice.code);
        data.acronym = setup::next_channel_acronym(acronyms);
    }
    // Comes after the acronym is known: a channel's sheet needs the value lists of the channel it
    // edits, while other tables take those of the session's channel.
    data.lists = elements(engine).field_values(*stored, name == "channel" ? data.acronym : context.channel);
    if (name == "source") data.tags = read_dev_tags_file(engine);
    // Reads data.acronym and data.lists for some of its defaults, so it cannot move above the
    // lines that fill them.
    if (!id) here::new_record_defaults(data, form, record);
    // Applies to stored channels as well as new ones, unlike the defaults above. Only the sheet's
    // copy of the record changes here, not the row.
    if (name == "channel" && here::column(record, "AdvArea").to_text().empty())
        here::set_column(record, "AdvArea", domain::Value::text("0,1"));
    // A record without an acronym ends the search at once with an empty list.
    data.playout_logs = here::playout_log_folders(engine, data.acronym);

    protocol::SetupSheet sheet;
    sheet.id = id;
    sheet.table = name;
    for (const setup::FieldDef& field : setup::form_fields(form).value_or(std::span<const setup::FieldDef>())) {
        sheet.fields.push_back(here::wire_field(data, field));
        // A stored field shows the column of its own name; the others have no column and are
        // worked out from the rest of the record.
        sheet.values[std::string(field.name)] = field.stored ? here::stored_value(data, field, here::column(record, field.name))
                                                             : here::computed_value(field, record);
    }
    sheet.title = texts.translate(setup::dialog_title(form, !id));
    sheet.length_example = catalog::sheet::length_example(channel.length_format);

    auto state = std::make_unique<OpenSetupSheet>(*stored);
    state->record = id;
    state->settings_option = option;
    state->form = form;
    state->read_only = read_only;
    // The lock is the last step that can fail, so that no refusal leaves one behind; a lock
    // held elsewhere makes the sheet read-only.
    if (id && !read_only) {
        // A lock held by another is a normal outcome and not an error, so the sheet still opens
        // and names the holder. Only a lock attempt that itself fails ends the command here.
        const catalog::LockOutcome lock = NUV_TRY(take_record_lock(engine, context.session, *stored, *id));
        if (const auto* held = std::get_if<catalog::LockHeldBy>(&lock)) {
            state->read_only = true;
            sheet.locked_by = held->lock_name;
        } else {
            state->lock_held = true;
        }
    }
    // Copied after the lock attempt, which may have turned a writable sheet read-only, and before
    // the state is moved away in the next step.
    sheet.read_only = state->read_only;
    // The tab takes over the state here, and with it the duty to give the lock back when it
    // closes.
    sheet.sheet = open_tab(engine, context, std::move(state));
    return sheet;
}

// The counterpart of the lock taken in build_setup_sheet. A sheet for a new record names no row
// and so has no lock to return.
void OpenSetupSheet::on_close(Engine& engine) {
    // A tab that found the lock taken holds nothing: the lock stays its holder's.
    if (lock_held && record) give_back_record_lock(engine, table, *record);
}

}  // namespace nuv::engine
