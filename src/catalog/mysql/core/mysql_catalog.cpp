#include "catalog/mysql/core/mysql_catalog.hpp"

#include "catalog/channels/channel_refs.hpp"
#include "catalog/mysql/clock_db/clock_choices.hpp"
#include "catalog/mysql/clock_db/clock_copy.hpp"
#include "catalog/mysql/clock_db/clock_element_refs.hpp"
#include "catalog/mysql/clock_db/clock_reading.hpp"
#include "catalog/mysql/clock_db/clock_rights.hpp"
#include "catalog/mysql/clock_db/clock_save.hpp"
#include "catalog/mysql/clock_db/element_rows.hpp"
#include "catalog/mysql/clock_db/hour_clocks.hpp"
#include "catalog/mysql/chcopy_db/channel_copy.hpp"
#include "catalog/mysql/send_db/send_element.hpp"
#include "catalog/mysql/send_db/sent_copy.hpp"
#include "catalog/mysql/clock_db/peer_channels.hpp"
#include "catalog/mysql/clock_db/show_clocks.hpp"
#include "catalog/mysql/clock_db/time_signals.hpp"
#include "catalog/mysql/composition_db/composition_reading.hpp"
#include "catalog/mysql/composition_db/composition_save.hpp"
#include "catalog/mysql/core/channel_rules.hpp"
#include "catalog/mysql/core/table_names.hpp"
#include "catalog/mysql/core/users.hpp"
#include "catalog/mysql/daily_db/carried_edits.hpp"
#include "catalog/mysql/daily_db/channel_settings.hpp"
#include "catalog/mysql/daily_db/day_exports.hpp"
#include "catalog/mysql/daily_db/day_notices.hpp"
#include "catalog/mysql/daily_db/day_rows.hpp"
#include "catalog/mysql/daily_db/day_save.hpp"
#include "catalog/mysql/daily_db/day_status.hpp"
#include "catalog/mysql/daily_db/element_lookups.hpp"
#include "catalog/mysql/daily_db/filter_lookups.hpp"
#include "catalog/mysql/daily_db/media_files.hpp"
#include "catalog/mysql/extdata_db/extdata_ops.hpp"
#include "catalog/mysql/daily_db/reference_tables.hpp"
#include "catalog/mysql/delete_db/delete_elements.hpp"
#include "catalog/mysql/import_db/code_checker.hpp"
#include "catalog/mysql/import_db/media_import_ops.hpp"
#include "catalog/mysql/recycle_db/recycle_bin.hpp"
#include "catalog/mysql/history_db/history_reads.hpp"
#include "catalog/mysql/tree_db/list_tree.hpp"
#include "catalog/mysql/filter_db/distinct_values.hpp"
#include "catalog/mysql/filter_db/filter_apply.hpp"
#include "catalog/mysql/filter_db/filter_choices.hpp"
#include "catalog/mysql/filter_db/filter_storage.hpp"
#include "catalog/mysql/filter_db/record_save.hpp"
#include "catalog/mysql/filter_db/rule_storage.hpp"
#include "catalog/mysql/filter_db/table_rows.hpp"
#include "catalog/mysql/generation_db/artists_and_packets.hpp"
#include "catalog/mysql/generation_db/generation_logs.hpp"
#include "catalog/mysql/generation_db/generator_history.hpp"
#include "catalog/mysql/generation_db/generator_inputs.hpp"
#include "catalog/mysql/manualpl_db/channel_timing.hpp"
#include "catalog/mysql/manualpl_db/manual_playlist_reading.hpp"
#include "catalog/mysql/manualpl_db/manual_playlist_save.hpp"
#include "catalog/mysql/multi_db/edit_elements.hpp"
#include "catalog/mysql/packet_db/packets.hpp"
#include "catalog/mysql/plupdate_db/playlist_rewrites.hpp"
#include "catalog/mysql/sheet_db/clips_sources_automations.hpp"
#include "catalog/mysql/sheet_db/commercials_of_day.hpp"
#include "catalog/mysql/sheet_db/element_codes.hpp"
#include "catalog/mysql/sheet_db/element_reader.hpp"
#include "catalog/mysql/sheet_db/element_save.hpp"
#include "catalog/mysql/sheet_db/field_value_lists.hpp"
#include "catalog/mysql/sheet_db/new_element.hpp"
#include "catalog/mysql/sheet_db/pickers.hpp"
#include "catalog/mysql/sheet_db/sheet_choices.hpp"
#include "catalog/mysql/table_db/table_reader.hpp"
#include "catalog/mysql/template_db/template_storage.hpp"
#include "catalog/tables/detail_tables.hpp"
#include "db/locks.hpp"
#include "db/row_values.hpp"
#include "domain/text.hpp"

#include <fmt/format.h>


namespace nuv::catalog::mysql {

MysqlCatalog::MysqlCatalog(Backend::Parts parts, ChannelScope scope)
    : backend_(std::move(parts)), scope_(std::move(scope)) {}

std::vector<TableInfo> MysqlCatalog::tables() const { return backend_.tables(); }

std::vector<ChannelChoice> MysqlCatalog::channel_choices() const {
    std::vector<ChannelChoice> choices = {{"ALL", "<Tutti>"}, {"CMN", "<Comune>"}};
    for (const auto& channel : backend_.channels()) choices.push_back({channel.acronym, channel.name});
    return choices;
}

std::string MysqlCatalog::current_channel() const { return scope_.code(); }

std::optional<ResolvedChannel> MysqlCatalog::resolve_channel(std::string_view channel) const {
    return backend_.resolve_channel(channel);
}

CatalogResult<grid::GridData> MysqlCatalog::read_table(std::string_view table, std::string_view channel) {
    NUV_TRY(check_table(backend_.tables(), table));
    return mysql::read_table(backend_, table, channel, std::nullopt);
}

CatalogResult<grid::GridData> MysqlCatalog::read_detail_table(std::string_view table, std::int64_t parent,
                                                              std::string_view channel) {
    const auto group = table_group_columns(table);
    if (!group) return fail(CatalogError::unknown_table(std::string(table)));
    if (!table_exists(backend_.prefix(), backend_.present_tables(), group->child_table))
        return fail(CatalogError::unknown_table(group->child_table));
    return mysql::read_table(backend_, group->child_table, channel, DetailKey{group->key_column, parent});
}

std::optional<domain::DateTime> MysqlCatalog::last_update(std::string_view table, std::string_view channel) {
    const auto& stamps = backend_.stamps().stamps(std::chrono::steady_clock::now(),
                                                  [this] { return db::last_update::read_all(backend_.pool()); });
    const std::string sql_table = fmt::format("{}_{}", backend_.prefix(), domain::ascii_lower(table));
    auto selection = mysql::resolve_channel(backend_.channels(), channel);
    if (!selection) return std::nullopt;
    if (selection->channel) return db::last_update::stamp_for(stamps, sql_table, selection->channel->acronym);
    return db::last_update::latest_for_table(stamps, sql_table);
}

std::optional<std::string> MysqlCatalog::source_path(std::int64_t source_id) {
    auto conn = backend_.pool().acquire();
    if (!conn) return std::nullopt;
    return mysql::source_path(**conn, backend_, source_id);
}

CatalogResult<std::optional<ElementRecord>> MysqlCatalog::read_element(std::string_view table, std::int64_t id,
                                                                       std::string_view channel) {
    return sheet_db::read_element(backend_, table, id, channel);
}

CatalogResult<ElementRecord> MysqlCatalog::new_element(const NewElementRequest& request) {
    return sheet_db::new_element(backend_, request);
}

// A record's lock names the record by its table's SQL name; a key names itself, with the id 1.
CatalogResult<LockOutcome> MysqlCatalog::lock_record(std::string_view table, std::int64_t id,
                                                     std::string_view lock_name) {
    return NUV_TRY(db::locks::lock(backend_.pool(), table_name(table), id, lock_name));
}

void MysqlCatalog::unlock_record(std::string_view table, std::int64_t id, std::string_view lock_name) {
    (void)db::locks::unlock(backend_.pool(), table_name(table), id, lock_name);
}

void MysqlCatalog::unlock_records(std::string_view table, std::span<const std::int64_t> ids,
                                  std::string_view lock_name) {
    (void)db::locks::unlock_many(backend_.pool(), table_name(table), ids, lock_name);
}

CatalogResult<LockOutcome> MysqlCatalog::lock_key(std::string_view key, std::string_view lock_name) {
    return NUV_TRY(db::locks::lock(backend_.pool(), key, 1, lock_name));
}

void MysqlCatalog::unlock_key(std::string_view key, std::string_view lock_name) {
    (void)db::locks::unlock(backend_.pool(), key, 1, lock_name);
}

void MysqlCatalog::release_locks(std::string_view lock_name) {
    (void)db::locks::unlock_all(backend_.pool(), lock_name);
}

CatalogResult<std::string> MysqlCatalog::last_code() {
    return NUV_TRY(db::with_connection(backend_.pool(), [&](db::Connection& conn) {
        return sheet_db::read_last_code(conn, table_name("parameters"));
    }));
}

CatalogResult<void> MysqlCatalog::set_last_code(std::string_view code, std::string_view lock_name) {
    db::PooledConnection conn = NUV_TRY(backend_.pool().acquire());
    if (!NUV_TRY(sheet_db::store_last_code(*conn, table_name("parameters"), code, lock_name)))
        return fail(CatalogError::database("ultimo codice in uso da un altro computer, riprovare"));
    return {};
}

CatalogResult<EditOutcome> MysqlCatalog::save_element(const ElementSave& request) {
    return sheet_db::save_element(backend_, request);
}

CatalogResult<EditOutcome> MysqlCatalog::edit_elements(const ElementsEdit& request) {
    return multi_db::edit_elements(backend_, request);
}

SheetChoices MysqlCatalog::sheet_choices(std::string_view table, std::string_view channel,
                                         const sheet::SheetLayout& layout) {
    return sheet_db::sheet_choices(backend_, table, channel, layout);
}

FieldValueLists MysqlCatalog::field_values(std::string_view setup_table, std::string_view channel) {
    return sheet_db::field_values(backend_, setup_table, channel);
}

CatalogResult<std::vector<PickElement>> MysqlCatalog::pick_elements(std::string_view table, std::string_view channel,
                                                                    std::string_view text, std::uint32_t limit) {
    return sheet_db::pick_elements(backend_, table, channel, text, limit);
}

CatalogResult<std::optional<SongPacketRecord>> MysqlCatalog::song_packet(std::int64_t song, std::string_view channel) {
    return packet_db::song_packet(backend_, song, channel);
}

CatalogResult<std::vector<std::string>> MysqlCatalog::save_song_packet(std::int64_t song, std::string_view channel,
                                                                       std::span<const std::int64_t> similar,
                                                                       std::string_view updater) {
    return packet_db::save_song_packet(backend_, song, channel, similar, updater);
}

CatalogResult<std::optional<ArtistPacket>> MysqlCatalog::read_artist_packet(std::int64_t id, std::string_view channel) {
    return packet_db::read_artist_packet(backend_, id, channel);
}

CatalogResult<std::vector<std::string>> MysqlCatalog::artist_names(std::string_view channel) {
    return packet_db::artist_names(backend_, channel);
}

CatalogResult<std::int64_t> MysqlCatalog::save_artist_packet(const ArtistPacket& packet, std::string_view channel,
                                                             std::string_view updater) {
    return packet_db::save_artist_packet(backend_, packet, channel, updater);
}

CatalogResult<PacketsDeleted> MysqlCatalog::delete_packets(std::string_view table, std::span<const std::int64_t> ids,
                                                           std::string_view channel, std::string_view updater) {
    return packet_db::delete_packets(backend_, table, ids, channel, updater);
}

CatalogResult<std::vector<PacketSong>> MysqlCatalog::search_songs(std::string_view channel, std::string_view text,
                                                                  std::uint32_t limit) {
    return sheet_db::search_songs(backend_, channel, text, limit);
}

CatalogResult<std::vector<SplitClip>> MysqlCatalog::split_clips(std::string_view channel) {
    return sheet_db::split_clips(backend_, channel);
}

CatalogResult<std::vector<AutomationList>> MysqlCatalog::automations() { return sheet_db::automations(backend_); }

CatalogResult<ChannelAutomations> MysqlCatalog::channel_automations(std::string_view channel) {
    return sheet_db::channel_automations(backend_, channel);
}

std::vector<MediaSource> MysqlCatalog::media_sources() { return sheet_db::media_sources(backend_); }

CatalogResult<std::optional<CommercialSchedule>> MysqlCatalog::commercial_schedule(std::string_view channel,
                                                                                  domain::Date day) {
    return sheet_db::read_commercial_schedule(backend_, channel, day);
}

CatalogResult<DeleteOutcome> MysqlCatalog::delete_elements(const DeleteRequest& request) {
    return mysql::delete_elements(backend_, request);
}

CatalogResult<std::vector<import::MediaConversionRecord>> MysqlCatalog::media_conversions() {
    return import_db::media_conversions(backend_);
}

CatalogResult<std::optional<std::int64_t>> MysqlCatalog::find_by_file(std::string_view table,
                                                                      std::string_view file_name,
                                                                      std::string_view source,
                                                                      std::string_view channel) {
    return import_db::find_by_file(backend_, table, file_name, source, channel);
}

std::string MysqlCatalog::table_channel(std::string_view table, std::string_view channel) {
    return import_db::table_channel(backend_, table, channel);
}

CatalogResult<std::vector<std::string>> MysqlCatalog::existing_codes(std::string_view table,
                                                                     std::span<const std::string> codes,
                                                                     std::string_view channel) {
    return import_db::existing_codes(backend_, table, codes, channel);
}

std::string MysqlCatalog::adv_import_path(std::string_view channel) {
    return import_db::adv_import_path(backend_, channel);
}

CatalogResult<std::unique_ptr<import::CodeChecker>> MysqlCatalog::code_checker(std::string_view table) {
    return import_db::code_checker(backend_, table);
}

CatalogResult<import::MetadataWriteResult> MysqlCatalog::write_media_metadata(
    const import::MetadataWriteRequest& request) {
    return import_db::write_media_metadata(backend_, request);
}

std::string MysqlCatalog::data_import_path(std::string_view channel) {
    return extdata_db::data_import_path(backend_, channel);
}

CatalogResult<std::vector<extdata::TableColumn>> MysqlCatalog::date_columns(std::string_view table) {
    return extdata_db::date_columns(backend_, table);
}

CatalogResult<std::vector<extdata::CodeTrack>> MysqlCatalog::existing_code_tracks(
    std::string_view table, std::span<const extdata::CodeTrack> keys, std::string_view channel) {
    return extdata_db::existing_code_tracks(backend_, table, keys, channel);
}

CatalogResult<extdata::KeyReader> MysqlCatalog::key_reader(std::string_view table, std::string_view channel) {
    return extdata_db::key_reader(backend_, table, channel);
}

CatalogResult<extdata::ExternalRowWritten> MysqlCatalog::write_external_rows(const extdata::ExternalRowWrite& request) {
    return extdata_db::write_external_rows(backend_, request);
}

CatalogResult<std::vector<ColumnValues>> MysqlCatalog::rows_changed_since(
    std::string_view table, std::string_view channel, const domain::DateTime& since,
    std::span<const extdata::ExportFilter> filters) {
    return extdata_db::rows_changed_since(backend_, table, channel, since, filters);
}

CatalogResult<std::vector<ColumnValues>> MysqlCatalog::rows_changed_since_page(
    std::string_view table, std::string_view channel, const domain::DateTime& since,
    std::span<const extdata::ExportFilter> filters, std::int64_t after_id, std::size_t limit) {
    return extdata_db::rows_changed_since_page(backend_, table, channel, since, filters, after_id, limit);
}

bool MysqlCatalog::recycle_bin_enabled() { return recycle_db::recycle_bin_enabled(backend_); }

CatalogResult<std::vector<bool>> MysqlCatalog::file_users(std::span<const std::string> files,
                                                          const std::optional<FileOwner>& exclusion) {
    return recycle_db::file_users(backend_, files, exclusion, [this](std::int64_t source) { return source_path(source); });
}

CatalogResult<void> MysqlCatalog::add_to_recycle_bin(std::span<const RecycleEntry> entries,
                                                     std::string_view update_name) {
    return recycle_db::add_to_recycle_bin(backend_, entries, update_name);
}

CatalogResult<std::vector<RecycleEntry>> MysqlCatalog::recycle_bin_entries(
    const std::optional<std::vector<std::int64_t>>& ids, const std::optional<domain::DateTime>& older_than) {
    return recycle_db::recycle_bin_entries(backend_, ids, older_than);
}

CatalogResult<std::uint64_t> MysqlCatalog::remove_from_recycle_bin(std::span<const std::int64_t> ids,
                                                                   std::string_view update_name) {
    return recycle_db::remove_from_recycle_bin(backend_, ids, update_name);
}

std::vector<std::pair<std::string, std::string>> MysqlCatalog::channels_owning_table(std::string_view table) {
    return recycle_db::channels_owning_table(backend_, table);
}

std::string MysqlCatalog::translate(std::string_view text) const { return backend_.translate(text); }

std::string MysqlCatalog::table_name(std::string_view table) const {
    return fmt::format("{}_{}", backend_.prefix(), domain::ascii_lower(table));
}

bool MysqlCatalog::table_uses_file(std::string_view table, std::string_view file_name) {
    if (!check_table(backend_.tables(), table)) return false;
    auto count = db::with_connection(backend_.pool(), [&](db::Connection& conn) {
        return conn.query_i64(fmt::format("SELECT COUNT(*) FROM {} WHERE Filename=? OR Filename LIKE ?",
                                          table_sql_name(backend_.prefix(), domain::ascii_lower(table))),
                              {file_name, file_name_pattern(file_name)});
    });
    return count && count->value_or(0) > 0;
}

CatalogResult<std::optional<Filter>> MysqlCatalog::read_filter(std::int64_t id) {
    return filter_db::load_filter(backend_, id);
}

CatalogResult<std::optional<Rule>> MysqlCatalog::read_rule(std::int64_t id) { return filter_db::read_rule(backend_, id); }

CatalogResult<EditOutcome> MysqlCatalog::save_rule_or_filter(std::optional<std::int64_t> id, const RuleOrFilter& record,
                                                             std::string_view computer) {
    return filter_db::save_rule_or_filter_body(backend_, id, record, computer);
}

CatalogResult<std::vector<std::string>> MysqlCatalog::distinct_values(std::string_view channel,
                                                                      std::span<const std::string> tables,
                                                                      std::string_view field, std::string_view search,
                                                                      std::uint64_t limit) {
    return filter_db::field_values(backend_, channel, tables, field, search, limit);
}

CatalogResult<FilterPreview> MysqlCatalog::apply_filter(std::string_view channel, std::string_view table,
                                                        std::span<const FilterDetail> details, std::uint64_t preview) {
    return filter_db::apply_filter(backend_, channel, table, details, preview);
}

CatalogResult<std::vector<IdText>> MysqlCatalog::simple_filters(std::string_view channel) {
    return filter_db::simple_filters(backend_, channel);
}

CatalogResult<FilterDetailChoices> MysqlCatalog::filter_detail_choices(std::string_view channel,
                                                                       std::string_view table,
                                                                       std::optional<std::int64_t> editing) {
    return filter_db::filter_detail_choices(backend_, channel, table, editing);
}

CatalogResult<FilterSheetLists> MysqlCatalog::filter_sheet_lists(std::string_view channel) {
    return filter_db::filter_sheet_lists(backend_, channel);
}

CatalogResult<std::optional<std::map<std::string, domain::Value>>> MysqlCatalog::read_fields(std::string_view table,
                                                                                             std::int64_t id) {
    return filter_db::read_fields(backend_, table, id);
}

CatalogResult<std::optional<TableRows>> MysqlCatalog::channel_table_rows(std::string_view table,
                                                                         const std::optional<ChannelRows>& channel) {
    return filter_db::channel_table_rows(backend_, table, channel);
}

TableRowsReader MysqlCatalog::table_rows_reader() { return filter_db::table_rows_reader(backend_); }

CatalogResult<std::vector<TreeBranch>> MysqlCatalog::filter_tree(std::string_view table, std::string_view channel) {
    return tree_db::filter_tree(backend_, table, channel);
}

CatalogResult<std::optional<std::vector<std::int64_t>>> MysqlCatalog::filter_ids(std::string_view table,
                                                                                std::string_view channel,
                                                                                std::span<const TreePick> picks) {
    return tree_db::filter_ids(backend_, table, channel, picks);
}

CatalogResult<std::optional<ClockRead>> MysqlCatalog::read_clock(std::int64_t id) {
    return clock_db::read_clock(backend_, id);
}

CatalogResult<std::optional<ClockFull>> MysqlCatalog::read_clock_full(std::int64_t id) {
    return clock_db::read_clock_body(backend_, id);
}

CatalogResult<std::optional<ClockFull>> MysqlCatalog::read_show_clock(std::int64_t id) {
    return clock_db::read_show_clock(backend_, id);
}

CatalogResult<std::vector<ClockRecord>> MysqlCatalog::clocks_of_channels(std::span<const std::string> channels) {
    return clock_db::clocks_of_channels(backend_, channels);
}

CatalogResult<std::vector<ClockElementOf>> MysqlCatalog::clock_elements_of(std::span<const std::int64_t> clocks) {
    return clock_db::clock_elements_of(backend_, clocks);
}

CatalogResult<ClockChoices> MysqlCatalog::clock_choices(std::string_view channel) {
    return clock_db::clock_choices(backend_, channel);
}

CatalogResult<std::vector<RowMap>> MysqlCatalog::clock_element_refs(std::string_view table,
                                                                    std::span<const std::int64_t> ids) {
    return clock_db::clock_element_refs(backend_, table, ids);
}

CatalogResult<std::int64_t> MysqlCatalog::time_signal_length(std::string_view category) {
    return clock_db::time_signal_length(backend_, category);
}

CatalogResult<std::map<std::int64_t, std::string>> MysqlCatalog::clock_names(std::span<const std::int64_t> ids) {
    return clock_db::clock_names(backend_, ids);
}

CatalogResult<std::vector<PlaylistRadioFile>> MysqlCatalog::playlist_radio_files(std::string_view channel,
                                                                                 domain::Date day) {
    return clock_db::playlist_radio_files(backend_, channel, day);
}

CatalogResult<std::optional<TemplateRecord>> MysqlCatalog::read_template(std::int64_t id) {
    return template_db::read_template(backend_, id);
}

CatalogResult<std::vector<ClockSummary>> MysqlCatalog::clock_summaries(std::span<const std::int64_t> ids) {
    return template_db::clock_summaries(backend_, ids);
}

CatalogResult<std::int64_t> MysqlCatalog::save_template(const TemplateRecord& head, std::string_view update_name,
                                                        const domain::DateTime& now) {
    return template_db::save_template(backend_, head, update_name, now);
}

CatalogResult<std::vector<std::int64_t>> MysqlCatalog::save_template_week(std::string_view channel,
                                                                          std::span<const TemplateRow> rows,
                                                                          std::span<const std::int64_t> stored_ids,
                                                                          std::string_view update_name,
                                                                          std::int64_t template_id,
                                                                          const domain::DateTime& now) {
    return template_db::save_template_week(backend_, channel, rows, stored_ids, update_name, template_id, now);
}

CatalogResult<std::optional<CompositionRecord>> MysqlCatalog::read_composition(std::int64_t id) {
    return composition_db::read_composition(backend_, id);
}

CatalogResult<CompositionSaveOutcome> MysqlCatalog::save_composition(const CompositionSave& save) {
    return composition_db::save_composition(backend_, save);
}

CatalogResult<std::optional<ManualPlaylistRecord>> MysqlCatalog::read_manual_playlist(std::int64_t id) {
    return manualpl_db::read_manual_playlist(backend_, id);
}

CatalogResult<std::optional<std::int64_t>> MysqlCatalog::find_manual_playlist(std::string_view channel,
                                                                               std::string_view description) {
    return manualpl_db::find_manual_playlist(backend_, channel, description);
}

CatalogResult<std::vector<RowMap>> MysqlCatalog::segments_of(std::span<const std::int64_t> programs) {
    return manualpl_db::segments_of(backend_, programs);
}

CatalogResult<ManualPlaylistSaveOutcome> MysqlCatalog::save_manual_playlist(const ManualPlaylistSave& save) {
    return manualpl_db::save_manual_playlist(backend_, save);
}

std::optional<ChannelTimeCorrection> MysqlCatalog::time_correction(std::string_view channel) {
    return manualpl_db::time_correction(backend_, channel);
}

CatalogResult<std::vector<UserClockRight>> MysqlCatalog::clock_users(std::optional<std::int64_t> clock,
                                                                     std::string_view channel) {
    return clock_db::clock_users(backend_, clock, channel);
}

CatalogResult<std::vector<std::int64_t>> MysqlCatalog::user_editable_clocks(std::string_view user) {
    return clock_db::user_editable_clocks(backend_, user);
}

CatalogResult<PeerChannels> MysqlCatalog::peer_channels(std::string_view channel) {
    return clock_db::peer_channels(backend_, channel);
}

CatalogResult<TableCopyOutcome> MysqlCatalog::copy_channel_table(const TableCopyRequest& request, chcopy::IdMap& map) {
    return chcopy_db::copy_channel_table(backend_, request, map);
}

CatalogResult<TableCopier> MysqlCatalog::table_copier() { return chcopy_db::table_copier(backend_); }
CatalogResult<std::vector<SentCopy>> MysqlCatalog::find_sent_copy(std::string_view source_table,
                                                                  std::string_view target_table,
                                                                  std::span<const std::int64_t> ids,
                                                                  std::span<const std::string> channels) {
    return send_db::find_sent_copy(backend_, source_table, target_table, ids, channels);
}

CatalogResult<SendOutcome> MysqlCatalog::send_element(const SendRequest& request) {
    return send_db::send_element(backend_, request);
}

CatalogResult<std::int64_t> MysqlCatalog::save_clock(const ClockRecord& head, std::string_view update_name,
                                                     std::span<const UserClockRight> rights,
                                                     const domain::DateTime& now) {
    return clock_db::save_clock(backend_, head, update_name, rights, now);
}

CatalogResult<std::vector<std::int64_t>> MysqlCatalog::save_clock_elements(
    std::string_view channel, std::span<const ClockElementRecord> elements, std::string_view update_name,
    std::int64_t owner, const domain::DateTime& now, ClockKind kind) {
    return clock_db::save_clock_elements(backend_, channel, elements, update_name, owner, now, kind);
}

CatalogResult<std::int64_t> MysqlCatalog::copy_clock(std::int64_t id, std::string_view channel,
                                                     std::string_view update_name, const domain::DateTime& now) {
    return clock_db::copy_clock(backend_, id, channel, update_name, now);
}

CatalogResult<std::vector<RowMap>> MysqlCatalog::rows_by_column(std::string_view table, std::string_view column,
                                                                std::span<const std::int64_t> values) {
    return daily_db::rows_by_column(backend_, table, column, values);
}

CatalogResult<std::vector<ElementFile>> MysqlCatalog::element_files(std::span<const TableIds> requests) {
    return daily_db::element_files(backend_, requests);
}

CatalogResult<std::vector<RowMap>> MysqlCatalog::find_by_keys(std::string_view channel, std::string_view table,
                                                              const ElementKeys& keys, bool include_common) {
    return daily_db::find_by_keys(backend_, channel, table, keys, include_common);
}

CatalogResult<std::vector<RowMap>> MysqlCatalog::rows_in_category(std::string_view channel, std::string_view table,
                                                                  std::string_view category) {
    return daily_db::rows_in_category(backend_, channel, table, category);
}

CatalogResult<std::vector<ColorRecord>> MysqlCatalog::colors() { return reference_tables::colors(backend_); }

CatalogResult<std::vector<SourceRecord>> MysqlCatalog::sources() { return reference_tables::sources(backend_); }

CatalogResult<std::vector<TemplateHourElement>> MysqlCatalog::template_hour_elements(std::string_view template_name,
                                                                                     std::string_view channel,
                                                                                     const domain::Date& date,
                                                                                     std::int64_t time_of_day_ms) {
    return reference_tables::template_hour_elements(backend_, template_name, channel, date, time_of_day_ms);
}

std::optional<ChannelPlaylistSettings> MysqlCatalog::playlist_settings(std::string_view channel) {
    return daily_db::playlist_settings(backend_, channel);
}

std::optional<ChannelAdvSettings> MysqlCatalog::adv_import_settings(std::string_view channel) {
    return daily_db::adv_import_settings(backend_, channel);
}

std::optional<PlaylistImportSettings> MysqlCatalog::playlist_import_settings(std::string_view channel) {
    return daily_db::playlist_import_settings(backend_, channel);
}

CatalogResult<std::vector<AlternativeRecord>> MysqlCatalog::alternatives(std::span<const std::string> channels) {
    return reference_tables::alternatives(backend_, channels);
}

std::optional<std::string> MysqlCatalog::calendar_events(std::string_view channel, const domain::Date& date) {
    return reference_tables::calendar_events(backend_, channel, date);
}

std::optional<std::int64_t> MysqlCatalog::find_command(std::string_view command, std::string_view channel,
                                                       const domain::Date& day) {
    return daily_db::find_command(backend_, command, channel, day);
}

CatalogResult<void> MysqlCatalog::delete_command(std::int64_t id) { return daily_db::delete_command(backend_, id); }

CatalogResult<std::vector<BlockBeginNote>> MysqlCatalog::block_begin_notes(std::string_view channel) {
    return daily_db::block_begin_notes(backend_, channel);
}

CatalogResult<std::vector<MirrorBlock>> MysqlCatalog::playlist_blocks(std::string_view channel,
                                                                      const domain::Date& first_day) {
    return daily_db::playlist_blocks(backend_, channel, first_day);
}

CatalogResult<void> MysqlCatalog::set_playlist_exported(std::string_view channel, const domain::Date& day,
                                                        const domain::DateTime& exported) {
    return daily_db::set_playlist_exported(backend_, channel, day, exported);
}

CatalogResult<void> MysqlCatalog::set_media_exist(std::string_view table, std::span<const std::int64_t> ids,
                                                  std::span<const std::int64_t> missing) {
    return daily_db::set_media_exist(backend_, table, ids, missing);
}

CatalogResult<std::vector<LogEntry>> MysqlCatalog::propagate_playlist_edit(std::string_view channel,
                                                                           const domain::Date& day,
                                                                           std::span<const DailyRow> rows,
                                                                           std::string_view update_name) {
    return daily_db::propagate_playlist_edit(backend_, channel, day, rows, update_name);
}

std::optional<std::int64_t> MysqlCatalog::default_source(std::string_view table, std::string_view channel) {
    return daily_db::default_source(backend_, table, channel);
}

// A channel's stored day.
CatalogResult<std::vector<DailyRow>> MysqlCatalog::read_playlist(std::string_view channel, const domain::Date& day) {
    return daily_db::read_playlist(backend_, channel, day);
}

CatalogResult<std::vector<RowMap>> MysqlCatalog::playlist_element_refs(std::string_view table,
                                                                       std::span<const std::int64_t> ids) {
    return daily_db::playlist_element_refs(backend_, table, ids);
}

CatalogResult<std::vector<PlaylistStatusRecord>> MysqlCatalog::playlist_statuses(std::string_view channel,
                                                                                 const domain::Date& first,
                                                                                 const domain::Date& last) {
    return daily_db::playlist_statuses(backend_, channel, first, last);
}

CatalogResult<PlaylistSaveOutcome> MysqlCatalog::save_playlist(const PlaylistSave& save) {
    return daily_db::save_playlist(backend_, save);
}

CatalogResult<std::int64_t> MysqlCatalog::delete_playlist(std::string_view channel, const domain::Date& day,
                                                          std::string_view updater) {
    return daily_db::delete_playlist(backend_, channel, day, updater);
}

// -- Filter and commercial lookups, the media file list, stored playlists after element changes.

CatalogResult<std::vector<FilterErrorCount>> MysqlCatalog::filter_error_counts(std::string_view channel,
                                                                               const domain::Date& first,
                                                                               const domain::Date& last,
                                                                               std::int64_t first_hour,
                                                                               std::uint64_t last_hour) {
    return daily_db::filter_error_counts(backend_, channel, first, last, first_hour, last_hour);
}

CatalogResult<FilterNames> MysqlCatalog::filter_names(std::span<const std::int64_t> ids) {
    return daily_db::filter_names(backend_, ids);
}

CatalogResult<std::vector<std::int64_t>> MysqlCatalog::replace_filters(std::span<const std::int64_t> ids) {
    return daily_db::replace_filters(backend_, ids);
}

CatalogResult<std::vector<std::string>> MysqlCatalog::commercial_codes(std::string_view channel,
                                                                       std::string_view category) {
    return daily_db::commercial_codes(backend_, channel, category);
}

CatalogResult<std::vector<CommercialCodeRecord>> MysqlCatalog::commercials_by_code(std::string_view channel,
                                                                                   std::span<const std::string> codes) {
    return daily_db::commercials_by_code(backend_, channel, codes);
}

CatalogResult<std::vector<MediaFileRow>> MysqlCatalog::media_file_list(std::optional<std::string_view> channel) {
    return daily_db::media_file_list(backend_, channel);
}

CatalogResult<MediaFilePage> MysqlCatalog::media_file_page(std::optional<std::string_view> channel,
                                                           const MediaFileCursor& from, std::size_t limit) {
    return daily_db::media_file_page(backend_, channel, from, limit);
}

bool MysqlCatalog::update_playlists_on_media_modified(std::string_view channel) {
    return plupdate_db::update_playlists_on_media_modified(backend_, channel);
}

CatalogResult<std::vector<ChannelDay>> MysqlCatalog::playlists_with_elements(std::string_view table,
                                                                             std::span<const std::int64_t> ids,
                                                                             const domain::Date& first_day) {
    return plupdate_db::playlists_with_elements(backend_, table, ids, first_day);
}

CatalogResult<ChangedDays> MysqlCatalog::refresh_playlist_segment(const SegmentRef& segment) {
    return plupdate_db::refresh_playlist_segment(backend_, segment);
}

CatalogResult<ChangedDays> MysqlCatalog::drop_removed_segments(std::string_view table, std::int64_t parent_id,
                                                               const domain::Date& first_day) {
    return plupdate_db::drop_removed_segments(backend_, table, parent_id, first_day);
}

CatalogResult<bool> MysqlCatalog::touch_playlist_status(const ChannelDay& day, const domain::DateTime& stamp) {
    return plupdate_db::touch_playlist_status(backend_, day, stamp);
}

// -- Play history and artists of the history view.

CatalogResult<std::vector<PlayHistoryRecord>> MysqlCatalog::play_history(const PlayHistoryQuery& query) {
    return history_db::play_history(backend_, query);
}

CatalogResult<ArtistSongs> MysqlCatalog::songs_sharing_artists(std::string_view channel, std::int64_t song_id,
                                                               std::string_view artist) {
    return history_db::songs_sharing_artists(backend_, channel, song_id, artist);
}

CatalogResult<std::map<std::int64_t, std::vector<std::string>>> MysqlCatalog::artists_by_song(
    std::span<const std::int64_t> song_ids) {
    return history_db::artists_by_song(backend_, song_ids);
}

std::int64_t MysqlCatalog::scheduler_color_timespan(std::string_view channel) {
    return history_db::scheduler_color_timespan(backend_, channel);
}

// -- The generator's inputs, its play history, artists and packets, and its logs.

std::optional<ChannelRefs> MysqlCatalog::ref_channels(std::string_view channel) {
    return generation_db::ref_channels(backend_, channel);
}

CatalogResult<std::vector<RowMap>> MysqlCatalog::visible_rows(std::string_view table,
                                                              std::span<const std::string> channels,
                                                              const FilterCondition& condition) {
    return generation_db::visible_rows(backend_, table, channels, condition);
}

CatalogResult<std::vector<ConditionRow>> MysqlCatalog::visible_rows_of_conditions(
    std::string_view table, std::span<const std::string> channels, std::span<const FilterCondition> conditions) {
    return generation_db::visible_rows_of_conditions(backend_, table, channels, conditions);
}

CatalogResult<std::vector<RowMap>> MysqlCatalog::rows_of_channels(std::string_view table,
                                                                  std::span<const std::string> channels) {
    return generation_db::rows_of_channels(backend_, table, channels);
}

CatalogResult<std::vector<TemplateName>> MysqlCatalog::templates_of_type(std::span<const std::string> channels) {
    return generation_db::templates_of_type(backend_, channels);
}

CatalogResult<AiredPoint> MysqlCatalog::last_transmitted(std::string_view channel) {
    return generation_db::last_transmitted(backend_, channel);
}

CatalogResult<std::vector<HistoryRecord>> MysqlCatalog::transmitted_history(std::string_view table,
                                                                            std::string_view channel,
                                                                            const domain::Date& first,
                                                                            const domain::Date& last,
                                                                            PlayElements elements) {
    return generation_db::transmitted_history(backend_, table, channel, first, last, elements);
}

CatalogResult<std::vector<HistoryRecord>> MysqlCatalog::scheduled_history(std::string_view table,
                                                                          std::string_view channel,
                                                                          const domain::Date& first,
                                                                          const domain::Date& last,
                                                                          const domain::Date& excluded,
                                                                          const AiredPoint& after,
                                                                          PlayElements elements) {
    return generation_db::scheduled_history(backend_, table, channel, first, last, excluded, after, elements);
}

CatalogResult<std::vector<ElementRow>> MysqlCatalog::elements_by_id(std::string_view table,
                                                                    std::span<const std::int64_t> ids) {
    return generation_db::elements_by_id(backend_, table, ids);
}

CatalogResult<std::map<std::int64_t, LastPlayInfo>> MysqlCatalog::last_plays(std::string_view table,
                                                                             std::string_view channel,
                                                                             std::span<const std::int64_t> ids,
                                                                             const AiredPoint& after,
                                                                             const ReplacedDay& replaced) {
    return generation_db::last_plays(backend_, table, channel, ids, after, replaced);
}

CatalogResult<std::vector<SongArtist>> MysqlCatalog::song_artists(std::span<const std::int64_t> songs) {
    return generation_db::song_artists(backend_, songs);
}

CatalogResult<std::vector<ArtistSongRow>> MysqlCatalog::songs_of_artists(std::span<const std::string> artists,
                                                                         std::span<const std::string> channels) {
    return generation_db::songs_of_artists(backend_, artists, channels);
}

CatalogResult<std::vector<ArtistPacketRow>> MysqlCatalog::artist_packets(std::span<const std::string> channels) {
    return generation_db::artist_packets(backend_, channels);
}

CatalogResult<std::vector<SongPacketRow>> MysqlCatalog::song_packets(std::span<const std::string> channels) {
    return generation_db::song_packets(backend_, channels);
}

CatalogResult<void> MysqlCatalog::save_generation_log(const domain::Date& day,
                                                      std::span<const GenerationLogEntry> entries,
                                                      std::int64_t kept_days, const domain::Date& today) {
    return generation_db::save_generation_log(backend_, day, entries, kept_days, today);
}

CatalogResult<std::optional<std::string>> MysqlCatalog::generation_log(std::string_view id) {
    return generation_db::generation_log(backend_, id);
}

std::string MysqlCatalog::database_name() const { return backend_.settings().schema; }

void MysqlCatalog::reload_channels() {
    if (auto channels = db::channels::load_channels(backend_.pool(), backend_.prefix()))
        backend_.set_channels(std::move(channels).value());
}

void MysqlCatalog::set_length_zeroes(bool length_zeroes) { backend_.set_length_zeroes(length_zeroes); }

std::optional<std::string> MysqlCatalog::ref_channel(std::string_view channel, std::string_view table) const {
    return backend_.ref_channel(channel, table);
}

CatalogResult<Connected> connect(db::DbSettings settings, ChannelScope scope, CatalogOptions options) {
    db::Pool pool = NUV_TRY(db::config::connect(settings));
    std::vector<db::Channel> channels = NUV_TRY(db::channels::load_channels(pool, settings.prefix));
    if (scope.kind() == ChannelScope::Kind::Channel) NUV_TRY(resolve_channel(channels, scope.acronym()));

    std::vector<std::string> present_tables;
    db::LiteralEscapes escapes = db::LiteralEscapes::Backslash;
    {
        db::PooledConnection conn = NUV_TRY(pool.acquire());
        // The pattern is spliced (SHOW takes no parameters) by the rule of the session that
        // reads it; every pooled session sets the same mode, so the rule is kept for the
        // other statements that splice literals.
        escapes = NUV_TRY(db::read_literal_escapes(*conn));
        db::Rows rows = NUV_TRY(conn->query(table_list_statement(settings.prefix, escapes)));
        for (db::Row row : rows) present_tables.push_back(domain::ascii_lower(db::column_text(row, db::ColumnRef(0)).value_or("")));
    }
    Connected connected;
    connected.catalog = std::make_unique<MysqlCatalog>(
        Backend::Parts{std::move(settings), std::move(pool), std::move(channels), std::move(present_tables),
                       std::move(options), escapes},
        std::move(scope));
    connected.warnings = compatibility_warnings(connected.catalog->backend());
    return connected;
}

std::vector<std::string> compatibility_warnings(Backend& backend) {
    std::vector<std::string> warnings;
    const std::string& prefix = backend.prefix();
    if (!table_exists(prefix, backend.present_tables(), "users"))
        warnings.push_back(fmt::format(
            "attenzione: la tabella {}_users non c'è: nessun utente, si entra senza login", prefix));
    auto conn = backend.pool().acquire();
    if (!conn) return warnings;
    if (table_exists(prefix, backend.present_tables(), "userrights")) {
        const auto odd = rights_read_as_full(**conn, fmt::format("{}_userrights", prefix));
        if (odd && !odd->empty())
            warnings.push_back(fmt::format("attenzione: {} diritti in {}_userrights hanno un valore diverso da 0, 1 "
                                           "e 2 e valgono come accesso pieno, per esempio {}",
                                           odd->size(), prefix, odd->front()));
    }
    const auto lock_table = (*conn)->query(fmt::format("SELECT 1 FROM {} LIMIT 0", db::locks::kTable));
    if (!lock_table && lock_table.error().has_sqlstate(db::kNoSuchTable))
        warnings.push_back(fmt::format("attenzione: la tabella {} non c'è: i record non vengono bloccati "
                                       "e due utenti possono modificare lo stesso elemento insieme",
                                       db::locks::kTable));
    return warnings;
}

}  // namespace nuv::catalog::mysql
