// Proves that the test run reaches a real MariaDB server over TCP, configured as a
// station's shared server is (table names folded to lower case).

#include "db/test_database.hpp"

#include <gtest/gtest.h>
#include <mysql.h>

#include <string>

namespace {

std::string single_value(st_mysql* db, const char* sql) {
    if (mysql_query(db, sql) != 0) {
        ADD_FAILURE() << sql << ": " << mysql_error(db);
        return {};
    }
    MYSQL_RES* result = mysql_store_result(db);
    if (!result) {
        ADD_FAILURE() << sql << ": no result set";
        return {};
    }
    std::string value;
    if (MYSQL_ROW row = mysql_fetch_row(result); row && row[0]) value = row[0];
    mysql_free_result(result);
    return value;
}

TEST(DatabaseSmoke, AnswersSelectOverTcp) {
    auto db = nuv::testing::connect_test_database();
    ASSERT_TRUE(db);
    EXPECT_EQ(single_value(db.get(), "SELECT 1"), "1");
    EXPECT_EQ(single_value(db.get(), "SELECT @@lower_case_table_names"), "1");
    // A TCP connection, not the socket: stations reach their server by host and port.
    const std::string info = mysql_get_host_info(db.get());
    EXPECT_NE(info.find("TCP/IP"), std::string::npos) << info;
}

}  // namespace
