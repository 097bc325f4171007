// The connection test of the general-settings form.

#include "db/connection_check.hpp"
#include "db/test_database.hpp"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using namespace nuv::catalog::mysql;
using nuv::db::ConnectionTestResult;
using nuv::db::test_connection;
using nuv::testing::ScratchSchema;

// Runs test_connection against a live database server and checks what it reports: an optional
// message, whether the server answered and whether the schema was found. One scratch schema
// without tables serves the whole suite. Each test that needs bad settings changes a copy of the
// schema's settings, so the shared schema stays usable for the next test.
class ConnectionCheckTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { schema_ = new ScratchSchema("cat_check", ScratchSchema::Tables::None); }
    static void TearDownTestSuite() { delete schema_; }
    static ScratchSchema* schema_;
};
ScratchSchema* ConnectionCheckTest::schema_ = nullptr;

TEST_F(ConnectionCheckTest, FindsTheServerAndTheSchema) {
    EXPECT_EQ(test_connection(schema_->settings()), (ConnectionTestResult{std::nullopt, true, true}));
    nuv::db::DbSettings other = schema_->settings();
    other.schema = "no_such_schema";
    EXPECT_EQ(test_connection(other), (ConnectionTestResult{std::nullopt, true, false}));
}

TEST_F(ConnectionCheckTest, NeverShowsThePassword) {
    nuv::db::DbSettings settings = schema_->settings();
    // The user name contains the password, so a message quoting the user must come out as
    // "nobody-***": the password is hidden wherever its text turns up.
    settings.user = "nobody-secret";
    settings.password = "secret";
    const ConnectionTestResult masked = test_connection(settings);
    EXPECT_FALSE(masked.connected);
    ASSERT_TRUE(masked.message.has_value());
    EXPECT_NE(masked.message->find("nobody-***"), std::string::npos) << *masked.message;
    EXPECT_EQ(masked.message->find("secret"), std::string::npos) << *masked.message;

    settings.password = "";
    // The same user name now comes through whole, so the masking follows the password in the
    // settings, not the name.
    const ConnectionTestResult plain = test_connection(settings);
    ASSERT_TRUE(plain.message.has_value());
    EXPECT_NE(plain.message->find("nobody-secret"), std::string::npos) << *plain.message;
}

TEST_F(ConnectionCheckTest, AServerThatNeverAnswersTimesOut) {
    const nuv::testing::SilentServer silent;
    nuv::db::DbSettings settings = schema_->settings();
    settings.port = silent.port();
    // A timeout of 0 is raised to one second, as the expected message shows, and does not mean
    // waiting for ever.
    settings.timeout = 0;
    const auto start = std::chrono::steady_clock::now();
    const ConnectionTestResult result = test_connection(settings);
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(result, (ConnectionTestResult{"nessuna risposta in 1 secondi", false, false}));
    // The bound is well above the one-second timeout, so a slow machine does not fail the test but
    // a hang does.
    EXPECT_LT(waited, std::chrono::seconds(5));
}

}  // namespace
