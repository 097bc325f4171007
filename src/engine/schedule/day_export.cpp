#include "engine/schedule/day_export.hpp"

#include "catalog/daily/schedule_records.hpp"
#include "catalog/daily_playlists.hpp"
#include "catalog/tables/row_readers.hpp"
#include "catalog/tables/table_kinds.hpp"
#include "catalog/tables_and_channels.hpp"
#include "config/files.hpp"
#include "config/open_folder.hpp"
#include "config/settings_doc.hpp"
#include "domain/date_time.hpp"
#include "domain/text.hpp"
#include "engine/core/catalog_access.hpp"
#include "engine/core/engine.hpp"
#include "engine/schedule/day_export_reads.hpp"
#include "engine/schedule/schedule_services.hpp"
#include "engine/site/engine_log.hpp"
#include "protocol/replies/schedule_outputs.hpp"
#include "schedule/dayexport/day_playlist_xml.hpp"
#include "schedule/dayexport/export_files.hpp"
#include "schedule/dayexport/text_exports.hpp"

#include <fmt/format.h>

#include <cerrno>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace nuv::engine {

namespace {

namespace fs = std::filesystem;
using catalog::DailyRow;

constexpr std::uint8_t kExportLogKind = 6;
constexpr std::uint8_t kProblemLogKind = 8;
constexpr std::int64_t kDayMs = 24 * 3600 * 1000;

// "Attention : Playlist 05/01/2024 Not exported", and the reason on a line of its own.
std::string not_exported_text(Engine& engine, const domain::Date& date, std::optional<std::string_view> reason) {
    const catalog::TablesAndChannels& catalog = tables(engine);
    std::string text = fmt::format("{} {:02}/{:02}/{:04} {}", catalog.translate("Attention : Playlist"), date.day,
                                   date.month, date.year, catalog.translate("Not exported"));
    if (reason) text += "\n" + catalog.translate(*reason);
    return text;
}

protocol::ScheduleExportOut not_exported(std::string message) { return {false, std::move(message), false}; }

void log_export(Engine& engine, const SessionContext& context, std::string_view channel, std::string text,
         std::uint8_t kind) {
    const catalog::LogEntry entry{std::string(channel), std::move(text), kind};
    write_log_entries(engine.start.site, context.user, std::span(&entry, 1));
}

// The listings beside the document: replaced by a rename each, so that the playout system
// never reads half a file; a day without songs leaves none behind.
std::optional<std::string> write_listing(const config::OpenFolder& folder, const std::string& name,
                                         std::span<const std::string> lines) {
    if (!lines.empty()) {
        if (auto written = write_crlf_lines(folder, name, lines); !written) return written.error().message();
        return std::nullopt;
    }
    if (auto removed = remove_file_if_present(folder, name); !removed) return removed.error();
    return std::nullopt;
}

// Writes the day's three files, the document last, in the day's folder beneath the shared
// folder held open: a link planted in place of a folder on the way (the channel's, its
// Playlist or the year's) is refused, so that nothing is written or removed outside. The
// first failure's text.
std::optional<std::string> write_day_files(const fs::path& shared, const fs::path& xml,
                                           const schedule::dayexport::TextListing& listing,
                                           const config::SettingsDoc& document) {
    auto place = config::parent_beneath(shared, xml, true);
    if (!place) {
        if (place.error().kind == config::ConfigError::Kind::Outside) return place.error().message();
        return fmt::format("{}: {}", xml.parent_path().string(), place.error().message());
    }
    const config::OpenFolder& folder = place->folder;
    const std::string stem = xml.stem().string();
    if (auto failed = write_listing(folder, stem + ".txt", listing.codes)) return failed;
    if (auto failed = write_listing(folder, stem + "_Detail.txt", listing.details)) return failed;
    if (auto saved = document.save(folder, place->name); !saved) return saved.error().message();
    return std::nullopt;
}

// What the user is told of a day that was written: the rows left out, and the elements the
// catalog no longer has ("HH:MM:SS table id title" each, the start within its day).
std::string exported_message(Engine& engine, const schedule::dayexport::DayExportXml& xml) {
    const catalog::TablesAndChannels& catalog = tables(engine);
    std::string message;
    if (xml.rows_written != xml.rows_counted)
        message = fmt::format("{} : {} / {}", catalog.translate("Row exported"), xml.rows_written, xml.rows_counted);
    if (xml.rows_counted - xml.rows_written > xml.missing.size())
        message += "\n" + catalog.translate("Try to restart application and export again");
    if (!xml.missing.empty()) {
        message += fmt::format("\n{} : ", catalog.translate("Missing element into database"));
        for (const schedule::dayexport::MissingElement& missing : xml.missing) {
            std::int64_t time = missing.run_time % kDayMs;
            if (time < 0) time += kDayMs;
            const std::int64_t seconds = time / 1000;
            message += fmt::format("\n{:02}:{:02}:{:02} {} {} {}", seconds / 3600, seconds / 60 % 60, seconds % 60,
                                   catalog::RowTable(missing.table).own_name(), missing.id, missing.title);
        }
    }
    return message;
}

}  // namespace

std::optional<fs::path> day_playlist_path(const fs::path& shared, std::string_view acronym, const domain::Date& date) {
    const std::string year = fmt::format("{:04}", date.year);
    const std::string name = fmt::format("{:04}{:02}{:02}.xml", date.year, date.month, date.day);
    if (acronym.empty()) return config::join_under(shared, {"Data", "Playlist", year, name});
    return config::join_under(shared, {"Data", acronym, "Playlist", year, name});
}

protocol::ScheduleExportOut export_day_playlist(Engine& engine, const SessionContext& context,
                                                const catalog::ChannelPlaylistSettings& settings,
                                                const domain::Date& date, std::span<const DailyRow> rows,
                                                bool overwrite) {
    if (!engine.start.site) return not_exported("nessuna cartella condivisa: il palinsesto non si esporta");
    if (rows.empty()) return {};
    const std::optional<fs::path> xml = day_playlist_path(engine.start.site->shared_folder, settings.channel, date);
    if (!xml) return not_exported(not_exported_text(engine, date, std::nullopt));
    const auto catalog_failed = [&](const catalog::CatalogError& error) {
        return not_exported(not_exported_text(engine, date, std::nullopt) + "\n" + error.message());
    };

    catalog::CatalogResult<std::vector<DailyRow>> exported = rows_to_export(daily_playlists(engine), settings, date, rows);
    if (!exported) return catalog_failed(exported.error());
    const std::string path = xml->string();
    log_export(engine, context, settings.channel, fmt::format("Start export playlist {}", path), kExportLogKind);
    const fs::path& shared = engine.start.site->shared_folder;
    // Looked at beneath the shared folder: a link, at the name or on the way, is no document
    // there (the write that follows replaces the one and refuses the other).
    if (!overwrite && settings.export_confirm_overwrite && config::present_beneath(shared, *xml))
        return {false, tables(engine).translate("Playlist already exist, replace?"), true};

    // Rows and lookups name tables in lower case, as the database knows them.
    const std::string prefix = domain::ascii_lower(catalog_table_prefix(tables(engine)));
    catalog::CatalogResult<DayExportReads> reads = read_day_export(daily_playlists(engine), prefix, settings, date, *exported);
    if (!reads) return catalog_failed(reads.error());
    const schedule::dayexport::DayExportContext& lookups = reads->context;
    const std::string songs = fmt::format("{}_songs", prefix);
    const auto song = [&](std::int64_t id) -> std::optional<schedule::dayexport::SongFields> {
        const auto found = lookups.element_rows.find({songs, id});
        if (found == lookups.element_rows.end()) return std::nullopt;
        return schedule::dayexport::SongFields{catalog::row_text(found->second, "code"),
                                               catalog::row_text(found->second, "title"),
                                               catalog::row_text(found->second, "artist")};
    };
    const auto filter_name = [&](std::int64_t id) {
        const auto found = reads->filter_names.find(id);
        return found != reads->filter_names.end() ? found->second : std::string("<Unknown>");
    };
    const schedule::dayexport::TextListing listing = schedule::dayexport::text_listing(*exported, date, song, filter_name);
    const schedule::dayexport::DayExportXml document =
        schedule::dayexport::playlist_xml(prefix, *exported, lookups, reads->begin_time, date);

    const std::optional<std::string> file_error = write_day_files(shared, *xml, listing, document.document);
    const int status = file_error ? -1 : document.rows_written == 0 ? 2 : 1;
    log_export(engine, context, settings.channel,
        fmt::format("End export playlist {} ({}) [Row exported : {} / {}]", path, status, document.rows_written,
                    document.rows_counted),
        kExportLogKind);
    if (status == -1) {
        log_export(engine, context, settings.channel, fmt::format("Problem with file {} : {}", path, *file_error),
            kProblemLogKind);
        return not_exported(not_exported_text(engine, date, std::nullopt));
    }
    if (status == 2) return not_exported(not_exported_text(engine, date, "No element to export"));
    if (auto marked = daily_playlists(engine).set_playlist_exported(settings.channel, date, domain::local_now()); !marked)
        log_export(engine, context, settings.channel, fmt::format("Playlist status not updated: {}", marked.error().message()),
            kProblemLogKind);
    return {true, exported_message(engine, document), false};
}

config::ConfigResult<void> write_crlf_lines(const config::OpenFolder& folder, std::string_view name,
                                            std::span<const std::string> lines) {
    std::string bytes;
    for (const std::string& line : lines) {
        // Catalog texts go to the playout as UTF-8, a byte that starts no character as U+FFFD.
        if (domain::is_valid_utf8(line)) {
            bytes += line;
        } else {
            bytes += domain::to_valid_utf8(line);
        }
        bytes += "\r\n";
    }
    return folder.write_atomically(name, bytes);
}

Result<void, std::string> remove_file_if_present(const config::OpenFolder& folder, std::string_view name) {
    const auto failure = [&](const std::string& reason) {
        return fail(fmt::format("{}: {}", domain::to_valid_utf8((folder.path() / name).string()), reason));
    };
    // A NUL would cut the name short and remove another file.
    if (name.find('\0') != std::string_view::npos) return failure(std::generic_category().message(EINVAL));
    // unlinkat of the one name: a folder there is a failure, never removed, and a link there
    // is removed itself, never what it points to.
    if (auto removed = folder.remove(name); !removed) return failure(removed.error().message());
    return {};
}

}  // namespace nuv::engine
