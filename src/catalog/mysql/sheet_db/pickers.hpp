#pragma once
// Elements found by a typed text, for the pickers (Catalog::pick_elements) and the song
// search of the packets (Catalog::search_songs) on the MySQL backend.

#include "catalog/catalog_error.hpp"
#include "catalog/elements/element_lists.hpp"
#include "catalog/elements/element_records.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace nuv::catalog::mysql {
class Backend;
}

namespace nuv::catalog::mysql::sheet_db {

// The typed text trimmed, with "\", "%" and "_" escaped so that LIKE matches them as
// themselves, between two "%": "50%_off" is "%50\%\_off%".
std::string contains_pattern(std::string_view text);

CatalogResult<std::vector<PickElement>> pick_elements(Backend& backend, TableRef table,
                                                      std::string_view channel, std::string_view text,
                                                      std::uint32_t limit);

CatalogResult<std::vector<PacketSong>> search_songs(Backend& backend, std::string_view channel,
                                                    std::string_view text, std::uint32_t limit);

}  // namespace nuv::catalog::mysql::sheet_db
