#pragma once
// MemoryCatalog: a read-only catalog held whole in memory, with no database behind it. Program
// start builds one from a catalog file or as demonstration data when it has no database to
// connect to; the engine then uses it like the MySQL catalog. Its tables, users and rights
// give the real answers; every other operation gives a fixed one: nothing, the text passed,
// or an error saying that this catalog changes nothing. Its content never changes.

#include "catalog/catalog.hpp"

#include <memory>
#include <optional>
#include <vector>

namespace nuv::catalog::memory {

// One table: the table list's entry, its whole content, and when it last changed.
struct MemoryTable {
    TableInfo info;
    grid::GridData data;
    std::optional<domain::DateTime> updated;
};

// The error of every operation that would change data (or needs the database): kReadOnly of
// catalog_error.hpp, which the areas' read-only defaults answer with too.
// The error of setting the last code: there is no code sequence here.
inline constexpr std::string_view kNoLastCode = "ultimo codice non disponibile";

// The users and rights the catalog was built with, read whole.
class MemoryUsers final : public UsersAndRights {
public:
    MemoryUsers() = default;
    MemoryUsers(std::vector<UserAccount> users, std::vector<UserRight> rights)
        : users_(std::move(users)), rights_(std::move(rights)) {}
    CatalogResult<RightsSnapshot> users_and_rights() override { return RightsSnapshot{users_, rights_}; }

private:
    std::vector<UserAccount> users_;
    std::vector<UserRight> rights_;
};

class MemoryCatalog : public Catalog {
public:
    MemoryCatalog() = default;
    explicit MemoryCatalog(std::vector<MemoryTable> tables, std::vector<UserAccount> users = {},
                           std::vector<UserRight> rights = {});

    // A table as the catalog holds it: its rows immutable, so that the grids share them
    // instead of copying them.
    struct StoredTable {
        TableInfo info;
        std::shared_ptr<const grid::GridData> data;
        std::optional<domain::DateTime> updated;
    };
    const std::vector<StoredTable>& stored_tables() const { return tables_; }

    // Tables and channels.
    std::vector<TableInfo> tables() const override;
    std::vector<ChannelChoice> channel_choices() const override { return {}; }
    std::string current_channel() const override { return {}; }
    std::optional<ResolvedChannel> resolve_channel(std::string_view) const override { return std::nullopt; }
    // Every row in stored order, whatever the channel.
    CatalogResult<grid::GridData> read_table(std::string_view table, std::string_view channel) override;
    // The stored rows themselves, without a copy.
    CatalogResult<std::shared_ptr<const grid::GridData>> read_shared_table(std::string_view table,
                                                                           std::string_view channel) override;
    // The rows of the detail table whose link cell reads as the parent id, in stored order.
    CatalogResult<grid::GridData> read_detail_table(std::string_view table, std::int64_t parent,
                                                    std::string_view channel) override;
    std::optional<domain::DateTime> last_update(std::string_view table, std::string_view channel) override;
    std::optional<std::string> source_path(std::int64_t) override { return std::nullopt; }
    std::string translate(std::string_view text) const override { return std::string(text); }
    std::string table_name(std::string_view table) const override { return std::string(table); }
    bool table_uses_file(std::string_view, std::string_view) override { return false; }
    std::string database_name() const override { return {}; }
    void reload_channels() override {}
    void set_length_zeroes(bool) override {}
    std::optional<std::string> ref_channel(std::string_view, std::string_view) const override { return std::nullopt; }

    // Users and rights: served from what the catalog was built with.
    UsersAndRights& users() override { return users_; }

    // Elements and sheets: no sheets to read or save; every lock is granted, since nothing
    // here can change.
    CatalogResult<std::optional<ElementRecord>> read_element(std::string_view, std::int64_t,
                                                             std::string_view) override {
        return fail(CatalogError::database(std::string(kReadOnly)));
    }
    CatalogResult<ElementRecord> new_element(const NewElementRequest&) override {
        return fail(CatalogError::database(std::string(kReadOnly)));
    }
    CatalogResult<LockOutcome> lock_record(std::string_view, std::int64_t, std::string_view) override {
        return LockOutcome(LockAcquired{});
    }
    void unlock_record(std::string_view, std::int64_t, std::string_view) override {}
    CatalogResult<LockOutcome> lock_key(std::string_view, std::string_view) override {
        return LockOutcome(LockAcquired{});
    }
    void unlock_key(std::string_view, std::string_view) override {}
    void release_locks(std::string_view) override {}
    CatalogResult<std::string> last_code() override { return std::string(); }
    CatalogResult<void> set_last_code(std::string_view, std::string_view) override {
        return fail(CatalogError::database(std::string(kNoLastCode)));
    }
    CatalogResult<EditOutcome> save_element(const ElementSave&) override {
        return fail(CatalogError::database(std::string(kReadOnly)));
    }
    CatalogResult<EditOutcome> edit_elements(const ElementsEdit&) override {
        return fail(CatalogError::database(std::string(kReadOnly)));
    }
    // No lists to choose from, no elements to pick.
    SheetChoices sheet_choices(std::string_view, std::string_view, const sheet::SheetLayout&) override { return {}; }
    FieldValueLists field_values(std::string_view, std::string_view) override { return {}; }
    CatalogResult<std::vector<PickElement>> pick_elements(std::string_view, std::string_view, std::string_view,
                                                          std::uint32_t) override {
        return std::vector<PickElement>();
    }
    CatalogResult<std::vector<PacketSong>> search_songs(std::string_view, std::string_view, std::uint32_t) override {
        return std::vector<PacketSong>();
    }
    // No clips to split, no automations, no sources.
    CatalogResult<std::vector<SplitClip>> split_clips(std::string_view) override { return std::vector<SplitClip>(); }
    CatalogResult<std::vector<AutomationList>> automations() override { return std::vector<AutomationList>(); }
    CatalogResult<ChannelAutomations> channel_automations(std::string_view) override { return ChannelAutomations{}; }
    std::vector<MediaSource> media_sources() override { return {}; }
    // No commercials tables: no schedule.
    CatalogResult<std::optional<CommercialSchedule>> commercial_schedule(std::string_view, domain::Date) override {
        return std::optional<CommercialSchedule>();
    }
    // Packets live in the database only; artist suggestions are simply none.
    CatalogResult<std::optional<SongPacketRecord>> song_packet(std::int64_t, std::string_view) override {
        return fail(CatalogError::database(std::string(kReadOnly)));
    }
    CatalogResult<std::vector<std::string>> save_song_packet(std::int64_t, std::string_view,
                                                             std::span<const std::int64_t>, std::string_view) override {
        return fail(CatalogError::database(std::string(kReadOnly)));
    }
    CatalogResult<std::optional<ArtistPacket>> read_artist_packet(std::int64_t, std::string_view) override {
        return fail(CatalogError::database(std::string(kReadOnly)));
    }
    CatalogResult<std::vector<std::string>> artist_names(std::string_view) override {
        return std::vector<std::string>();
    }
    CatalogResult<std::int64_t> save_artist_packet(const ArtistPacket&, std::string_view, std::string_view) override {
        return fail(CatalogError::database(std::string(kReadOnly)));
    }
    CatalogResult<PacketsDeleted> delete_packets(std::string_view, std::span<const std::int64_t>, std::string_view,
                                                 std::string_view) override {
        return fail(CatalogError::database(std::string(kReadOnly)));
    }
    CatalogResult<DeleteOutcome> delete_elements(const DeleteRequest&) override {
        return fail(CatalogError::database(std::string(kReadOnly)));
    }
    // The media import needs the database: no profiles, no folders, and the lookups that
    // decide what an import writes answer that this catalog changes nothing.
    CatalogResult<std::vector<import::MediaConversionRecord>> media_conversions() override {
        return std::vector<import::MediaConversionRecord>();
    }
    CatalogResult<std::optional<std::int64_t>> find_by_file(std::string_view, std::string_view, std::string_view,
                                                            std::string_view) override {
        return fail(CatalogError::database(std::string(kReadOnly)));
    }
    std::string table_channel(std::string_view, std::string_view) override { return {}; }
    CatalogResult<std::vector<std::string>> existing_codes(std::string_view, std::span<const std::string>,
                                                           std::string_view) override {
        return fail(CatalogError::database(std::string(kReadOnly)));
    }
    std::string adv_import_path(std::string_view) override { return {}; }
    CatalogResult<std::unique_ptr<import::CodeChecker>> code_checker(std::string_view) override {
        return fail(CatalogError::database(std::string(kReadOnly)));
    }
    CatalogResult<import::MetadataWriteResult> write_media_metadata(const import::MetadataWriteRequest&) override {
        return fail(CatalogError::database(std::string(kReadOnly)));
    }
    // The external data lives in the database: no folder, and every operation answers that
    // this catalog changes nothing.
    std::string data_import_path(std::string_view) override { return {}; }
    CatalogResult<std::vector<extdata::TableColumn>> date_columns(std::string_view) override {
        return fail(CatalogError::database(std::string(kReadOnly)));
    }
    CatalogResult<std::vector<extdata::CodeTrack>> existing_code_tracks(std::string_view,
                                                                        std::span<const extdata::CodeTrack>,
                                                                        std::string_view) override {
        return fail(CatalogError::database(std::string(kReadOnly)));
    }
    CatalogResult<extdata::KeyReader> key_reader(std::string_view, std::string_view) override {
        return fail(CatalogError::database(std::string(kReadOnly)));
    }
    CatalogResult<extdata::ExternalRowWritten> write_external_rows(const extdata::ExternalRowWrite&) override {
        return fail(CatalogError::database(std::string(kReadOnly)));
    }
    CatalogResult<std::vector<ColumnValues>> rows_changed_since(std::string_view, std::string_view,
                                                                const domain::DateTime&,
                                                                std::span<const extdata::ExportFilter>) override {
        return fail(CatalogError::database(std::string(kReadOnly)));
    }
    CatalogResult<std::vector<ColumnValues>> rows_changed_since_page(std::string_view, std::string_view,
                                                                     const domain::DateTime&,
                                                                     std::span<const extdata::ExportFilter>,
                                                                     std::int64_t, std::size_t) override {
        return fail(CatalogError::database(std::string(kReadOnly)));
    }
    // No list of the recycle bin here: the bin is a database table.
    bool recycle_bin_enabled() override { return false; }
    CatalogResult<std::vector<bool>> file_users(std::span<const std::string>, const std::optional<FileOwner>&) override {
        return fail(CatalogError::database(std::string(kReadOnly)));
    }
    CatalogResult<void> add_to_recycle_bin(std::span<const RecycleEntry>, std::string_view) override {
        return fail(CatalogError::database(std::string(kReadOnly)));
    }
    CatalogResult<std::vector<RecycleEntry>> recycle_bin_entries(const std::optional<std::vector<std::int64_t>>&,
                                                                 const std::optional<domain::DateTime>&) override {
        return std::vector<RecycleEntry>();
    }
    CatalogResult<std::uint64_t> remove_from_recycle_bin(std::span<const std::int64_t>, std::string_view) override {
        return fail(CatalogError::database(std::string(kReadOnly)));
    }
    std::vector<std::pair<std::string, std::string>> channels_owning_table(std::string_view) override { return {}; }

    // Setup: nothing served here, the area's read-only default answers.
    SetupAndUsers& setup() override { return setup_; }
    // Restores: no server to restore into, the area's read-only default answers.
    std::shared_ptr<SchemaSwap> schema_swap() override { return schema_swap_; }

    // Rules and filters.
    CatalogResult<std::optional<Filter>> read_filter(std::int64_t) override { return std::optional<Filter>(); }
    CatalogResult<std::optional<Rule>> read_rule(std::int64_t) override { return std::optional<Rule>(); }
    CatalogResult<EditOutcome> save_rule_or_filter(std::optional<std::int64_t>, const RuleOrFilter&,
                                                   std::string_view) override {
        return fail(CatalogError::database(std::string(kReadOnly)));
    }
    CatalogResult<std::vector<std::string>> distinct_values(std::string_view, std::span<const std::string>,
                                                            std::string_view, std::string_view,
                                                            std::uint64_t) override {
        return std::vector<std::string>();
    }
    CatalogResult<FilterPreview> apply_filter(std::string_view, std::string_view, std::span<const FilterDetail>,
                                              std::uint64_t) override {
        return fail(CatalogError::database(std::string(kReadOnly)));
    }
    CatalogResult<std::vector<IdText>> simple_filters(std::string_view) override { return std::vector<IdText>(); }
    CatalogResult<FilterDetailChoices> filter_detail_choices(std::string_view, std::string_view,
                                                             std::optional<std::int64_t>) override {
        return FilterDetailChoices();
    }
    CatalogResult<FilterSheetLists> filter_sheet_lists(std::string_view) override {
        return fail(CatalogError::database(std::string(kReadOnly)));
    }
    CatalogResult<std::optional<std::map<std::string, domain::Value>>> read_fields(std::string_view table,
                                                                                   std::int64_t) override {
        return fail(CatalogError::unknown_table(std::string(table)));
    }
    CatalogResult<std::optional<TableRows>> channel_table_rows(std::string_view,
                                                               const std::optional<ChannelRows>&) override {
        return std::optional<TableRows>();
    }
    TableRowsReader table_rows_reader() override {
        return [](std::string_view, const std::optional<ChannelRows>&) -> CatalogResult<std::optional<TableRows>> {
            return std::optional<TableRows>();
        };
    }
    // Its tables take no filter tree.
    CatalogResult<std::vector<TreeBranch>> filter_tree(std::string_view, std::string_view) override {
        return std::vector<TreeBranch>();
    }
    CatalogResult<std::optional<std::vector<std::int64_t>>> filter_ids(std::string_view table, std::string_view,
                                                                     std::span<const TreePick>) override;

    // Clocks, templates, compositions, manual playlists: they live in the database only, so
    // nothing is found, every list is empty, and every change is refused, as are the
    // channel-copy options (a copy between channels needs the database too).
    CatalogResult<std::optional<ClockRead>> read_clock(std::int64_t) override { return std::optional<ClockRead>(); }
    CatalogResult<std::optional<ClockFull>> read_clock_full(std::int64_t) override {
        return std::optional<ClockFull>();
    }
    CatalogResult<std::optional<ClockFull>> read_show_clock(std::int64_t) override {
        return std::optional<ClockFull>();
    }
    CatalogResult<std::vector<ClockRecord>> clocks_of_channels(std::span<const std::string>) override {
        return std::vector<ClockRecord>();
    }
    CatalogResult<std::vector<ClockElementOf>> clock_elements_of(std::span<const std::int64_t>) override {
        return std::vector<ClockElementOf>();
    }
    CatalogResult<ClockChoices> clock_choices(std::string_view) override { return ClockChoices{}; }
    CatalogResult<std::vector<RowMap>> clock_element_refs(std::string_view, std::span<const std::int64_t>) override {
        return std::vector<RowMap>();
    }
    CatalogResult<std::int64_t> time_signal_length(std::string_view) override { return std::int64_t{0}; }
    CatalogResult<std::map<std::int64_t, std::string>> clock_names(std::span<const std::int64_t>) override {
        return std::map<std::int64_t, std::string>();
    }
    CatalogResult<std::vector<PlaylistRadioFile>> playlist_radio_files(std::string_view, domain::Date) override {
        return std::vector<PlaylistRadioFile>();
    }
    CatalogResult<std::optional<TemplateRecord>> read_template(std::int64_t) override {
        return std::optional<TemplateRecord>();
    }
    CatalogResult<std::vector<ClockSummary>> clock_summaries(std::span<const std::int64_t>) override {
        return std::vector<ClockSummary>();
    }
    CatalogResult<std::int64_t> save_template(const TemplateRecord&, std::string_view,
                                              const domain::DateTime&) override {
        return fail(CatalogError::database(std::string(kReadOnly)));
    }
    CatalogResult<std::vector<std::int64_t>> save_template_week(std::string_view, std::span<const TemplateRow>,
                                                                std::span<const std::int64_t>, std::string_view,
                                                                std::int64_t, const domain::DateTime&) override {
        return fail(CatalogError::database(std::string(kReadOnly)));
    }
    CatalogResult<std::optional<CompositionRecord>> read_composition(std::int64_t) override {
        return std::optional<CompositionRecord>();
    }
    CatalogResult<CompositionSaveOutcome> save_composition(const CompositionSave&) override {
        return fail(CatalogError::database(std::string(kReadOnly)));
    }
    CatalogResult<std::optional<ManualPlaylistRecord>> read_manual_playlist(std::int64_t) override {
        return std::optional<ManualPlaylistRecord>();
    }
    CatalogResult<std::optional<std::int64_t>> find_manual_playlist(std::string_view, std::string_view) override {
        return std::optional<std::int64_t>();
    }
    CatalogResult<std::vector<RowMap>> segments_of(std::span<const std::int64_t>) override {
        return std::vector<RowMap>();
    }
    CatalogResult<ManualPlaylistSaveOutcome> save_manual_playlist(const ManualPlaylistSave&) override {
        return fail(CatalogError::database(std::string(kReadOnly)));
    }
    // No channels here, but the editors may open: the plain settings.
    std::optional<ChannelTimeCorrection> time_correction(std::string_view) override { return ChannelTimeCorrection{}; }
    CatalogResult<std::vector<UserClockRight>> clock_users(std::optional<std::int64_t>, std::string_view) override {
        return std::vector<UserClockRight>();
    }
    CatalogResult<std::vector<std::int64_t>> user_editable_clocks(std::string_view) override {
        return std::vector<std::int64_t>();
    }
    CatalogResult<PeerChannels> peer_channels(std::string_view) override {
        return fail(CatalogError::database(std::string(kReadOnly)));
    }
    CatalogResult<TableCopyOutcome> copy_channel_table(const TableCopyRequest&, chcopy::IdMap&) override {
        return fail(CatalogError::database(std::string(kReadOnly)));
    }
    CatalogResult<TableCopier> table_copier() override { return fail(CatalogError::database(std::string(kReadOnly))); }
    // Nothing here was ever sent: no copies, and none is made.
    CatalogResult<std::vector<SentCopy>> find_sent_copy(std::string_view, std::string_view,
                                                        std::span<const std::int64_t>,
                                                        std::span<const std::string>) override {
        return std::vector<SentCopy>();
    }
    CatalogResult<SendOutcome> send_element(const SendRequest&) override {
        return fail(CatalogError::database(std::string(kReadOnly)));
    }
    CatalogResult<std::int64_t> save_clock(const ClockRecord&, std::string_view, std::span<const UserClockRight>,
                                           const domain::DateTime&) override {
        return fail(CatalogError::database(std::string(kReadOnly)));
    }
    CatalogResult<std::vector<std::int64_t>> save_clock_elements(std::string_view,
                                                                 std::span<const ClockElementRecord>,
                                                                 std::string_view, std::int64_t,
                                                                 const domain::DateTime&, ClockKind) override {
        return fail(CatalogError::database(std::string(kReadOnly)));
    }
    CatalogResult<std::int64_t> copy_clock(std::int64_t, std::string_view, std::string_view,
                                           const domain::DateTime&) override {
        return fail(CatalogError::database(std::string(kReadOnly)));
    }

    // Playlists and generation data: no element rows, colour rules, sources or templates.
    CatalogResult<std::vector<RowMap>> rows_by_column(std::string_view, std::string_view,
                                                      std::span<const std::int64_t>) override {
        return std::vector<RowMap>();
    }
    CatalogResult<std::vector<ElementFile>> element_files(std::span<const TableIds>) override {
        return std::vector<ElementFile>();
    }
    CatalogResult<std::vector<RowMap>> find_by_keys(std::string_view, std::string_view, const ElementKeys&,
                                                    bool) override {
        return std::vector<RowMap>();
    }
    CatalogResult<std::vector<RowMap>> rows_in_category(std::string_view, std::string_view,
                                                        std::string_view) override {
        return std::vector<RowMap>();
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

    // -- The generator's inputs, its play history, artists and packets, and its logs.
    // No channels, no element rows and no plays here; a log would need the database.
    std::optional<ChannelRefs> ref_channels(std::string_view) override { return std::nullopt; }
    db::LiteralEscapes literal_escapes() const override { return db::LiteralEscapes::Backslash; }
    CatalogResult<std::vector<RowMap>> visible_rows(std::string_view, std::span<const std::string>,
                                                    const FilterCondition&) override {
        return std::vector<RowMap>();
    }
    CatalogResult<std::vector<ConditionRow>> visible_rows_of_conditions(std::string_view, std::span<const std::string>,
                                                                        std::span<const FilterCondition>) override {
        return std::vector<ConditionRow>();
    }
    CatalogResult<std::vector<RowMap>> rows_of_channels(std::string_view, std::span<const std::string>) override {
        return std::vector<RowMap>();
    }
    CatalogResult<std::vector<TemplateName>> templates_of_type(std::span<const std::string>) override {
        return std::vector<TemplateName>();
    }
    CatalogResult<AiredPoint> last_transmitted(std::string_view) override { return AiredPoint{}; }
    CatalogResult<std::vector<HistoryRecord>> transmitted_history(std::string_view, std::string_view,
                                                                  const domain::Date&, const domain::Date&,
                                                                  PlayElements) override {
        return std::vector<HistoryRecord>();
    }
    CatalogResult<std::vector<HistoryRecord>> scheduled_history(std::string_view, std::string_view,
                                                                const domain::Date&, const domain::Date&,
                                                                const domain::Date&, const AiredPoint&,
                                                                PlayElements) override {
        return std::vector<HistoryRecord>();
    }
    CatalogResult<std::vector<ElementRow>> elements_by_id(std::string_view, std::span<const std::int64_t>) override {
        return std::vector<ElementRow>();
    }
    CatalogResult<std::map<std::int64_t, LastPlayInfo>> last_plays(std::string_view, std::string_view,
                                                                   std::span<const std::int64_t>,
                                                                   const AiredPoint&,
                                                                   const ReplacedDay& = {}) override {
        return std::map<std::int64_t, LastPlayInfo>();
    }
    CatalogResult<std::vector<SongArtist>> song_artists(std::span<const std::int64_t>) override {
        return std::vector<SongArtist>();
    }
    CatalogResult<std::vector<ArtistSongRow>> songs_of_artists(std::span<const std::string>,
                                                               std::span<const std::string>) override {
        return std::vector<ArtistSongRow>();
    }
    CatalogResult<std::vector<ArtistPacketRow>> artist_packets(std::span<const std::string>) override {
        return std::vector<ArtistPacketRow>();
    }
    CatalogResult<std::vector<SongPacketRow>> song_packets(std::span<const std::string>) override {
        return std::vector<SongPacketRow>();
    }
    CatalogResult<void> save_generation_log(const domain::Date&, std::span<const GenerationLogEntry>, std::int64_t,
                                            const domain::Date&) override {
        return fail(CatalogError::database(std::string(kReadOnly)));
    }
    CatalogResult<std::optional<std::string>> generation_log(std::string_view) override {
        return std::optional<std::string>();
    }


private:
    ReadOnlySetup setup_;
    std::shared_ptr<ReadOnlySchemaSwap> schema_swap_ = std::make_shared<ReadOnlySchemaSwap>();
    // The first table whose name equals the asked one with ASCII case folded.
    const StoredTable* find(std::string_view name) const;

    std::vector<StoredTable> tables_;
    MemoryUsers users_;
};

}  // namespace nuv::catalog::memory
