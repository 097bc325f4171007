// Who may edit a clock, read from real rows of the clock-users query.

#include "catalog/mysql/clock_db/clock_editors.hpp"
#include "catalog/server_catalog.hpp"
#include "db/db_test_support.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace nuv::catalog;

class ClockEditorsTest : public nuv::testing::CatalogSuite<ClockEditorsTest> {
protected:
    static void SetUpTestSuite() {
        open_suite("cat_clock_editors", R"(
CREATE TABLE editors (UID int, User varchar(20), UserType varchar(5), EditScheduler varchar(5));
INSERT INTO editors VALUES (1, 'anna', 'M', '0'), (2, 'bruno', 'M', NULL), (3, 'carla', 'm', '1'),
  (4, 'dino', 'MM', '1'), (5, 'ezio', 'M', ''), (6, 'fede', 'M', 'true');
)");
    }
};

// Users whose type is not exactly M are left out of the list, which drops carla with m and dino
// with MM although both have EditScheduler 1.
TEST_F(ClockEditorsTest, ClockEditors) {
    NUV_ASSERT_OK(nuv::db::PooledConnection conn, catalog_->backend().pool().acquire());
    NUV_ASSERT_OK(nuv::db::Rows rows, conn->query("SELECT * FROM editors ORDER BY UID"));
    // Bruno's entry makes the difference between the two blank users: his NULL EditScheduler hands
    // the decision to the rights, which refuse him at level 2, while ezio, blank and without an
    // entry, may edit. The rows are read by read_clock_editors in UID order, and the result keeps
    // it.
    const RightsSnapshot rights{{}, {{"bruno", "RAD", "MENU-SCHEDULE-DAILY", 2}}};
    const auto editors = mysql::clock_db::read_clock_editors(rows, rights, "RAD");
    std::vector<std::string> seen;
    for (const auto& editor : editors)
        seen.push_back(editor.user + ":" + std::to_string(editor.user_id) + ":" + (editor.may_edit ? "y" : "n"));
    // EditScheduler 0 refuses even with full rights; blank lets the rights decide.
    EXPECT_EQ(seen, (std::vector<std::string>{"anna:1:n", "bruno:2:n", "ezio:5:y", "fede:6:y"}));
}

}  // namespace
