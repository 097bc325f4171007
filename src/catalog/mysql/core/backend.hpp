#pragma once
// The backend context: what the MySQL backend's modules build their statements from and run
// them on. The pool, the settings with the table prefix, the tables found at connection, the
// channel list, the options of the catalog and the cache of change stamps. MysqlCatalog owns
// one and hands it to its areas (mysql/core/areas.hpp), whose operations pass it to the
// modules: a module's operation takes `Backend&` and what it needs of its request.

#include "catalog/mysql/core/table_names.hpp"
#include "catalog/tables_and_channels.hpp"
#include "db/channels.hpp"
#include "db/db_settings.hpp"
#include "db/last_update.hpp"
#include "db/pool.hpp"
#include "db/sql_text.hpp"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nuv::catalog::mysql {

struct CatalogOptions {
    // Text to the user's language; none leaves texts as they are.
    std::function<std::string(std::string_view)> translator;
    bool length_zeroes = false;  // durations keep their leading zeros
};

class Backend {
public:
    struct Parts {
        db::DbSettings settings;
        db::Pool pool;
        std::vector<db::Channel> channels;
        std::vector<std::string> present_tables;  // lower-cased SQL names found at connection
        CatalogOptions options;
        // How the sessions read backslashes in literals (every pooled session sets the same
        // mode), for the statements that must splice literals, such as filter conditions.
        db::LiteralEscapes literal_escapes = db::LiteralEscapes::Backslash;
    };
    explicit Backend(Parts parts);

    const db::DbSettings& settings() const { return settings_; }
    const std::string& prefix() const { return settings_.prefix; }
    db::Pool& pool() { return pool_; }
    const std::vector<db::Channel>& channels() const { return channels_; }
    // Whether the database has the table: the one question every module asks before it
    // touches a table.
    bool has_table(TableRef table) const { return found_.has(table); }
    // The tables found, for a worker that asks on its own thread, and for the readers of
    // stored SQL names.
    const FoundTables& found_tables() const { return found_; }
    const std::vector<std::string>& present_tables() const { return found_.sql_names(); }
    // The catalog's table list: the known tables present in the database.
    const std::vector<TableInfo>& tables() const { return tables_; }
    bool length_zeroes() const { return length_zeroes_; }
    db::LiteralEscapes literal_escapes() const { return literal_escapes_; }
    // The text in the user's language; the text itself without a translator.
    std::string translate(std::string_view text) const;
    // The channel argument as the interface resolves it (TablesAndChannels::resolve_channel).
    std::optional<ResolvedChannel> resolve_channel(std::string_view channel) const;
    // The channel whose rows of the table the channel uses (TablesAndChannels::ref_channel).
    std::optional<std::string> ref_channel(std::string_view channel, TableRef table) const;
    // The stamps of table_last_update as last read (TablesAndChannels::last_update).
    db::last_update::StampCache& stamps() { return stamps_; }

    // The distinct values of a column that a sheet suggests, with the change stamp of their
    // table when they were read: reading them scans the whole table (a quarter of a second
    // on 100,000 songs), so a sheet reads them again only after the table changed. Keyed by
    // table, channel and column.
    struct Suggestions {
        domain::DateTime stamp;
        std::vector<std::string> values;
    };
    std::map<std::string, Suggestions, std::less<>>& suggestions() { return suggestions_; }

    // A channel list read anew; whether durations keep their leading zeros.
    void set_channels(std::vector<db::Channel> channels) { channels_ = std::move(channels); }
    void set_length_zeroes(bool length_zeroes) { length_zeroes_ = length_zeroes; }
    // A table the backend created after it connected (the generation logs): the lookups that
    // test the list find it from now on. Its SQL name in lower case; a name listed already
    // is not added again.
    void add_present_table(std::string sql_name);

private:
    db::DbSettings settings_;
    std::vector<db::Channel> channels_;
    std::vector<TableInfo> tables_;
    FoundTables found_;
    db::last_update::StampCache stamps_;
    std::map<std::string, Suggestions, std::less<>> suggestions_;
    std::function<std::string(std::string_view)> translator_;
    bool length_zeroes_;
    db::LiteralEscapes literal_escapes_;
    db::Pool pool_;
};

}  // namespace nuv::catalog::mysql
