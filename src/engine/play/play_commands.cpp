// "play", "play_row" and "play_sheet": the item the player streams, from an element of the
// lists, from a row of an open document, or from the values a user typed in a sheet. Each
// item carries a fresh token under which the media route later asks for its file.

#include "catalog/elements/media_paths.hpp"
#include "catalog/elements_and_sheets.hpp"
#include "catalog/rules_and_filters.hpp"
#include "catalog/setup/json_text.hpp"
#include "catalog/tables/row_readers.hpp"
#include "catalog/tables/table_traits.hpp"
#include "catalog/tables_and_channels.hpp"
#include "domain/length.hpp"
#include "domain/text.hpp"
#include "engine/clocks/state.hpp"
#include "engine/core/catalog_access.hpp"
#include "engine/core/sessions.hpp"
#include "engine/play/commands.hpp"
#include "engine/playlists/state.hpp"
#include "engine/schedule/state.hpp"
#include "engine/sheets/open_sheets.hpp"
#include "engine/sheets/state.hpp"
#include "engine/site/media_on_disk.hpp"

#include "config/open_folder.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <map>
#include <span>
#include <utility>

namespace nuv::engine {

namespace play_commands {
namespace {

// An element's fields, or a sheet's values, by field name as stored or sent.
using Record = std::map<std::string, domain::Value, std::less<>>;


// The lengths a sheet sends as typed text; volume and executionmode are plain numbers.
constexpr std::array<std::string_view, 21> kLengthFields = {
    "duration",         "markin",           "markout",         "intro",
    "outtro",           "mixin",            "mixout",          "refrainin",
    "refrainout",       "shortmarkin",      "shortmarkout",    "fadeinoffset",
    "fadeoutoffset",    "shortmarkfadeinoffset", "shortmarkfadeoutoffset", "shortmarkmixin",
    "shortmarkmixout",  "refrainfadeinoffset",   "refrainfadeoutoffset",   "refrainmixin",
    "refrainmixout"};

bool listed(std::string_view name, std::span<const std::string_view> names) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// The field found by its name without regard to ASCII case, as text, trimmed.
std::string record_text(const Record& record, std::string_view name) {
    for (const auto& [field, value] : record)
        if (domain::equals_ascii_ci(field, name)) return std::string(domain::trim_white_space(value.to_text()));
    return {};
}

// The field as a whole number: a decimal number truncated toward zero and saturated; 0 when
// empty or not a number.
std::int64_t record_number(const Record& record, std::string_view name) {
    return catalog::vb_clng(record_text(record, name));
}

// Stores the value under its name as given, replacing every value whose name differs from it
// in ASCII case only.
void put_value(Record& record, const std::string& name, domain::Value value) {
    std::erase_if(record, [&](const auto& entry) { return domain::equals_ascii_ci(entry.first, name); });
    record.insert_or_assign(name, std::move(value));
}

catalog::MarkFields marks_of_record(const Record& record) {
    catalog::MarkFields marks;
    for (const catalog::MarkColumn& column : catalog::mark_columns)
        marks.*column.member = record_number(record, column.column);
    return marks;
}

// The table a text names. The lists of the web client name their tables without prefix
// ("songs", "programs_segment") and the documents' rows with it ("zn_songs"): a name the
// pre-listening knows whole is taken whole.
std::optional<catalog::TableRef> play_table(const catalog::RowTable& text) {
    const std::optional<catalog::TableRef> whole = catalog::TableRef::named(text.text());
    if (whole && ((*whole)->has(catalog::TableTrait::Play) || catalog::segment_parent(*whole))) return whole;
    return text.table();
}

EngineResult<void> check_play_table(const Engine& engine, const SessionContext& context, catalog::TableRef table) {
    if (!table->has(catalog::TableTrait::Play))
        return fail(CommandError::invalid(fmt::format("{}: niente da ascoltare", table)));
    if (has_right(engine, context, table) == Access::None)
        return fail(CommandError::invalid(fmt::format("tabella {} non permessa", table)));
    return {};
}

// The folder of a media source; none for no source (0).
std::optional<std::string> source_root(Engine& engine, std::int64_t source) {
    if (source == 0) return std::nullopt;
    return tables(engine).source_path(source);
}

// The record's file (Fileaudio, else Filename) resolved against its source's folder.
std::string play_file_path(const Record& record, const std::optional<std::string>& root) {
    std::string file = record_text(record, "Fileaudio");
    if (file.empty()) file = record_text(record, "Filename");
    if (file.empty()) return file;
    return catalog::resolve_root_path(file, root);
}

// A file of the item: its text as resolved, and the file opened beneath its source's folder
// (none when it is not there), which the token keeps and the media routes serve.
struct PlayedFile {
    std::string text;
    std::optional<config::OpenedFile> opened;
};

// The refusal of a file that lies outside its source's folder.
CommandError outside_error(std::string_view title) {
    return CommandError::invalid(fmt::format("{}: il file è fuori dalla cartella della sua sorgente", title));
}

// The file opened beneath the folder: none when it is not there or cannot be read (the item
// then says it does not exist); ConfigError::Kind::Outside for a path outside the folder,
// by its text or through a link.
config::ConfigResult<std::optional<config::OpenedFile>> open_play_file(const std::string& file,
                                                                       const std::optional<std::string>& root) {
    auto opened = open_source_file(file, root);
    if (!opened && opened.error().kind != config::ConfigError::Kind::Outside) return std::optional<config::OpenedFile>();
    return opened;
}

// The stored record's file as the media route may serve it: opened beneath its source's
// folder, as the image route takes a record's image. The route serves whatever a token
// holds, and a stored path is any text a client or another program saved ("/etc/hostname",
// "..\x", a drive path of another folder, which this computer would read from its working
// folder, a link planted in the media folder): such a file plays nothing, and the user is
// told why. Empty when the record names no file.
EngineResult<PlayedFile> stored_play_file(Engine& engine, const Record& record, std::int64_t source,
                                          std::string_view title) {
    const std::optional<std::string> root = source_root(engine, source);
    PlayedFile played{play_file_path(record, root), std::nullopt};
    if (played.text.empty()) return played;
    auto opened = open_play_file(played.text, root);
    if (!opened) return fail(outside_error(title));
    played.opened = std::move(*opened);
    return played;
}

protocol::PlayItem build_play_item(Engine& engine, const SessionContext& context, std::string title,
                                   std::string artist, PlayedFile file, std::int64_t duration,
                                   const catalog::MarkFields& marks) {
    protocol::PlayItem item;
    item.title = std::move(title);
    item.artist = std::move(artist);
    item.exists = file.opened.has_value();
    item.duration = duration;
    switch (marks.executionmode) {
    case catalog::ModeShortMark:
        item.mark_in = marks.shortmarkin;
        item.mark_out = marks.shortmarkout;
        item.mix_in = marks.shortmarkmixin;
        item.mix_out = marks.shortmarkmixout;
        item.fade_in = marks.shortmarkfadeinoffset;
        item.fade_out = marks.shortmarkfadeoutoffset;
        break;
    case catalog::ModeRefrain:
        item.mark_in = marks.refrainin;
        item.mark_out = marks.refrainout;
        item.mix_in = marks.refrainmixin;
        item.mix_out = marks.refrainmixout;
        item.fade_in = marks.refrainfadeinoffset;
        item.fade_out = marks.refrainfadeoutoffset;
        break;
    default:
        item.mark_in = marks.markin;
        item.mark_out = marks.markout;
        item.mix_in = marks.mixin;
        item.mix_out = marks.mixout;
        item.fade_in = marks.fadeinoffset;
        item.fade_out = marks.fadeoutoffset;
        break;
    }
    item.intro = marks.intro;
    item.outtro = marks.outtro;
    item.volume = marks.volume;
    item.execution_mode = marks.executionmode;
    item.file = file.text;
    std::shared_ptr<const config::OpenedFile> opened;
    if (file.opened) opened = std::make_shared<const config::OpenedFile>(std::move(*file.opened));
    item.token = register_play_token(engine, context.session, std::move(file.text), std::move(opened));
    return item;
}

// The element's fields; none when no row has the id.
EngineResult<std::optional<Record>> read_record(Engine& engine, catalog::TableRef table, std::int64_t id) {
    auto fields = NUV_TRY(filters(engine).read_fields(table, id));
    if (!fields) return std::optional<Record>();
    return std::optional<Record>(
        Record(std::make_move_iterator(fields->begin()), std::make_move_iterator(fields->end())));
}

// A sent value as the sheet would hold it; none for a value that is skipped.
std::optional<domain::Value> typed_value(std::string_view name, const domain::JsonValue& sent,
                                         domain::LengthFormat format) {
    using Kind = domain::JsonValue::Kind;
    if (sent.kind() == Kind::Bool || sent.kind() == Kind::Array || sent.kind() == Kind::Object) return std::nullopt;
    std::string text = catalog::json_text_form(sent);
    if (sent.if_string()) text = std::string(domain::trim_white_space(text));
    if (!listed(domain::ascii_lower(name), kLengthFields) || text.empty() || domain::parse_i64_exact(text))
        return domain::Value::text(std::move(text));
    const std::optional<domain::Length> length = domain::parse_length(text, format);
    if (!length) return std::nullopt;
    return domain::Value::integer(*length);
}

// The folder of the media source the file lies under, if any.
std::optional<std::string> media_source_holding(Engine& engine, const std::string& file) {
    for (const catalog::MediaSource& source : elements(engine).media_sources()) {
        if (domain::trim_white_space(source.path).empty()) continue;
        if (catalog::path_within_root(file, source.path)) return source.path;
    }
    return std::nullopt;
}

}  // namespace

}  // namespace play_commands

EngineResult<protocol::PlayItem> play(Engine& engine, const SessionContext& context, const catalog::RowTable& table_text,
                                      std::int64_t id, const std::optional<catalog::MarkFields>& marks) {
    using namespace play_commands;
    const std::optional<catalog::TableRef> table = play_table(table_text);
    if (!table) return fail(CommandError::invalid(fmt::format("{}: niente da ascoltare", table_text.own_name())));
    // A segment goes by the rights of the element it belongs to.
    const std::optional<catalog::TableRef> parent_table = catalog::segment_parent(*table);
    NUV_TRY(check_play_table(engine, context, parent_table.value_or(*table)));

    std::optional<Record> record = NUV_TRY(read_record(engine, *table, id));
    if (!record) return fail(CommandError::invalid("elemento non trovato"));

    std::string title;
    std::int64_t source = 0;
    if (parent_table) {
        // A missing parent counts as an empty element.
        const Record parent =
            NUV_TRY(read_record(engine, *parent_table, record_number(*record, "ID_Element"))).value_or(Record());
        title = record_text(*record, "Title");
        if (title.empty())
            title = fmt::format("{} #{}", record_text(parent, "Title"), record_number(*record, "Segment"));
        source = record_number(parent, "Source");
    } else {
        title = record_text(*record, "Title");
        source = record_number(*record, "Source");
    }
    PlayedFile file = NUV_TRY(stored_play_file(engine, *record, source, title));
    if (file.text.empty()) return fail(CommandError::invalid(fmt::format("{}: nessun file", title)));
    return build_play_item(engine, context, std::move(title), record_text(*record, "Artist"), std::move(file),
                           record_number(*record, "Duration"), marks ? *marks : marks_of_record(*record));
}

EngineResult<protocol::PlayItem> handle(Engine& engine, const SessionContext& context,
                                        const protocol::command::Play& command) {
    return play(engine, context, command.table, command.id, std::nullopt);
}

EngineResult<protocol::PlayItem> handle(Engine& engine, const SessionContext& context,
                                        const protocol::command::PlayRow& command) {
    // The element a row names: its table (with prefix), its id and its own marks.
    struct RowElement {
        catalog::RowTable table;
        std::int64_t id = 0;
        catalog::MarkFields marks;
    };
    const auto element_of = [](const auto& row) { return RowElement{row.table_element, row.id_element, row.marks}; };
    const auto row_of = [&](const auto& rows) -> EngineResult<RowElement> {
        if (command.key < 0) return fail(row_not_found_error());
        const auto* row = rows.find(static_cast<std::uint64_t>(command.key));
        if (!row) return fail(row_not_found_error());
        return element_of(*row);
    };

    std::optional<EngineResult<RowElement>> found;
    if (auto playlist = find_owned_tab<OpenPlaylist>(engine, context, command.sheet))
        found = row_of((*playlist)->model.rows);
    else if (auto schedule = find_owned_tab<OpenSchedule>(engine, context, command.sheet))
        found = row_of((*schedule)->day.rows);
    else if (auto clock = find_owned_tab<OpenClock>(engine, context, command.sheet))
        found = row_of((*clock)->rows.rows);
    if (!found) return fail(CommandError::invalid("scheda non aperta (chiusa o scaduta)"));
    const RowElement row = NUV_TRY(std::move(*found));
    if (row.id <= 0 || catalog::table_kind(row.table) != catalog::TableKind::Media)
        return fail(CommandError::invalid("la riga non ha un file da ascoltare"));
    return play(engine, context, row.table, row.id, row.marks);
}

EngineResult<protocol::PlayItem> handle(Engine& engine, const SessionContext& context,
                                        const protocol::command::PlaySheet& command) {
    using namespace play_commands;
    const OpenSheet* sheet = NUV_TRY(get_open_sheet(engine, context, command.sheet));
    Record stored(sheet->record.values.begin(), sheet->record.values.end());
    for (const catalog::FieldValue& extra : sheet->extra_values) put_value(stored, extra.name, extra.value);
    NUV_TRY(check_play_table(engine, context, sheet->table));

    Record values = stored;
    for (const auto& [name, sent] : command.values)
        if (auto value = typed_value(name, sent, sheet->length_format)) put_value(values, name, std::move(*value));

    // The typed file counts only where it cannot reach beyond the station's media: under a
    // media source's folder, opened beneath it. Else the stored one plays, under its own
    // source's folder.
    PlayedFile file{play_file_path(values, source_root(engine, record_number(values, "Source"))), std::nullopt};
    bool typed_file_allowed = file.text.empty();
    if (!typed_file_allowed && has_right(engine, context, sheet->table) == Access::Full) {
        if (const std::optional<std::string> root = media_source_holding(engine, file.text)) {
            auto opened = open_play_file(file.text, root);
            typed_file_allowed = opened.has_value();
            if (opened) file.opened = std::move(*opened);
        }
    }
    if (!typed_file_allowed)
        file = NUV_TRY(stored_play_file(engine, stored, record_number(stored, "Source"), record_text(stored, "Title")));
    if (file.text.empty()) return fail(CommandError::invalid("nessun file"));
    return build_play_item(engine, context, record_text(values, "Title"), record_text(values, "Artist"),
                           std::move(file), record_number(values, "Duration"), marks_of_record(values));
}

}  // namespace nuv::engine
