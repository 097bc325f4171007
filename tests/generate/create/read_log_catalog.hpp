#pragma once
// The in-memory catalog of the fill's suites: every read the fill makes written down, and the
// answers the test gives.

#include "catalog/memory/memory_catalog.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nuv::testing {

// The in-memory catalog with every read written down, answering from what the test gives.
class ReadLogCatalog final : public catalog::memory::MemoryCatalog {
public:
    template <class T>
    using CatalogResult = catalog::CatalogResult<T>;
    using RowMap = catalog::RowMap;

    std::vector<std::string> reads;
    std::map<std::string, std::vector<catalog::RowMap>> tables;  // by "table column", or table for every row
    std::map<std::int64_t, catalog::ClockFull> show_clocks;
    std::vector<catalog::BlockBeginNote> block_begins;
    std::map<domain::Date, std::vector<catalog::DailyRow>> days;

    ReadLogCatalog() = default;
    // A copy's areas answer from the copy and write down its reads.
    ReadLogCatalog(const ReadLogCatalog& other)
        : MemoryCatalog(other), reads(other.reads), tables(other.tables), show_clocks(other.show_clocks),
          block_begins(other.block_begins), days(other.days) {}
    ReadLogCatalog& operator=(const ReadLogCatalog&) = delete;

    catalog::ClocksAndTemplates& clocks() override { return clocks_; }
    catalog::DailyPlaylists& daily_playlists() override { return playlists_; }
    catalog::GenerationData& generation() override { return generation_; }

private:
    // The clocks area: shows' clocks and time signals.
    class Clocks final : public catalog::ClocksAndTemplates {
    public:
        explicit Clocks(ReadLogCatalog& owner) : owner_(owner) {}
        CatalogResult<std::optional<catalog::ClockFull>> read_show_clock(std::int64_t id) override {
            owner_.reads.push_back("show clock " + std::to_string(id));
            const auto found = owner_.show_clocks.find(id);
            if (found == owner_.show_clocks.end()) return std::optional<catalog::ClockFull>();
            return std::optional<catalog::ClockFull>(found->second);
        }
        CatalogResult<std::int64_t> time_signal_length(std::string_view category) override {
            owner_.reads.push_back("time signal " + std::string(category));
            return std::int64_t{4'000};
        }

    private:
        ReadLogCatalog& owner_;
    };
    // The playlists area: element rows, block beginnings and stored days.
    class Playlists final : public catalog::DailyPlaylists {
    public:
        explicit Playlists(ReadLogCatalog& owner) : owner_(owner) {}
        // No values read nothing, as in every catalog.
        CatalogResult<std::vector<catalog::RowMap>> rows_by_column(std::string_view table, std::string_view column,
                                                                   std::span<const std::int64_t> values) override {
            if (values.empty()) return std::vector<catalog::RowMap>();
            std::string read = std::string(table) + " " + std::string(column);
            for (const std::int64_t value : values) read += " " + std::to_string(value);
            owner_.reads.push_back(read);
            const auto found = owner_.tables.find(std::string(table) + " " + std::string(column));
            return found == owner_.tables.end() ? std::vector<catalog::RowMap>() : found->second;
        }
        CatalogResult<std::vector<catalog::BlockBeginNote>> block_begin_notes(std::string_view channel) override {
            owner_.reads.push_back("block begins " + std::string(channel));
            return owner_.block_begins;
        }
        CatalogResult<std::vector<catalog::DailyRow>> read_playlist(std::string_view channel,
                                                                    const domain::Date& day) override {
            owner_.reads.push_back("playlist " + std::string(channel) + " " + std::to_string(day.day));
            const auto found = owner_.days.find(day);
            return found == owner_.days.end() ? std::vector<catalog::DailyRow>() : found->second;
        }

    private:
        ReadLogCatalog& owner_;
    };
    // The generation area: every row of a table for the channels.
    class Generation final : public catalog::GenerationData {
    public:
        explicit Generation(ReadLogCatalog& owner) : owner_(owner) {}
        CatalogResult<std::vector<catalog::RowMap>> rows_of_channels(std::string_view table,
                                                                     std::span<const std::string> channels) override {
            std::string read = "channels " + std::string(table);
            for (const std::string& channel : channels) read += " '" + channel + "'";
            owner_.reads.push_back(read);
            const auto found = owner_.tables.find(std::string(table));
            return found == owner_.tables.end() ? std::vector<catalog::RowMap>() : found->second;
        }

    private:
        ReadLogCatalog& owner_;
    };

    Clocks clocks_{*this};
    Playlists playlists_{*this};
    Generation generation_{*this};
};

}  // namespace nuv::testing
