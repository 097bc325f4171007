/*
 * Answers what has to be known before a file import starts: the sources, profiles, saved settings
 * and file filters to offer, the subfolders of a source, and the contents of a folder. A
 * commercials request is passed on whole; otherwise a handler first settles that the caller's open
 * grid or sheet may take files, mostly through media_import_table, and only then lists sources or
 * folders. Saved choices are checked against what the catalog offers now, so a stale one falls
 * back to a default. Browsing is confined to the list built by import_folders, with links resolved
 * on both sides of the comparison. No state is kept between requests: the catalog, the settings
 * document and the disk are read again each time.
 */
#include "engine/imports/import_options.hpp"

#include "catalog/daily_playlists.hpp"
#include "catalog/elements_and_sheets.hpp"
#include "catalog/import/media_fields.hpp"
#include "catalog/imports_and_external_data.hpp"
#include "catalog/tables/table_traits.hpp"
#include "catalog/tables_and_channels.hpp"
#include "config/files.hpp"
#include "config/settings_doc.hpp"
#include "domain/text.hpp"
#include "engine/core/catalog_access.hpp"
#include "engine/core/open_grids.hpp"
#include "engine/core/sessions.hpp"
#include "engine/imports/adv_import.hpp"
#include "engine/imports/list_orders.hpp"
#include "engine/sheets/open_sheets.hpp"
#include "engine/sheets/state.hpp"
#include "engine/site/desktop_tools.hpp"
#include "engine/site/media_on_disk.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <system_error>
#include <utility>

namespace nuv::engine {

namespace fs = std::filesystem;
using protocol::ImportSettings;

namespace {

CommandError invalid(std::string reason) { return CommandError::invalid(std::move(reason)); }

// A source's folder as this computer names it: the desktop program writes "\" where this
// system reads "/".
std::string local_folder(std::string_view folder) {
    std::string local(folder);
    std::replace(local.begin(), local.end(), '\\', '/');
    return local;
}

// A path with its links, "." and ".." resolved as far as it exists; the rest as written.
// The settings document of this computer; empty when there is none or it cannot be read.
config::SettingsDoc computer_settings(const Engine& engine) {
    // Without a site there is no shared folder to load from. Here and after a failed load the
    // empty document makes every setting read as "", so the callers' defaults apply and the
    // request still succeeds.
    if (!engine.start.site) return {};
    config::ConfigResult<config::SettingsDoc> doc =
        config::SettingsDoc::load_beneath(engine.start.site->shared_folder, computer_config_path(*engine.start.site));
    if (!doc) return {};
    return std::move(doc).release_value();
}

// A missing key and a blank value look the same to the caller: both come back as an empty string.
std::string setting(const config::SettingsDoc& doc, std::string_view section, std::string_view key) {
    return std::string(domain::trim_white_space(doc.get(section, key, "")));
}

// The saved source when it is one of the sources, else the first source; 0 without sources.
std::int64_t offered_source(std::int64_t wanted, const std::vector<protocol::ImportSource>& sources) {
    // With sources 3 and 7, a wanted 7 stays 7, while a wanted 5 (a source since removed) gives 3,
    // the first in the catalog's order.
    const auto found = std::find_if(sources.begin(), sources.end(),
                                    [&](const protocol::ImportSource& source) { return source.id == wanted; });
    // Zero stands for "nothing chosen", so it falls through to the first source whatever the
    // search found.
    if (wanted != 0 && found != sources.end()) return wanted;
    return sources.empty() ? 0 : sources.front().id;
}

// An ID that is not among the sources, such as the 0 of an empty list, gives no subfolders and
// does not touch the disk.
std::vector<std::string> subfolders_of(std::int64_t source, const std::vector<protocol::ImportSource>& sources) {
    for (const protocol::ImportSource& offered : sources)
        if (offered.id == source) return import::list_subfolders(offered.path);
    return {};
}

// The path goes out as the catalog holds it; list_subfolders turns its separators when it opens
// the folder. Name and path are moved out of the records of this one reading, which are not used
// again.
std::vector<protocol::ImportSource> import_sources(Engine& engine) {
    std::vector<protocol::ImportSource> sources;
    for (catalog::MediaSource& source : elements(engine).media_sources())
        sources.push_back({source.id, std::move(source.name), std::move(source.path)});
    return sources;
}

void add_missing_source_note(Engine& engine, const std::vector<protocol::ImportSource>& sources,
                             std::vector<std::string>& notes) {
    if (sources.empty()) notes.push_back(tables(engine).translate("Source not selected"));
}

// An empty channel, "CMN" and "ALL" get both the audio and the video filter, whatever their kind.
// Any other channel gets just one of them: audio for a radio, video for every other kind. The last
// filter has no extensions and stands for all files.
std::vector<protocol::FileFilter> media_filters(std::string_view channel, config::ChannelKind kind) {
    const bool every_kind = channel.empty() || domain::equals_ascii_ci(channel, "CMN") ||
                            domain::equals_ascii_ci(channel, "ALL");
    std::vector<protocol::FileFilter> filters;
    if (every_kind || kind == config::ChannelKind::Radio)
        filters.push_back({"Audio", {"wav", "mp3", "mpg", "mp2", "m4a", "bwf"}});
    if (every_kind || kind != config::ChannelKind::Radio)
        filters.push_back({"Video", {"mp4", "avi", "mpg", "mpeg", "mov", "wmv", "m2p"}});
    filters.push_back({"Metadata", {"velmomd"}});
    filters.push_back({"Tutti i file", {}});
    return filters;
}

// The comparison is exact, case included. An empty or unknown text gives Copy, which is therefore
// also the choice on a computer with nothing saved.
protocol::ExistingFileMode saved_existing_file(std::string_view text) {
    if (text == "SKIP") return protocol::ExistingFileMode::Skip;
    if (text == "ORIGINAL") return protocol::ExistingFileMode::Original;
    if (text == "OVERWRITE") return protocol::ExistingFileMode::Overwrite;
    return protocol::ExistingFileMode::Copy;
}

// The fallback here is Skip, unlike saved_existing_file: "COPY" has to be saved explicitly to be
// offered.
protocol::DuplicateMode saved_duplicate(std::string_view text) {
    if (text == "COPY") return protocol::DuplicateMode::Copy;
    if (text == "OVERWRITE") return protocol::DuplicateMode::Overwrite;
    return protocol::DuplicateMode::Skip;
}

// The folder part of a path as the client wrote it; none for "/" and for the roots' list.
std::optional<std::string> parent_as_written(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    // Trailing slashes are gone by now, except for a lone "/". "/media/spots/" gives "/media",
    // "/media" gives "/", and a name without any slash gives the empty path, which Browse answers
    // with the list of the import folders.
    if (path.empty() || path == "/") return std::nullopt;
    const std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) return std::string();
    if (slash == 0) return std::string("/");
    return std::string(path.substr(0, slash));
}

// The separator is added only when missing, so "/" and "media" give "/media", not "//media".
std::string joined_as_written(std::string_view folder, std::string_view name) {
    std::string path(folder);
    if (path.empty() || path.back() != '/') path += '/';
    path += name;
    return path;
}

// The list of a browse of the empty path: the import folders themselves.
protocol::FolderList import_roots(const Engine& engine) {
    // The entries carry the full path as their name too, so two roots that end in the same folder
    // name can be told apart. They are marked as folders without a look at the disk; one that
    // cannot be opened is refused when it is browsed.
    protocol::FolderList list;
    for (const fs::path& root : import_folders(engine)) {
        const std::string path = root.string();
        list.entries.push_back({domain::to_valid_utf8(path), path, true, std::nullopt});
    }
    return list;
}

}  // namespace

// When a request carries both a sheet and a grid, the sheet decides and the grid is not looked at.
// On success the caller holds a table it may write to and an engine that has a site, which the
// handlers below rely on.
EngineResult<catalog::TableRef> media_import_table(Engine& engine, const SessionContext& context,
                                                  std::optional<std::uint64_t> grid, std::optional<std::uint64_t> sheet) {
    std::optional<catalog::TableRef> table;
    if (sheet) {
        const OpenSheet* open = NUV_TRY(get_open_sheet(engine, context, *sheet));
        table = open->table;
        // Both conditions are needed: the sheet's own layout must show segments, and the catalog
        // must have a segments table for the element's table.
        if (!open->layout.segments_table || !catalog::segments_table(*table))
            return fail(invalid(fmt::format("{}: niente importazione dei file nei segmenti", *table)));
        if (open->read_only) return fail(invalid("scheda di sola lettura"));
        NUV_TRY(check_sheet_write(engine, context, *open));
    } else if (grid) {
        // The grid travels in the request's record, past the route's check of its owner: a grid
        // of another session is unknown here as it is to every other command.
        const OpenGrid* open = NUV_TRY(owned_grid(engine, context, *grid));
        table = open->table;
        // A grid may have no table at all, so that is tested before the table's trait is read.
        if (!table || !(*table)->has(catalog::TableTrait::Import))
            return fail(invalid(fmt::format("{}: niente importazione dei file", domain::ascii_lower(open->name))));
        // Anything less than full access is refused here, before the user is offered choices for
        // an import that could not be written.
        if (has_right(engine, context, *table) != Access::Full)
            return fail(invalid(fmt::format("{}: sola lettura", *table)));
    } else {
        return fail(invalid("importazione senza griglia né scheda"));
    }
    if (!engine.start.site) return fail(invalid("l'importazione dei file è solo con il database"));
    return *table;
}

// The order is the one a browse of the empty path shows: the media sources, the shared folder,
// then the folders given at the engine's start. Relative folders are dropped, since their meaning
// would depend on the process's working directory. Duplicates are found on the normalized text
// alone, so "/media/./spots" and "/media/spots" make one entry, while a link and its target remain
// two.
std::vector<fs::path> import_folders(const Engine& engine) {
    std::vector<fs::path> folders;
    const auto add = [&](const fs::path& folder) {
        if (!folder.is_absolute()) return;
        const fs::path normal = folder.lexically_normal();
        if (std::find(folders.begin(), folders.end(), normal) == folders.end()) folders.push_back(normal);
    };
    // The catalog's reads do not change the engine's state.
    for (const catalog::MediaSource& source : elements(const_cast<Engine&>(engine)).media_sources())
        if (!domain::trim_white_space(source.path).empty()) add(local_folder(source.path));
    if (engine.start.site) add(engine.start.site->shared_folder);
    for (const fs::path& folder : engine.start.import_folders) add(folder);
    return folders;
}

// For callers that need only a yes or no; one that goes on to use the resolved path calls
// resolved_within_folders itself.
bool within_folders(const std::vector<fs::path>& folders, const fs::path& path) {
    return resolved_within_folders(folders, path).has_value();
}

std::optional<fs::path> resolved_within_folders(const std::vector<fs::path>& folders, const fs::path& path) {
    // The system stops a path at a NUL: the text before it would be checked and opened, and
    // the name taken from the text after it.
    if (path.native().find('\0') != fs::path::string_type::npos) return std::nullopt;
    // The path is resolved before it is compared: as text, "/media/../etc" begins with "/media"
    // but does not lie in it.
    std::optional<fs::path> real = real_path(path);
    if (!real) return std::nullopt;
    // The roots are resolved as well, since a root that is itself a link would otherwise contain
    // none of its own files. A root that cannot be resolved is passed over and the next one tried.
    for (const fs::path& folder : folders)
        if (const std::optional<fs::path> root = real_path(folder); root && lies_within(*real, *root)) return real;
    return std::nullopt;
}

// Separators at the two ends are tolerated, so "\Spots\2024\" is checked as the parts "Spots" and
// "2024". An empty or blank subfolder is valid and means the source's own folder.
EngineResult<void> check_subfolder(std::string_view subfolder) {
    std::string_view text = domain::trim_white_space(subfolder);
    while (!text.empty() && (text.front() == '\\' || text.front() == '/')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == '\\' || text.back() == '/')) text.remove_suffix(1);
    if (text.empty()) return {};
    std::string parts(text);
    std::replace(parts.begin(), parts.end(), '\\', '/');
    for (const std::string_view part : domain::split_all(parts, '/'))
        if (!config::is_safe_path_component(part))
            return fail(invalid(fmt::format("sottocartella non valida: {}", subfolder)));
    return {};
}

// Builds the path one part at a time, each joined under the folder reached so far. With "/media"
// and "\Spots\2024\" the empty parts at the ends are passed over and the result is
// "/media/Spots/2024"; a blank subfolder gives the source folder unchanged.
EngineResult<fs::path> subfolder_path(const fs::path& source_folder, std::string_view subfolder) {
    NUV_TRY(check_subfolder(subfolder));
    std::string parts(domain::trim_white_space(subfolder));
    std::replace(parts.begin(), parts.end(), '\\', '/');
    fs::path folder = source_folder;
    for (const std::string_view part : domain::split_all(parts, '/')) {
        if (part.empty()) continue;  // the separators at the ends, which the check let through
        const std::optional<fs::path> joined = config::join_under(folder, {part});
        if (!joined) return fail(invalid(fmt::format("sottocartella non valida: {}", subfolder)));
        folder = *joined;
    }
    return folder;
}

EngineResult<protocol::ImportOptions> handle(Engine& engine, const SessionContext& context,
                                             const protocol::command::ImportOptions& command) {
    // A commercials import has options of its own; nothing below applies to it, not even the table
    // check.
    if (command.advertising) return adv_import_options(engine, context, command.grid);
    protocol::ImportOptions options;
    const catalog::TableRef table = NUV_TRY(media_import_table(engine, context, command.grid, command.sheet));
    options.table = table.name();
    const catalog::ResolvedChannel channel = NUV_TRY(resolve_channel(engine, context.channel));
    options.sources = import_sources(engine);
    // Disabled profiles are left out here, so a saved profile that has since been disabled finds
    // no match further down and is not preselected.
    for (const catalog::import::MediaConversionRecord& profile : NUV_TRY(imports(engine).media_conversions()))
        if (profile.enable) options.profiles.push_back(profile.name);
    const config::SettingsDoc saved = computer_settings(engine);

    // The source is looked for in a fixed order: the sheet's own "source" field, the default for
    // this table and channel, the source saved on this computer, and finally the first one of the
    // catalog.
    std::int64_t source = 0;
    if (command.sheet) {
        const OpenSheet* sheet = NUV_TRY(get_open_sheet(engine, context, *command.sheet));
        source = import::leading_number(import::row_text(sheet->record.values, "source"));
    }
    if (source == 0) {
        // A default that is present wins even when it is 0: the saved source is then not read, and
        // offered_source ends on the first source.
        if (const std::optional<std::int64_t> preset = daily_playlists(engine).default_source(table, context.channel))
            source = *preset;
        else
            source = import::leading_number(setting(saved, "Import", "Source"));
    }
    ImportSettings& settings = options.settings;
    // From here on settings.source is either a source the catalog has or 0; the subfolders below
    // are listed for this value, not for the one first found.
    settings.source = offered_source(source, options.sources);

    const std::string profile = setting(saved, "Import", "ConversionMediaProfile");
    for (const std::string& name : options.profiles)
        if (domain::equals_ascii_ci(name, profile)) {
            // The name is taken as the catalog spells it, not as it was saved, because the two may
            // differ in case.
            settings.profile = name;
            break;
        }
    options.name_formats = table->has(catalog::TableTrait::NameFormats);
    settings.subfolder = setting(saved, "Import", "SubFolder");
    // An absent or unknown operation becomes Copy, which leaves the user's source file where it
    // is.
    settings.operation = catalog::import::parse_import_operation(setting(saved, "Import", "Operation"))
                             .value_or(protocol::ImportOperation::Copy);
    // A table without name formats keeps the default, even if a format was saved during an import
    // into another table.
    if (options.name_formats)
        settings.name_format = catalog::import::parse_name_format(setting(saved, "Import", "Name-Songs"));
    settings.existing_file = saved_existing_file(setting(saved, "Import", "ExistingFile"));
    settings.duplicate = saved_duplicate(setting(saved, "Import", "Duplicate"));
    options.subfolders = subfolders_of(settings.source, options.sources);

    const MediaTools& tools = engine.start.media_tools;
    // ffprobe is preferred for reading the files and ffmpeg is the substitute. With neither, the
    // reader stays unset and a note tells the user what the import will lack; the options are
    // still returned.
    if (tools.ffprobe) {
        options.reader = "ffprobe";
        if (!tools.ffmpeg) options.notes.emplace_back("ffmpeg non trovato: niente conversioni né copertine");
    } else if (tools.ffmpeg) {
        options.reader = "ffmpeg";
    } else {
        options.notes.emplace_back(
            "ffmpeg non trovato sul computer del motore: i file si importano senza durata né dati del video, senza "
            "conversioni né copertine");
    }
    add_missing_source_note(engine, options.sources, options.notes);
    options.filters = media_filters(context.channel, channel.kind);
    // The kinds' names are the program's own words ("Metadata"): shown in the station's language.
    for (protocol::FileFilter& filter : options.filters) filter.text = tables(engine).translate(filter.text);
    // Returned as saved, without a check that it still exists or lies in an import folder; a
    // browse of it makes that check.
    options.folder = setting(saved, "Import", "Folder");
    options.segments = command.sheet.has_value();
    return options;
}

EngineResult<protocol::outcome::Values> handle(Engine& engine, const SessionContext& context,
                                               const protocol::command::ImportSubfolders& command) {
    // Called only for its checks; the table itself is not needed to list a source's folders.
    NUV_TRY(media_import_table(engine, context, command.grid, command.sheet));
    // The client sends an ID and the path comes from the catalog, so this request cannot name a
    // folder of its own.
    for (const catalog::MediaSource& source : elements(engine).media_sources())
        if (source.id == command.source) return protocol::outcome::Values{import::list_subfolders(source.path)};
    return fail(invalid("sorgente non trovata"));
}

EngineResult<protocol::FolderList> handle(Engine& engine, const SessionContext& context,
                                          const protocol::command::Browse& command) {
    // Choosing a file for a sheet's events does not need a table that imports into segments, so
    // only the sheet and the site are checked. An events request without a sheet goes through the
    // ordinary check.
    if (command.events && command.sheet) {
        const OpenSheet* sheet = NUV_TRY(get_open_sheet(engine, context, *command.sheet));
        if (sheet->read_only) return fail(invalid("scheda di sola lettura"));
        if (!engine.start.site) return fail(invalid("la scelta dei file è solo con il database"));
    } else {
        NUV_TRY(media_import_table(engine, context, command.grid, command.sheet));
    }
    const std::string path(domain::trim_white_space(command.path));
    if (path.empty()) return import_roots(engine);

    // Only the import folders are listed: the engine's computer holds more than media.
    const std::vector<fs::path> roots = import_folders(engine);
    // This comes before the folder is opened, so a path outside gets the same answer whether or
    // not it exists.
    if (!within_folders(roots, path)) return fail(invalid(fmt::format("{}: fuori dalle cartelle dell'importazione", path)));
    std::error_code error;
    fs::directory_iterator listing(path, error);
    if (error) return fail(invalid(fmt::format("{}: {}", path, error.message())));

    protocol::FolderList list;
    list.path = path;
    const std::optional<fs::path> real = real_path(path);
    // The parent of an import folder is the empty path, which leads back to the list of roots; its
    // real parent would usually be refused. With the root "/srv/media", browsing it gives "" and
    // browsing "/srv/media/spots" gives "/srv/media". The comparison is on resolved paths, so
    // another spelling of a root counts too.
    const bool at_a_root = std::any_of(roots.begin(), roots.end(), [&](const fs::path& root) { return real_path(root) == real; });
    list.parent = at_a_root ? std::optional<std::string>(std::string()) : parent_as_written(path);
    // An increment that fails turns the iterator into the end one: the loop stops and what was
    // read so far is returned.
    for (; listing != fs::directory_iterator(); listing.increment(error)) {
        // Tested before an entry is added, so a folder with exactly the limit is not marked
        // truncated; one more entry is needed for that.
        if (list.entries.size() == kBrowseEntryLimit) {
            list.truncated = true;
            break;
        }
        // The status is that of the entry itself, not of a link's target: a link is listed with
        // neither the folder mark nor a size.
        const fs::file_status status = listing->symlink_status(error);
        if (error) continue;
        protocol::FolderEntry entry;
        entry.name = domain::to_valid_utf8(listing->path().filename().string());
        // Built on the path as the client wrote it, not on the resolved one, so that entries and
        // parent keep the same spelling from one browse to the next.
        entry.path = joined_as_written(path, entry.name);
        entry.dir = fs::is_directory(status);
        if (fs::is_regular_file(status)) {
            const std::uintmax_t size = listing->file_size(error);
            // A file can disappear between the two readings; it is then left out and the rest of
            // the listing goes on.
            if (error) continue;
            entry.size = size;
        }
        list.entries.push_back(std::move(entry));
    }
    // Sorting comes after the cut: a truncated list holds the first entries the system returned,
    // put in order, not the first ones by name.
    std::stable_sort(list.entries.begin(), list.entries.end(), browse_entry_order);
    return list;
}

namespace import {

// Walks the tree with a stack of its own instead of recursion, each entry pairing a folder to open
// with its path relative to the source. Folders that cannot be opened are passed over, so a
// missing source gives an empty list and not an error.
std::vector<std::string> list_subfolders(std::string_view folder) {
    std::vector<std::string> found;
    std::vector<std::pair<fs::path, std::string>> pending{{local_folder(folder), std::string()}};
    while (!pending.empty() && found.size() < kImportSubfolderLimit) {
        // Moved out before pop_back, which destroys the element.
        auto [path, relative] = std::move(pending.back());
        pending.pop_back();
        std::error_code error;
        fs::directory_iterator listing(path, error);
        if (error) continue;
        for (; listing != fs::directory_iterator() && found.size() < kImportSubfolderLimit; listing.increment(error)) {
            // A link to a folder is not a folder by this status, so it is neither listed nor
            // entered; a link pointing back up the tree cannot make the walk go round in circles.
            const fs::file_status status = listing->symlink_status(error);
            if (error || !fs::is_directory(status)) continue;
            const std::string name = domain::to_valid_utf8(listing->path().filename().string());
            // The desktop program's own folders beside the media.
            if (relative.empty() && (name == "MP3" || name == "METADATA")) continue;
            // Relative paths use the backslash of the desktop program: "2024" inside "Spots"
            // becomes "Spots\2024", a form check_subfolder accepts.
            std::string kept = relative.empty() ? name : relative + "\\" + name;
            // Copied here because the next line moves the string into the stack.
            found.push_back(kept);
            pending.emplace_back(listing->path(), std::move(kept));
        }
    }
    // With more folders than the limit, the ones kept are those the walk reached first; sorting
    // only orders them.
    std::sort(found.begin(), found.end());
    return found;
}

// "12 - Archive" gives 12. Text with no digit in front, "-5" included, gives 0, and so does a
// number too large for 64 bits; callers take 0 as no source.
std::int64_t leading_number(std::string_view text) {
    text = domain::trim_white_space(text);
    const auto digits = std::find_if(text.begin(), text.end(), [](char c) { return c < '0' || c > '9'; });
    std::int64_t number = 0;
    const char* end = text.data() + (digits - text.begin());
    if (std::from_chars(text.data(), end, number).ec != std::errc()) return 0;
    return number;
}

// An absent field reads as empty text, which leading_number turns into 0: a sheet without a source
// then falls back to the defaults.
std::string row_text(const catalog::FieldMap& fields, std::string_view key) {
    const auto found = fields.find(key);
    return found == fields.end() ? std::string() : found->second.to_text();
}

}  // namespace import

}  // namespace nuv::engine
