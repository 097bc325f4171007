#pragma once
// What the suites of the MySQL catalog share: a catalog on a suite's own scratch schema, the
// fixture that makes both once per suite, a table's rows as text to compare before and
// after an operation, and the statements a session ran.

#include "catalog/mysql/core/mysql_catalog.hpp"
#include "db/connection.hpp"
#include "db/row_values.hpp"
#include "db/test_database.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace nuv::testing {

// A catalog on the schema, working on every channel; null, with a test failure, when it
// cannot connect.
inline std::unique_ptr<catalog::mysql::MysqlCatalog> open_catalog(const ScratchSchema& schema) {
    auto catalog = catalog::mysql::connect(schema.settings(), catalog::ChannelScope::all(), {});
    if (!catalog) {
        ADD_FAILURE() << catalog.error();
        return nullptr;
    }
    return std::move(catalog->catalog);
}

// "SELECT {columns} FROM {from} ORDER BY {order}" with each cell's text followed by "|" and a
// line per row ("?" for a cell without text). `from` may carry a WHERE.
inline std::string rows_text(catalog::mysql::MysqlCatalog& catalog, std::string_view from,
                             std::string_view columns = "*", std::string_view order = "1") {
    auto conn = catalog.backend().pool().acquire();
    if (!conn) {
        ADD_FAILURE() << conn.error().message();
        return {};
    }
    const std::string sql = "SELECT " + std::string(columns) + " FROM " + std::string(from) + " ORDER BY " +
                            std::string(order);
    auto rows = (*conn)->query(sql);
    if (!rows) {
        ADD_FAILURE() << sql << ": " << rows.error().message();
        return {};
    }
    std::string text;
    for (db::Row row : *rows) {
        for (std::size_t i = 0; i < row.size(); ++i) text += db::column_text(row, db::ColumnRef(i)).value_or("?") + "|";
        text += "\n";
    }
    return text;
}

// A suite on a scratch schema of its own, made and filled with `data` before the suite's
// first test (`open_suite` in the suite's SetUpTestSuite), with one catalog on it; both go
// after its last test. `Suite` (the suite's own class) gives each suite its own two.
template <class Suite>
class CatalogSuite : public ::testing::Test {
protected:
    static void open_suite(std::string_view name, std::string_view data) {
        schema_ = std::make_unique<ScratchSchema>(name);
        schema_->run(data);
        catalog_ = open_catalog(*schema_);
        ASSERT_NE(catalog_, nullptr);
    }
    static void TearDownTestSuite() {
        catalog_.reset();
        schema_.reset();
    }

    // rows_text on the suite's catalog; the change stamps and the playout's notices as text.
    static std::string rows_of(std::string_view from, std::string_view columns = "*", std::string_view order = "1") {
        return rows_text(*catalog_, from, columns, order);
    }
    static std::string stamps() { return rows_of("table_last_update", "TABLE_NAME, UPDATE_NAME"); }
    static std::string notices() { return rows_of("table_commands", "Command, Argument", "ID"); }

    static inline std::unique_ptr<ScratchSchema> schema_;
    static inline std::unique_ptr<catalog::mysql::MysqlCatalog> catalog_;
};

struct StatementCounts {
    std::int64_t inserts = 0, updates = 0, deletes = 0;
};

// The statements the connection's session ran so far, by kind.
inline StatementCounts statement_counts(db::Connection& conn) {
    StatementCounts counts;
    auto rows = conn.query("SHOW SESSION STATUS WHERE Variable_name IN ('Com_insert','Com_update','Com_delete')");
    if (!rows) {
        ADD_FAILURE() << rows.error().message();
        return counts;
    }
    for (db::Row row : *rows) {
        const std::string name = db::column_text(row, db::ColumnRef(0)).value_or("");
        const std::int64_t value = db::column_i64(row, db::ColumnRef(1));
        if (name == "Com_insert") counts.inserts = value;
        if (name == "Com_update") counts.updates = value;
        if (name == "Com_delete") counts.deletes = value;
    }
    return counts;
}

}  // namespace nuv::testing
