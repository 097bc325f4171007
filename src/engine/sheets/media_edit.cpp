// "media_edit" and "media_edit_result": an element sheet's file handed to the desktop
// program's media editors and read back (media_edit.hpp).

#include "engine/sheets/media_edit.hpp"

#include "catalog/elements/media_paths.hpp"
#include "catalog/mediaedit/editor_document.hpp"
#include "catalog/setup/json_text.hpp"
#include "catalog/sheet/field_values.hpp"
#include "catalog/sheet/sheet_layouts.hpp"
#include "catalog/sheet/sheet_tables.hpp"
#include "catalog/tables_and_channels.hpp"
#include "config/open_folder.hpp"
#include "config/settings_doc.hpp"
#include "domain/date_time.hpp"
#include "domain/text.hpp"
#include "engine/core/answer_later.hpp"
#include "engine/core/catalog_access.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/sessions.hpp"
#include "engine/sheets/commands.hpp"
#include "engine/sheets/open_sheets.hpp"
#include "engine/sheets/save_rules.hpp"
#include "engine/sheets/state.hpp"
#include "engine/site/desktop_tools.hpp"
#include "engine/site/media_on_disk.hpp"
#include "engine/site/process_runner.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <future>
#include <thread>
#include <utility>
#include <variant>

namespace nuv::engine {

namespace media_edit {
namespace {

namespace fs = std::filesystem;
namespace doc = catalog::mediaedit;
using catalog::ColumnValues;
using catalog::FieldValue;
using domain::JsonValue;
using domain::Value;
using Out = protocol::outcome::MediaEdit;

// The exchange document's failure as the user is told it: "{path}: {reason}", a link met
// naming its own path.
std::string document_failure(const fs::path& path, const config::ConfigError& error) {
    if (error.kind == config::ConfigError::Kind::Outside) return error.message();
    return fmt::format("{}: {}", path.string(), error.message());
}

// The exchange document lies in the server's folder for temporary files, which others may
// write too (the editor's user, anyone on a shared /tmp): it is read and replaced beneath
// that folder held open, never through a link planted at its name.
config::ConfigResult<config::SettingsDoc> load_document(const fs::path& path) {
    const config::OpenFolder folder = NUV_TRY(config::OpenFolder::open_root(path.parent_path()));
    return config::SettingsDoc::load(folder, path.filename().string());
}

config::ConfigResult<void> save_document(const config::SettingsDoc& document, const fs::path& path) {
    const config::OpenFolder folder = NUV_TRY(config::OpenFolder::open_root(path.parent_path()));
    return document.save(folder, path.filename().string());
}

// Starts the editor as a child of the server with a thread of its own that waits for it and
// reaps it; the flag it gives is set once the editor has ended. The thread is made before
// the editor starts, so that a server short of threads refuses the start rather than leave
// an editor that nobody reaps.
Result<std::shared_ptr<const std::atomic<bool>>, StartError> start_editor(const fs::path& program,
                                                                         std::vector<std::string> arguments) {
    auto ended = std::make_shared<std::atomic<bool>>(false);
    std::promise<std::optional<ChildProcess>> handed;
    std::thread waiter;
    try {
        waiter = std::thread([started = handed.get_future(), ended]() mutable {
            std::optional<ChildProcess> child = started.get();
            if (child) child->wait();
            ended->store(true);
        });
    } catch (const std::system_error& error) {
        return fail(StartError{error.code().value()});
    }
    arguments.insert(arguments.begin(), program.string());
    auto started = ChildProcess::start(ProgramStart{std::move(arguments), false, Stream::Null});
    if (!started) {
        handed.set_value(std::nullopt);
        waiter.detach();
        return fail(started.error());
    }
    handed.set_value(std::move(started).value());
    waiter.detach();
    return std::shared_ptr<const std::atomic<bool>>(std::move(ended));
}

std::string trimmed(std::string_view text) { return std::string(domain::trim_white_space(text)); }

std::optional<std::int64_t> whole_number(std::string_view text) {
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Replaces the change of the same field (names compared without ASCII case) or appends it.
void put_change(std::vector<FieldValue>& changes, std::string name, Value value) {
    const auto same = std::find_if(changes.begin(), changes.end(),
                                   [&name](const FieldValue& change) { return domain::equals_ascii_ci(change.name, name); });
    if (same != changes.end()) same->value = std::move(value);
    else changes.push_back({std::move(name), std::move(value)});
}

ColumnValues with_changes(ColumnValues values, const std::vector<FieldValue>& changes) {
    for (const FieldValue& change : changes) values.insert_or_assign(domain::ascii_lower(change.name), change.value);
    return values;
}

// The sheet's element as the editor is to get it: its stored values, the sheet's pending
// edits over them, and the sent values of the fields a save would take, checked as the save
// checks them; their messages are added to `errors`.
ColumnValues sent_values(const Engine& engine, const OpenSheet& sheet, const protocol::command::MediaEdit& command,
                         std::vector<std::string>& errors) {
    ColumnValues values = with_changes(sheet.record.values, sheet.extra_values);
    std::optional<std::string> source;
    if (const auto sent = command.values.find("Source"); sent != command.values.end())
        source = trimmed(catalog::json_text_form(sent->second));
    else
        source = trimmed(doc::value_text(values, "source"));
    for (const auto& [field, sent] : sent_fields(sheet, command.values, live_source(sheet, source))) {
        auto pairs = catalog::sheet::validate_field(*field, tables(engine).translate(field->caption), *sent,
                                                    sheet.length_format);
        if (!pairs) {
            errors.push_back(std::move(pairs).error());
            continue;
        }
        for (FieldValue& pair : *pairs) values.insert_or_assign(domain::ascii_lower(pair.name), std::move(pair.value));
    }
    return values;
}

// What a finished editor gave, carried from the reading of the document to the reply.
struct ReadBack {
    MediaEditSession session;
    doc::EditorReadBack back;
    std::vector<std::string> notes;
};

// Steps of "media_edit_result" up to the reading of the document: null while the editor runs.
EngineResult<std::shared_ptr<ReadBack>> read_back(Engine& engine, const SessionContext& context,
                                                  std::uint64_t sheet_id) {
    NUV_TRY(get_open_sheet(engine, context, sheet_id));
    if (!engine.media_edit || engine.media_edit->sheet != sheet_id)
        return fail(CommandError::invalid("l'editor dei media non è aperto per questa scheda"));
    if (!engine.media_edit->editor_ended->load()) return std::shared_ptr<ReadBack>();

    // From here on the slot is free, whatever happens next: a document that cannot be read
    // is lost, and the user starts the editor again.
    auto read = std::make_shared<ReadBack>();
    read->session = std::move(*std::exchange(engine.media_edit, nullptr));
    const MediaEditSession& session = read->session;
    auto document = load_document(session.document_path);
    if (!document) return fail(CommandError::invalid(document_failure(session.document_path, document.error())));
    const doc::EditorReadContext reading{session.source_folder, session.segments,       session.segment,
                                         session.has_segment_fields, session.audio, session.has_audio_file};
    read->back = doc::read_editor_document(*document, reading, [&session](const std::string& name) {
        return mediaedit::file_reachable(session.source_folder, session.no_file, name);
    });
    return read;
}

// The files' probes of the measured values.
struct Probes {
    std::optional<media::MediaProbe> file;   // of "filename"
    std::optional<media::MediaProbe> audio;  // of "fileaudio"
};

// Where the measured values come from: the edited segment row among those read back, else
// the element's values with the changes.
ColumnValues* measured_row(ReadBack& read) {
    if (!read.back.segments) return nullptr;
    const std::int64_t segment = read.session.segment;
    if (segment < 1 || static_cast<std::uint64_t>(segment) > read.back.segments->size()) return nullptr;
    return &(*read.back.segments)[static_cast<std::size_t>(segment - 1)];
}

ColumnValues measured_values(ReadBack& read) {
    if (const ColumnValues* row = measured_row(read)) return *row;
    return with_changes(read.session.values, read.back.changes);
}

// The duration and the video data the probes give, put where the measured values came from.
void apply_probes(ReadBack& read, const Probes& probes) {
    const auto usable = [](const std::optional<media::MediaProbe>& probe) {
        return probe && (probe->has_audio || probe->video);
    };
    const std::int64_t d1 = usable(probes.file) ? probes.file->duration_ms : 0;
    const std::int64_t d2 = !probes.audio ? d1 : usable(probes.audio) ? probes.audio->duration_ms : 0;
    const std::int64_t duration = d1 <= 0 ? d2 : std::min(d1, d2);
    std::vector<FieldValue> measured;
    if (duration > 0) measured.push_back({"Duration", Value::integer(duration)});
    else read.notes.push_back("Durata non riletta: il file non si legge");
    if (probes.file && probes.file->video) {
        const media::VideoInfo& video = *probes.file->video;
        measured.push_back({"VideoAspectRatio", Value::text(video.aspect)});
        measured.push_back({"VideoFPS", Value::real(video.fps)});
        measured.push_back({"VideoWidth", Value::integer(video.width)});
        measured.push_back({"VideoHeight", Value::integer(video.height)});
    }
    ColumnValues* row = measured_row(read);
    for (FieldValue& change : measured) {
        if (row) row->insert_or_assign(domain::ascii_lower(change.name), std::move(change.value));
        else put_change(read.back.changes, std::move(change.name), std::move(change.value));
    }
}

// The last steps: the changes become pending edits of the sheet, which is still open, and
// the reply shows them with the segment rows the editor brought.
EngineResult<Out> finish(Engine& engine, const SessionContext& context, ReadBack& read) {
    const catalog::ResolvedChannel channel = NUV_TRY(resolve_channel(engine, context.channel));
    OpenSheet* sheet = NUV_TRY(get_open_sheet(engine, context, read.session.sheet));
    for (const FieldValue& change : read.back.changes) put_change(sheet->extra_values, change.name, change.value);

    Out out;
    const ColumnValues values = with_changes(read.session.values, read.back.changes);
    for (const catalog::sheet::Field& field : sheet->layout.fields) {
        const bool changed = std::any_of(read.back.changes.begin(), read.back.changes.end(), [&field](const FieldValue& change) {
            return domain::equals_ascii_ci(change.name, field.name);
        });
        if (changed) out.values.insert_or_assign(field.name, catalog::sheet::format_value(field, values, sheet->length_format));
    }
    if (read.back.segments) {
        const std::vector<catalog::sheet::Field> fields = catalog::sheet::segment_fields(channel.kind);
        out.segments.emplace();
        for (ColumnValues& row : *read.back.segments) {
            JsonValue::Object members;
            for (const catalog::sheet::Field& field : fields)
                members.push_back({field.name, catalog::sheet::format_value(field, row, sheet->length_format)});
            members.push_back({"imported", JsonValue::integer(static_cast<std::uint64_t>(sheet->imported_segments.size()))});
            out.segments->push_back(JsonValue::object(std::move(members)));
            sheet->imported_segments.push_back(std::move(row));
        }
    }
    out.notes = std::move(read.notes);
    return out;
}

// "media_edit_result" as steps: the probes of the files, which may wait for a slow share,
// run on a worker thread, and the reply is made on the engine thread after them.
Later<Out> result_steps(Engine& engine, const SessionContext& context, std::uint64_t sheet) {
    auto reading = read_back(engine, context, sheet);
    if (!reading) return EngineResult<Out>(fail(std::move(reading).error()));
    std::shared_ptr<ReadBack> read = std::move(*reading);
    if (!read) {
        Out running;
        running.running = true;
        return EngineResult<Out>(std::move(running));
    }
    const MediaTools& tools = engine.start.media_tools;
    if (read->session.radio) return finish(engine, context, *read);
    if (!engine.start.site || (!tools.ffmpeg && !tools.ffprobe)) {
        read->notes.push_back("Durata e dati del video non riletti: ffmpeg non trovato sul computer del motore");
        return finish(engine, context, *read);
    }
    return LaterWork<Out>([read, context, tools, values = measured_values(*read),
                           folder = read->session.source_folder](std::stop_token) -> LaterTurn<Out> {
        Probes probes{mediaedit::probe_field_file(values, folder, tools, "filename"),
                      mediaedit::probe_field_file(values, folder, tools, "fileaudio")};
        return [read, context, probes = std::move(probes)](Engine& engine) -> Later<Out> {
            apply_probes(*read, probes);
            return finish(engine, context, *read);
        };
    });
}

// The name of a new audio file for an element that has none, or only its folder.
std::string new_file_name(Engine& engine, const OpenSheet& sheet, const ColumnValues& values,
                          const std::string& old_name, const std::string& source_folder) {
    const std::string& extension = engine.general.voice_over_extension;
    return old_name + doc::safe_file_name(doc::value_text(values, "title"), domain::local_now(), extension,
                                          [&](const std::string& candidate) {
                                              return mediaedit::name_taken(old_name, source_folder, engine, sheet.table,
                                                                           candidate);
                                          });
}

}  // namespace

}  // namespace media_edit

std::optional<protocol::MediaEditOffer> media_editor_for_table(catalog::TableRef table, config::ChannelKind kind) {
    if (!catalog::sheet::has_sheet(table) || table == "shows") return std::nullopt;
    if (kind == config::ChannelKind::Radio) return protocol::MediaEditOffer{true, protocol::MediaEditAudio::None};
    if (table == "dcp") return protocol::MediaEditOffer{false, protocol::MediaEditAudio::None};
    return protocol::MediaEditOffer{false, kind == config::ChannelKind::TvMusic ? protocol::MediaEditAudio::Always
                                                                               : protocol::MediaEditAudio::ByExtension};
}

void drop_media_edit_of_sheet(Engine& engine, std::uint64_t sheet) {
    if (engine.media_edit && engine.media_edit->sheet == sheet) engine.media_edit.reset();
}

namespace mediaedit {

std::filesystem::path document_path() {
    const char* folder = std::getenv("TMPDIR");
    return std::filesystem::path(folder && *folder ? folder : "/tmp") / "Zentaro.xml";
}

bool name_taken(std::string_view old_file_name, const std::string& source_folder, Engine& engine,
                catalog::TableRef table, const std::string& candidate) {
    // A link standing at the name takes it as a file would: the editor is never handed a name
    // that leads elsewhere.
    const std::optional<SourcePlace> place = source_place(std::string(old_file_name) + candidate, source_folder);
    if (place && entry_at(*place)) return true;
    return tables(engine).table_uses_file(table, candidate);
}

bool file_reachable(const std::string& source_folder, bool no_file, const std::string& name) {
    if (no_file) return true;
    if (catalog::resolve_root_path(name, source_folder).find("://") != std::string::npos) return true;
    const std::optional<SourcePlace> place = source_place(name, source_folder);
    return place && file_at(*place);
}

std::optional<media::MediaProbe> probe_field_file(const catalog::ColumnValues& values,
                                                  const std::string& source_folder, const MediaTools& tools,
                                                  std::string_view name) {
    const std::string text = media_edit::trimmed(catalog::mediaedit::value_text(values, name));
    if (text.empty()) return std::nullopt;
    // Opened beneath its source's folder, as every record's file is read: ffprobe reads that
    // descriptor, never a path that a link planted in the media folder could lead elsewhere.
    auto file = open_source_file(text, source_folder);
    if (!file || !*file) return std::nullopt;
    return media::probe_media(tools, **file);
}

}  // namespace mediaedit

EngineResult<protocol::outcome::MediaEdit> handle(Engine& engine, const SessionContext& context,
                                                  const protocol::command::MediaEditResult& command) {
    return answer_later(engine, media_edit::result_steps(engine, context, command.sheet));
}

EngineResult<protocol::outcome::MediaEdit> handle(Engine& engine, const SessionContext& context,
                                                  const protocol::command::MediaEdit& command) {
    using namespace media_edit;
    const catalog::ResolvedChannel channel = NUV_TRY(resolve_channel(engine, context.channel));
    OpenSheet* sheet = NUV_TRY(get_open_sheet(engine, context, command.sheet));
    if (!std::holds_alternative<std::monostate>(sheet->form) || !sheet->ids.empty())
        return fail(CommandError::invalid("questa scheda non ha l'editor dei media"));
    const std::optional<protocol::MediaEditOffer> offer = media_editor_for_table(sheet->table, channel.kind);
    if (!offer) return fail(CommandError::invalid(fmt::format("{}: niente editor dei media", sheet->table)));
    if (command.audio && offer->audio == protocol::MediaEditAudio::None)
        return fail(CommandError::invalid("l'editor audio non è per questa scheda"));
    if (sheet->read_only) return fail(CommandError::invalid("scheda di sola lettura"));
    // The editor changes the element's media files in place.
    NUV_TRY(check_sheet_write(engine, context, *sheet));
    if (engine.media_edit) {
        if (engine.media_edit->sheet == command.sheet)
            return answer_later(engine, result_steps(engine, context, command.sheet));
        return fail(CommandError::invalid("l'editor dei media è già aperto per un'altra scheda"));
    }
    const bool audio = command.audio || offer->radio;
    const catalog::TablesAndChannels& texts = tables(engine);
    const std::optional<fs::path> program =
        engine.start.site ? media_editor_path(*engine.start.site, audio) : std::nullopt;
    if (!program)
        return fail(CommandError::invalid(fmt::format("{} {} (serve --vb con la cartella del programma VB)",
                                                      texts.translate("Application not found"),
                                                      audio ? "x86\\Drennal.exe" : "Quimbo.exe")));

    std::vector<std::string> errors;
    ColumnValues values = sent_values(engine, *sheet, command, errors);
    const bool has_segments = sheet->layout.segments_table.has_value();
    std::vector<ColumnValues> segments;
    if (has_segments && command.segments)
        segments = validate_segment_rows(texts, *sheet, *command.segments, channel.kind, errors);
    else if (has_segments)
        segments = sheet->record.segments;
    if (!errors.empty()) return fail(CommandError::invalid(domain::join_all(errors, "; ")));

    const std::string source = trimmed(doc::value_text(values, "source"));
    const bool live = live_source(*sheet, source);
    if (!has_segments && live) return fail(CommandError::invalid("sorgente live: niente file da modificare"));
    std::string source_folder;
    if (const std::optional<std::int64_t> id = whole_number(source))
        source_folder = tables(engine).source_path(*id).value_or("");
    const std::int64_t segment = command.segment >= 2 ? command.segment : 1;
    std::vector<std::string> notes;
    if (!has_segments) {
        const std::string file_name = doc::value_text(values, "filename");
        if (doc::file_name_refused(source, file_name))
            return fail(CommandError::invalid(texts.translate("Filename missing or incorrect")));
        if (audio && (file_name.empty() || file_name.ends_with('\\'))) {
            const std::string name = new_file_name(engine, *sheet, values, file_name, source_folder);
            values.insert_or_assign("filename", Value::text(name));
            notes.push_back("Nome del nuovo file: " + name);
        }
    }
    const bool has_audio_file = audio && !trimmed(doc::value_text(values, "fileaudio")).empty();

    const doc::EditorDocumentHead head{texts.table_name(sheet->table.name()),
                                       engine.start.language,
                                       engine.start.language_file,
                                       engine.start.user_language_file,
                                       engine.start.site->shared_folder.string(),
                                       context.channel,
                                       source_folder,
                                       segment,
                                       has_segments};
    const config::SettingsDoc document =
        doc::fill_editor_document(head, doc::read_editor_audio_file(values, segments, segment, audio, has_segments),
                                  audio ? std::vector<ColumnValues>() : segments);
    // A fresh temporary name beside the document, never a link planted in the shared
    // folder for temporary files: the write cannot be redirected to another user's file.
    const fs::path path = mediaedit::document_path();
    if (auto saved = media_edit::save_document(document, path); !saved)
        return fail(CommandError::invalid(media_edit::document_failure(path, saved.error())));

    const std::vector<std::string> arguments =
        audio ? std::vector<std::string>{"-ZENTARO", "/NEWCVSAROOT"} : std::vector<std::string>{"/NEWCVSAROOT"};
    auto editor = start_editor(*program, arguments);
    if (!editor) return fail(CommandError::invalid(fmt::format("{}: {}", program->string(), editor.error().message())));

    auto session = std::make_shared<MediaEditSession>();
    session->document_path = path;
    session->source_folder = std::move(source_folder);
    session->segments = std::move(segments);
    session->values = std::move(values);
    session->sheet = command.sheet;
    session->segment = segment;
    session->editor_ended = std::move(*editor);
    session->audio = audio;
    session->radio = channel.kind == config::ChannelKind::Radio;
    session->has_segment_fields = has_segments;
    session->has_audio_file = has_audio_file;
    session->no_file = live || sheet->table == "dcp";
    engine.media_edit = std::move(session);

    Out out;
    out.running = true;
    out.notes = std::move(notes);
    return out;
}

}  // namespace nuv::engine
