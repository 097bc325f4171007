/*
 * Turns the rows of the clock-users query into one entry per user of type "M", also for those who
 * may not edit, with the permission settled from the row or, failing that, from the rights
 * snapshot.
 */
#include "catalog/mysql/clock_db/clock_editors.hpp"

#include "catalog/setup/user_rights.hpp"
#include "db/row_values.hpp"

namespace nuv::catalog::mysql::clock_db {

std::vector<UserClockRight> read_clock_editors(db::Rows& rows, const RightsSnapshot& rights, std::string_view channel) {
    const db::ColumnRef type = rows.column("UserType");
    const db::ColumnRef user = rows.column("User");
    const db::ColumnRef edit = rows.column("EditScheduler");
    const db::ColumnRef id = rows.column("UID");
    std::vector<UserClockRight> editors;
    for (db::Row row : rows) {
        // A NULL type is unequal to "M" too, so that row is skipped.
        if (db::column_text(row, type) != "M") continue;
        UserClockRight editor;
        editor.user = db::column_text(row, user).value_or("");
        const auto may_edit = db::column_bool(row, edit);
        // A stored false is a decision and stands; only a missing value falls back to the rights.
        editor.may_edit = may_edit ? *may_edit : setup::has_right(rights, editor.user, channel, "MENU-SCHEDULE-DAILY") == 0;
        editor.user_id = db::column_i64(row, id);
        editors.push_back(std::move(editor));
    }
    return editors;
}

}  // namespace nuv::catalog::mysql::clock_db
