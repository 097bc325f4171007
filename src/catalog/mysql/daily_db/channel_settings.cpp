/*
 * Reads the daily schedule's settings out of one row of the channel table. The three record
 * readers go through with_channel_row, which resolves the channel argument, borrows a connection,
 * selects the row by ID and passes it to a lambda that fills the record. The lambda runs while the
 * connection is still held, so playlist_settings can send its second query over it. default_source
 * takes the same first steps but leaves the lookup to source_for_table. sort_sharing_channels
 * needs no database: it orders acronyms by a number parsed from their text.
 */
#include "catalog/mysql/daily_db/channel_settings.hpp"

#include "catalog/mysql/core/backend.hpp"
#include "catalog/mysql/core/channel_rules.hpp"
#include "catalog/mysql/core/table_names.hpp"
#include "catalog/mysql/sheet_db/new_element.hpp"
#include "db/connection.hpp"
#include "db/pool.hpp"
#include "db/row_values.hpp"
#include "domain/text.hpp"

#include <algorithm>
#include <charconv>
#include <limits>

namespace nuv::catalog::mysql::daily_db {

namespace channel_settings {
namespace {

std::string text(const db::Row& row, std::string_view column) { return db::column_text(row, column).value_or(""); }

// For values where white space around the text means nothing, such as paths and jingle names; a
// missing column gives the empty text here too.
std::string trimmed(const db::Row& row, std::string_view column) {
    return std::string(domain::trim_white_space(text(row, column)));
}

bool flag(const db::Row& row, std::string_view column) { return db::column_bool(row, column).value_or(false); }

// The channel's row handed to `read` with the channel list's record and the connection it
// came on; none when the argument names no one channel, the row is missing or a statement
// fails.
template <class Record, class Read>
std::optional<Record> with_channel_row(Backend& backend, std::string_view channel, Read&& read) {
    // An argument can resolve and still name no single channel; without one there is no ID to
    // select the row by.
    const auto selection = resolve_channel(backend.channels(), channel);
    if (!selection || !selection->channel) return std::nullopt;
    auto conn = backend.pool().acquire();
    if (!conn) return std::nullopt;
    // All columns are selected rather than named ones, because a statement that names a column the
    // table lacks would fail as a whole, while a missing column in the result just reads as
    // nothing.
    auto rows = (*conn)->query("SELECT * FROM " + table_sql_name(backend.prefix(), "channel") + " WHERE ID=?",
                               {selection->channel->id});
    if (!rows || !rows->next()) return std::nullopt;
    // The row, the connection and the channel record are only lent to the reader: they end with
    // this function, so the record must hold copies.
    return read(**conn, rows->row(), *selection->channel);
}

// The number an acronym is ordered by: the signed decimal written from its third byte to
// its end; the largest key when there is none or it does not fit.
std::int64_t acronym_key(std::string_view acronym) {
    // The largest key also stands for "no number", so an acronym that really spells this value
    // ties with the unnumbered ones and is ordered by its bytes.
    constexpr std::int64_t kLast = std::numeric_limits<std::int64_t>::max();
    if (acronym.size() < 3) return kLast;
    // The first two bytes are skipped whatever they are: "CH10" leaves "10", "RADIO" leaves "DIO",
    // which the digit test below turns down.
    std::string_view digits = acronym.substr(2);
    const bool negative = digits.starts_with('-');
    if (negative || digits.starts_with('+')) digits.remove_prefix(1);
    // One sign has been removed by now, so a second one, as in "CH+-5", fails here, and so does a
    // sign with nothing after it.
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return kLast;
    // The magnitude is parsed unsigned because the smallest signed value, -9223372036854775808,
    // has a magnitude one above the largest signed value.
    std::uint64_t magnitude = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
    if (error != std::errc() || end != digits.data() + digits.size()) return kLast;
    constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (!negative) return magnitude <= kMax ? static_cast<std::int64_t>(magnitude) : kLast;
    if (magnitude > kMax + 1) return kLast;
    // That smallest value is returned directly: its magnitude does not fit the signed type, so it
    // cannot be cast and then negated like the others.
    return magnitude == kMax + 1 ? std::numeric_limits<std::int64_t>::min() : -static_cast<std::int64_t>(magnitude);
}

// The acronyms of the channels whose playlists are this channel's; none when the query
// fails. Only asked when the table has the RefChannel_Playlist column.
std::optional<std::vector<std::string>> sharing_channels(db::Connection& conn, const Backend& backend,
                                                         std::string_view acronym) {
    auto rows = conn.query("SELECT Acronym FROM " + table_sql_name(backend.prefix(), "channel") +
                               " WHERE RefChannel_Playlist=?",
                           {acronym});
    if (!rows) return std::nullopt;
    std::vector<std::string> acronyms;
    const db::ColumnRef column = rows->column("Acronym");
    // A null acronym is kept as an empty entry; it has no number and therefore sorts after the
    // numbered ones.
    for (db::Row row : *rows) acronyms.push_back(db::column_text(row, column).value_or(""));
    sort_sharing_channels(acronyms);
    return acronyms;
}

}  // namespace

}  // namespace channel_settings

// Compares by key first and by bytes second. CH2 and CH02 both have the key 2, so the bytes decide
// and CH02 comes first; only identical acronyms compare equal.
void sort_sharing_channels(std::vector<std::string>& acronyms) {
    std::stable_sort(acronyms.begin(), acronyms.end(), [](const std::string& a, const std::string& b) {
        const std::int64_t key_a = channel_settings::acronym_key(a);
        const std::int64_t key_b = channel_settings::acronym_key(b);
        if (key_a != key_b) return key_a < key_b;
        return a < b;
    });
}

std::optional<ChannelPlaylistSettings> playlist_settings(Backend& backend, std::string_view channel) {
    using namespace channel_settings;
    // The lambda spells out its return type because it returns both nullopt and a plain record,
    // from which no single type could be deduced.
    return with_channel_row<ChannelPlaylistSettings>(
        backend, channel,
        [&](db::Connection& conn, const db::Row& row,
            const db::Channel& resolved) -> std::optional<ChannelPlaylistSettings> {
            ChannelPlaylistSettings settings;
            // This is the acronym of the channel list, not the argument as the caller wrote it;
            // the sharing query below matches by the same one.
            settings.channel = resolved.acronym;
            settings.radio = resolved.type == 0;
            settings.broadcast_playlist_edits = flag(row, "BroadcastPlaylistEdits");
            settings.check_missing_files_on_save = flag(row, "CheckMissingFilesOnPlaylistSave");
            settings.export_when_save = flag(row, "ExportPlaylist_WhenSave");
            settings.export_confirm_overwrite = flag(row, "ExportPlaylist_ConfirmOverwrite");
            // The column is looked up first because flag() gives false for a missing one, which
            // would overwrite the default that the record sets itself.
            if (row.find("ExportPlaylist_SkipReplaceFilters").found())
                settings.export_skip_replace_filters = flag(row, "ExportPlaylist_SkipReplaceFilters");
            settings.export_aux_path = text(row, "ExportPlaylist_AuxPath");
            settings.ref_channel_songs = text(row, "RefChannel_Songs");
            // The sharing query names this column in its WHERE clause and would fail on a table
            // without it; there the list just stays empty.
            if (row.find("RefChannel_Playlist").found()) {
                auto sharing = sharing_channels(conn, backend, resolved.acronym);
                // A failed query gives up the whole record, since an empty list would claim that
                // no channel shares this playlist.
                if (!sharing) return std::nullopt;
                settings.sharing_channels = std::move(*sharing);
            }
            return settings;
        });
}

std::optional<ChannelAdvSettings> adv_import_settings(Backend& backend, std::string_view channel) {
    using namespace channel_settings;
    return with_channel_row<ChannelAdvSettings>(
        backend, channel, [](db::Connection&, const db::Row& row, const db::Channel& resolved) {
            ChannelAdvSettings settings;
            settings.channel = resolved.acronym;
            settings.path_import_adv = trimmed(row, "PathImportAdv");
            settings.path_import_data = trimmed(row, "PathImportData");
            settings.jingle_opener = trimmed(row, "AdvJingle_Opener");
            settings.jingle_intermezzo = trimmed(row, "AdvJingle_Intermezzo");
            settings.jingle_closure = trimmed(row, "AdvJingle_Closure");
            // These two are read untrimmed, unlike the paths and jingles above, so white space
            // around them reaches the caller.
            settings.adv_area = text(row, "AdvArea");
            settings.log_main_playout = text(row, "LogMainPlayout");
            settings.read_filled = flag(row, "ReadFilled");
            settings.automatic_import_adv = flag(row, "AutomaticImportAdv");
            return std::optional<ChannelAdvSettings>(std::move(settings));
        });
}

std::optional<PlaylistImportSettings> playlist_import_settings(Backend& backend, std::string_view channel) {
    using namespace channel_settings;
    return with_channel_row<PlaylistImportSettings>(
        backend, channel, [](db::Connection&, const db::Row& row, const db::Channel& resolved) {
            PlaylistImportSettings settings;
            settings.channel = resolved.acronym;
            settings.path = trimmed(row, "PathImportPlaylist");
            settings.import_type = trimmed(row, "ImportPlaylist_Type");
            settings.stopset = flag(row, "ImportPlaylist_Stopset");
            settings.timeset = flag(row, "ImportPlaylist_Timeset");
            // The two ends are not compared with each other here; a caller that needs from before
            // to must check it.
            settings.stopset_range_from = db::column_i64(row, "ImportPlaylist_StopsetRange_From");
            settings.stopset_range_to = db::column_i64(row, "ImportPlaylist_StopsetRange_To");
            return std::optional<PlaylistImportSettings>(std::move(settings));
        });
}

std::optional<std::int64_t> default_source(Backend& backend, TableRef table, std::string_view channel) {
    const auto selection = resolve_channel(backend.channels(), channel);
    // A scope stops here, before a connection is taken, although source_for_table receives the
    // whole selection.
    if (!selection || !selection->channel) return std::nullopt;
    auto conn = backend.pool().acquire();
    if (!conn) return std::nullopt;
    return source_for_table(**conn, backend, *selection, table);
}

}  // namespace nuv::catalog::mysql::daily_db
