// The generation data area (catalog.generation()) on the MySQL backend: each operation runs
// over the backend context with the statements of the module folders. The class is seen only
// here; the catalog gets it from its factory (mysql/core/areas.hpp).

#include "catalog/mysql/core/areas.hpp"

#include "catalog/generation_data.hpp"
#include "catalog/mysql/core/backend.hpp"
#include "catalog/mysql/generation_db/artists_and_packets.hpp"
#include "catalog/mysql/generation_db/generation_logs.hpp"
#include "catalog/mysql/generation_db/generator_history.hpp"
#include "catalog/mysql/generation_db/generator_inputs.hpp"

namespace nuv::catalog::mysql {

namespace {

class GenerationDb final : public GenerationData {
public:
    explicit GenerationDb(Backend& backend) : backend_(backend) {}

    // -- The generator's inputs, its play history, artists and packets, and its logs.
    std::optional<ChannelRefs> ref_channels(std::string_view channel) override {
        return generation_db::ref_channels(backend_, channel);
    }

    db::LiteralEscapes literal_escapes() const override { return backend_.literal_escapes(); }

    CatalogResult<std::vector<RowMap>> visible_rows(std::string_view table,
                                                    std::span<const std::string> channels,
                                                    const FilterCondition& condition) override {
        return generation_db::visible_rows(backend_, table, channels, condition);
    }

    CatalogResult<std::vector<ConditionRow>> visible_rows_of_conditions(
        std::string_view table, std::span<const std::string> channels,
        std::span<const FilterCondition> conditions) override {
        return generation_db::visible_rows_of_conditions(backend_, table, channels, conditions);
    }

    CatalogResult<std::vector<RowMap>> rows_of_channels(std::string_view table,
                                                        std::span<const std::string> channels) override {
        return generation_db::rows_of_channels(backend_, table, channels);
    }

    CatalogResult<std::vector<TemplateName>> templates_of_type(std::span<const std::string> channels) override {
        return generation_db::templates_of_type(backend_, channels);
    }

    CatalogResult<AiredPoint> last_transmitted(std::string_view channel) override {
        return generation_db::last_transmitted(backend_, channel);
    }

    CatalogResult<std::vector<HistoryRecord>> transmitted_history(std::string_view table,
                                                                  std::string_view channel,
                                                                  const domain::Date& first,
                                                                  const domain::Date& last,
                                                                  PlayElements elements) override {
        return generation_db::transmitted_history(backend_, table, channel, first, last, elements);
    }

    CatalogResult<std::vector<HistoryRecord>> scheduled_history(std::string_view table,
                                                                std::string_view channel,
                                                                const domain::Date& first,
                                                                const domain::Date& last,
                                                                const domain::Date& excluded,
                                                                const AiredPoint& after,
                                                                PlayElements elements) override {
        return generation_db::scheduled_history(backend_, table, channel, first, last, excluded, after, elements);
    }

    CatalogResult<std::vector<ElementRow>> elements_by_id(std::string_view table,
                                                          std::span<const std::int64_t> ids) override {
        return generation_db::elements_by_id(backend_, table, ids);
    }

    CatalogResult<std::map<std::int64_t, LastPlayInfo>> last_plays(std::string_view table,
                                                                   std::string_view channel,
                                                                   std::span<const std::int64_t> ids,
                                                                   const AiredPoint& after,
                                                                   const ReplacedDay& replaced) override {
        return generation_db::last_plays(backend_, table, channel, ids, after, replaced);
    }

    CatalogResult<std::vector<SongArtist>> song_artists(std::span<const std::int64_t> songs) override {
        return generation_db::song_artists(backend_, songs);
    }

    CatalogResult<std::vector<ArtistSongRow>> songs_of_artists(std::span<const std::string> artists,
                                                               std::span<const std::string> channels) override {
        return generation_db::songs_of_artists(backend_, artists, channels);
    }

    CatalogResult<std::vector<ArtistPacketRow>> artist_packets(std::span<const std::string> channels) override {
        return generation_db::artist_packets(backend_, channels);
    }

    CatalogResult<std::vector<SongPacketRow>> song_packets(std::span<const std::string> channels) override {
        return generation_db::song_packets(backend_, channels);
    }

    CatalogResult<void> save_generation_log(const domain::Date& day,
                                            std::span<const GenerationLogEntry> entries,
                                            std::int64_t kept_days, const domain::Date& today) override {
        return generation_db::save_generation_log(backend_, day, entries, kept_days, today);
    }

    CatalogResult<std::optional<std::string>> generation_log(std::string_view id) override {
        return generation_db::generation_log(backend_, id);
    }

private:
    Backend& backend_;
};

}  // namespace

std::unique_ptr<GenerationData> make_generation_db(Backend& backend) { return std::make_unique<GenerationDb>(backend); }

}  // namespace nuv::catalog::mysql
