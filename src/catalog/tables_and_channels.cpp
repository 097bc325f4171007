/*
 * Gives the default shared read: read_table's rows are moved into an immutable shared object, and
 * a failed read passes its error on.
 */
#include "catalog/tables_and_channels.hpp"

namespace nuv::catalog {

CatalogResult<std::shared_ptr<const grid::GridData>> TablesAndChannels::read_shared_table(TableRef table,
                                                                                          std::string_view channel) {
    grid::GridData rows = NUV_TRY(read_table(table, channel));
    return std::make_shared<const grid::GridData>(std::move(rows));
}

}  // namespace nuv::catalog
