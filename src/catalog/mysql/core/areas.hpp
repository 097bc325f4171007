#pragma once
// The MySQL backend's areas, one factory each. Every area class is defined in one file of its
// module folder and seen nowhere else (mysql/table_db/tables_db.cpp,
// mysql/sheet_db/elements_db.cpp, mysql/import_db/imports_db.cpp, mysql/send_db/transfers_db.cpp,
// mysql/filter_db/filters_db.cpp, mysql/clock_db/clocks_db.cpp,
// mysql/composition_db/compositions_db.cpp, mysql/daily_db/playlists_db.cpp,
// mysql/generation_db/generation_db.cpp, mysql/setup_db/setup_db.cpp and users_db.cpp,
// mysql/restore_db/schema_swap_db.cpp). Its operations are the rows of the area's table
// (catalog/area_operations.hpp): each row's MySQL answer calls the function of a module folder
// that holds the statements.

#include "catalog/catalog.hpp"

#include <memory>

namespace nuv::catalog {
class ChannelScope;
}  // namespace nuv::catalog

namespace nuv::catalog::mysql {

class Backend;

// The scope gives the working channel (TablesAndChannels::current_channel).
std::unique_ptr<TablesAndChannels> make_tables_db(Backend& backend, ChannelScope scope);
std::unique_ptr<ElementsAndSheets> make_elements_db(Backend& backend);
std::unique_ptr<ImportsAndExternalData> make_imports_db(Backend& backend);
std::unique_ptr<TransfersAndRecycleBin> make_transfers_db(Backend& backend);
std::unique_ptr<RulesAndFilters> make_filters_db(Backend& backend);
std::unique_ptr<ClocksAndTemplates> make_clocks_db(Backend& backend);
std::unique_ptr<CompositionsAndPlaylists> make_compositions_db(Backend& backend);
std::unique_ptr<DailyPlaylists> make_playlists_db(Backend& backend);
std::unique_ptr<GenerationData> make_generation_db(Backend& backend);
std::unique_ptr<SetupAndUsers> make_setup_db(Backend& backend);
std::unique_ptr<UsersAndRights> make_users_db(Backend& backend);
// Over connections of its own, opened from the settings each operation is given: no backend.
std::shared_ptr<SchemaSwap> make_schema_swap_db();

}  // namespace nuv::catalog::mysql
