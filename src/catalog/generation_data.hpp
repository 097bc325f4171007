#pragma once
// What the playlist generator reads and writes beside the day it builds: the channels whose
// rows a channel uses, the rows its filters let through, templates, the play history and the
// last plays, artists and packets, and its logs. Records in catalog/daily/generation_records.hpp.
//
// Table arguments are catalog table names ("songs"), as everywhere at the catalog's interface.

#include "catalog/catalog_error.hpp"
#include "catalog/daily/generation_records.hpp"
#include "catalog/tables/flat_element_rows.hpp"
#include "catalog/tables/row_map.hpp"
#include "db/sql_text.hpp"
#include "domain/date.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nuv::catalog {

class GenerationData {
public:
    // Channel codes are acronyms, the empty text the common channel's; an empty list of codes,
    // artists or ids gives the empty answer. Table arguments without prefix. The clocks of
    // channels and their elements are ClocksAndTemplates' clocks_of_channels and
    // clock_elements_of.
    //
    // The channel's references to the channels supplying its shared tables; none for "ALL",
    // the common channel, an unknown acronym.
    virtual std::optional<ChannelRefs> ref_channels(std::string_view channel) = 0;
    // How the catalog's statements write quotes and backslashes in literals: the rule a
    // FilterCondition must be built by for visible_rows, since its text is spliced.
    virtual db::LiteralEscapes literal_escapes() const = 0;
    // The candidates of a filter: the table's rows of the channels that are not hidden and
    // meet the condition, by ID. A blank condition selects nothing.
    virtual CatalogResult<std::vector<RowMap>> visible_rows(std::string_view table,
                                                            std::span<const std::string> channels,
                                                            const FilterCondition& condition) = 0;
    // The candidates of several filters of one table read together: the table's rows of the
    // channels that are not hidden and meet at least one of the conditions, by ID, each once,
    // with the conditions each meets. Blank conditions select nothing; with none else, no
    // statement runs. One statement for all: the table is read once, however many filters.
    virtual CatalogResult<std::vector<ConditionRow>> visible_rows_of_conditions(
        std::string_view table, std::span<const std::string> channels, std::span<const FilterCondition> conditions) = 0;
    // Every row of the table of the channels, by ID.
    virtual CatalogResult<std::vector<RowMap>> rows_of_channels(std::string_view table,
                                                                std::span<const std::string> channels) = 0;
    // The week templates (Type 0) of the channels, by name.
    virtual CatalogResult<std::vector<TemplateName>> templates_of_type(std::span<const std::string> channels) = 0;
    // The day and run time of the channel's last aired row; no day without one.
    virtual CatalogResult<AiredPoint> last_transmitted(std::string_view channel) = 0;
    // The channel's aired plays of the table's elements from the first to the last day.
    virtual CatalogResult<std::vector<HistoryRecord>> transmitted_history(std::string_view table,
                                                                          std::string_view channel,
                                                                          const domain::Date& first,
                                                                          const domain::Date& last,
                                                                          PlayElements elements) = 0;
    // The channel's planned plays of the table's elements from the first to the last day,
    // without the excluded day (the one being generated), rows marked in error, and rows
    // before the point less one hour. A programme's plays are its segments' rows.
    virtual CatalogResult<std::vector<HistoryRecord>> scheduled_history(std::string_view table,
                                                                        std::string_view channel,
                                                                        const domain::Date& first,
                                                                        const domain::Date& last,
                                                                        const domain::Date& excluded,
                                                                        const AiredPoint& after,
                                                                        PlayElements elements) = 0;
    // The table's rows with the ids, each once, in no set order; the ids it lacks give none.
    virtual CatalogResult<std::vector<ElementRow>> elements_by_id(std::string_view table,
                                                                  std::span<const std::int64_t> ids) = 0;
    // For each id the table holds: its LastPlay and its latest start among the channel's
    // planned rows after the point (the replaced rows left out) and its aired rows.
    virtual CatalogResult<std::map<std::int64_t, LastPlayInfo>> last_plays(std::string_view table,
                                                                           std::string_view channel,
                                                                           std::span<const std::int64_t> ids,
                                                                           const AiredPoint& after,
                                                                           const ReplacedDay& replaced = {}) = 0;
    // The artists of the songs, by song.
    virtual CatalogResult<std::vector<SongArtist>> song_artists(std::span<const std::int64_t> songs) = 0;
    // The channels' songs that have one of the artists, by song id.
    virtual CatalogResult<std::vector<ArtistSongRow>> songs_of_artists(std::span<const std::string> artists,
                                                                       std::span<const std::string> channels) = 0;
    // The packet rows of the channels, by artist or title.
    virtual CatalogResult<std::vector<ArtistPacketRow>> artist_packets(std::span<const std::string> channels) = 0;
    virtual CatalogResult<std::vector<SongPacketRow>> song_packets(std::span<const std::string> channels) = 0;
    // Stores the log of a generated day, after deleting every channel's entries older than
    // today minus the days kept (0 to 365).
    virtual CatalogResult<void> save_generation_log(const domain::Date& day,
                                                    std::span<const GenerationLogEntry> entries,
                                                    std::int64_t kept_days, const domain::Date& today) = 0;
    // The text of a stored log entry; none without it.
    virtual CatalogResult<std::optional<std::string>> generation_log(std::string_view id) = 0;

    // Owned through the interface by the catalog that holds the area.
    virtual ~GenerationData() = default;
};

// The area on a catalog with no database behind it: no channels, no element rows and no plays
// here; a log would need the database.
class ReadOnlyGeneration : public GenerationData {
public:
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
};

}  // namespace nuv::catalog
