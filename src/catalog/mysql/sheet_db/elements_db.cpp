// The elements and sheets area (catalog.elements()) on the MySQL backend: each operation runs
// over the backend context with the statements of the module folders. The class is seen only
// here; the catalog gets it from its factory (mysql/core/areas.hpp).

#include "catalog/mysql/core/areas.hpp"

#include "catalog/elements_and_sheets.hpp"
#include "catalog/mysql/core/backend.hpp"
#include "catalog/mysql/delete_db/delete_elements.hpp"
#include "catalog/mysql/multi_db/edit_elements.hpp"
#include "catalog/mysql/packet_db/packets.hpp"
#include "catalog/mysql/sheet_db/clips_sources_automations.hpp"
#include "catalog/mysql/sheet_db/commercials_of_day.hpp"
#include "catalog/mysql/sheet_db/element_codes.hpp"
#include "catalog/mysql/sheet_db/element_reader.hpp"
#include "catalog/mysql/sheet_db/element_save.hpp"
#include "catalog/mysql/sheet_db/field_value_lists.hpp"
#include "catalog/mysql/sheet_db/new_element.hpp"
#include "catalog/mysql/sheet_db/pickers.hpp"
#include "catalog/mysql/sheet_db/sheet_choices.hpp"
#include "db/locks.hpp"
#include "domain/text.hpp"

#include <fmt/format.h>

namespace nuv::catalog::mysql {

namespace {

class ElementsDb final : public ElementsAndSheets {
public:
    explicit ElementsDb(Backend& backend) : backend_(backend) {}

    CatalogResult<std::optional<ElementRecord>> read_element(std::string_view table, std::int64_t id,
                                                             std::string_view channel) override {
        return sheet_db::read_element(backend_, table, id, channel);
    }

    CatalogResult<ElementRecord> new_element(const NewElementRequest& request) override {
        return sheet_db::new_element(backend_, request);
    }

    // A record's lock names the record by its table's SQL name; a key names itself, with the id 1.
    CatalogResult<LockOutcome> lock_record(std::string_view table, std::int64_t id,
                                           std::string_view lock_name) override {
        return NUV_TRY(db::locks::lock(backend_.pool(), table_name(table), id, lock_name));
    }

    void unlock_record(std::string_view table, std::int64_t id, std::string_view lock_name) override {
        (void)db::locks::unlock(backend_.pool(), table_name(table), id, lock_name);
    }

    void unlock_records(std::string_view table, std::span<const std::int64_t> ids,
                        std::string_view lock_name) override {
        (void)db::locks::unlock_many(backend_.pool(), table_name(table), ids, lock_name);
    }

    CatalogResult<LockOutcome> lock_key(std::string_view key, std::string_view lock_name) override {
        return NUV_TRY(db::locks::lock(backend_.pool(), key, 1, lock_name));
    }

    void unlock_key(std::string_view key, std::string_view lock_name) override {
        (void)db::locks::unlock(backend_.pool(), key, 1, lock_name);
    }

    void release_locks(std::string_view lock_name) override {
        (void)db::locks::unlock_all(backend_.pool(), lock_name);
    }

    CatalogResult<std::string> last_code() override {
        return NUV_TRY(db::with_connection(backend_.pool(), [&](db::Connection& conn) {
            return sheet_db::read_last_code(conn, table_name("parameters"));
        }));
    }

    CatalogResult<void> set_last_code(std::string_view code, std::string_view lock_name) override {
        db::PooledConnection conn = NUV_TRY(backend_.pool().acquire());
        if (!NUV_TRY(sheet_db::store_last_code(*conn, table_name("parameters"), code, lock_name)))
            return fail(CatalogError::database("ultimo codice in uso da un altro computer, riprovare"));
        return {};
    }

    CatalogResult<EditOutcome> save_element(const ElementSave& request) override {
        return sheet_db::save_element(backend_, request);
    }

    CatalogResult<EditOutcome> edit_elements(const ElementsEdit& request) override {
        return multi_db::edit_elements(backend_, request);
    }

    SheetChoices sheet_choices(std::string_view table, std::string_view channel,
                               const sheet::SheetLayout& layout) override {
        return sheet_db::sheet_choices(backend_, table, channel, layout);
    }

    FieldValueLists field_values(std::string_view setup_table, std::string_view channel) override {
        return sheet_db::field_values(backend_, setup_table, channel);
    }

    CatalogResult<std::vector<PickElement>> pick_elements(std::string_view table, std::string_view channel,
                                                          std::string_view text, std::uint32_t limit) override {
        return sheet_db::pick_elements(backend_, table, channel, text, limit);
    }

    CatalogResult<std::vector<PacketSong>> search_songs(std::string_view channel, std::string_view text,
                                                        std::uint32_t limit) override {
        return sheet_db::search_songs(backend_, channel, text, limit);
    }

    CatalogResult<std::vector<SplitClip>> split_clips(std::string_view channel) override {
        return sheet_db::split_clips(backend_, channel);
    }

    CatalogResult<std::vector<AutomationList>> automations() override { return sheet_db::automations(backend_); }

    CatalogResult<ChannelAutomations> channel_automations(std::string_view channel) override {
        return sheet_db::channel_automations(backend_, channel);
    }

    std::vector<MediaSource> media_sources() override { return sheet_db::media_sources(backend_); }

    CatalogResult<std::optional<SongPacketRecord>> song_packet(std::int64_t song, std::string_view channel) override {
        return packet_db::song_packet(backend_, song, channel);
    }

    CatalogResult<std::vector<std::string>> save_song_packet(std::int64_t song, std::string_view channel,
                                                             std::span<const std::int64_t> similar,
                                                             std::string_view updater) override {
        return packet_db::save_song_packet(backend_, song, channel, similar, updater);
    }

    CatalogResult<std::optional<ArtistPacket>> read_artist_packet(std::int64_t id, std::string_view channel) override {
        return packet_db::read_artist_packet(backend_, id, channel);
    }

    CatalogResult<std::vector<std::string>> artist_names(std::string_view channel) override {
        return packet_db::artist_names(backend_, channel);
    }

    CatalogResult<std::int64_t> save_artist_packet(const ArtistPacket& packet, std::string_view channel,
                                                   std::string_view updater) override {
        return packet_db::save_artist_packet(backend_, packet, channel, updater);
    }

    CatalogResult<PacketsDeleted> delete_packets(std::string_view table, std::span<const std::int64_t> ids,
                                                 std::string_view channel, std::string_view updater) override {
        return packet_db::delete_packets(backend_, table, ids, channel, updater);
    }

    CatalogResult<std::optional<CommercialSchedule>> commercial_schedule(std::string_view channel,
                                                                        domain::Date day) override {
        return sheet_db::read_commercial_schedule(backend_, channel, day);
    }

    CatalogResult<DeleteOutcome> delete_elements(const DeleteRequest& request) override {
        return mysql::delete_elements(backend_, request);
    }

private:
    // The table's SQL name, unquoted, as the locks and the parameters table name it.
    std::string table_name(std::string_view table) const {
        return fmt::format("{}_{}", backend_.prefix(), domain::ascii_lower(table));
    }

    Backend& backend_;
};

}  // namespace

std::unique_ptr<ElementsAndSheets> make_elements_db(Backend& backend) { return std::make_unique<ElementsDb>(backend); }

}  // namespace nuv::catalog::mysql
