#include "catalog/mysql/import_db/code_checker.hpp"

#include "catalog/mysql/core/backend.hpp"
#include "catalog/mysql/core/table_names.hpp"
#include "catalog/mysql/sheet_db/element_codes.hpp"
#include "db/connection.hpp"
#include "db/pool.hpp"
#include "db/row_values.hpp"
#include "domain/text.hpp"

#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace nuv::catalog::mysql::import_db {

namespace {

class MysqlCodeChecker final : public import::CodeChecker {
public:
    MysqlCodeChecker(db::DbSettings settings, TableRef table, std::string quoted)
        : settings_(std::move(settings)), table_(table), quoted_(std::move(quoted)) {}

    CatalogResult<std::optional<std::int64_t>> code_free_up_to(const import::CodeCheck& check) override {
        if (check.table != table_) return fail(CatalogError::unknown_table(check.table.name()));
        const std::lock_guard lock(mutex_);
        // The pool of one opens its connection again when the last one broke; a pool that
        // could not be opened is tried again by the next check.
        if (!pool_) pool_.emplace(NUV_TRY(db::config::connect(settings_)));
        db::PooledConnection conn = NUV_TRY(pool_->acquire());
        // One statement, so that both answers come from the same moment of the table: the
        // highest ID is the primary key's last entry, the code is looked for in every row.
        db::BoundSql query{"SELECT EXISTS(SELECT 1 FROM " + quoted_ + " WHERE ", {}};
        query += sheet_db::code_taken_condition(check.code, check.channel, check.id);
        query.sql += "), (SELECT COALESCE(MAX(ID),0) FROM " + quoted_ + ")";
        auto rows = NUV_TRY(conn->query(query.sql, query.params()));
        std::optional<std::int64_t> free_up_to;
        for (db::Row row : rows)
            if (db::column_i64(row, db::ColumnRef(0)) == 0) free_up_to = db::column_i64(row, db::ColumnRef(1));
        return free_up_to;
    }

private:
    const db::DbSettings settings_;
    const TableRef table_;
    const std::string quoted_;  // the table's SQL name, quoted
    std::mutex mutex_;
    std::optional<db::Pool> pool_;
};

}  // namespace

CatalogResult<std::unique_ptr<import::CodeChecker>> code_checker(const Backend& backend, TableRef table) {
    NUV_TRY(check_table(backend.tables(), table));
    db::DbSettings settings = backend.settings();
    settings.max_connections = 1;
    std::string quoted = table_sql_name(backend.prefix(), table.name());
    return std::unique_ptr<import::CodeChecker>(
        std::make_unique<MysqlCodeChecker>(std::move(settings), table, std::move(quoted)));
}

}  // namespace nuv::catalog::mysql::import_db
