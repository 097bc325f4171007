// The daily playlists area (catalog.playlists()) on the MySQL backend: each operation
// runs over the backend context with the statements of the module folders. The class is seen
// only here; the catalog gets it from its factory (mysql/core/areas.hpp).

#include "catalog/mysql/core/areas.hpp"

#include "catalog/daily_playlists.hpp"
#include "catalog/mysql/core/backend.hpp"
#include "catalog/mysql/daily_db/carried_edits.hpp"
#include "catalog/mysql/daily_db/channel_settings.hpp"
#include "catalog/mysql/daily_db/day_exports.hpp"
#include "catalog/mysql/daily_db/day_notices.hpp"
#include "catalog/mysql/daily_db/day_rows.hpp"
#include "catalog/mysql/daily_db/day_save.hpp"
#include "catalog/mysql/daily_db/day_status.hpp"
#include "catalog/mysql/daily_db/element_lookups.hpp"
#include "catalog/mysql/daily_db/filter_lookups.hpp"
#include "catalog/mysql/daily_db/media_file_list.hpp"
#include "catalog/mysql/daily_db/reference_tables.hpp"
#include "catalog/mysql/history_db/history_reads.hpp"
#include "catalog/mysql/plupdate_db/playlist_rewrites.hpp"

namespace nuv::catalog::mysql {

namespace {

class PlaylistsDb final : public DailyPlaylists {
public:
    explicit PlaylistsDb(Backend& backend) : backend_(backend) {}

    CatalogResult<std::vector<RowMap>> rows_by_column(std::string_view table, std::string_view column,
                                                      std::span<const std::int64_t> values) override {
        return daily_db::rows_by_column(backend_, table, column, values);
    }

    CatalogResult<std::vector<RowMap>> find_by_keys(std::string_view channel, std::string_view table,
                                                    const ElementKeys& keys, bool include_common) override {
        return daily_db::find_by_keys(backend_, channel, table, keys, include_common);
    }

    CatalogResult<std::vector<RowMap>> rows_in_category(std::string_view channel, std::string_view table,
                                                        std::string_view category) override {
        return daily_db::rows_in_category(backend_, channel, table, category);
    }

    CatalogResult<std::vector<ElementFile>> element_files(std::span<const TableIds> requests) override {
        return daily_db::element_files(backend_, requests);
    }

    CatalogResult<std::vector<ColorRecord>> colors() override { return reference_tables::colors(backend_); }

    CatalogResult<std::vector<SourceRecord>> sources() override { return reference_tables::sources(backend_); }

    CatalogResult<std::vector<TemplateHourElement>> template_hour_elements(std::string_view template_name,
                                                                           std::string_view channel,
                                                                           const domain::Date& date,
                                                                           std::int64_t time_of_day_ms) override {
        return reference_tables::template_hour_elements(backend_, template_name, channel, date, time_of_day_ms);
    }

    std::optional<ChannelPlaylistSettings> playlist_settings(std::string_view channel) override {
        return daily_db::playlist_settings(backend_, channel);
    }

    std::optional<ChannelAdvSettings> adv_import_settings(std::string_view channel) override {
        return daily_db::adv_import_settings(backend_, channel);
    }

    std::optional<PlaylistImportSettings> playlist_import_settings(std::string_view channel) override {
        return daily_db::playlist_import_settings(backend_, channel);
    }

    CatalogResult<std::vector<AlternativeRecord>> alternatives(std::span<const std::string> channels) override {
        return reference_tables::alternatives(backend_, channels);
    }

    std::optional<std::string> calendar_events(std::string_view channel, const domain::Date& date) override {
        return reference_tables::calendar_events(backend_, channel, date);
    }

    std::optional<std::int64_t> find_command(std::string_view command, std::string_view channel,
                                             const domain::Date& day) override {
        return daily_db::find_command(backend_, command, channel, day);
    }

    CatalogResult<void> delete_command(std::int64_t id) override { return daily_db::delete_command(backend_, id); }

    CatalogResult<std::vector<BlockBeginNote>> block_begin_notes(std::string_view channel) override {
        return daily_db::block_begin_notes(backend_, channel);
    }

    CatalogResult<std::vector<MirrorBlock>> playlist_blocks(std::string_view channel,
                                                            const domain::Date& first_day) override {
        return daily_db::playlist_blocks(backend_, channel, first_day);
    }

    CatalogResult<void> set_playlist_exported(std::string_view channel, const domain::Date& day,
                                              const domain::DateTime& exported) override {
        return daily_db::set_playlist_exported(backend_, channel, day, exported);
    }

    CatalogResult<void> set_media_exist(std::string_view table, std::span<const std::int64_t> ids,
                                        std::span<const std::int64_t> missing) override {
        return daily_db::set_media_exist(backend_, table, ids, missing);
    }

    CatalogResult<std::vector<LogEntry>> propagate_playlist_edit(std::string_view channel,
                                                                 const domain::Date& day,
                                                                 std::span<const DailyRow> rows,
                                                                 std::string_view update_name) override {
        return daily_db::propagate_playlist_edit(backend_, channel, day, rows, update_name);
    }

    std::optional<std::int64_t> default_source(std::string_view table, std::string_view channel) override {
        return daily_db::default_source(backend_, table, channel);
    }

    // A channel's stored day.
    CatalogResult<std::vector<DailyRow>> read_playlist(std::string_view channel, const domain::Date& day) override {
        return daily_db::read_playlist(backend_, channel, day);
    }

    CatalogResult<std::vector<RowMap>> playlist_element_refs(std::string_view table,
                                                             std::span<const std::int64_t> ids) override {
        return daily_db::playlist_element_refs(backend_, table, ids);
    }

    CatalogResult<std::vector<PlaylistStatusRecord>> playlist_statuses(std::string_view channel,
                                                                       const domain::Date& first,
                                                                       const domain::Date& last) override {
        return daily_db::playlist_statuses(backend_, channel, first, last);
    }

    CatalogResult<PlaylistSaveOutcome> save_playlist(const PlaylistSave& save) override {
        return daily_db::save_playlist(backend_, save);
    }

    CatalogResult<std::int64_t> delete_playlist(std::string_view channel, const domain::Date& day,
                                                std::string_view updater) override {
        return daily_db::delete_playlist(backend_, channel, day, updater);
    }

    // -- Filter and commercial lookups, the media file list, stored playlists after element changes.
    CatalogResult<std::vector<FilterErrorCount>> filter_error_counts(std::string_view channel,
                                                                     const domain::Date& first,
                                                                     const domain::Date& last,
                                                                     std::int64_t first_hour,
                                                                     std::uint64_t last_hour) override {
        return daily_db::filter_error_counts(backend_, channel, first, last, first_hour, last_hour);
    }

    CatalogResult<FilterNames> filter_names(std::span<const std::int64_t> ids) override {
        return daily_db::filter_names(backend_, ids);
    }

    CatalogResult<std::vector<std::int64_t>> replace_filters(std::span<const std::int64_t> ids) override {
        return daily_db::replace_filters(backend_, ids);
    }

    CatalogResult<std::vector<std::string>> commercial_codes(std::string_view channel,
                                                             std::string_view category) override {
        return daily_db::commercial_codes(backend_, channel, category);
    }

    CatalogResult<std::vector<CommercialCodeRecord>> commercials_by_code(std::string_view channel,
                                                                         std::span<const std::string> codes) override {
        return daily_db::commercials_by_code(backend_, channel, codes);
    }

    CatalogResult<std::vector<MediaFileRow>> media_file_list(std::optional<std::string_view> channel) override {
        return daily_db::media_file_list(backend_, channel);
    }

    CatalogResult<MediaFilePage> media_file_page(std::optional<std::string_view> channel,
                                                 const MediaFileCursor& from, std::size_t limit) override {
        return daily_db::media_file_page(backend_, channel, from, limit);
    }

    bool update_playlists_on_media_modified(std::string_view channel) override {
        return plupdate_db::update_playlists_on_media_modified(backend_, channel);
    }

    CatalogResult<std::vector<ChannelDay>> playlists_with_elements(std::string_view table,
                                                                   std::span<const std::int64_t> ids,
                                                                   const domain::Date& first_day) override {
        return plupdate_db::playlists_with_elements(backend_, table, ids, first_day);
    }

    CatalogResult<ChangedDays> refresh_playlist_segment(const SegmentRef& segment) override {
        return plupdate_db::refresh_playlist_segment(backend_, segment);
    }

    CatalogResult<ChangedDays> drop_removed_segments(std::string_view table, std::int64_t parent_id,
                                                     const domain::Date& first_day) override {
        return plupdate_db::drop_removed_segments(backend_, table, parent_id, first_day);
    }

    CatalogResult<bool> touch_playlist_status(const ChannelDay& day, const domain::DateTime& stamp) override {
        return plupdate_db::touch_playlist_status(backend_, day, stamp);
    }

    // -- Play history and artists of the history view.
    CatalogResult<std::vector<PlayHistoryRecord>> play_history(const PlayHistoryQuery& query) override {
        return history_db::play_history(backend_, query);
    }

    CatalogResult<ArtistSongs> songs_sharing_artists(std::string_view channel, std::int64_t song_id,
                                                     std::string_view artist) override {
        return history_db::songs_sharing_artists(backend_, channel, song_id, artist);
    }

    CatalogResult<std::map<std::int64_t, std::vector<std::string>>> artists_by_song(
        std::span<const std::int64_t> song_ids) override {
        return history_db::artists_by_song(backend_, song_ids);
    }

    std::int64_t scheduler_color_timespan(std::string_view channel) override {
        return history_db::scheduler_color_timespan(backend_, channel);
    }

private:
    Backend& backend_;
};

}  // namespace

std::unique_ptr<DailyPlaylists> make_playlists_db(Backend& backend) {
    return std::make_unique<PlaylistsDb>(backend);
}

}  // namespace nuv::catalog::mysql
