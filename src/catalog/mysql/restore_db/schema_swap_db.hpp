#pragma once
// The restore's statements (catalog.schema_swap()) on the MySQL backend. Nothing of the backend
// context is used: every operation runs on a connection it opens from the settings it is given,
// on whatever thread calls it, so the area (schema_swap_db.cpp, made by make_schema_swap_db of
// mysql/core/areas.hpp) holds no state at all.

#include "catalog/schema_swap.hpp"

namespace nuv::catalog::mysql::restore_db {

// The statements of each operation, on a connection opened from the settings.
CatalogResult<std::string> server_version(const db::DbSettings& settings);
CatalogResult<void> create_scratch_schema(const db::DbSettings& settings, std::string_view live,
                                          std::string_view scratch);
CatalogResult<void> drop_schema(const db::DbSettings& settings, std::string_view schema);
CatalogResult<std::vector<std::string>> base_tables(const db::DbSettings& settings, std::string_view schema);
CatalogResult<std::vector<std::string>> all_tables(const db::DbSettings& settings, std::string_view schema);
CatalogResult<std::vector<UnmovableObject>> unmovable_objects(const db::DbSettings& settings, std::string_view schema);
CatalogResult<std::vector<UnmovableObject>> live_objects_in_the_way(const db::DbSettings& settings,
                                                                    std::string_view live,
                                                                    const std::set<std::string>& loaded);
CatalogResult<TableSwap> swap_tables(const db::DbSettings& settings, std::string_view live, std::string_view scratch,
                                     const std::vector<std::string>& loaded, const std::set<std::string>& live_tables);
CatalogResult<RestoreLoginMade> create_restore_login(const db::DbSettings& settings, std::string_view scratch,
                                                     std::string_view password);
CatalogResult<void> drop_restore_login(const db::DbSettings& settings, const RestoreLogin& login);
CatalogResult<std::vector<SchemaDrop>> drop_left_scratch_schemas(const db::DbSettings& settings);

}  // namespace nuv::catalog::mysql::restore_db
