/*
 * Turns advertising lists into new rows of the commercials table and one document of spots per
 * day. import_commercials_lists reads the lists, sorts their spots, looks up which codes the table
 * lacks and starts a worker thread that probes the media of the new ones. commercials_import_step
 * is then called repeatedly: it returns at once until the worker is done, inserts the commercials
 * in slices, writes the day documents and last removes the joined lists. The worker works on its
 * own copy of ProbeInput and shares with the job the cancel flag, so the engine and catalog stay
 * with the calling thread.
 */
#include "engine/imports/adv_import.hpp"

#include "catalog/advimport/spot_keys.hpp"
#include "catalog/catalog_error.hpp"
#include "catalog/elements_and_sheets.hpp"
#include "catalog/import/media_fields.hpp"
#include "catalog/imports_and_external_data.hpp"
#include "catalog/tables/log_entry.hpp"
#include "catalog/tables_and_channels.hpp"
#include "config/files.hpp"
#include "config/open_folder.hpp"
#include "config/settings_doc.hpp"
#include "domain/date_time.hpp"
#include "domain/latin1.hpp"
#include "domain/length.hpp"
#include "domain/text.hpp"
#include "engine/core/catalog_access.hpp"
#include "engine/core/sessions.hpp"
#include "engine/imports/import_options.hpp"
#include "engine/imports/import_settings.hpp"
#include "engine/media/media_convert.hpp"
#include "engine/site/desktop_tools.hpp"
#include "engine/site/engine_log.hpp"
#include "engine/site/media_on_disk.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <map>
#include <set>
#include <string_view>
#include <system_error>
#include <unordered_set>
#include <utility>

namespace nuv::engine {

namespace adv_import {
namespace {

namespace fs = std::filesystem;
using catalog::advimport::AdvListFormat;
using catalog::advimport::AdvSpot;
using domain::Value;
using protocol::ImportOutcome;

constexpr std::string_view kRefusal =
    "la pubblicità si importa nelle commercial, sul canale comune o su un canale con la cartella delle liste";
// Compared with its case as written. A list whose stem starts with this is remembered by read_list
// and may be deleted by remove_joined_lists; other lists stay on disk.
constexpr std::string_view kJoinedPrefix = "Zut_FileJoin_";
constexpr std::string_view kProbing = "durata dei file delle commercial nuove";
constexpr std::string_view kNoDuration = "; file non trovato o non letto: senza durata";
constexpr std::string_view kUnusableCode = "; il codice non può essere un nome di file: senza durata";

// A list of a traffic system is some kilobytes; a far larger file is no list.
constexpr std::uint64_t kMaxListBytes = 64 * 1024 * 1024;
// Looked at only after an insert, so a step can overrun it by the length of one insert, and each
// step makes some progress.
constexpr auto kSliceLimit = std::chrono::milliseconds(200);

// The media files a commercial's code may name when the folder holds none of its name.
constexpr std::array<std::string_view, 12> kMediaExtensions = {"wav", "mp3", "mpg", "mp2", "m4a", "bwf",
                                                               "mp4", "avi", "mov", "wmv", "m2p", "mpeg"};

// For this channel the callers use an empty lists folder, and an empty lists folder makes
// commercials_import_step write no day documents.
bool is_common_channel(std::string_view channel) { return domain::equals_ascii_ci(channel, "CMN"); }

// Applied to text that is about to be opened as a path. Messages, stored names and job lines keep
// the separators they came with.
std::string with_slashes(std::string text) {
    std::ranges::replace(text, '\\', '/');
    return text;
}

// Accepts both separators, since a list may be named in either style: "liste\a.txt" and
// "liste/a.txt" both give "a.txt". A path ending in a separator gives an empty name.
std::string after_last_separator(std::string_view path) {
    const std::size_t last = path.find_last_of("\\/");
    return std::string(last == std::string_view::npos ? path : path.substr(last + 1));
}

std::string stem_of(std::string_view name) {
    const auto parts = config::split_extension(name);
    return std::string(parts ? parts->first : name);
}

// The text after the last dot, a dot in first position not counting; empty without one.
std::string_view extension_of(std::string_view name) {
    const auto parts = config::split_extension(name);
    return parts ? parts->second : std::string_view();
}

// A code from the traffic system's text that would lead out of the media folder or onto
// another drive when used as a file name.
bool unusable_as_file_name(std::string_view code) {
    // The test for ".." is on purpose wider than a path step: "a..b" is refused too. A NUL would
    // end the name early in a system call, and an empty code names no file.
    return code.find_first_of("/\\:") != std::string_view::npos || code.find("..") != std::string_view::npos ||
           code.find('\0') != std::string_view::npos || code.empty();
}

// The media folder listed once: each entry by its ASCII-lower-cased name, and by the stem of
// the names whose extension (after their last dot) is not empty, with the smallest such
// extension (lower-cased) that is not a picture.
class FolderIndex {
public:
    // A null folder or a failed listing leaves the index empty: by_stem then finds nothing and
    // on_disk hands every name back unchanged, so callers need no separate case for it.
    explicit FolderIndex(const config::OpenFolder* folder) {
        if (!folder) return;
        auto entries = folder->entries();
        if (!entries) return;
        for (config::FolderEntry& entry : *entries) {
            const std::string name = std::move(entry.name);
            if (!domain::is_valid_utf8(name)) continue;
            const std::string lower = domain::ascii_lower(name);
            // The first entry listed wins when two names differ only in ASCII case.
            names_.try_emplace(lower, name);
            // The last dot divides the name: "spot.one.mp3" has the stem "spot.one" and the
            // extension ".mp3", while "spot." and "spot" have no stem entry and can be found only
            // by their full name.
            const std::size_t dot = lower.rfind('.');
            if (dot == std::string::npos || dot + 1 == lower.size()) continue;
            const std::string extension = lower.substr(dot);
            // Without this a picture beside its media could win the comparison below: ".jpg" sorts
            // before ".mp3" and ".wav".
            if (extension == ".jpg" || extension == ".bmp") continue;
            const std::string stem = lower.substr(0, dot);
            const auto [found, added] = stems_.try_emplace(stem, Entry{extension, name});
            // Keeps the choice independent of the listing order: with "A.wav" and "A.mp3" in the
            // folder, ".mp3" wins whichever comes first.
            if (!added && extension < found->second.extension) found->second = Entry{extension, name};
        }
    }

    struct Entry {
        std::string extension;  // ".mp3"
        std::string name;       // as on disk
    };

    // The pointer leads into the index's own map and is valid only as long as the index lives.
    // Null means no usable file has this stem.
    const Entry* by_stem(std::string_view code) const {
        const auto found = stems_.find(domain::ascii_lower(code));
        return found == stems_.end() ? nullptr : &found->second;
    }
    // The entry's name as on disk; the name itself when the folder has no such entry.
    std::string on_disk(const std::string& name) const {
        const auto found = names_.find(domain::ascii_lower(name));
        return found == names_.end() ? name : found->second;
    }

private:
    std::map<std::string, Entry, std::less<>> stems_;
    std::map<std::string, std::string, std::less<>> names_;
};

std::string date_texts(const std::vector<AdvSpot>& spots) {
    std::vector<std::string> texts;
    // An absent date is a value of the set like any other, so several undated spots give "senza
    // data" once. The texts keep the order in which the dates first appear in the list.
    std::set<std::optional<domain::Date>> seen;  // each date once, without searching the texts
    for (const AdvSpot& spot : spots) {
        if (!seen.insert(spot.date).second) continue;
        texts.push_back(spot.date ? domain::format_date_pattern(*spot.date, "%d/%m/%Y") : "senza data");
    }
    std::string joined;
    for (const std::string& text : texts) joined += (joined.empty() ? "" : ", ") + text;
    return joined;
}

std::string read_error(const std::string& file, const config::ConfigError& error) {
    return fmt::format("{}: {}", file, error.message());
}

// The folder of a list, as resolved, opened beneath the import folder that holds it (no link
// from one to the other), and the list's name in it; none when no import folder holds it.
config::ConfigResult<std::optional<config::FolderAndName>> list_folder(const std::vector<fs::path>& roots,
                                                                        const fs::path& real) {
    for (const fs::path& root : roots) {
        const std::optional<fs::path> real_root = real_path(root);
        // The import folder itself is no list, so only paths strictly beneath it pass. A folder
        // that cannot be resolved is skipped and the next one tried.
        if (!real_root || !lies_within(real, *real_root) || real == *real_root) continue;
        // Once a folder is found to hold the list, a failure to open it is returned as an error
        // and no later folder is tried.
        const config::OpenFolder top = NUV_TRY(config::OpenFolder::open_root(*real_root));
        // The path is made relative to the resolved folder, so "/liste/a/b.txt" under "/liste" is
        // looked up as "a/b.txt" beneath the folder already open.
        return std::optional(NUV_TRY(top.parent_of(real.lexically_relative(*real_root).string())));
    }
    return std::nullopt;
}

// Reads one list into the job: its line, its spots, and, for a joined list, its record.
void read_list(ImportJob& job, CommercialsJobState& adv, const std::vector<fs::path>& roots, const std::string& file) {
    // The path is only for finding the file; the text the client sent stays in every line, so the
    // user recognises it. Each way out of this function leaves a line in the job instead of
    // failing the whole import.
    const std::string path = with_slashes(file);
    const auto no_file = [&] {
        job.push_line_text(file, ImportOutcome::Failed,
                           fmt::format("{}: {}", file, std::make_error_code(std::errc::no_such_file_or_directory).message()));
    };
    // Only files under the folders the engine offers are read (and, when joined, removed),
    // opened beneath them: the file checked is the file read.
    const std::optional<fs::path> real = resolved_within_folders(roots, path);
    // Resolving comes first because list_folder compares resolved paths; it then opens the folder
    // again beneath its root, which is what the read relies on.
    if (!real) return job.push_line_text(file, ImportOutcome::Failed, "file fuori dalle cartelle dell'importazione");
    auto placed = list_folder(roots, *real);
    if (placed && !*placed)
        return job.push_line_text(file, ImportOutcome::Failed, "file fuori dalle cartelle dell'importazione");
    // A list that vanished after it was resolved gets the same message as one that was not there
    // at the read; other errors keep their own text.
    if (!placed) {
        if (config::missing(placed.error())) return no_file();
        return job.push_line_text(file, ImportOutcome::Failed, read_error(file, placed.error()));
    }
    // Shared because a joined list keeps the folder open after this function returns: the later
    // removal then acts in the very folder the list was read from.
    auto folder = std::make_shared<const config::OpenFolder>(std::move((*placed)->folder));
    const std::string name = std::move((*placed)->name);
    const auto bytes = folder->read_whole_file(name, kMaxListBytes);
    // A FIFO or a device is never read (the reader refuses it too, in less clear words).
    if (!bytes && bytes.error().kind == config::ConfigError::Kind::Io && bytes.error().error_number == EINVAL)
        return job.push_line_text(file, ImportOutcome::Skipped, std::string(media::kNotRegularFile));
    if (!bytes) return job.push_line_text(file, ImportOutcome::Failed, read_error(file, bytes.error()));
    if (!*bytes) return no_file();
    // Taken from the name the client asked for, not from the resolved one; the two can differ when
    // a link was followed. Both the format detection and the joined-list test below go by this
    // stem.
    const std::string stem = stem_of(after_last_separator(file));
    const std::string text = domain::utf8_or_latin1(**bytes);

    std::vector<AdvSpot> spots;
    if (const std::optional<AdvListFormat> format = catalog::advimport::detect_list_format(stem, text)) {
        spots = catalog::advimport::read_adv_list(*format, stem, text);
        job.push_line(file, ImportOutcome::Listed,
                      fmt::format("{}: {} spot, {}", *format == AdvListFormat::Etere ? "Etere" : "lista", spots.size(),
                                  date_texts(spots)));
    } else {
        job.push_line_text(file, ImportOutcome::Skipped, "non è una lista della pubblicità (né Etere né l'altro formato)");
    }
    if (stem.starts_with(kJoinedPrefix)) {
        JoinedList joined{folder, name, {}};
        // One entry per day is enough for remove_joined_lists, which only asks whether one of the
        // days failed. Undated spots add an empty day.
        std::set<std::optional<domain::Date>> seen;
        for (const AdvSpot& spot : spots)
            if (seen.insert(spot.date).second) joined.days.push_back(spot.date);
        adv.joined_lists.push_back(std::move(joined));
    }
    for (AdvSpot& spot : spots) adv.spots.push_back(std::move(spot));
}

// Runs the probing on a thread of its own. The packaged task keeps a copy of the input and carries
// its result, or an exception thrown while probing, to the future in the returned worker.
EngineResult<ProbeWorker> start_worker(ProbeInput input) {
    std::packaged_task<std::vector<ProbeResult>()> task([input] { return probe_new_commercials(input); });
    ProbeWorker worker;
    // The future has to be taken before the task is moved into the thread.
    worker.result = task.get_future();
    try {
        // on_end runs after the task, so the result is ready by the time the callback is heard. It
        // is called on the worker thread.
        worker.thread = std::thread([task = std::move(task), on_end = input.on_end]() mutable {
            task();
            if (on_end) on_end();
        });
    } catch (const std::system_error& error) {
        // The system may refuse a new thread. As no job has been started at this point, the
        // refusal can be given as the answer to the command.
        return fail(CommandError::invalid(fmt::format("lettura delle durate non avviata: {}", error.what())));
    }
    return worker;
}

// Waits for the thread to end, then takes the result. The future can be read only once, so the
// caller drops the worker afterwards.
std::vector<ProbeResult> join_worker(ProbeWorker& worker) {
    if (worker.thread.joinable()) worker.thread.join();
    try {
        return worker.result.get();
    } catch (...) {
        return {};  // an abnormal end inserts nothing
    }
}

void insert_commercial(Engine& engine, ImportJob& job, CommercialsJobState& adv, const domain::DateTime& now) {
    // Results and commercials are matched by position: the worker adds one result per code in the
    // order of the codes. After a cancel there may be fewer results than commercials, so the
    // results set the bound.
    const ProbeResult& result = adv.results[adv.next];
    const NewCommercial& commercial = adv.new_commercials[adv.next];
    // Advanced before anything can fail, so a commercial that cannot be saved gets its Failed line
    // and is not tried again by the next step.
    ++adv.next;
    const Site* site = engine.start.site ? &*engine.start.site : nullptr;
    const std::string computer = site ? site->computer_name : std::string();
    catalog::ElementsAndSheets& catalog = elements(engine);

    auto element = catalog.new_element(
        {job.table, job.context.channel, computer, engine.general.code_mode, engine.general.code_chars, now, {}});
    if (!element) return job.push_line(commercial.code, ImportOutcome::Failed, element.error().message());

    // A file that opened but holds neither video nor audio counts as no media: its duration is 0
    // and MediaExist is false, even though a probe result exists.
    const bool has_media = result.probe && (result.probe->video || result.probe->has_audio);
    const std::int64_t duration = has_media ? result.probe->duration_ms : 0;
    catalog::ColumnValues& values = element->values;
    using catalog::import::set_field;
    set_field(values, "Code", Value::text(commercial.code));
    set_field(values, "Source", Value::text(std::to_string(job.settings.source)));
    set_field(values, "Filename", Value::text(result.stored_name));
    set_field(values, "Title", Value::text(commercial.title));
    set_field(values, "Channel", Value::text(""));
    set_field(values, "Image", Value::text(""));
    set_field(values, "MarkIn", Value::integer(0));
    // The marks span the whole file: a spot of 30 seconds gets MarkIn 0, MarkOut 30000 and
    // Duration 30000.
    set_field(values, "MarkOut", Value::integer(duration));
    set_field(values, "Duration", Value::integer(duration));
    set_field(values, "IgnoreMark", Value::integer(3));
    set_field(values, "CreationDate", Value::date_time(now));
    set_field(values, "ModifyDate", Value::date_time(now));
    set_field(values, "MediaExist", Value::boolean(has_media));
    // Written only when there is a picture; for audio alone these columns keep what new_element
    // gave them.
    if (result.probe && result.probe->video) {
        const media::VideoInfo& video = *result.probe->video;
        set_field(values, "VideoWidth", Value::integer(video.width));
        set_field(values, "VideoHeight", Value::integer(video.height));
        set_field(values, "VideoAspectRatio", Value::text(video.aspect));
        set_field(values, "VideoFPS", Value::real(video.fps));
        if (video.field_order) set_field(values, "ForceField", Value::integer(*video.field_order));
    }

    catalog::ElementSave save(job.table);
    // The id is left out because the row is new; the one it receives comes back in saved->id and
    // goes into the job's line.
    for (const auto& [name, value] : values)
        if (name != "id") save.values.push_back({name, value});
    save.record_channel = "";
    save.updater = computer;
    save.user = job.context.user.value_or("");
    save.channel = job.context.channel;
    save.now = now;
    const auto saved = catalog.save_element(save);
    if (!saved) return job.push_line(commercial.code, ImportOutcome::Failed, saved.error().message());

    if (site)
        for (const catalog::LogEntry& line : saved->log) append_log_entry(*site, now, job.context.user, line);
    // Needed only for the text of the line. The element is already saved, so a channel that cannot
    // be resolved falls back to milliseconds instead of failing.
    const auto channel = resolve_channel(engine, job.context.channel);
    domain::LengthStyle style;
    style.format = channel ? channel->length_format : domain::LengthFormat::Millisecond;
    std::string text =
        fmt::format("{} → {} ({})", commercial.title, result.stored_name, domain::format_length(duration, style));
    // Asked first because an unusable code has no probe either, and would otherwise be reported as
    // a file not found.
    if (result.unusable_code) text += kUnusableCode;
    else if (!result.probe) text += kNoDuration;
    job.push_line(commercial.code, ImportOutcome::Inserted, std::move(text), saved->id);
    // Keeps the first commercial of the whole job, whatever step inserted it.
    if (!job.status.first_id) job.status.first_id = saved->id;
}

// Writes the day documents of the sorted spots; gives the days whose document failed.
std::vector<std::optional<domain::Date>> write_day_documents(Engine& engine, ImportJob& job,
                                                             const CommercialsJobState& adv) {
    std::vector<std::optional<domain::Date>> failed;
    // This form, with backslashes, serves only the paths shown in lines and in the log: a lists
    // folder "D:\liste" and "D:\liste\" both give "D:\liste\" followed by the year, a backslash
    // and the day's file name.
    const std::string folder =
        adv.lists_folder.ends_with('\\') ? adv.lists_folder : adv.lists_folder + '\\';
    // The lists folder the channel's settings name, held open (made first when missing) and
    // itself no link; each year's folder and document beneath it, links refused.
    const std::string lists = with_slashes(adv.lists_folder);
    auto opened = config::OpenFolder::open_named(lists);
    // Only a missing folder is made; any other error stands. A failure to create is not looked at,
    // because opening again reports it.
    if (!opened && config::missing(opened.error())) {
        std::error_code ignored;
        std::filesystem::create_directories(lists, ignored);
        opened = config::OpenFolder::open_named(lists);
    }
    for (const catalog::advimport::AdvDay& day : catalog::advimport::group_spots_by_day(adv.spots)) {
        // Undated spots have no document to go to. The line counts as failed, but the day is not
        // added to the failed ones, so it does not hold back the removal of a joined list.
        if (!day.date) {
            job.push_line_text("", ImportOutcome::Failed, "spot senza data: niente lista del giorno");
            continue;
        }
        const std::string year = domain::format_date_pattern(*day.date, "%Y");
        const std::string name = domain::format_date_pattern(*day.date, "%Y%m%d") + ".xml";
        const std::string path = fmt::format("{}{}\\{}", folder, year, name);
        // The lambda gives NUV_TRY something to return from, so a failure ends only this day and
        // the loop goes on. If the lists folder itself could not be opened, every dated day fails
        // with that error.
        const auto written = [&]() -> config::ConfigResult<void> {
            if (!opened) return fail(opened.error());
            const config::OpenFolder year_folder = NUV_TRY(opened->make_folders(year));
            return catalog::advimport::write_spot_keys(day.spots).save(year_folder, name);
        }();
        if (written) {
            job.push_line(path, ImportOutcome::Listed,
                          fmt::format("lista del {}: {} spot", domain::format_date_pattern(*day.date, "%d/%m/%Y"),
                                      day.spots.size()));
        } else {
            job_log(engine, job.context, catalog::kLogKindFailure, fmt::format("{}: {}", path, written.error().message()));
            job.push_line(path, ImportOutcome::Failed, written.error().message());
            failed.push_back(day.date);
        }
    }
    return failed;
}

// The joined lists go once their spots are in the day documents (or have no day to go to).
void remove_joined_lists(const CommercialsJobState& adv, const std::vector<std::optional<domain::Date>>& failed) {
    for (const JoinedList& list : adv.joined_lists) {
        // One failed day keeps the whole list: a joined list with spots for Monday and Tuesday
        // stays if only Tuesday's document failed, so its spots can be imported again. With no
        // lists folder nothing can have failed, and every joined list goes.
        if (std::ranges::any_of(list.days, [&](const auto& day) { return std::ranges::find(failed, day) != failed.end(); }))
            continue;
        if (list.folder) (void)list.folder->remove(list.name);
    }
}

}  // namespace

}  // namespace adv_import

// Destroying a thread that is still joinable would end the program, so it is joined here. The flag
// is raised first, so the worker stops at the next code instead of probing all that remain.
CommercialsJobState::~CommercialsJobState() {
    if (worker && worker->thread.joinable()) {
        if (cancel) cancel->store(true);
        worker->thread.join();
    }
}

// Runs on the worker thread and takes everything it needs from the input. It gives one result per
// code, in order and also for codes without a file, because insert_commercial pairs them by
// position; a cancel leaves just the first part.
std::vector<ProbeResult> probe_new_commercials(const ProbeInput& input) {
    using namespace adv_import;
    std::vector<ProbeResult> results;
    // The media folder held open (itself no link): each file is listed and opened beneath it,
    // never through a link, and probed from the descriptor opened.
    std::optional<config::OpenFolder> folder;
    std::optional<FolderIndex> index;
    for (const std::string& code : input.codes) {
        if (input.cancel && input.cancel->load()) break;
        ProbeResult result;
        if (unusable_as_file_name(code)) {
            result.unusable_code = true;
            // The commercial is still inserted, with the code as its file name, but nothing is
            // opened under that name.
            result.stored_name = input.subfolder + code;
            results.push_back(std::move(result));
            continue;
        }
        // Opened and listed at the first code that needs it, then used for all the others. An
        // import with no usable new code does not touch the folder, and a file that arrives after
        // the listing is not found by its stem.
        if (!index) {
            if (auto opened = config::OpenFolder::open_named(input.folder)) folder.emplace(std::move(*opened));
            index.emplace(folder ? &*folder : nullptr);
        }
        std::string name;
        std::string on_disk;
        // Two names are kept apart: with the code "SPOT1" and "Spot1.MP3" in the folder, the table
        // gets "SPOT1.mp3" while "Spot1.MP3" is opened, which matters where the file system tells
        // case apart.
        if (const FolderIndex::Entry* entry = index->by_stem(code)) {
            name = code + entry->extension;
            on_disk = entry->name;
        } else {
            // A code may already be a full file name: "SPOT1.wav" is kept as it is. "SPOT1.12"
            // ends in no media extension, so on a radio channel it becomes "SPOT1.12.mp3".
            const std::string own = domain::ascii_lower(extension_of(code));
            const bool media_name = std::ranges::find(kMediaExtensions, own) != kMediaExtensions.end();
            name = media_name ? code : code + input.default_extension;
            on_disk = index->on_disk(name);
        }
        // A folder or file that cannot be opened just leaves the probe empty; the result is added
        // all the same, and the commercial goes in without a duration.
        if (folder)
            if (auto file = folder->open_file(on_disk); file && *file)
                result.probe = media::probe_media(input.tools, **file, input.cancel.get());
        result.stored_name = input.subfolder + name;
        results.push_back(std::move(result));
    }
    return results;
}

bool is_adv_import_table(catalog::TableRef table) { return table == "commercials"; }

bool adv_import_available(Engine& engine, const SessionContext& context, catalog::TableRef table) {
    if (!is_adv_import_table(table) || !engine.start.site) return false;
    if (has_right(engine, context, table) != Access::Full) return false;
    return adv_import::is_common_channel(context.channel) || !imports(engine).adv_import_path(context.channel).empty();
}

// Both the options and the import itself pass through here, so the rights and the channel are
// checked again when the command arrives, whatever the options said earlier.
EngineResult<catalog::TableRef> check_adv_import_target(Engine& engine, const SessionContext& context,
                                                       std::optional<std::uint64_t> grid) {
    const catalog::TableRef table = NUV_TRY(media_import_table(engine, context, grid, std::nullopt));
    if (!adv_import_available(engine, context, table))
        return fail(CommandError::invalid(std::string(adv_import::kRefusal)));
    return table;
}

EngineResult<protocol::ImportStatus> import_commercials_lists(Engine& engine, const SessionContext& context,
                                                              std::optional<std::uint64_t> grid,
                                                              std::vector<std::string> files,
                                                              const protocol::ImportSettings& settings) {
    using namespace adv_import;
    // Refusals that depend on the request alone come first, before the log entry and before any
    // list is read. Later, a bad list only adds a line to the job, while a failed code lookup,
    // channel or thread start ends the command before the job is started.
    const catalog::TableRef table = NUV_TRY(check_adv_import_target(engine, context, grid));
    const std::vector<catalog::MediaSource> sources = elements(engine).media_sources();
    const auto source = std::ranges::find(sources, settings.source, &catalog::MediaSource::id);
    if (source == sources.end()) return fail(CommandError::invalid(tables(engine).translate("Source not selected")));
    // A subfolder that leads outside the source is refused before any list is read.
    NUV_TRY(check_subfolder(settings.subfolder));
    job_log(engine, context, 3, fmt::format("Start import Adv ({})", tables(engine).table_name(table.name())));

    auto job = std::make_shared<ImportJob>(table);
    auto adv = std::make_shared<CommercialsJobState>();
    // One flag for the job, the worker and the destructor: cancelling the job also stops the
    // probing.
    adv->cancel = job->cancel;
    const std::vector<fs::path> roots = import_folders(engine);
    for (const std::string& file : files) read_list(*job, *adv, roots, file);
    // Undated spots sort before all dated ones, and spots of equal date and time keep the order of
    // the lists. Both the choice of one spot per code and the day documents work on this order.
    std::ranges::stable_sort(adv->spots, [](const AdvSpot& left, const AdvSpot& right) {
        if (left.date != right.date) return left.date < right.date;
        return left.time < right.time;
    });

    // These point into adv->spots, which must not grow or be reordered while they are in use.
    const std::vector<const AdvSpot*> candidates = catalog::advimport::first_spot_per_code(adv->spots);
    std::vector<std::string> codes;
    for (const AdvSpot* spot : candidates) codes.push_back(spot->code);
    auto existing = imports(engine).existing_codes(table, codes, "");
    if (!existing) return fail(CommandError::invalid(existing.error().message()));
    // The views point into the strings of the lookup's result, which has to outlive this set.
    const std::unordered_set<std::string_view> known(existing->begin(), existing->end());
    for (const AdvSpot* spot : candidates)
        if (!known.contains(spot->code)) adv->new_commercials.push_back({spot->code, spot->title});

    const catalog::ResolvedChannel channel = NUV_TRY(resolve_channel(engine, context.channel));
    const std::string prepared = catalog::import::trim_separators(settings.subfolder);
    // The source path may or may not end in a backslash; one is added only when missing, so the
    // subfolder follows directly.
    const std::string folder = (source->path.ends_with('\\') ? source->path : source->path + '\\') + prepared;

    ProbeInput input;
    // The order must stay that of new_commercials, since the results are matched to them by
    // position.
    for (const NewCommercial& commercial : adv->new_commercials) input.codes.push_back(commercial.code);
    input.folder = with_slashes(folder);
    // Used for a code with neither a file of its stem nor a media extension of its own: "SPOT1" is
    // stored as "SPOT1.mp3" on a radio channel and as "SPOT1.mpg" elsewhere.
    input.default_extension = channel.kind == config::ChannelKind::Radio ? ".mp3" : ".mpg";
    input.subfolder = prepared;
    if (engine.start.site) input.tools = engine.start.media_tools;
    input.cancel = job->cancel;
    input.on_end = engine.wake_job;  // the poll joins it as soon as it is done
    adv->worker = NUV_TRY(start_worker(std::move(input)));
    adv->lists_folder = is_common_channel(context.channel) ? std::string() : imports(engine).adv_import_path(context.channel);

    job->status.table = table.name();
    // Lists that were read well do not count: with one list failed, none skipped and five new
    // commercials the total is 6.
    job->status.total = job->status.skipped + job->status.failed + adv->new_commercials.size();
    if (job->status.total != 0) job->status.current = kProbing;
    job->context = context;
    job->settings = settings;
    // Fixed here whatever the client sent.
    job->settings.operation = protocol::ImportOperation::Copy;
    job->source_folder = source->path;
    job->files = std::move(files);
    // Counted among the lists' codes: the table may hold a code twice.
    if (const std::size_t known = candidates.size() - adv->new_commercials.size(); known != 0)
        job->push_line("", ImportOutcome::Listed, fmt::format("{} codici già nelle commercial", known));
    // adv is empty after this move; from here on the state belongs to the job, and is reached
    // through job.commercials.
    job->commercials = std::move(adv);
    start_import_job(engine, std::move(job));
    return import_status_of(*engine.import_job);
}

// One step of the running import. What is left to do is held in the job (the worker, the results
// and the next position), so each call goes on where the last one stopped.
void commercials_import_step(Engine& engine, ImportJob& job) {
    using namespace adv_import;
    CommercialsJobState& adv = *job.commercials;
    const auto started = std::chrono::steady_clock::now();
    if (adv.worker) {
        // Asks without waiting, so the caller's thread is not held up while files are being
        // probed.
        if (adv.worker->result.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return;
        adv.results = join_worker(*adv.worker);
        // Marks the probing as over: later steps skip this block and go straight to the inserts.
        adv.worker.reset();
        job.status.current.clear();
    }
    const domain::DateTime now = domain::local_now();
    while (adv.next < adv.results.size() && !job.cancelled()) {
        insert_commercial(engine, job, adv, now);
        // Gives way only when commercials remain. After the last one the same step goes on to the
        // day documents, even if the time is used up.
        if (std::chrono::steady_clock::now() - started > kSliceLimit && adv.next < adv.results.size()) return;
    }
    // A cancelled job writes no day document and keeps its joined lists. Commercials inserted
    // before the cancel are not taken back here.
    if (!job.cancelled()) {
        std::vector<std::optional<domain::Date>> failed;
        if (!adv.lists_folder.empty()) failed = write_day_documents(engine, job, adv);
        // Has to follow the day documents, because a list may go only when none of its days is
        // among the failed ones.
        remove_joined_lists(adv, failed);
    }
    finish_import(engine, job);
}

EngineResult<protocol::ImportOptions> adv_import_options(Engine& engine, const SessionContext& context,
                                                         std::optional<std::uint64_t> grid) {
    protocol::ImportOptions options;
    options.table = NUV_TRY(check_adv_import_target(engine, context, grid)).name();
    for (catalog::MediaSource& source : elements(engine).media_sources())
        options.sources.push_back({source.id, std::move(source.name), std::move(source.path)});
    // Stays an empty document when there is no site or the file cannot be loaded; each setting
    // then reads as empty text and the defaults below apply.
    config::SettingsDoc saved;
    if (engine.start.site)
        if (auto doc = config::SettingsDoc::load_beneath(engine.start.site->shared_folder,
                                                         computer_config_path(*engine.start.site)))
            saved = std::move(doc).release_value();
    const auto setting = [&](std::string_view section, std::string_view key) {
        return std::string(domain::trim_white_space(saved.get(section, key, "")));
    };

    const std::int64_t wanted = import::leading_number(setting("Import_Adv", "Source"));
    const bool offered = wanted != 0 && std::ranges::any_of(options.sources, [&](const auto& s) { return s.id == wanted; });
    protocol::ImportSettings& settings = options.settings;
    // The saved source counts only if it is still offered. With saved source 7 and sources 2 and 5
    // the choice falls on 2, the first; with no sources at all it is 0.
    settings.source = offered ? wanted : options.sources.empty() ? 0 : options.sources.front().id;
    for (const protocol::ImportSource& source : options.sources)
        if (source.id == settings.source) options.subfolders = import::list_subfolders(source.path);
    options.day_folder =
        adv_import::is_common_channel(context.channel) ? std::string() : imports(engine).adv_import_path(context.channel);

    const MediaTools& tools = engine.start.media_tools;
    // ffprobe is named first when both tools are there. An empty reader is what brings up the note
    // on missing durations.
    options.reader = tools.ffprobe ? "ffprobe" : tools.ffmpeg ? "ffmpeg" : "";
    if (options.reader.empty())
        options.notes.emplace_back("ffmpeg non trovato sul computer del motore: le commercial nuove restano senza durata");
    if (options.sources.empty()) options.notes.push_back(tables(engine).translate("Source not selected"));
    options.filters = {{"Liste (txt)", {"txt"}}, {"Tutti i file", {}}};

    // The subfolder is read from the "Import" section, the source and the lists folder from
    // "Import_Adv". set_adv_import_settings writes to the same places, so the two have to change
    // together.
    settings.subfolder = setting("Import", "SubFolder");
    settings.operation = protocol::ImportOperation::Copy;
    settings.profile.clear();
    settings.name_format = protocol::NameFormat::Default;
    settings.metadata = false;
    settings.existing_file = protocol::ExistingFileMode::Copy;
    settings.duplicate = protocol::DuplicateMode::Skip;
    options.folder = setting("Import_Adv", "Folder");
    options.advertising = true;
    return options;
}

// Changes only the document in memory; writing it to disk is left to the caller.
void set_adv_import_settings(config::SettingsDoc& doc, const protocol::ImportSettings& settings,
                             const std::vector<std::string>& files) {
    doc.section_or_add("Import_Adv").set("Source", std::to_string(settings.source));
    doc.section_or_add("Import").set("SubFolder", settings.subfolder);
    // Remembers the folder of the first list. Without files the folder saved earlier stays.
    if (!files.empty()) doc.section_or_add("Import_Adv").set("Folder", folder_of(files.front()));
}

}  // namespace nuv::engine
