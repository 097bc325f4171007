#pragma once
// Small helpers of the suites that run against the server: unwrapping results and reading
// one value.

#include "db/connection.hpp"
#include "db/row_values.hpp"

#include <gtest/gtest.h>

#include <string>

namespace nuv::testing {

// The text of an error for a failure message.
template <class E>
std::string error_text(const E& error) {
    return error.message();
}

// The text of the first column of the first row of a query.
inline std::string single_text(db::Connection& conn, std::string_view sql) {
    auto rows = conn.query(sql);
    if (!rows) {
        ADD_FAILURE() << sql << ": " << rows.error().message();
        return {};
    }
    if (!rows->next()) return {};
    return db::column_text(rows->row(), db::ColumnRef(0)).value_or("");
}

}  // namespace nuv::testing

#define NUV_TEST_CONCAT_(a, b) a##b
#define NUV_TEST_CONCAT(a, b) NUV_TEST_CONCAT_(a, b)
// NUV_ASSERT_OK(auto rows, conn.query(...)): declares the value of a result that must
// succeed; a failure ends the test with the error's text.
#define NUV_ASSERT_OK(declaration, ...)                                                        \
    auto NUV_TEST_CONCAT(nuv_result_, __LINE__) = (__VA_ARGS__);                               \
    ASSERT_TRUE(NUV_TEST_CONCAT(nuv_result_, __LINE__).has_value())                             \
        << ::nuv::testing::error_text(NUV_TEST_CONCAT(nuv_result_, __LINE__).error());          \
    declaration = std::move(NUV_TEST_CONCAT(nuv_result_, __LINE__)).release_value()
// NUV_EXPECT_OK(result): a result that must succeed, its value unused.
#define NUV_EXPECT_OK(...)                                                                     \
    do {                                                                                       \
        auto nuv_result_ = (__VA_ARGS__);                                                      \
        EXPECT_TRUE(nuv_result_.has_value()) << ::nuv::testing::error_text(nuv_result_.error()); \
    } while (0)
