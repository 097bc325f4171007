#pragma once
// The media import's operations on the MySQL catalog (module import_db): the conversion
// profiles, the record that already holds a media file, the channel whose rows of a table a
// channel uses, the codes a table already has, a channel's folder of commercial lists, and
// the write of a metadata document into the records of its media file.
//
// Table names are the configured prefix, "_" and the lower-case table key, quoted; every
// value from a file, a client or another row is bound.

#include "catalog/catalog_error.hpp"
#include "catalog/import/media_fields.hpp"
#include "catalog/import/metadata_document.hpp"
#include "catalog/tables/table_ref.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nuv::catalog::mysql {

class Backend;

namespace import_db {

// How many codes one query of existing_codes asks about.
inline constexpr std::size_t kCodesPerQuery = 500;

CatalogResult<std::vector<import::MediaConversionRecord>> media_conversions(Backend& backend);
CatalogResult<std::optional<std::int64_t>> find_by_file(Backend& backend, TableRef table,
                                                        std::string_view file_name, std::string_view source,
                                                        std::string_view channel);
std::string table_channel(Backend& backend, TableRef table, std::string_view channel);
CatalogResult<std::vector<std::string>> existing_codes(Backend& backend, TableRef table,
                                                       std::span<const std::string> codes, std::string_view channel);
std::string adv_import_path(Backend& backend, std::string_view channel);
// The fields are checked against the table's columns (unknown ones dropped, over-long texts
// refused) before any record is looked up; the UPDATE and the change stamps share one
// transaction.
CatalogResult<import::MetadataWriteResult> write_media_metadata(Backend& backend,
                                                                const import::MetadataWriteRequest& request);

}  // namespace import_db
}  // namespace nuv::catalog::mysql
