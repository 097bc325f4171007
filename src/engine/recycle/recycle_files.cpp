/*
 * Moves media files into the shared RecycleBin folder, puts them back or removes them for good,
 * and keeps the catalog's list of the bin in step. Requests are first narrowed to rows of an open
 * grid, then paths are checked by their text and against the folders on disk, and only then does
 * BinFolders touch a file. Files change before their catalog rows, so a row is added or dropped
 * only for a file whose move or removal succeeded. Most refusals concern one file and are reported
 * in the reply while the loop goes on with the others.
 */
#include "engine/recycle/recycle_files.hpp"

#include "catalog/elements/element_records.hpp"
#include "catalog/elements_and_sheets.hpp"
#include "catalog/tables/table_traits.hpp"
#include "catalog/tables_and_channels.hpp"
#include "catalog/transfers_and_recycle_bin.hpp"
#include "config/settings_doc.hpp"
#include "domain/text.hpp"
#include "domain/value.hpp"
#include "engine/core/after_write.hpp"
#include "engine/core/catalog_access.hpp"
#include "engine/core/change_events.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/open_grids.hpp"
#include "engine/core/sessions.hpp"
#include "engine/recycle/commands.hpp"
#include "protocol/replies/grid_outputs.hpp"
#include "engine/site/engine_log.hpp"
#include "engine/site/media_on_disk.hpp"

#include <fmt/format.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <random>

namespace nuv::engine {

namespace {

namespace fs = std::filesystem;
using catalog::RecycleEntry;
using domain::Value;

// Kinds of the log lines written here: kDone for a file moved or removed, kFailed for a row left
// alone or an operation that went wrong.
constexpr std::uint8_t kDone = 7;
constexpr std::uint8_t kFailed = 8;
constexpr catalog::TableRef kRecycleTable = "recyclebin";
constexpr std::string_view kNotBinFile = "non è un file di una cartella RecycleBin";
constexpr std::string_view kOutsideFolders = "è fuori dalle cartelle delle sorgenti e dal cestino della cartella condivisa";

// Stored paths may use either separator, so "spots\a.mp3" becomes "spots/a.mp3". Nothing else is
// translated, and a backslash can't be part of a file name here.
fs::path local_path(std::string_view path) {
    std::string text(path);
    std::replace(text.begin(), text.end(), '\\', '/');
    return fs::path(text);
}

std::string computer_name(const Engine& engine) {
    return engine.start.site ? engine.start.site->computer_name : std::string();
}

// The rows of the grid whose id cell equals one of the values and is an integer, in the
// grid's order.
std::vector<std::int64_t> chosen_recycle_ids(const OpenGrid& grid, std::span<const Value> values) {
    std::vector<std::int64_t> ids;
    if (!grid.data) return ids;
    const grid::GridData& data = *grid.data;
    // Going through the grid's rows instead of the values drops an id the grid doesn't hold, and a
    // value given twice still yields its row once.
    for (std::size_t row = 0; row < data.rows.size(); ++row) {
        const Value* key = data.cell_by_name(row);
        if (!key || std::find(values.begin(), values.end(), *key) == values.end()) continue;
        if (const std::optional<std::int64_t> id = key->as_i64()) ids.push_back(*id);
    }
    return ids;
}

// Gate of the commands on bin rows: the grid must be the caller's, must list the bin, and the
// caller needs full access. The checks run in that order and the first failure is the answer.
EngineResult<OpenGrid*> check_recycle_grid(Engine& engine, const SessionContext& context, std::uint64_t id) {
    OpenGrid* grid = NUV_TRY(owned_grid(engine, context, id));
    if (grid->table != kRecycleTable) return fail(CommandError::invalid("non è la lista del cestino"));
    if (has_right(engine, context, kRecycleTable) != Access::Full)
        return fail(CommandError::invalid("cestino: sola lettura"));
    return grid;
}

// The grid only supplies the ids. The paths come from the catalog's rows as they are now, so a
// grid loaded earlier can't bring back an old path.
EngineResult<std::vector<RecycleEntry>> chosen_entries(Engine& engine, const OpenGrid& grid,
                                                       std::span<const Value> values) {
    std::vector<std::int64_t> ids = chosen_recycle_ids(grid, values);
    auto entries = transfers(engine).recycle_bin_entries(std::move(ids), std::nullopt);
    if (!entries) return fail(CommandError::invalid(entries.error().message()));
    return std::move(entries).value();
}

// A cell's text by column name (ASCII case ignored); "" without the column.
std::string cell_text(const grid::GridData& data, std::size_t row, std::string_view name) {
    const std::optional<std::size_t> column = data.column_index(name);
    const std::vector<Value>& cells = data.rows[row].cells;
    // A row with fewer cells than the grid has columns also gives "". The row index itself is not
    // checked and must be valid.
    return column && *column < cells.size() ? cells[*column].to_text() : std::string();
}

}  // namespace

// Both names count, and white space alone is no name: an element with only a fileaudio still has a
// file to remove.
bool names_no_file(const catalog::RemovedFiles& files) {
    return domain::trim_white_space(files.filename).empty() && domain::trim_white_space(files.fileaudio).empty();
}

bool is_recycle_bin_list(catalog::TableRef table) { return table == kRecycleTable; }

catalog::recycle::BinSettings recycle_settings(const Engine& engine) {
    if (!engine.start.site) return {};
    // Beneath the shared folder held open: a link planted as its Config folder is no setting.
    const fs::path& shared = engine.start.site->shared_folder;
    auto document = config::SettingsDoc::load_beneath(shared, shared / "Config" / "Zentaro_Configuration.xml");
    // A document that could not be loaded is replaced by an empty one, so the settings fall back
    // to the values given below, "1" for enabled and "31" for the days.
    const config::SettingsDoc empty;
    const config::SettingsDoc& settings = document ? *document : empty;
    return catalog::recycle::parse_settings(settings.get("root", "recyclebin_enable", "1"),
                                            settings.get("root", "recyclebin_days", "31"));
}

// Fills two lists with different uses: roots_ holds resolved paths, against which hold compares,
// and sources_ holds the folders as written, which open_parent matches by text. The shared bin
// enters only roots_, since open_parent reaches it through shared_.
BinFolders::BinFolders(Engine& engine) {
    const auto add = [&](std::string_view folder, bool may_be_link) {
        std::string_view text = domain::trim_white_space(folder);
        while (!text.empty() && (text.back() == '/' || text.back() == '\\')) text.remove_suffix(1);
        // Trailing separators are gone by now, so a source given as "/" is empty here and is
        // dropped; otherwise it would admit every path on the disk.
        if (text.empty()) return;
        const fs::path local = local_path(text);
        std::error_code error;
        // The shared bin folder is the one root that no source names: a link planted there
        // would make it the whole disk.
        if (!may_be_link && fs::is_symlink(local, error)) return;
        // A folder that can't be resolved, such as one not mounted, adds no root, but a source
        // still joins sources_ below.
        if (std::optional<fs::path> real = real_path(local)) roots_.push_back(std::move(*real));
        if (may_be_link) sources_.push_back(local.string());
    };
    if (engine.start.site) {
        add(recycle_bin_folder(engine), false);
        shared_ = engine.start.site->shared_folder;
    }
    for (const catalog::MediaSource& source : elements(engine).media_sources()) add(source.path, true);
}

// Tells whether a path, once resolved on disk, lies in one of the folders. Resolving first means
// that a link or ".." leading out of a source is judged by where it ends.
bool BinFolders::hold(std::string_view path) const {
    // System calls stop at a NUL, so the path checked and the path used could differ.
    if (path.find('\0') != std::string_view::npos) return false;
    const std::optional<fs::path> real = real_path(local_path(path));
    return real && std::any_of(roots_.begin(), roots_.end(), [&](const fs::path& root) { return lies_within(*real, root); });
}

// Turns a path into an open folder and a name inside it, the form in which exists, remove and move
// work. `make` is passed on for the folders in between: only the target of a move asks for it.
config::ConfigResult<config::FolderAndName> BinFolders::open_parent(std::string_view path, bool make) const {
    const std::string file = local_path(path).string();
    // The part of the path below `root`, when it lies there by its text.
    const auto below = [&](std::string root) -> std::optional<std::string> {
        while (root.size() > 1 && root.ends_with('/')) root.pop_back();
        // The character after the root must be a separator. With root "/srv/audio",
        // "/srv/audio2/a.mp3" has '2' at index 10 and is refused, while "/srv/audio//x/a.mp3" has
        // '/' there and gives "x/a.mp3", its doubled separator skipped.
        if (!file.starts_with(root) || file.size() <= root.size() || file[root.size()] != '/') return std::nullopt;
        const std::size_t start = file.find_first_not_of('/', root.size());
        return start == std::string::npos ? std::string() : file.substr(start);
    };
    if (shared_) {
        if (const auto relative = below(local_path(shared_->string()).string())) {
            // Of the shared folder only RecycleBin is opened this way. Another path beneath it is
            // still tried against the sources that follow.
            if (relative->starts_with("RecycleBin/")) {
                const config::OpenFolder root = NUV_TRY(config::OpenFolder::open_root(*shared_));
                return root.parent_of(*relative, make);
            }
        }
    }
    // The first source that contains the path by its text decides: if opening it fails, that error
    // is returned and later sources are not tried.
    for (const std::string& source : sources_) {
        if (const auto relative = below(source)) {
            const config::OpenFolder root = NUV_TRY(config::OpenFolder::open_named(source));
            return root.parent_of(*relative, make);
        }
    }
    return fail(config::ConfigError::outside(file));
}

// An error counts as absent. This suits the search for a free bin name, where a RecycleBin folder
// not yet made means that the name is free; the move then creates the folder.
bool BinFolders::exists(std::string_view path) const {
    auto placed = open_parent(path, false);
    if (!placed) return false;
    auto status = placed->folder.status(placed->name);
    return status && status->has_value();
}

// Gives the error text, or nothing on success. A missing parent folder is a success too, as the
// file can't be there.
std::optional<std::string> BinFolders::remove(std::string_view path) const {
    auto placed = open_parent(path, false);
    if (!placed) return config::missing(placed.error()) ? std::nullopt : std::optional(placed.error().message());
    if (auto removed = placed->folder.remove(placed->name); !removed) return removed.error().message();
    return std::nullopt;
}

// Gives the error text, or nothing once the file is at its target. The source's folder is opened
// first and never created, so a wrong source path leaves no new folders at the target.
std::optional<std::string> BinFolders::move(std::string_view from, std::string_view to, bool replace) const {
    auto source = open_parent(from, false);
    if (!source) return source.error().message();
    auto target = open_parent(to, true);
    if (!target) return target.error().message();
    auto renamed = source->folder.rename(source->name, target->folder, target->name, replace);
    if (renamed) return std::nullopt;
    // Only EXDEV, a rename across file systems, leads to the copy below; another error, such as a
    // target already taken when `replace` is false, ends the move.
    if (renamed.error().error_number != EXDEV) return renamed.error().message();
    // Another file system: a copy under a temporary name beside the target, flushed, then
    // renamed over it; the source goes last.
    auto opened = source->folder.open_file(source->name);
    if (!opened) return opened.error().message();
    if (!*opened) return config::ConfigError::io(ENOENT).message();
    // One generator per thread needs no lock. For target "a.mp3" and the number 255 the name is
    // ".a.mp3.00000000000000ff.part", so two copies to one target are very unlikely to meet.
    static thread_local std::mt19937_64 random{std::random_device{}()};
    const std::string temporary = fmt::format(".{}.{:016x}.part", target->name, random());
    auto created = target->folder.create_file(temporary);
    if (!created) return created.error().message();
    auto copied = config::copy_file_contents(**opened, *created);
    // The rename stores its result in the same variable, so a failed copy and a failed rename both
    // remove the temporary file below.
    if (copied) copied = target->folder.rename(temporary, target->folder, target->name, replace);
    if (!copied) {
        (void)target->folder.remove(temporary);
        return copied.error().message();
    }
    // Reached only when the target has its final name, so an error before this point leaves the
    // source in place.
    if (auto removed = source->folder.remove(source->name); !removed) return removed.error().message();
    return std::nullopt;
}

// Keeps the separator style of the shared folder: "\\srv\share\" gives "\\srv\share\RecycleBin\"
// and "/mnt/share" gives "/mnt/share/RecycleBin/". A single backslash anywhere selects
// backslashes. The result ends with a separator.
std::string recycle_bin_folder(const Engine& engine) {
    std::string shared = engine.start.site ? engine.start.site->shared_folder.string() : std::string();
    const char separator = shared.find('\\') != std::string::npos ? '\\' : '/';
    while (!shared.empty() && (shared.back() == '\\' || shared.back() == '/')) shared.pop_back();
    return fmt::format("{}{}RecycleBin{}", shared, separator, separator);
}

// Without a site there is no log and the text is dropped. A null context is allowed and gives a
// line without channel or user.
void recycle_log(const Engine& engine, const SessionContext* context, std::uint8_t kind, std::string text) {
    if (!engine.start.site) return;
    const catalog::LogEntry entry{context ? context->channel : std::string(), std::move(text), kind};
    const std::optional<std::string_view> user =
        context && context->user ? std::optional<std::string_view>(*context->user) : std::nullopt;
    append_log_entry(*engine.start.site, domain::local_now(), user, entry);
}

// Works in stages: collect the records' files, stop if the bin can't be used, ask the catalog who
// else uses them, then handle each file and list the moved ones. `done` holds files moved or
// deleted, `kept` those left with the reason; a file that isn't there appears in neither.
protocol::Recycled recycle_move_file(Engine& engine, const SessionContext& context,
                                     std::span<const catalog::RemovedFiles> records,
                                     const std::optional<catalog::FileOwner>& owner) {
    protocol::Recycled outcome;
    const catalog::recycle::BinSettings settings = recycle_settings(engine);
    if (records.empty() || !engine.start.site) return outcome;
    const auto channel = resolve_channel(engine, context.channel);
    // Only a TV channel asks for the audio candidates; a channel that can't be resolved counts as
    // not TV.
    const bool with_audio = channel && channel->kind == decltype(channel->kind)::Tv;

    std::vector<std::string> files;
    // Source folders already looked up, by the source's text. A failed lookup is remembered as
    // well, so a hundred records of one source cost one query.
    std::map<std::string, std::optional<std::string>, std::less<>> folders;
    for (const catalog::RemovedFiles& record : records) {
        auto folder = folders.find(record.source);
        if (folder == folders.end()) {
            std::optional<std::string> path;
            // The whole trimmed text must be a number: " 12 " gives source 12, while "12a" gives
            // no folder.
            if (const auto id = domain::parse_i64_exact(domain::trim_white_space(record.source)))
                path = tables(engine).source_path(*id);
            folder = folders.emplace(record.source, std::move(path)).first;
        }
        for (std::string& file :
             catalog::recycle::file_candidates(record.filename, record.fileaudio, folder->second, with_audio)) {
            // Only a file under the record's source folder is the record's to move or delete:
            // a stored path is any text a client or another program saved ("/etc/hostname",
            // "..\\x"), and a record without a source has no folder to be under. Such a file
            // is left alone, and named only when it is there, as a missing file is passed over.
            if (!source_file(file, folder->second)) {
                if (file_exists_any_separator(file))
                    outcome.kept.push_back({file, "lasciato al suo posto, è fuori dalla cartella della sua sorgente"});
                continue;
            }
            // Several records can name one file. It is compared with same_file instead of by its
            // text and listed once, so it is checked and moved once.
            const bool listed = std::any_of(files.begin(), files.end(),
                                            [&](const std::string& known) { return catalog::recycle::same_file(file, known); });
            if (!listed) files.push_back(std::move(file));
        }
    }
    if (files.empty()) return outcome;
    // Adds one reason for every collected file to those already kept above, and gives the outcome
    // to return.
    const auto keep_all = [&](const std::string& reason) {
        for (const std::string& file : files) outcome.kept.push_back({file, reason});
        return outcome;
    };
    if (!settings.enabled) return keep_all("lasciato al suo posto, il cestino è disattivato (recyclebin_enable)");
    // The bin's table matters only when files are to be kept for some days: with 0 they are
    // deleted at once and no row is written.
    if (settings.days > 0 && !transfers(engine).recycle_bin_enabled())
        return keep_all("lasciato al suo posto, il database non ha la tabella del cestino");
    // One query for all files; its answers follow the order of `files` and are read by the same
    // index below. If it fails nothing is moved, since a file might still be in use.
    const auto users = transfers(engine).file_users(files, owner);
    if (!users)
        return keep_all(fmt::format("lasciato al suo posto, non si è potuto controllare: {}", users.error().message()));

    // Taken once, so all rows of this call carry the same UTC time, whereas recycle_log stamps its
    // lines with local time.
    const domain::DateTime now = utc_now();
    const BinFolders bins(engine);
    std::vector<RecycleEntry> entries;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::string& file = files[i];
        // Use is tested before presence, so a file another element names is reported even when it
        // is missing from disk.
        if ((*users)[i]) {
            outcome.kept.push_back({file, "usato da un altro elemento, lasciato al suo posto"});
            continue;
        }
        if (!file_exists_any_separator(file)) continue;
        // Zero days means no stay in the bin: the file is deleted where it lies and gets no row,
        // so it can't be restored.
        if (settings.days == 0) {
            if (const std::optional<std::string> error = bins.remove(file)) {
                outcome.kept.push_back({file, fmt::format("non cancellato: {}", *error)});
                continue;
            }
            recycle_log(engine, &context, kDone, fmt::format("Removed file [MaxDays = 0]: {}", file));
            outcome.done.push_back(file);
            continue;
        }
        // The bin may already hold a file of that name; the test passed here lets bin_path_for
        // look for a free one.
        const std::optional<std::string> target = catalog::recycle::bin_path_for(
            file, [&](const std::string& candidate) { return bins.exists(candidate); });
        if (!target) {
            outcome.kept.push_back({file, fmt::format("lasciato al suo posto, nessun nome libero in {}",
                                                      catalog::recycle::bin_path(file))});
            continue;
        }
        // With `replace` false, a file that took the name after the search above is not
        // overwritten; the move fails and the original stays.
        if (const std::optional<std::string> moved = bins.move(file, *target, false)) {
            outcome.kept.push_back({file, fmt::format("non spostato nel cestino: {}", *moved)});
            continue;
        }
        recycle_log(engine, &context, kDone, fmt::format("RECYCLE BIN. File moved from {} to {}", file, *target));
        outcome.done.push_back(file);
        entries.push_back(RecycleEntry{0, file, *target, 0, now});
    }
    if (entries.empty()) return outcome;
    // The moved files are not brought back if their rows can't be written. The log and a kept line
    // with no file name report it, and `done` still lists the files.
    if (auto added = transfers(engine).add_to_recycle_bin(entries, computer_name(engine)); !added) {
        const std::string text = added.error().message();
        recycle_log(engine, &context, kFailed, fmt::format("RECYCLE BIN. {}", text));
        outcome.kept.push_back({"", fmt::format("file spostati ma non scritti nella lista del cestino: {}", text)});
    }
    (void)after_write(engine, context, kRecycleTable, WriteKind::recycle_bin);
    return outcome;
}

// Takes only a grid and an id from the command; the file names are read from the grid's row. All
// refusals here are errors of the whole command, unlike the kept files that recycle_move_file
// reports.
EngineResult<protocol::Recycled> handle(Engine& engine, const SessionContext& context,
                                        const protocol::command::RecycleFile& command) {
    OpenGrid* grid = NUV_TRY(get_open_grid(engine, command.grid));
    // A table whose elements own their file.
    if (!grid->table || (*grid->table)->media != catalog::MediaFile::OwnFile)
        return fail(CommandError::invalid(fmt::format("{}: niente file da togliere", grid->name)));
    const catalog::TableRef table = *grid->table;
    if (has_right(engine, context, table) != Access::Full)
        return fail(CommandError::invalid(fmt::format("{}: sola lettura", table)));
    // Tested again in recycle_move_file, which the step after a deletion calls directly. Here it
    // gives the user a plain error instead of a list of kept files.
    if (!recycle_settings(engine).enabled)
        return fail(CommandError::invalid("il cestino è disattivato (recyclebin_enable)"));
    // The shared pointer keeps these rows alive while they are read, even if the grid gets new
    // data. A grid without data ends in the "not found" answer below.
    const std::shared_ptr<const grid::GridData> data = grid->data;
    std::optional<std::size_t> row;
    for (std::size_t r = 0; data && r < data->rows.size() && !row; ++r)
        if (const Value* key = data->cell_by_name(r); key && *key == command.id) row = r;
    if (!row) return fail(CommandError::invalid("elemento non trovato nella griglia"));
    catalog::RemovedFiles files;
    files.title = cell_text(*data, *row, "title");
    files.source = cell_text(*data, *row, "source");
    files.filename = cell_text(*data, *row, "filename");
    files.fileaudio = cell_text(*data, *row, "fileaudio");
    if (names_no_file(files)) return fail(CommandError::invalid(fmt::format("nessun file per l'elemento {}", files.title)));
    // The element still exists and names these files itself, so it is passed as the owner for the
    // check on other users.
    const catalog::FileOwner owner{table, command.id.as_i64().value_or(0)};
    return recycle_move_file(engine, context, std::span(&files, 1), owner);
}

// Each row ends in one of three lists: `done` when moved back, `exist` when its origin is
// occupied, `kept` when refused or failed. Only the first kind leaves the bin's list.
EngineResult<protocol::Recycled> handle(Engine& engine, const SessionContext& context,
                                        const protocol::command::RecycleRestore& command) {
    const OpenGrid* grid = NUV_TRY(check_recycle_grid(engine, context, command.grid));
    const std::vector<RecycleEntry> entries = NUV_TRY(chosen_entries(engine, *grid, command.ids));
    const std::string bin_folder = recycle_bin_folder(engine);
    const BinFolders bins(engine);
    protocol::Recycled outcome;
    std::vector<std::int64_t> restored;
    for (const RecycleEntry& entry : entries) {
        // A row with a source gets its origin from that source's present folder; with source 0
        // there is no folder, and the stored path must stand by itself.
        const std::optional<std::string> folder =
            entry.source > 0 ? tables(engine).source_path(entry.source) : std::nullopt;
        const catalog::recycle::EntryPaths paths = catalog::recycle::entry_paths(entry, bin_folder, folder);
        // First check, on the paths alone: the file must be in a RecycleBin folder and the origin
        // must fit it. The folders on disk are consulted only after this.
        if (!catalog::recycle::is_bin_file(paths.in_bin) ||
            !catalog::recycle::is_restore_target(paths.in_bin, paths.origin, entry.source, folder)) {
            recycle_log(engine, &context, kFailed,
                        fmt::format("RECYCLE BIN. Row {} left alone: {} is not a RecycleBin file or {} not its origin",
                                    entry.id, paths.in_bin, paths.origin));
            outcome.kept.push_back(
                {entry.filename, fmt::format("non ripristinato: {} o la sua origine non è ammessa", kNotBinFile)});
            continue;
        }
        // Where the origin may lie depends on the row: with a source, under that source's own
        // folder; without one, under any folder BinFolders knows.
        const bool origin_held = entry.source > 0 ? source_file(entry.filename_from, folder).has_value()
                                                  : bins.hold(paths.origin);
        if (!bins.hold(paths.in_bin) || !origin_held) {
            recycle_log(engine, &context, kFailed,
                        fmt::format("RECYCLE BIN. Row {} left alone: {} or {} outside the station's folders", entry.id,
                                    paths.in_bin, paths.origin));
            outcome.kept.push_back({entry.filename, fmt::format("non ripristinato: {}", kOutsideFolders)});
            continue;
        }
        // The id goes back to the caller, who can send it again with `overwrite`; the other rows
        // are still restored.
        if (file_exists_any_separator(paths.origin) && !command.overwrite) {
            outcome.exist.push_back(Value::integer(entry.id));
            continue;
        }
        // Moved over an occupied origin in one step: a failure leaves both files as they were.
        if (const std::optional<std::string> error = bins.move(paths.in_bin, paths.origin, true)) {
            recycle_log(engine, &context, kFailed,
                        fmt::format("RECYCLE BIN. ERROR moving file from {} to {}\n{}", paths.in_bin, paths.origin,
                                    *error));
            outcome.kept.push_back({entry.filename, fmt::format("non ripristinato: {}", *error)});
            continue;
        }
        recycle_log(engine, &context, kDone,
                    fmt::format("RECYCLE BIN. File moved from {} to {}", paths.in_bin, paths.origin));
        outcome.done.push_back(paths.origin);
        restored.push_back(entry.id);
    }
    // The files are already back, so a failure here becomes a kept line and not an error, which
    // would hide what was restored.
    if (auto removed = transfers(engine).remove_from_recycle_bin(restored, computer_name(engine)); !removed)
        outcome.kept.push_back(
            {"", fmt::format("file ripristinati ma ancora nella lista: {}", removed.error().message())});
    if (!restored.empty()) (void)after_write(engine, context, kRecycleTable, WriteKind::recycle_bin);
    return outcome;
}

// Deletes bin files for good, with the same gate and folder checks as a restore. A row whose file
// is refused or can't be removed goes to `not_deleted` and stays in the list, where it can be
// tried again.
EngineResult<protocol::Deleted> delete_recyclebin_rows(Engine& engine, const SessionContext& context,
                                                       std::uint64_t grid, std::span<const Value> ids) {
    const OpenGrid* bin = NUV_TRY(check_recycle_grid(engine, context, grid));
    const std::vector<RecycleEntry> entries = NUV_TRY(chosen_entries(engine, *bin, ids));
    const std::string bin_folder = recycle_bin_folder(engine);
    const BinFolders bins(engine);
    protocol::Deleted outcome;
    std::vector<std::int64_t> deleted;
    for (const RecycleEntry& entry : entries) {
        // Only the place in the bin matters for a deletion, so the source's folder isn't looked up
        // and the origin is ignored.
        const std::string in_bin = catalog::recycle::entry_paths(entry, bin_folder, std::nullopt).in_bin;
        if (!catalog::recycle::is_bin_file(in_bin)) {
            recycle_log(engine, &context, kFailed,
                        fmt::format("RECYCLE BIN. Row {} left alone: {} is not a RecycleBin file", entry.id, in_bin));
            outcome.not_deleted.push_back({Value::integer(entry.id), entry.filename, std::string(kNotBinFile)});
            continue;
        }
        if (!bins.hold(in_bin)) {
            recycle_log(engine, &context, kFailed,
                        fmt::format("RECYCLE BIN. Row {} left alone: {} outside the station's folders", entry.id, in_bin));
            outcome.not_deleted.push_back({Value::integer(entry.id), entry.filename, std::string(kOutsideFolders)});
            continue;
        }
        // If the folder that held the file is gone, this counts as removed, so the leftover row is
        // cleared too.
        if (const std::optional<std::string> error = bins.remove(in_bin)) {
            outcome.not_deleted.push_back({Value::integer(entry.id), entry.filename, *error});
            continue;
        }
        recycle_log(engine, &context, kDone, fmt::format("Remove element from recyclebin: {}", in_bin));
        deleted.push_back(entry.id);
    }
    // Unlike in a restore, a failure here fails the command, and the ids are reported as deleted
    // only after their rows are gone.
    if (auto removed = transfers(engine).remove_from_recycle_bin(deleted, computer_name(engine)); !removed)
        return fail(CommandError::invalid(removed.error().message()));
    for (const std::int64_t id : deleted) outcome.deleted.push_back(Value::integer(id));
    if (!deleted.empty()) (void)after_write(engine, context, kRecycleTable, WriteKind::recycle_bin);
    return outcome;
}

// Doesn't follow a link at the end of the path, so a link to nothing still counts as a file. An
// error, whether a missing file or a folder that can't be entered, reads as absent.
bool file_exists_any_separator(std::string_view path) {
    std::error_code error;
    (void)fs::symlink_status(local_path(path), error);
    return !error;
}

// Files that are done share one line, while each kept file has its own with the reason: two done
// and one kept give two lines, and an empty result gives none.
std::vector<std::string> recycled_files_lines(const protocol::Recycled& recycled) {
    std::vector<std::string> lines;
    if (!recycled.done.empty()) lines.push_back("Nel cestino: " + domain::join_all(recycled.done, ", "));
    for (const protocol::RecycleKept& kept : recycled.kept) lines.push_back(kept.file + ": " + kept.reason);
    return lines;
}

}  // namespace nuv::engine
