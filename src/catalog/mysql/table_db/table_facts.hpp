#pragma once
// What the tables area answers about the catalog's tables and channels beyond their rows: the
// channel list offered, the change stamps, source folders, which records use a file. Each
// function is an operation of catalog.tables() over the backend context.

#include "catalog/catalog_error.hpp"
#include "catalog/tables_and_channels.hpp"
#include "domain/date_time.hpp"
#include "grid/grid_model.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nuv::catalog::mysql {
class Backend;
}  // namespace nuv::catalog::mysql

namespace nuv::catalog::mysql::table_db {

std::vector<ChannelChoice> channel_choices(const Backend& backend);
CatalogResult<grid::GridData> read_listed_table(Backend& backend, TableRef table, std::string_view channel);
CatalogResult<grid::GridData> read_detail_table(Backend& backend, TableRef table, std::int64_t parent,
                                                std::string_view channel);
std::optional<domain::DateTime> last_update(Backend& backend, TableRef table, std::string_view channel);
bool table_uses_file(Backend& backend, TableRef table, std::string_view file_name);
void reload_channels(Backend& backend);

}  // namespace nuv::catalog::mysql::table_db
