#pragma once
// MysqlCatalog: the catalog on the station's MySQL database, shared with the desktop program
// and the playout system. mysql::connect builds it at program start: it opens the pool,
// reads the channel list and the tables present, and keeps them for the catalog's life (a
// table created later is seen at the next start). Operations borrow connections from the
// pool and block the calling thread until their statements are done; every wait on the
// server is bounded by the pool's time-outs.

#include "catalog/catalog.hpp"
#include "catalog/channel_scope.hpp"
#include "db/channels.hpp"
#include "db/db_settings.hpp"
#include "db/last_update.hpp"
#include "db/pool.hpp"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace nuv::catalog::mysql {

struct CatalogOptions {
    // Text to the user's language; none leaves texts as they are.
    std::function<std::string(std::string_view)> translator;
    bool length_zeroes = false;  // durations keep their leading zeros
};

class MysqlCatalog final : public Catalog {
public:
    struct Parts {
        db::DbSettings settings;
        db::Pool pool;
        std::vector<db::Channel> channels;
        std::vector<std::string> present_tables;  // lower-cased SQL names found at connection
        ChannelScope scope;
        CatalogOptions options;
    };
    explicit MysqlCatalog(Parts parts);

    // Tables and channels.
    std::vector<TableInfo> tables() const override;
    std::vector<ChannelChoice> channel_choices() const override;
    std::string current_channel() const override;
    std::optional<ResolvedChannel> resolve_channel(std::string_view channel) const override;
    CatalogResult<grid::GridData> read_table(std::string_view table, std::string_view channel) override;
    CatalogResult<grid::GridData> read_detail_table(std::string_view table, std::int64_t parent,
                                                    std::string_view channel) override;
    std::optional<domain::DateTime> last_update(std::string_view table, std::string_view channel) override;
    std::optional<std::string> source_path(std::int64_t source_id) override;
    std::string translate(std::string_view text) const override;
    std::string table_name(std::string_view table) const override;
    bool count_file_users(std::string_view table, std::string_view file_name) override;
    std::string database_name() const override;
    void reload_channels() override;
    void set_length_zeroes(bool length_zeroes) override;
    std::optional<std::string> ref_channel(std::string_view channel, std::string_view table) const override;

    // Users and rights.
    CatalogResult<RightsSnapshot> users_and_rights() override;

    // Elements and sheets.
    CatalogResult<std::optional<ElementRecord>> read_element(std::string_view table, std::int64_t id,
                                                             std::string_view channel) override;
    CatalogResult<ElementRecord> new_element(const NewElementRequest& request) override;
    CatalogResult<LockOutcome> lock_record(std::string_view table, std::int64_t id, std::string_view lock_name) override;
    void unlock_record(std::string_view table, std::int64_t id, std::string_view lock_name) override;
    CatalogResult<LockOutcome> lock_key(std::string_view key, std::string_view lock_name) override;
    void unlock_key(std::string_view key, std::string_view lock_name) override;
    void release_locks(std::string_view lock_name) override;
    CatalogResult<std::string> last_code() override;
    CatalogResult<void> set_last_code(std::string_view code, std::string_view lock_name) override;
    CatalogResult<EditOutcome> save_element(const ElementSave& request) override;
    CatalogResult<DeleteOutcome> delete_elements(const DeleteRequest& request) override;

    // Rules and filters.
    CatalogResult<std::optional<Filter>> read_filter(std::int64_t id) override;

    // What the backend's modules build their statements from.
    const db::DbSettings& settings() const { return settings_; }
    const std::string& prefix() const { return settings_.prefix; }
    db::Pool& pool() { return pool_; }
    const std::vector<db::Channel>& channels() const { return channels_; }
    const std::vector<std::string>& present_tables() const { return present_tables_; }
    bool length_zeroes() const { return length_zeroes_; }

private:
    db::DbSettings settings_;
    std::vector<db::Channel> channels_;
    std::vector<TableInfo> tables_;
    std::vector<std::string> present_tables_;
    db::last_update::StampCache stamps_;
    ChannelScope scope_;
    std::function<std::string(std::string_view)> translator_;
    bool length_zeroes_;
    db::Pool pool_;
};

// Connects to the station's database: the pool, the channel list, the check of the scope's
// channel, the tables present. Writes the start-up warnings (compatibility_warnings) to the
// standard error.
CatalogResult<std::unique_ptr<MysqlCatalog>> connect(db::DbSettings settings, ChannelScope scope,
                                                     CatalogOptions options);

// What this installation's database lacks or holds that the server accepts for the desktop
// program's sake but that station staff should know: no users table (no login), rights
// values that count as full use, no lock table (nothing is locked).
std::vector<std::string> compatibility_warnings(MysqlCatalog& catalog);

}  // namespace nuv::catalog::mysql
