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
#include "catalog/packets/packet_records.hpp"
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
};

}  // namespace nuv::catalog
