#pragma once
// The demonstration catalog: a song library of a requested size and forty commercials, with
// Italian captions, so that the server and its web interface can be shown without a
// database. The content depends only on the number of songs: the generator starts from a
// fixed seed and every date counts from 1 January 2026, so the same number gives the same
// catalog, and a smaller catalog is the beginning of a larger one.

#include "catalog/catalog_error.hpp"
#include "catalog/memory/memory_catalog.hpp"

#include <cstdint>

namespace nuv::catalog::memory {

// The largest number of songs built: more would exhaust the memory of a usual server.
inline constexpr std::int64_t kMaxDemoSongs = 5'000'000;

// The catalog with `songs` generated songs (none for 0 or less); a number above
// kMaxDemoSongs is refused with a Message error.
CatalogResult<MemoryCatalog> build_demo_catalog(std::int64_t songs);

}  // namespace nuv::catalog::memory
