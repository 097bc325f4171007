#pragma once
// The catalog's daily playlists and what the daily schedule, its imports and exports read
// beside the library's tables: the element lookups of the playlist-file import (by code, code
// and track, title, or category), the reference tables of the schedule (the colour rules of
// rows, the media sources, the clock elements that a template plans at an hour), a channel's
// stored days with their settings, notices and exports, the stored playlists rewritten after
// element changes, and the play history view. What the generator alone reads and writes is
// the generation area (generation_data.hpp).
//
// Table arguments are catalog table names ("songs"), as everywhere at the catalog's
// interface; a name with upper-case letters is found too. A table that the database does
// not have gives no rows and is no error. Records in catalog/daily/lookup_records.hpp.

#include "catalog/catalog_error.hpp"
#include "catalog/daily/daily_row.hpp"
#include "catalog/daily/day_records.hpp"
#include "catalog/daily/history_records.hpp"
#include "catalog/daily/lookup_records.hpp"
#include "catalog/daily/playlist_import.hpp"
#include "catalog/daily/schedule_records.hpp"
#include "catalog/tables/log_entry.hpp"
#include "catalog/tables/row_map.hpp"
#include "domain/date.hpp"
#include "domain/date_time.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nuv::catalog {

class DailyPlaylists {
public:
    // The table's rows whose column holds one of the values, ordered by that column (and
    // the segments of a parent by their segment number). No values give no rows.
    virtual CatalogResult<std::vector<RowMap>> rows_by_column(std::string_view table, std::string_view column,
                                                              std::span<const std::int64_t> values) = 0;
    // The table's rows, by ID, whose Code, Code-Track (only when the table has a Track
    // column) or Title is among the keys, within the channel: the rows of the channel the
    // given one takes the table from (its RefChannel setting; the channel as written when
    // it names no channel), and with include_common those of the common channel too. No
    // keys give no rows.
    virtual CatalogResult<std::vector<RowMap>> find_by_keys(std::string_view channel, std::string_view table,
                                                            const ElementKeys& keys, bool include_common) = 0;
    // The table's rows, by ID, whose upper-cased Category equals the category (given in
    // upper case), of the channel the given one takes the table from; never the common
    // channel's.
    virtual CatalogResult<std::vector<RowMap>> rows_in_category(std::string_view channel, std::string_view table,
                                                                std::string_view category) = 0;
    // The media file fields of the records, request after request (within one, in the
    // database's order); a request without ids is skipped, and so is a segment whose parent
    // record is gone.
    virtual CatalogResult<std::vector<ElementFile>> element_files(std::span<const TableIds> requests) = 0;
    // Every colour rule of rows, of every channel, by ID.
    virtual CatalogResult<std::vector<ColorRecord>> colors() = 0;
    // Every media source, by ID.
    virtual CatalogResult<std::vector<SourceRecord>> sources() = 0;
    // The elements, in Position order, of the clock that the channel's template of that
    // name plans on the date's day of the week at the hour beginning at the time of day
    // (ms since midnight; only the exact beginning of a planned hour finds it). Empty for
    // an empty name and when the template plans no clock there.
    virtual CatalogResult<std::vector<TemplateHourElement>> template_hour_elements(std::string_view template_name,
                                                                                   std::string_view channel,
                                                                                   const domain::Date& date,
                                                                                   std::int64_t time_of_day_ms) = 0;

    // The schedule's channel settings, alternatives and calendar, change notices of a day,
    // export marks, block queries, edits carried to sharing channels and default sources.
    //
    // A channel's settings from its row of the channel table; none for a channel argument
    // that names no one channel (an unknown acronym, "ALL", "CMN") and when reading fails.
    virtual std::optional<ChannelPlaylistSettings> playlist_settings(std::string_view channel) = 0;
    virtual std::optional<ChannelAdvSettings> adv_import_settings(std::string_view channel) = 0;
    virtual std::optional<PlaylistImportSettings> playlist_import_settings(std::string_view channel) = 0;
    // The alternatives of the common channel and of the channels (acronyms), in the
    // database's order.
    virtual CatalogResult<std::vector<AlternativeRecord>> alternatives(std::span<const std::string> channels) = 0;
    // The name of the template that the channel's first calendar event (by ID) covering the
    // date's midnight plans: one that begins later that day does not cover it; an event
    // whose template is gone gives the empty name. None without such an event or when the
    // read fails.
    virtual std::optional<std::string> calendar_events(std::string_view channel, const domain::Date& date) = 0;
    // The ID of a pending change notice of the command for the channel's day (argument
    // "{playlist table}:{acronym}:{%Y%m%d}"); none when there is none or the read fails.
    virtual std::optional<std::int64_t> find_command(std::string_view command, std::string_view channel,
                                                     const domain::Date& day) = 0;
    // Removes the notice; an ID that is gone is no error.
    virtual CatalogResult<void> delete_command(std::int64_t id) = 0;
    // The BLOCKBEGIN notes of the channel's stored days, newest day first.
    virtual CatalogResult<std::vector<BlockBeginNote>> block_begin_notes(std::string_view channel) = 0;
    // The distinct mirror blocks of the channel's stored days from the first day on, oldest
    // first.
    virtual CatalogResult<std::vector<MirrorBlock>> playlist_blocks(std::string_view channel,
                                                                    const domain::Date& first_day) = 0;
    // Marks the channel's day exported at that time in its status row, adding the row when
    // the day has none.
    virtual CatalogResult<void> set_playlist_exported(std::string_view channel, const domain::Date& day,
                                                      const domain::DateTime& exported) = 0;
    // MediaExist of the rows `ids` of the table (its SQL name, as a row's Table_Element holds
    // it): 0 for those among `missing`, 1 for the others. No ids, no such table or no such
    // column change nothing. The rows are written all together or, on a failure, not at all;
    // a caller with many rows to write, which would hold the catalog for long, writes them a
    // call at a time, each call its own transaction.
    virtual CatalogResult<void> set_media_exist(std::string_view table, std::span<const std::int64_t> ids,
                                                std::span<const std::int64_t> missing) = 0;
    // Writes each edited row's element, duration and marks into its copies (same Id_Id) in
    // the channels whose playlists come from this channel, stamps each channel touched, all
    // or nothing; one log line per row that had copies. The day only dates the lines.
    virtual CatalogResult<std::vector<LogEntry>> propagate_playlist_edit(std::string_view channel,
                                                                         const domain::Date& day,
                                                                         std::span<const DailyRow> rows,
                                                                         std::string_view update_name) = 0;
    // The source that the channel's settings give new media of the table (catalog name);
    // none without one, for an unknown channel and when the read fails.
    virtual std::optional<std::int64_t> default_source(std::string_view table, std::string_view channel) = 0;
    // -- A channel's stored day: its rows, their elements, its status rows, its save and deletion.

    // The rows of the channel's day by Position, then ID, each with a copy of its element's
    // row (none for notes and for elements that are gone); no rows without a playlist table.
    virtual CatalogResult<std::vector<DailyRow>> read_playlist(std::string_view channel, const domain::Date& day) = 0;
    // The rows of the table (its SQL name, as a row's Table_Element holds it) with the ids,
    // in the order of the ids, each once; segments of programmes and show episodes carry
    // their parent's "groupname", "category" and "parent_title".
    virtual CatalogResult<std::vector<RowMap>> playlist_element_refs(std::string_view table,
                                                                     std::span<const std::int64_t> ids) = 0;
    // The channel's status rows of the days from `first` to `last`, both included, by day.
    virtual CatalogResult<std::vector<PlaylistStatusRecord>> playlist_statuses(std::string_view channel,
                                                                               const domain::Date& first,
                                                                               const domain::Date& last) = 0;
    // Stores the day with its status row and change stamps in one transaction: all of it or
    // nothing. The stored ids of the rows, in their order, and the line for the engine's log.
    virtual CatalogResult<PlaylistSaveOutcome> save_playlist(const PlaylistSave& save) = 0;
    // Deletes the day's rows and status row in one transaction; the number of rows deleted.
    virtual CatalogResult<std::int64_t> delete_playlist(std::string_view channel, const domain::Date& day,
                                                        std::string_view updater) = 0;

    // -- Filter and commercial lookups, the media file list, stored playlists after element changes.

    // The rows of the channel's stored days from `first` to `last` and of the begin hours
    // from `first_hour` to `last_hour` (ends included; the largest value means no upper
    // limit), grouped by filter (ids above 0) and by Errors, in the database's order.
    virtual CatalogResult<std::vector<FilterErrorCount>> filter_error_counts(std::string_view channel,
                                                                             const domain::Date& first,
                                                                             const domain::Date& last,
                                                                             std::int64_t first_hour,
                                                                             std::uint64_t last_hour) = 0;
    // The descriptions of the filters; ids without a filter are absent.
    virtual CatalogResult<FilterNames> filter_names(std::span<const std::int64_t> ids) = 0;
    // Those of the filters (negative ids left out) whose description begins with "REPLACE".
    virtual CatalogResult<std::vector<std::int64_t>> replace_filters(std::span<const std::int64_t> ids) = 0;
    // The codes of the channel's commercials of the category by ID; those of the common
    // channel only when the channel has none. No category gives none.
    virtual CatalogResult<std::vector<std::string>> commercial_codes(std::string_view channel,
                                                                     std::string_view category) = 0;
    // The commercials of the common channel, then those of the channel, each by ID, whose
    // code is one of the codes (a code of both comes twice).
    virtual CatalogResult<std::vector<CommercialCodeRecord>> commercials_by_code(
        std::string_view channel, std::span<const std::string> codes) = 0;
    // Every record that can carry media files, table after table (songs, clips, announces,
    // voiceover, commercials, programme and show-episode segments), each by file name and
    // ID. A channel ("ALL", "CMN" or an acronym) keeps the records of that channel; segments
    // go by their programme's or show's channel. "canale {} non trovato" for an acronym that
    // no channel has.
    virtual CatalogResult<std::vector<MediaFileRow>> media_file_list(std::optional<std::string_view> channel) = 0;
    // The same list a page at a time, for callers that must not hold the catalog for the
    // whole of it: at most `limit` records (at least one) from `from` on, in the list's
    // order, and the cursor of the next page. Each page reads the tables by their own keys
    // (file name and ID), so pages read one after the other, with other work between them,
    // give every record that nobody changed meanwhile exactly once; a record whose file name
    // changed between two pages may come twice or not at all, and one added or deleted
    // meanwhile may or may not come.
    virtual CatalogResult<MediaFilePage> media_file_page(std::optional<std::string_view> channel,
                                                         const MediaFileCursor& from, std::size_t limit) = 0;

    // Stored days rewritten after their elements changed.
    //
    // Whether the channel brings its stored days up to date when elements are saved; false
    // also when its row cannot be read.
    virtual bool update_playlists_on_media_modified(std::string_view channel) = 0;
    // The stored days from the first day on that hold any of the elements of the table
    // (catalog name).
    virtual CatalogResult<std::vector<ChannelDay>> playlists_with_elements(std::string_view table,
                                                                           std::span<const std::int64_t> ids,
                                                                           const domain::Date& first_day) = 0;
    // Writes the segment row's ID, marks, duration and volume, and an empty Title, into its
    // copies from the first day on, all or nothing; the days changed and the rows written.
    virtual CatalogResult<ChangedDays> refresh_playlist_segment(const SegmentRef& segment) = 0;
    // Deletes from the first day on the copies of the parent's segments numbered above its
    // last remaining one (all of them when none remains), all or nothing; the days changed
    // and the rows deleted.
    virtual CatalogResult<ChangedDays> drop_removed_segments(std::string_view table, std::int64_t parent_id,
                                                             const domain::Date& first_day) = 0;
    // Stamps the day's status row with the time of the update; false when the day has none
    // (none is made).
    virtual CatalogResult<bool> touch_playlist_status(const ChannelDay& day, const domain::DateTime& stamp) = 0;

    // -- Play history and artists of the history view.

    // The plays of an element, or of its artists' songs, in the channel: the rows that went on
    // air and the rows of its stored days (after the last one that went on air, when both are
    // asked for; playlist rows marked with errors never), by time. No rows when the element's
    // table is missing.
    virtual CatalogResult<std::vector<PlayHistoryRecord>> play_history(const PlayHistoryQuery& query) = 0;
    // The song's own artists, and the songs of the channel's songs (or of the common channel)
    // that have the artist or one of them.
    virtual CatalogResult<ArtistSongs> songs_sharing_artists(std::string_view channel, std::int64_t song_id,
                                                             std::string_view artist) = 0;
    // The artists of each song as stored, by song; songs without artists have no entry.
    virtual CatalogResult<std::map<std::int64_t, std::vector<std::string>>> artists_by_song(
        std::span<const std::int64_t> song_ids) = 0;
    // The channel's SchedulerColorTimespan in minutes; 15 when it cannot be read.
    virtual std::int64_t scheduler_color_timespan(std::string_view channel) = 0;

    // Owned through the interface by the catalog that holds the area.
    virtual ~DailyPlaylists() = default;
};

// The area on a catalog with no database behind it: no element rows, colour rules, sources,
// templates or stored days.
class ReadOnlyPlaylists : public DailyPlaylists {
public:
    CatalogResult<std::vector<RowMap>> rows_by_column(std::string_view, std::string_view,
                                                      std::span<const std::int64_t>) override {
        return std::vector<RowMap>();
    }
    CatalogResult<std::vector<RowMap>> find_by_keys(std::string_view, std::string_view, const ElementKeys&,
                                                    bool) override {
        return std::vector<RowMap>();
    }
    CatalogResult<std::vector<RowMap>> rows_in_category(std::string_view, std::string_view,
                                                        std::string_view) override {
        return std::vector<RowMap>();
    }
    CatalogResult<std::vector<ElementFile>> element_files(std::span<const TableIds>) override {
        return std::vector<ElementFile>();
    }
    CatalogResult<std::vector<ColorRecord>> colors() override { return std::vector<ColorRecord>(); }
    CatalogResult<std::vector<SourceRecord>> sources() override { return std::vector<SourceRecord>(); }
    CatalogResult<std::vector<TemplateHourElement>> template_hour_elements(std::string_view, std::string_view,
                                                                           const domain::Date&,
                                                                           std::int64_t) override {
        return std::vector<TemplateHourElement>();
    }
    // Schedule settings, alternatives and calendar, day notices, export marks, carried edits:
    // nothing stored, so no settings, notices or blocks; the marks need the database.
    std::optional<ChannelPlaylistSettings> playlist_settings(std::string_view) override { return std::nullopt; }
    std::optional<ChannelAdvSettings> adv_import_settings(std::string_view) override { return std::nullopt; }
    std::optional<PlaylistImportSettings> playlist_import_settings(std::string_view) override {
        return std::nullopt;
    }
    CatalogResult<std::vector<AlternativeRecord>> alternatives(std::span<const std::string>) override {
        return std::vector<AlternativeRecord>();
    }
    std::optional<std::string> calendar_events(std::string_view, const domain::Date&) override {
        return std::nullopt;
    }
    std::optional<std::int64_t> find_command(std::string_view, std::string_view, const domain::Date&) override {
        return std::nullopt;
    }
    CatalogResult<void> delete_command(std::int64_t) override {
        return fail(CatalogError::database(std::string(kReadOnly)));
    }
    CatalogResult<std::vector<BlockBeginNote>> block_begin_notes(std::string_view) override {
        return std::vector<BlockBeginNote>();
    }
    CatalogResult<std::vector<MirrorBlock>> playlist_blocks(std::string_view, const domain::Date&) override {
        return std::vector<MirrorBlock>();
    }
    CatalogResult<void> set_playlist_exported(std::string_view, const domain::Date&,
                                              const domain::DateTime&) override {
        return fail(CatalogError::database(std::string(kReadOnly)));
    }
    CatalogResult<void> set_media_exist(std::string_view, std::span<const std::int64_t>,
                                        std::span<const std::int64_t>) override {
        return {};
    }
    CatalogResult<std::vector<LogEntry>> propagate_playlist_edit(std::string_view, const domain::Date&,
                                                                 std::span<const DailyRow>,
                                                                 std::string_view) override {
        return std::vector<LogEntry>();
    }
    std::optional<std::int64_t> default_source(std::string_view, std::string_view) override { return std::nullopt; }
    // A channel's stored day: no days are kept here, and none is stored.
    CatalogResult<std::vector<DailyRow>> read_playlist(std::string_view, const domain::Date&) override {
        return std::vector<DailyRow>();
    }
    CatalogResult<std::vector<RowMap>> playlist_element_refs(std::string_view, std::span<const std::int64_t>) override {
        return std::vector<RowMap>();
    }
    CatalogResult<std::vector<PlaylistStatusRecord>> playlist_statuses(std::string_view, const domain::Date&,
                                                                       const domain::Date&) override {
        return std::vector<PlaylistStatusRecord>();
    }
    CatalogResult<PlaylistSaveOutcome> save_playlist(const PlaylistSave&) override {
        return fail(CatalogError::database(std::string(kReadOnly)));
    }
    CatalogResult<std::int64_t> delete_playlist(std::string_view, const domain::Date&, std::string_view) override {
        return fail(CatalogError::database(std::string(kReadOnly)));
    }
    // -- Filter and commercial lookups, the media file list, stored playlists after element changes.
    // Nothing stored here to look up or rewrite: empty answers, nothing changed.
    CatalogResult<std::vector<FilterErrorCount>> filter_error_counts(std::string_view, const domain::Date&,
                                                                     const domain::Date&, std::int64_t,
                                                                     std::uint64_t) override {
        return std::vector<FilterErrorCount>();
    }
    CatalogResult<FilterNames> filter_names(std::span<const std::int64_t>) override { return FilterNames(); }
    CatalogResult<std::vector<std::int64_t>> replace_filters(std::span<const std::int64_t>) override {
        return std::vector<std::int64_t>();
    }
    CatalogResult<std::vector<std::string>> commercial_codes(std::string_view, std::string_view) override {
        return std::vector<std::string>();
    }
    CatalogResult<std::vector<CommercialCodeRecord>> commercials_by_code(std::string_view,
                                                                         std::span<const std::string>) override {
        return std::vector<CommercialCodeRecord>();
    }
    CatalogResult<std::vector<MediaFileRow>> media_file_list(std::optional<std::string_view>) override {
        return std::vector<MediaFileRow>();
    }
    CatalogResult<MediaFilePage> media_file_page(std::optional<std::string_view>, const MediaFileCursor&,
                                                 std::size_t) override {
        return MediaFilePage();
    }
    bool update_playlists_on_media_modified(std::string_view) override { return false; }
    CatalogResult<std::vector<ChannelDay>> playlists_with_elements(std::string_view, std::span<const std::int64_t>,
                                                                   const domain::Date&) override {
        return std::vector<ChannelDay>();
    }
    CatalogResult<ChangedDays> refresh_playlist_segment(const SegmentRef&) override { return ChangedDays(); }
    CatalogResult<ChangedDays> drop_removed_segments(std::string_view, std::int64_t, const domain::Date&) override {
        return ChangedDays();
    }
    CatalogResult<bool> touch_playlist_status(const ChannelDay&, const domain::DateTime&) override { return false; }
    // -- Play history and artists of the history view: no plays are kept here.
    CatalogResult<std::vector<PlayHistoryRecord>> play_history(const PlayHistoryQuery&) override {
        return std::vector<PlayHistoryRecord>();
    }
    CatalogResult<ArtistSongs> songs_sharing_artists(std::string_view, std::int64_t, std::string_view) override {
        return ArtistSongs();
    }
    CatalogResult<std::map<std::int64_t, std::vector<std::string>>> artists_by_song(
        std::span<const std::int64_t>) override {
        return std::map<std::int64_t, std::vector<std::string>>();
    }
    std::int64_t scheduler_color_timespan(std::string_view) override { return 15; }
};

}  // namespace nuv::catalog
