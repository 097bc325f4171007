/*
 * Lets a test check which playlist lookups reach the catalog and with which arguments, without a
 * database. The area returned by daily_playlists() turns each of its three overridden lookups into
 * one line of text, appends it to the owner's list, and only then answers with a fixed result or
 * the set error. A test sets the error, if it wants one, before running the code, and compares the
 * list afterwards.
 */
#pragma once
// The in-memory catalog of the playlist-file lookups' and the advertising update's suites.

#include "catalog/memory/memory_catalog.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nuv::testing {

// The in-memory catalog with the lookups it was asked for written down, answering one row
// or, when set, an error.
class AskedCatalog final : public catalog::memory::MemoryCatalog {
public:
    using CatalogError = catalog::CatalogError;
    using ElementKeys = catalog::ElementKeys;
    using RowMap = catalog::RowMap;
    using TableRef = catalog::TableRef;
    using TemplateHourElement = catalog::TemplateHourElement;
    template <class T>
    using CatalogResult = catalog::CatalogResult<T>;

    // In call order, fields joined by "|"; nothing here clears it, so entries add up over the
    // object's life.
    std::vector<std::string> asked;
    // Stays in force until reset: each of the three lookups then fails, but is still written down
    // first.
    std::optional<CatalogError> failure;

    AskedCatalog() = default;
    // Its area writes down into this object: a copy would write into the original.
    AskedCatalog(const AskedCatalog&) = delete;
    AskedCatalog& operator=(const AskedCatalog&) = delete;

    catalog::DailyPlaylists& daily_playlists() override { return playlists_; }

private:
    // The playlists area: the lookups and the template's hour, written down.
    class Playlists final : public catalog::DailyPlaylists {
    public:
        explicit Playlists(AskedCatalog& owner) : owner_(owner) {}
        CatalogResult<std::vector<RowMap>> find_by_keys(std::string_view channel, TableRef table,
                                                        const ElementKeys& keys, bool include_common) override {
            // Only the first code is written, so codes S5 and S6 leave the same entry as S5 alone,
            // such as "RDX|songs|S5|own".
            owner_.asked.push_back(std::string(channel) + "|" + std::string(table.name()) + "|" + keys.codes.at(0) + "|" +
                                   (include_common ? "common" : "own"));
            return owner_.answer();
        }
        CatalogResult<std::vector<RowMap>> rows_in_category(std::string_view channel, TableRef table,
                                                            std::string_view category) override {
            // Three fields, where a lookup by keys leaves four.
            owner_.asked.push_back(std::string(channel) + "|" + std::string(table.name()) + "|" + std::string(category));
            return owner_.answer();
        }
        CatalogResult<std::vector<TemplateHourElement>> template_hour_elements(std::string_view template_name,
                                                                               std::string_view channel,
                                                                               const domain::Date& date,
                                                                               std::int64_t time_of_day_ms) override {
            // Month and day are not padded: 5 March 2024 becomes "2024-3-5".
            owner_.asked.push_back(std::string(template_name) + "|" + std::string(channel) + "|" +
                                   std::to_string(date.year) + "-" + std::to_string(date.month) + "-" +
                                   std::to_string(date.day) + "|" + std::to_string(time_of_day_ms));
            // The element type differs from RowMap, so answer() cannot serve here and the error
            // check is repeated.
            if (owner_.failure) return nuv::fail(*owner_.failure);
            return std::vector<TemplateHourElement>{{"CLOCKEVENTS", "First", "a.mp3", 60000, 0, 0}};
        }

    private:
        AskedCatalog& owner_;
    };

    CatalogResult<std::vector<RowMap>> answer() const {
        if (failure) return nuv::fail(*failure);
        return std::vector<RowMap>{{{"id", "7"}}};
    }

    // The constructor only stores the reference, so *this may be passed while the object is still
    // being built.
    Playlists playlists_{*this};
};

}  // namespace nuv::testing
