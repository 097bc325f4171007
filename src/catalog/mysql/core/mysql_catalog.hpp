#pragma once
// MysqlCatalog: the catalog on the station's MySQL database, shared with the desktop program
// and the playout system. mysql::connect builds it at program start: it opens the pool,
// reads the channel list and the tables present, and keeps them for the catalog's life (a
// table created later is seen at the next start). Operations borrow connections from the
// pool and block the calling thread until their statements are done; every wait on the
// server is bounded by the pool's time-outs.

#include "catalog/catalog.hpp"
#include "catalog/clocks_and_templates.hpp"
#include "catalog/compositions_and_playlists.hpp"
#include "catalog/daily_playlists.hpp"
#include "catalog/elements_and_sheets.hpp"
#include "catalog/generation_data.hpp"
#include "catalog/imports_and_external_data.hpp"
#include "catalog/rules_and_filters.hpp"
#include "catalog/schema_swap.hpp"
#include "catalog/setup_and_users.hpp"
#include "catalog/tables_and_channels.hpp"
#include "catalog/transfers_and_recycle_bin.hpp"
#include "catalog/users_and_rights.hpp"
#include "catalog/channels/channel_scope.hpp"
#include "catalog/mysql/core/backend.hpp"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace nuv::catalog::mysql {

class MysqlCatalog final : public Catalog {
public:
    MysqlCatalog(Backend::Parts parts, ChannelScope scope);
    // The areas work on this object's backend: it stays where it was made.
    MysqlCatalog(const MysqlCatalog&) = delete;
    MysqlCatalog& operator=(const MysqlCatalog&) = delete;

    TablesAndChannels& tables() override { return *tables_; }
    const TablesAndChannels& tables() const override { return *tables_; }
    ElementsAndSheets& elements() override { return *elements_; }
    RulesAndFilters& filters() override { return *filters_; }
    ClocksAndTemplates& clocks() override { return *clocks_; }
    CompositionsAndPlaylists& compositions_and_playlists() override { return *compositions_; }
    ImportsAndExternalData& imports() override { return *imports_; }
    TransfersAndRecycleBin& transfers() override { return *transfers_; }
    DailyPlaylists& daily_playlists() override { return *playlists_; }
    GenerationData& generation() override { return *generation_; }
    SetupAndUsers& setup() override { return *setup_; }
    UsersAndRights& users() override { return *users_; }
    // Over its own connections, not the backend context (schema_swap.hpp).
    std::shared_ptr<SchemaSwap> schema_swap() override { return schema_swap_; }

    // What the backend's modules build their statements from and run them on.
    Backend& backend() { return backend_; }
    const Backend& backend() const { return backend_; }

private:
    Backend backend_;
    std::unique_ptr<TablesAndChannels> tables_;
    std::unique_ptr<ElementsAndSheets> elements_;
    std::unique_ptr<RulesAndFilters> filters_;
    std::unique_ptr<ClocksAndTemplates> clocks_;
    std::unique_ptr<CompositionsAndPlaylists> compositions_;
    std::unique_ptr<ImportsAndExternalData> imports_;
    std::unique_ptr<TransfersAndRecycleBin> transfers_;
    std::unique_ptr<DailyPlaylists> playlists_;
    std::unique_ptr<GenerationData> generation_;
    std::unique_ptr<SetupAndUsers> setup_;
    std::unique_ptr<UsersAndRights> users_;
    std::shared_ptr<SchemaSwap> schema_swap_;
};

// A catalog just connected, with what program start prints about its database.
struct Connected {
    std::unique_ptr<MysqlCatalog> catalog;
    std::vector<std::string> warnings;  // compatibility_warnings, one line each
};

// Connects to the station's database: the pool, the channel list, the check of the scope's
// channel, the tables present, and the start-up warnings for the caller to show.
CatalogResult<Connected> connect(db::DbSettings settings, ChannelScope scope, CatalogOptions options);

// What this installation's database lacks or holds that the server accepts for the desktop
// program's sake but that station staff should know: no users table (no login), rights
// values that count as full use, no lock table (nothing is locked).
std::vector<std::string> compatibility_warnings(Backend& backend);

}  // namespace nuv::catalog::mysql
