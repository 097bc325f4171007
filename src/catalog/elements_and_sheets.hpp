#pragma once
// The catalog's elements (the records of the library tables) and their sheets: reading one
// element with what hangs from it, the starting record of a new one with its code, the
// record locks that keep two editors apart, the last code of the code sequence, the save of
// one element and the change of many, the lists that fill a sheet, pickers and searches, split
// clips, sources and automations, song and artist packets, the commercial schedule of a day,
// and deletion. Records in catalog/elements/ (element_records, element_lists, deletion),
// catalog/sheet/sheet_lists.hpp, catalog/packets/ and catalog/commsched/.

#include "catalog/catalog_error.hpp"
#include "catalog/commsched/commercial_schedule.hpp"
#include "catalog/elements/deletion.hpp"
#include "catalog/elements/element_lists.hpp"
#include "catalog/elements/element_records.hpp"
#include "catalog/extdata/external_records.hpp"
#include "catalog/import/code_check.hpp"
#include "catalog/import/media_fields.hpp"
#include "catalog/import/metadata_document.hpp"
#include "catalog/packets/packet_records.hpp"
#include "catalog/recycle/bin_paths.hpp"
#include "catalog/sheet/sheet_layouts.hpp"
#include "catalog/sheet/sheet_lists.hpp"
#include "domain/date.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nuv::catalog {

class ElementsAndSheets {
public:
    // The element's row with its artists, events, segments, scheduling periods and packet;
    // none when no row of that id is in the channel's view (not an error).
    virtual CatalogResult<std::optional<ElementRecord>> read_element(std::string_view table, std::int64_t id,
                                                                     std::string_view channel) = 0;
    // The starting values of a new element of the table, with a new code; nothing is written
    // but the code sequence's last code.
    virtual CatalogResult<ElementRecord> new_element(const NewElementRequest& request) = 0;

    // Record locks, shared with the desktop program and the playout system: a lock names its
    // holder and keeps everyone else's sheet of the record read-only. Opening never waits.
    virtual CatalogResult<LockOutcome> lock_record(std::string_view table, std::int64_t id,
                                                   std::string_view lock_name) = 0;
    // Removes a lock the caller took (lock_record answered LockAcquired) and only that: the
    // statement names the holder too, so a read-only sheet closing never frees a lock of
    // another program. Failures are dropped.
    virtual void unlock_record(std::string_view table, std::int64_t id, std::string_view lock_name) = 0;
    // The same for many records of a table (a sheet of many elements closing); a backend may
    // remove them all in one go.
    virtual void unlock_records(std::string_view table, std::span<const std::int64_t> ids, std::string_view lock_name) {
        for (const std::int64_t id : ids) unlock_record(table, id, lock_name);
    }
    // The same for a named resource (a key instead of a table and record).
    virtual CatalogResult<LockOutcome> lock_key(std::string_view key, std::string_view lock_name) = 0;
    virtual void unlock_key(std::string_view key, std::string_view lock_name) = 0;
    // Removes every lock of the holder (left behind by an earlier run). Failures are dropped.
    virtual void release_locks(std::string_view lock_name) = 0;

    // The code sequence's last code handed out; empty when none is stored.
    virtual CatalogResult<std::string> last_code() = 0;
    // Sets the last code under the sequence's lock; refused when another computer holds the
    // lock for a whole second.
    virtual CatalogResult<void> set_last_code(std::string_view code, std::string_view lock_name) = 0;

    // Writes one element with the lists the request carries, its change notices and change
    // stamps in one transaction: a refusal or a failure leaves every table as it was.
    virtual CatalogResult<EditOutcome> save_element(const ElementSave& request) = 0;

    // Writes one change onto many elements of a table (values, bits of mask columns,
    // properties added and removed, the artists replaced, a show's group and category carried
    // to its episodes) with its change notices and stamps, in one transaction.
    virtual CatalogResult<EditOutcome> edit_elements(const ElementsEdit& request) = 0;

    // The lists a sheet of the table draws its choices from, driven by the layout's fields,
    // for the channel (an acronym, "CMN" or "ALL"). Never fails: a list that cannot be read is
    // empty or holds its fixed items; a channel that does not resolve gives every list empty.
    virtual SheetChoices sheet_choices(std::string_view table, std::string_view channel,
                                       const sheet::SheetLayout& layout) = 0;
    // The value lists of a setup table's sheet; never fails, empty lists where nothing reads.
    virtual FieldValueLists field_values(std::string_view setup_table, std::string_view channel) = 0;

    // Elements of the table in the channel's view whose title, code or artist holds the
    // typed text (its "%" and "_" match themselves), by title, at most `limit`.
    virtual CatalogResult<std::vector<PickElement>> pick_elements(std::string_view table, std::string_view channel,
                                                                  std::string_view text, std::uint32_t limit) = 0;
    // Songs the channel may put into song packets whose title, artist or code holds the text.
    virtual CatalogResult<std::vector<PacketSong>> search_songs(std::string_view channel, std::string_view text,
                                                                std::uint32_t limit) = 0;

    // The split clips of a channel (its RefChannel_Clip channel's where it has one), each
    // file under its source's folder; none for "ALL" and "CMN".
    virtual CatalogResult<std::vector<SplitClip>> split_clips(std::string_view channel) = 0;
    // The automations of every channel, then of the common channel; none without an
    // automation table.
    virtual CatalogResult<std::vector<AutomationList>> automations() = 0;
    // The automations a channel may use, its own and the common ones (ids negated).
    virtual CatalogResult<ChannelAutomations> channel_automations(std::string_view channel) = 0;
    // The media sources of files (Type 0), by id; empty when they cannot be read.
    virtual std::vector<MediaSource> media_sources() = 0;

    // A song's packet in the channel's view; none when the song is gone.
    virtual CatalogResult<std::optional<SongPacketRecord>> song_packet(std::int64_t song, std::string_view channel) = 0;
    // Makes the song's packet in the channel the list; gives the pairs of other channels
    // that stay, as "{title} ({channel})".
    virtual CatalogResult<std::vector<std::string>> save_song_packet(std::int64_t song, std::string_view channel,
                                                                     std::span<const std::int64_t> similar,
                                                                     std::string_view updater) = 0;
    // The artist packet that holds the row of that id in the channel's view; none when none.
    virtual CatalogResult<std::optional<ArtistPacket>> read_artist_packet(std::int64_t id,
                                                                          std::string_view channel) = 0;
    // Artist names to suggest for artist packets.
    virtual CatalogResult<std::vector<std::string>> artist_names(std::string_view channel) = 0;
    // Saves an artist packet (checked first); gives its id.
    virtual CatalogResult<std::int64_t> save_artist_packet(const ArtistPacket& packet, std::string_view channel,
                                                           std::string_view updater) = 0;
    // Deletes song packets (by head song) or artist packets (by any of their rows), each in a
    // transaction of its own: a failure stops there and comes back beside what went before.
    virtual CatalogResult<PacketsDeleted> delete_packets(std::string_view table, std::span<const std::int64_t> ids,
                                                         std::string_view channel, std::string_view updater) = 0;

    // The commercials the channel (empty for the common channel) may air from the day on: the
    // scheduling periods with a playing day that cover the day or start later, with their
    // commercials, by priority and period; the channel's export group when it explodes its
    // days into day documents. None when the catalog has no commercials tables.
    virtual CatalogResult<std::optional<CommercialSchedule>> commercial_schedule(std::string_view channel,
                                                                                domain::Date day) = 0;

    // Deletes the records with their link rows in one transaction, leaving out the ones
    // locked by another computer or still in use; Database for a table without deletion rules.
    virtual CatalogResult<DeleteOutcome> delete_elements(const DeleteRequest& request) = 0;

    // The media import. The conversion profiles by Name; empty without the table.
    virtual CatalogResult<std::vector<import::MediaConversionRecord>> media_conversions() = 0;
    // The first record (by ID) of the table holding the file with that source and channel.
    virtual CatalogResult<std::optional<std::int64_t>> find_by_file(std::string_view table, std::string_view file_name,
                                                                    std::string_view source,
                                                                    std::string_view channel) = 0;
    // The channel whose rows of the table the channel uses: its RefChannel setting as
    // stored, else its own acronym; "" for the common channel, all channels, or when it
    // cannot be told. Never fails.
    virtual std::string table_channel(std::string_view table, std::string_view channel) = 0;
    // The codes of the list that the table holds for the channel (and the common channel;
    // with "" the common channel alone), asked in chunks of 500, as the database returns them.
    virtual CatalogResult<std::vector<std::string>> existing_codes(std::string_view table,
                                                                   std::span<const std::string> codes,
                                                                   std::string_view channel) = 0;
    // The channel's folder of commercial lists (PathImportAdv), trimmed; "" when it has none
    // or cannot be read.
    virtual std::string adv_import_path(std::string_view channel) = 0;
    // A checker of the codes of the table's elements for a worker thread, with a connection
    // of its own (import::CodeChecker); the table is checked here. A catalog that cannot give
    // one refuses, and its saves check their codes alone.
    virtual CatalogResult<std::unique_ptr<import::CodeChecker>> code_checker(std::string_view table) = 0;
    // Writes a metadata document's fields into the records of its media file in one
    // transaction with the change stamps; nothing when no field is a column or no record
    // holds the file.
    virtual CatalogResult<import::MetadataWriteResult> write_media_metadata(
        const import::MetadataWriteRequest& request) = 0;

    // The external-data import and export. The channel's folder of data files
    // (PathImportData), trimmed; "" when it has none or cannot be read.
    virtual std::string data_import_path(std::string_view channel) = 0;
    // Every column of the table with the kind its declared type gives, in the server's order.
    virtual CatalogResult<std::vector<extdata::TableColumn>> date_columns(std::string_view table) = 0;
    // The distinct (code, track) pairs of the channel's rows whose code is among the keys'.
    virtual CatalogResult<std::vector<extdata::CodeTrack>> existing_code_tracks(
        std::string_view table, std::span<const extdata::CodeTrack> keys, std::string_view channel) = 0;
    // A reader of the rows with the keys' codes in the channel's view of the table, for a
    // worker thread (extdata::KeyReader); the table and the channel are checked here.
    virtual CatalogResult<extdata::KeyReader> key_reader(std::string_view table, std::string_view channel) = 0;
    // Inserts one element, or updates every row with its key, with its artists and change
    // stamps in one transaction.
    virtual CatalogResult<extdata::ExternalRowWritten> write_external_rows(
        const extdata::ExternalRowWrite& request) = 0;
    // The channel's rows created or changed since the time (and after their import) that the
    // filters let through, in ID order.
    virtual CatalogResult<std::vector<ColumnValues>> rows_changed_since(
        std::string_view table, std::string_view channel, const domain::DateTime& since,
        std::span<const extdata::ExportFilter> filters) = 0;
    // The same rows a page at a time, at most `limit` with an ID above `after_id`, so that a
    // reader on the engine thread can take them in short turns.
    virtual CatalogResult<std::vector<ColumnValues>> rows_changed_since_page(
        std::string_view table, std::string_view channel, const domain::DateTime& since,
        std::span<const extdata::ExportFilter> filters, std::int64_t after_id, std::size_t limit) = 0;

    // The recycle bin of media files. Whether the database has the list `recyclebin`.
    virtual bool recycle_bin_enabled() = 0;
    // For each path, whether a record of a media or segment table (any channel) other than
    // the excluded one names the same file.
    virtual CatalogResult<std::vector<bool>> file_users(std::span<const std::string> files,
                                                        const std::optional<FileOwner>& exclusion) = 0;
    // Adds the rows (ids ignored) with the list's change stamp, in one transaction.
    virtual CatalogResult<void> add_to_recycle_bin(std::span<const RecycleEntry> entries,
                                                   std::string_view update_name) = 0;
    // The rows with those ids, else the rows dated at or before the limit, else all; by ID.
    virtual CatalogResult<std::vector<RecycleEntry>> recycle_bin_entries(
        const std::optional<std::vector<std::int64_t>>& ids, const std::optional<domain::DateTime>& older_than) = 0;
    // Removes the rows; the change stamp only when some row went. The number removed.
    virtual CatalogResult<std::uint64_t> remove_from_recycle_bin(std::span<const std::int64_t> ids,
                                                                 std::string_view update_name) = 0;
    // (acronym, name) of the channels that keep their own rows of the table.
    virtual std::vector<std::pair<std::string, std::string>> channels_owning_table(std::string_view table) = 0;

    // Owned through the interface by the catalog that holds the area.
    virtual ~ElementsAndSheets() = default;
};

// The error of setting the last code where there is no code sequence.
inline constexpr std::string_view kNoLastCode = "ultimo codice non disponibile";

// The area on a catalog with no database behind it: no sheets to read or save; every lock
// is granted, since nothing here can change.
class ReadOnlyElements : public ElementsAndSheets {
public:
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
    // No commercials tables: no schedule.
    CatalogResult<std::optional<CommercialSchedule>> commercial_schedule(std::string_view, domain::Date) override {
        return std::optional<CommercialSchedule>();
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
    CatalogResult<std::vector<bool>> file_users(std::span<const std::string>,
                                                const std::optional<FileOwner>&) override {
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
};

}  // namespace nuv::catalog
