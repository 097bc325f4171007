#pragma once
// ElementLookup: the catalog's element lookups that the readers of automation playlist files
// are given for one import into a channel's day; they know neither the engine nor the
// catalog. Catalog failures come back as errors, never as empty lists: a reader must be
// able to tell "no such element" from "the database did not answer".

#include "catalog/catalog_error.hpp"
#include "catalog/daily_playlists.hpp"
#include "schedule/plimport/import_text.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace nuv::engine {

// The catalog's element lookups for one channel: the channel the file is imported into.
class ElementLookup {
public:
    ElementLookup(catalog::DailyPlaylists& catalog, std::string channel)
        : catalog_(catalog), channel_(std::move(channel)) {}

    // DailyPlaylists::find_by_keys for the held channel.
    catalog::CatalogResult<std::vector<catalog::RowMap>> find_by_keys(catalog::TableRef table,
                                                                      const catalog::ElementKeys& keys,
                                                                      bool include_common) const;
    // DailyPlaylists::rows_in_category for the held channel.
    catalog::CatalogResult<std::vector<catalog::RowMap>> rows_in_category(catalog::TableRef table,
                                                                          std::string_view category) const;

    const std::string& channel() const { return channel_; }

    // The two lookups as the playlist file readers take them; they call this object, which
    // must outlive the readers' run. The readers name a table as a day's row stores it
    // ("zn_songs"); one that is no table of the catalog has no rows.
    schedule::plimport::PlaylistElementLookup playlist_lookup() const;

private:
    catalog::DailyPlaylists& catalog_;
    std::string channel_;
};

}  // namespace nuv::engine
