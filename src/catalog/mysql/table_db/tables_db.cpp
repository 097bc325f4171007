// The tables area (catalog.tables()) on the MySQL backend: each operation runs over the backend
// context with the statements of the module folders. The class is seen only here; the catalog
// gets it from its factory (mysql/core/areas.hpp).

#include "catalog/mysql/core/areas.hpp"

#include "catalog/channels/channel_scope.hpp"
#include "catalog/mysql/core/backend.hpp"
#include "catalog/mysql/core/channel_rules.hpp"
#include "catalog/mysql/core/table_names.hpp"
#include "catalog/mysql/sheet_db/new_element.hpp"
#include "catalog/mysql/table_db/table_reader.hpp"
#include "catalog/tables/detail_tables.hpp"
#include "catalog/tables_and_channels.hpp"
#include "db/channels.hpp"
#include "db/last_update.hpp"
#include "db/row_values.hpp"
#include "domain/text.hpp"

#include <fmt/format.h>

#include <chrono>

namespace nuv::catalog::mysql {

namespace {

class TablesDb final : public TablesAndChannels {
public:
    TablesDb(Backend& backend, ChannelScope scope) : backend_(backend), scope_(std::move(scope)) {}

    std::vector<TableInfo> tables() const override { return backend_.tables(); }

    std::vector<ChannelChoice> channel_choices() const override {
        std::vector<ChannelChoice> choices = {{"ALL", "<Tutti>"}, {"CMN", "<Comune>"}};
        for (const auto& channel : backend_.channels()) choices.push_back({channel.acronym, channel.name});
        return choices;
    }

    std::string current_channel() const override { return scope_.code(); }

    std::optional<ResolvedChannel> resolve_channel(std::string_view channel) const override {
        return backend_.resolve_channel(channel);
    }

    CatalogResult<grid::GridData> read_table(std::string_view table, std::string_view channel) override {
        NUV_TRY(check_table(backend_.tables(), table));
        return mysql::read_table(backend_, table, channel, std::nullopt);
    }

    CatalogResult<grid::GridData> read_detail_table(std::string_view table, std::int64_t parent,
                                                    std::string_view channel) override {
        const auto group = table_group_columns(table);
        if (!group) return fail(CatalogError::unknown_table(std::string(table)));
        if (!table_exists(backend_.prefix(), backend_.present_tables(), group->child_table))
            return fail(CatalogError::unknown_table(group->child_table));
        return mysql::read_table(backend_, group->child_table, channel, DetailKey{group->key_column, parent});
    }

    std::optional<domain::DateTime> last_update(std::string_view table, std::string_view channel) override {
        const auto& stamps = backend_.stamps().stamps(std::chrono::steady_clock::now(),
                                                      [this] { return db::last_update::read_all(backend_.pool()); });
        const std::string sql_table = fmt::format("{}_{}", backend_.prefix(), domain::ascii_lower(table));
        auto selection = mysql::resolve_channel(backend_.channels(), channel);
        if (!selection) return std::nullopt;
        if (selection->channel) return db::last_update::stamp_for(stamps, sql_table, selection->channel->acronym);
        return db::last_update::latest_for_table(stamps, sql_table);
    }

    std::optional<std::string> source_path(std::int64_t source_id) override {
        auto conn = backend_.pool().acquire();
        if (!conn) return std::nullopt;
        return mysql::source_path(**conn, backend_, source_id);
    }

    std::string translate(std::string_view text) const override { return backend_.translate(text); }

    std::string table_name(std::string_view table) const override {
        return fmt::format("{}_{}", backend_.prefix(), domain::ascii_lower(table));
    }

    bool table_uses_file(std::string_view table, std::string_view file_name) override {
        if (!check_table(backend_.tables(), table)) return false;
        auto count = db::with_connection(backend_.pool(), [&](db::Connection& conn) {
            return conn.query_i64(fmt::format("SELECT COUNT(*) FROM {} WHERE Filename=? OR Filename LIKE ?",
                                              table_sql_name(backend_.prefix(), domain::ascii_lower(table))),
                                  {file_name, file_name_pattern(file_name)});
        });
        return count && count->value_or(0) > 0;
    }

    std::string database_name() const override { return backend_.settings().schema; }

    void reload_channels() override {
        if (auto channels = db::channels::load_channels(backend_.pool(), backend_.prefix()))
            backend_.set_channels(std::move(channels).value());
    }

    void set_length_zeroes(bool length_zeroes) override { backend_.set_length_zeroes(length_zeroes); }

    std::optional<std::string> ref_channel(std::string_view channel, std::string_view table) const override {
        return backend_.ref_channel(channel, table);
    }

private:
    Backend& backend_;
    ChannelScope scope_;
};

}  // namespace

std::unique_ptr<TablesAndChannels> make_tables_db(Backend& backend, ChannelScope scope) {
    return std::make_unique<TablesDb>(backend, std::move(scope));
}

}  // namespace nuv::catalog::mysql
