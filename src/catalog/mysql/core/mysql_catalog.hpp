#pragma once
// MysqlCatalog: the catalog on the station's MySQL database, shared with the desktop program
// and the playout system. mysql::connect builds it at program start: it opens the pool,
// reads the channel list and the tables present, and keeps them for the catalog's life (a
// table created later is seen at the next start). Operations borrow connections from the
// pool and block the calling thread until their statements are done; every wait on the
// server is bounded by the pool's time-outs.

#include "catalog/catalog.hpp"
#include "catalog/channels/channel_scope.hpp"
#include "catalog/mysql/core/backend.hpp"
#include "catalog/mysql/restore_db/schema_swap_db.hpp"
#include "catalog/mysql/setup_db/setup_db.hpp"
#include "catalog/mysql/setup_db/users_db.hpp"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace nuv::catalog::mysql {

class MysqlCatalog final : public Catalog {
public:
    MysqlCatalog(Backend::Parts parts, ChannelScope scope);

    // Tables and channels.
    std::vector<TableInfo> tables() const override;
    std::vector<ChannelChoice> channel_choices() const override;
    std::string current_channel() const override;
    std::optional<ResolvedChannel> resolve_channel(std::string_view channel) const override;
    CatalogResult<grid::GridData> read_table(std::string_view table, std::string_view channel) override;
    CatalogResult<grid::GridData> read_detail_table(std::string_view table, std::int64_t parent,
                                                    std::string_view channel) override;
    std::optional<domain::DateTime> last_update(std::string_view table, std::string_view channel) override;
    std::optional<std::string> source_path(std::int64_t source_id) override;
    std::string translate(std::string_view text) const override;
    std::string table_name(std::string_view table) const override;
    bool table_uses_file(std::string_view table, std::string_view file_name) override;
    std::string database_name() const override;
    void reload_channels() override;
    void set_length_zeroes(bool length_zeroes) override;
    std::optional<std::string> ref_channel(std::string_view channel, std::string_view table) const override;


    // Elements and sheets.
    CatalogResult<std::optional<ElementRecord>> read_element(std::string_view table, std::int64_t id,
                                                             std::string_view channel) override;
    CatalogResult<ElementRecord> new_element(const NewElementRequest& request) override;
    CatalogResult<LockOutcome> lock_record(std::string_view table, std::int64_t id, std::string_view lock_name) override;
    void unlock_record(std::string_view table, std::int64_t id, std::string_view lock_name) override;
    void unlock_records(std::string_view table, std::span<const std::int64_t> ids, std::string_view lock_name) override;
    CatalogResult<LockOutcome> lock_key(std::string_view key, std::string_view lock_name) override;
    void unlock_key(std::string_view key, std::string_view lock_name) override;
    void release_locks(std::string_view lock_name) override;
    CatalogResult<std::string> last_code() override;
    CatalogResult<void> set_last_code(std::string_view code, std::string_view lock_name) override;
    CatalogResult<EditOutcome> save_element(const ElementSave& request) override;
    CatalogResult<EditOutcome> edit_elements(const ElementsEdit& request) override;
    SheetChoices sheet_choices(std::string_view table, std::string_view channel,
                               const sheet::SheetLayout& layout) override;
    FieldValueLists field_values(std::string_view setup_table, std::string_view channel) override;
    CatalogResult<std::vector<PickElement>> pick_elements(std::string_view table, std::string_view channel,
                                                          std::string_view text, std::uint32_t limit) override;
    CatalogResult<std::vector<PacketSong>> search_songs(std::string_view channel, std::string_view text,
                                                        std::uint32_t limit) override;
    CatalogResult<std::vector<SplitClip>> split_clips(std::string_view channel) override;
    CatalogResult<std::vector<AutomationList>> automations() override;
    CatalogResult<ChannelAutomations> channel_automations(std::string_view channel) override;
    std::vector<MediaSource> media_sources() override;
    CatalogResult<std::optional<SongPacketRecord>> song_packet(std::int64_t song, std::string_view channel) override;
    CatalogResult<std::vector<std::string>> save_song_packet(std::int64_t song, std::string_view channel,
                                                             std::span<const std::int64_t> similar,
                                                             std::string_view updater) override;
    CatalogResult<std::optional<ArtistPacket>> read_artist_packet(std::int64_t id, std::string_view channel) override;
    CatalogResult<std::vector<std::string>> artist_names(std::string_view channel) override;
    CatalogResult<std::int64_t> save_artist_packet(const ArtistPacket& packet, std::string_view channel,
                                                   std::string_view updater) override;
    CatalogResult<PacketsDeleted> delete_packets(std::string_view table, std::span<const std::int64_t> ids,
                                                 std::string_view channel, std::string_view updater) override;
    CatalogResult<std::optional<CommercialSchedule>> commercial_schedule(std::string_view channel,
                                                                        domain::Date day) override;
    CatalogResult<DeleteOutcome> delete_elements(const DeleteRequest& request) override;
    CatalogResult<std::vector<import::MediaConversionRecord>> media_conversions() override;
    CatalogResult<std::optional<std::int64_t>> find_by_file(std::string_view table, std::string_view file_name,
                                                            std::string_view source,
                                                            std::string_view channel) override;
    std::string table_channel(std::string_view table, std::string_view channel) override;
    CatalogResult<std::vector<std::string>> existing_codes(std::string_view table, std::span<const std::string> codes,
                                                           std::string_view channel) override;
    std::string adv_import_path(std::string_view channel) override;
    CatalogResult<std::unique_ptr<import::CodeChecker>> code_checker(std::string_view table) override;
    CatalogResult<import::MetadataWriteResult> write_media_metadata(
        const import::MetadataWriteRequest& request) override;
    std::string data_import_path(std::string_view channel) override;
    CatalogResult<std::vector<extdata::TableColumn>> date_columns(std::string_view table) override;
    CatalogResult<std::vector<extdata::CodeTrack>> existing_code_tracks(std::string_view table,
                                                                        std::span<const extdata::CodeTrack> keys,
                                                                        std::string_view channel) override;
    CatalogResult<extdata::KeyReader> key_reader(std::string_view table, std::string_view channel) override;
    CatalogResult<extdata::ExternalRowWritten> write_external_rows(const extdata::ExternalRowWrite& request) override;
    CatalogResult<std::vector<ColumnValues>> rows_changed_since(std::string_view table, std::string_view channel,
                                                                const domain::DateTime& since,
                                                                std::span<const extdata::ExportFilter> filters) override;
    CatalogResult<std::vector<ColumnValues>> rows_changed_since_page(std::string_view table, std::string_view channel,
                                                                     const domain::DateTime& since,
                                                                     std::span<const extdata::ExportFilter> filters,
                                                                     std::int64_t after_id, std::size_t limit) override;
    bool recycle_bin_enabled() override;
    CatalogResult<std::vector<bool>> file_users(std::span<const std::string> files,
                                                const std::optional<FileOwner>& exclusion) override;
    CatalogResult<void> add_to_recycle_bin(std::span<const RecycleEntry> entries, std::string_view update_name) override;
    CatalogResult<std::vector<RecycleEntry>> recycle_bin_entries(const std::optional<std::vector<std::int64_t>>& ids,
                                                                 const std::optional<domain::DateTime>& older_than) override;
    CatalogResult<std::uint64_t> remove_from_recycle_bin(std::span<const std::int64_t> ids,
                                                         std::string_view update_name) override;
    std::vector<std::pair<std::string, std::string>> channels_owning_table(std::string_view table) override;

    // The areas held as objects, each over the one backend context.
    SetupAndUsers& setup() override { return setup_; }
    UsersAndRights& users() override { return users_; }
    // Over its own connections, not the backend context (schema_swap.hpp).
    std::shared_ptr<SchemaSwap> schema_swap() override { return schema_swap_; }

    // Rules and filters.
    CatalogResult<std::optional<Filter>> read_filter(std::int64_t id) override;
    CatalogResult<std::optional<Rule>> read_rule(std::int64_t id) override;
    CatalogResult<EditOutcome> save_rule_or_filter(std::optional<std::int64_t> id, const RuleOrFilter& record,
                                                   std::string_view computer) override;
    CatalogResult<std::vector<std::string>> distinct_values(std::string_view channel, std::span<const std::string> tables,
                                                            std::string_view field, std::string_view search,
                                                            std::uint64_t limit) override;
    CatalogResult<FilterPreview> apply_filter(std::string_view channel, std::string_view table,
                                              std::span<const FilterDetail> details, std::uint64_t preview) override;
    CatalogResult<std::vector<IdText>> simple_filters(std::string_view channel) override;
    CatalogResult<FilterDetailChoices> filter_detail_choices(std::string_view channel, std::string_view table,
                                                             std::optional<std::int64_t> editing) override;
    CatalogResult<FilterSheetLists> filter_sheet_lists(std::string_view channel) override;
    CatalogResult<std::optional<std::map<std::string, domain::Value>>> read_fields(std::string_view table,
                                                                                   std::int64_t id) override;
    CatalogResult<std::optional<TableRows>> channel_table_rows(std::string_view table,
                                                               const std::optional<ChannelRows>& channel) override;
    TableRowsReader table_rows_reader() override;
    CatalogResult<std::vector<TreeBranch>> filter_tree(std::string_view table, std::string_view channel) override;
    CatalogResult<std::optional<std::vector<std::int64_t>>> filter_ids(std::string_view table, std::string_view channel,
                                                                     std::span<const TreePick> picks) override;

    // Clocks, templates, compositions, manual playlists.
    CatalogResult<std::optional<ClockRead>> read_clock(std::int64_t id) override;
    CatalogResult<std::optional<ClockFull>> read_clock_full(std::int64_t id) override;
    CatalogResult<std::optional<ClockFull>> read_show_clock(std::int64_t id) override;
    CatalogResult<std::vector<ClockRecord>> clocks_of_channels(std::span<const std::string> channels) override;
    CatalogResult<std::vector<ClockElementOf>> clock_elements_of(std::span<const std::int64_t> clocks) override;
    CatalogResult<ClockChoices> clock_choices(std::string_view channel) override;
    CatalogResult<std::vector<RowMap>> clock_element_refs(std::string_view table,
                                                          std::span<const std::int64_t> ids) override;
    CatalogResult<std::int64_t> time_signal_length(std::string_view category) override;
    CatalogResult<std::map<std::int64_t, std::string>> clock_names(std::span<const std::int64_t> ids) override;
    CatalogResult<std::vector<PlaylistRadioFile>> playlist_radio_files(std::string_view channel,
                                                                       domain::Date day) override;
    std::optional<ChannelTimeCorrection> time_correction(std::string_view channel) override;
    CatalogResult<std::vector<UserClockRight>> clock_users(std::optional<std::int64_t> clock,
                                                           std::string_view channel) override;
    CatalogResult<std::vector<std::int64_t>> user_editable_clocks(std::string_view user) override;
    CatalogResult<PeerChannels> peer_channels(std::string_view channel) override;
    CatalogResult<TableCopyOutcome> copy_channel_table(const TableCopyRequest& request, chcopy::IdMap& map) override;
    CatalogResult<TableCopier> table_copier() override;
    CatalogResult<std::vector<SentCopy>> find_sent_copy(std::string_view source_table, std::string_view target_table,
                                                        std::span<const std::int64_t> ids,
                                                        std::span<const std::string> channels) override;
    CatalogResult<SendOutcome> send_element(const SendRequest& request) override;
    CatalogResult<std::int64_t> save_clock(const ClockRecord& head, std::string_view update_name,
                                           std::span<const UserClockRight> rights,
                                           const domain::DateTime& now) override;
    CatalogResult<std::vector<std::int64_t>> save_clock_elements(std::string_view channel,
                                                                 std::span<const ClockElementRecord> elements,
                                                                 std::string_view update_name, std::int64_t owner,
                                                                 const domain::DateTime& now, ClockKind kind) override;
    CatalogResult<std::int64_t> copy_clock(std::int64_t id, std::string_view channel, std::string_view update_name,
                                           const domain::DateTime& now) override;
    CatalogResult<std::optional<TemplateRecord>> read_template(std::int64_t id) override;
    CatalogResult<std::vector<ClockSummary>> clock_summaries(std::span<const std::int64_t> ids) override;
    CatalogResult<std::int64_t> save_template(const TemplateRecord& head, std::string_view update_name,
                                              const domain::DateTime& now) override;
    CatalogResult<std::vector<std::int64_t>> save_template_week(std::string_view channel,
                                                                std::span<const TemplateRow> rows,
                                                                std::span<const std::int64_t> stored_ids,
                                                                std::string_view update_name, std::int64_t template_id,
                                                                const domain::DateTime& now) override;
    CatalogResult<std::optional<CompositionRecord>> read_composition(std::int64_t id) override;
    CatalogResult<CompositionSaveOutcome> save_composition(const CompositionSave& save) override;
    CatalogResult<std::optional<ManualPlaylistRecord>> read_manual_playlist(std::int64_t id) override;
    CatalogResult<std::optional<std::int64_t>> find_manual_playlist(std::string_view channel,
                                                                    std::string_view description) override;
    CatalogResult<std::vector<RowMap>> segments_of(std::span<const std::int64_t> programs) override;
    CatalogResult<ManualPlaylistSaveOutcome> save_manual_playlist(const ManualPlaylistSave& save) override;

    // Playlists and generation data.
    CatalogResult<std::vector<RowMap>> rows_by_column(std::string_view table, std::string_view column,
                                                      std::span<const std::int64_t> values) override;
    CatalogResult<std::vector<RowMap>> find_by_keys(std::string_view channel, std::string_view table,
                                                    const ElementKeys& keys, bool include_common) override;
    CatalogResult<std::vector<RowMap>> rows_in_category(std::string_view channel, std::string_view table,
                                                        std::string_view category) override;
    CatalogResult<std::vector<ElementFile>> element_files(std::span<const TableIds> requests) override;
    CatalogResult<std::vector<ColorRecord>> colors() override;
    CatalogResult<std::vector<SourceRecord>> sources() override;
    CatalogResult<std::vector<TemplateHourElement>> template_hour_elements(std::string_view template_name,
                                                                           std::string_view channel,
                                                                           const domain::Date& date,
                                                                           std::int64_t time_of_day_ms) override;

    // Schedule settings, alternatives and calendar, day notices, export marks, carried edits.
    std::optional<ChannelPlaylistSettings> playlist_settings(std::string_view channel) override;
    std::optional<ChannelAdvSettings> adv_import_settings(std::string_view channel) override;
    std::optional<PlaylistImportSettings> playlist_import_settings(std::string_view channel) override;
    CatalogResult<std::vector<AlternativeRecord>> alternatives(std::span<const std::string> channels) override;
    std::optional<std::string> calendar_events(std::string_view channel, const domain::Date& date) override;
    std::optional<std::int64_t> find_command(std::string_view command, std::string_view channel,
                                             const domain::Date& day) override;
    CatalogResult<void> delete_command(std::int64_t id) override;
    CatalogResult<std::vector<BlockBeginNote>> block_begin_notes(std::string_view channel) override;
    CatalogResult<std::vector<MirrorBlock>> playlist_blocks(std::string_view channel,
                                                            const domain::Date& first_day) override;
    CatalogResult<void> set_playlist_exported(std::string_view channel, const domain::Date& day,
                                              const domain::DateTime& exported) override;
    CatalogResult<void> set_media_exist(std::string_view table, std::span<const std::int64_t> ids,
                                        std::span<const std::int64_t> missing) override;
    CatalogResult<std::vector<LogEntry>> propagate_playlist_edit(std::string_view channel, const domain::Date& day,
                                                                 std::span<const DailyRow> rows,
                                                                 std::string_view update_name) override;
    std::optional<std::int64_t> default_source(std::string_view table, std::string_view channel) override;
    // A channel's stored day.
    CatalogResult<std::vector<DailyRow>> read_playlist(std::string_view channel, const domain::Date& day) override;
    CatalogResult<std::vector<RowMap>> playlist_element_refs(std::string_view table,
                                                             std::span<const std::int64_t> ids) override;
    CatalogResult<std::vector<PlaylistStatusRecord>> playlist_statuses(std::string_view channel,
                                                                       const domain::Date& first,
                                                                       const domain::Date& last) override;
    CatalogResult<PlaylistSaveOutcome> save_playlist(const PlaylistSave& save) override;
    CatalogResult<std::int64_t> delete_playlist(std::string_view channel, const domain::Date& day,
                                                std::string_view updater) override;
    // -- Filter and commercial lookups, the media file list, stored playlists after element changes.
    CatalogResult<std::vector<FilterErrorCount>> filter_error_counts(std::string_view channel,
                                                                     const domain::Date& first,
                                                                     const domain::Date& last,
                                                                     std::int64_t first_hour,
                                                                     std::uint64_t last_hour) override;
    CatalogResult<FilterNames> filter_names(std::span<const std::int64_t> ids) override;
    CatalogResult<std::vector<std::int64_t>> replace_filters(std::span<const std::int64_t> ids) override;
    CatalogResult<std::vector<std::string>> commercial_codes(std::string_view channel,
                                                             std::string_view category) override;
    CatalogResult<std::vector<CommercialCodeRecord>> commercials_by_code(std::string_view channel,
                                                                         std::span<const std::string> codes) override;
    CatalogResult<std::vector<MediaFileRow>> media_file_list(std::optional<std::string_view> channel) override;
    CatalogResult<MediaFilePage> media_file_page(std::optional<std::string_view> channel, const MediaFileCursor& from,
                                                 std::size_t limit) override;
    bool update_playlists_on_media_modified(std::string_view channel) override;
    CatalogResult<std::vector<ChannelDay>> playlists_with_elements(std::string_view table,
                                                                   std::span<const std::int64_t> ids,
                                                                   const domain::Date& first_day) override;
    CatalogResult<ChangedDays> refresh_playlist_segment(const SegmentRef& segment) override;
    CatalogResult<ChangedDays> drop_removed_segments(std::string_view table, std::int64_t parent_id,
                                                     const domain::Date& first_day) override;
    CatalogResult<bool> touch_playlist_status(const ChannelDay& day, const domain::DateTime& stamp) override;

    // -- Play history and artists of the history view.
    CatalogResult<std::vector<PlayHistoryRecord>> play_history(const PlayHistoryQuery& query) override;
    CatalogResult<ArtistSongs> songs_sharing_artists(std::string_view channel, std::int64_t song_id,
                                                     std::string_view artist) override;
    CatalogResult<std::map<std::int64_t, std::vector<std::string>>> artists_by_song(
        std::span<const std::int64_t> song_ids) override;
    std::int64_t scheduler_color_timespan(std::string_view channel) override;

    // -- The generator's inputs, its play history, artists and packets, and its logs.
    std::optional<ChannelRefs> ref_channels(std::string_view channel) override;
    db::LiteralEscapes literal_escapes() const override { return backend_.literal_escapes(); }
    CatalogResult<std::vector<ConditionRow>> visible_rows_of_conditions(
        std::string_view table, std::span<const std::string> channels,
        std::span<const FilterCondition> conditions) override;
    CatalogResult<std::vector<RowMap>> visible_rows(std::string_view table, std::span<const std::string> channels,
                                                    const FilterCondition& condition) override;
    CatalogResult<std::vector<RowMap>> rows_of_channels(std::string_view table,
                                                        std::span<const std::string> channels) override;
    CatalogResult<std::vector<TemplateName>> templates_of_type(std::span<const std::string> channels) override;
    CatalogResult<AiredPoint> last_transmitted(std::string_view channel) override;
    CatalogResult<std::vector<HistoryRecord>> transmitted_history(std::string_view table, std::string_view channel,
                                                                  const domain::Date& first, const domain::Date& last,
                                                                  PlayElements elements) override;
    CatalogResult<std::vector<HistoryRecord>> scheduled_history(std::string_view table, std::string_view channel,
                                                                const domain::Date& first, const domain::Date& last,
                                                                const domain::Date& excluded, const AiredPoint& after,
                                                                PlayElements elements) override;
    CatalogResult<std::vector<ElementRow>> elements_by_id(std::string_view table,
                                                          std::span<const std::int64_t> ids) override;
    CatalogResult<std::map<std::int64_t, LastPlayInfo>> last_plays(std::string_view table, std::string_view channel,
                                                                   std::span<const std::int64_t> ids,
                                                                   const AiredPoint& after,
                                                                   const ReplacedDay& replaced = {}) override;
    CatalogResult<std::vector<SongArtist>> song_artists(std::span<const std::int64_t> songs) override;
    CatalogResult<std::vector<ArtistSongRow>> songs_of_artists(std::span<const std::string> artists,
                                                               std::span<const std::string> channels) override;
    CatalogResult<std::vector<ArtistPacketRow>> artist_packets(std::span<const std::string> channels) override;
    CatalogResult<std::vector<SongPacketRow>> song_packets(std::span<const std::string> channels) override;
    CatalogResult<void> save_generation_log(const domain::Date& day, std::span<const GenerationLogEntry> entries,
                                            std::int64_t kept_days, const domain::Date& today) override;
    CatalogResult<std::optional<std::string>> generation_log(std::string_view id) override;


    // What the backend's modules build their statements from and run them on.
    Backend& backend() { return backend_; }
    const Backend& backend() const { return backend_; }

private:
    Backend backend_;
    ChannelScope scope_;
    setup_db::SetupDb setup_{backend_};
    setup_db::UsersDb users_{backend_};
    std::shared_ptr<restore_db::SchemaSwapDb> schema_swap_ = std::make_shared<restore_db::SchemaSwapDb>();
};

// A catalog just connected, with what program start prints about its database.
struct Connected {
    std::unique_ptr<MysqlCatalog> catalog;
    std::vector<std::string> warnings;  // compatibility_warnings, one line each
};

// Connects to the station's database: the pool, the channel list, the check of the scope's
// channel, the tables present, and the start-up warnings for the caller to show.
CatalogResult<Connected> connect(db::DbSettings settings, ChannelScope scope, CatalogOptions options);

// What this installation's database lacks or holds that the server accepts for the desktop
// program's sake but that station staff should know: no users table (no login), rights
// values that count as full use, no lock table (nothing is locked).
std::vector<std::string> compatibility_warnings(Backend& backend);

}  // namespace nuv::catalog::mysql
