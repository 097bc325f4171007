#pragma once
// What the suites of the MySQL catalog share: a catalog on a suite's own scratch schema, and
// a table's rows as text to compare before and after an operation.

#include "catalog/mysql/mysql_catalog.hpp"
#include "db/row_values.hpp"
#include "db/test_database.hpp"

#include <gtest/gtest.h>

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
    return std::move(catalog).value();
}

// "SELECT {columns} FROM {from} ORDER BY {order}" with each cell's text followed by "|" and a
// line per row ("?" for a cell without text). `from` may carry a WHERE.
inline std::string rows_text(catalog::mysql::MysqlCatalog& catalog, std::string_view from,
                             std::string_view columns = "*", std::string_view order = "1") {
    auto conn = catalog.pool().acquire();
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

}  // namespace nuv::testing
