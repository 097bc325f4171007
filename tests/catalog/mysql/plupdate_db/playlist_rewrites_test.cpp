// The stored days rewritten after element changes, against the harness's MariaDB: the days
// holding elements in channel and day order, segment copies refreshed from their row, copies
// of removed segments deleted, each rewrite all or nothing, and the stamp of a status row.

#include "catalog/mysql/core/mysql_catalog.hpp"
#include "catalog/mysql/plupdate_db/playlist_rewrites.hpp"
#include "catalog/server_catalog.hpp"
#include "db/db_test_support.hpp"
#include "db/test_database.hpp"
#include "db/transaction.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace playlist_rewrites_test {

using namespace nuv::catalog;
using nuv::domain::Date;

// Programme 1 has segments 1 and 2 (rows 21, 22), programme 3 segments 1 to 3, programme 4
// none left, programmes 6 and 7 one each for the failures.
// The channels keep their setting for media changes as text, as some databases do.
constexpr const char* kRows = R"(
ALTER TABLE zn_channel MODIFY UpdatePlaylistsOnMediaModified varchar(10) DEFAULT NULL;
INSERT INTO zn_channel (ID, Acronym, UpdatePlaylistsOnMediaModified)
VALUES (1, 'A', '1'), (2, 'B', '0'), (3, 'C', NULL), (4, 'D', ' True '), (5, 'E', '');
INSERT INTO zn_playlist (ID, Channel, DT_Element, Table_Element, ID_Element)
VALUES (1, 'B', '2024-03-02', 'zn_songs', 10), (2, 'B', '2024-03-01', 'zn_songs', 11),
       (3, 'A', '2024-03-03', 'zn_songs', 10), (4, 'AB', '2024-03-01', 'zn_songs', 10),
       (5, 'B', '2024-03-02', 'zn_songs', 11), (6, 'A', '2024-02-29', 'zn_songs', 10),
       (7, 'C', '2024-03-05', 'zn_clips', 10), (8, 'C', '2024-03-05', 'zn_songs', 12);
INSERT INTO zn_programs_segment (ID, ID_Element, Segment, MarkIn, MarkOut, Duration, Volume)
VALUES (21, 1, 1, 100, 900, 800, 90), (22, 1, 2, 5, 6, 1, 100), (23, 2, 1, 7, 8, 1, 100),
       (31, 3, 1, 0, 0, 0, 100), (32, 3, 2, 0, 0, 0, 100), (33, 3, 3, 0, 0, 0, 100),
       (61, 6, 1, 1, 2, 1, 80), (71, 7, 1, 0, 0, 0, 100);
INSERT INTO zn_playlist (ID, Channel, DT_Element, Table_Element, ID_Element, ID_Episode, Segment, Title,
                         MarkIn, MarkOut, Duration, Volume)
VALUES (20, 'A', '2024-03-01', 'zn_programs_segment', 5, 1, 1, 'old', 1, 2, 3, 4),
       (21, 'B', '2024-03-02', 'zn_programs_segment', 5, 1, 1, 'old', 1, 2, 3, 4),
       (22, 'A', '2024-02-29', 'zn_programs_segment', 5, 1, 1, 'old', 1, 2, 3, 4),
       (23, 'A', '2024-03-01', 'zn_programs_segment', 22, 1, 2, 'two', 5, 6, 1, 100),
       (24, 'A', '2024-03-01', 'zn_programs_segment', 23, 2, 1, 'other', 7, 8, 1, 100),
       (30, 'A', '2024-03-01', 'zn_programs_segment', 31, 3, 1, 's1', 0, 0, 0, 0),
       (31, 'A', '2024-03-01', 'zn_programs_segment', 32, 3, 2, 's2', 0, 0, 0, 0),
       (32, 'A', '2024-03-01', 'zn_programs_segment', 33, 3, 3, 's3', 0, 0, 0, 0),
       (33, 'A', '2024-03-01', 'zn_programs_segment', 34, 3, 4, 's4', 0, 0, 0, 0),
       (34, 'A', '2024-03-01', 'zn_programs_segment', 35, 3, 5, 's5', 0, 0, 0, 0),
       (35, 'A', '2024-02-29', 'zn_programs_segment', 34, 3, 4, 's4 before', 0, 0, 0, 0),
       (36, 'B', '2024-03-02', 'zn_programs_segment', 35, 3, 5, 's5 of B', 0, 0, 0, 0),
       (37, 'A', '2024-03-01', 'zn_songs', 34, 3, 4, 'a song', 0, 0, 0, 0),
       (40, 'A', '2024-03-01', 'zn_programs_segment', 41, 4, 1, 'p4 s1', 0, 0, 0, 0),
       (41, 'B', '2024-03-03', 'zn_programs_segment', 42, 4, 2, 'p4 s2', 0, 0, 0, 0),
       (60, 'A', '2024-03-01', 'zn_programs_segment', 5, 6, 1, 'six', 0, 0, 0, 0),
       (61, 'A', '2024-03-02', 'zn_programs_segment', 5, 6, 1, 'six', 0, 0, 0, 0),
       (70, 'A', '2024-03-01', 'zn_programs_segment', 72, 7, 2, 'seven', 0, 0, 0, 0),
       (71, 'A', '2024-03-02', 'zn_programs_segment', 72, 7, 2, 'seven', 0, 0, 0, 0);
INSERT INTO zn_playlist_status (ID, Channel, DT_Element, LastUpdate)
VALUES (1, 'A', '2024-03-01', NULL), (2, 'O''K', '2024-03-01', NULL);
)";

// The UPDATE statements, of one table or of a join, the session ran so far.
std::int64_t updates_run(nuv::db::Connection& conn) {
    // The server keeps separate counters for single-table and joined updates, and SUM folds them
    // into the one value single_text reads. Reading them is a SELECT, so it does not move the
    // count. The counters belong to the session: two readings can be subtracted only when both
    // come through the same connection.
    return std::stoll(nuv::testing::single_text(
        conn, "SELECT SUM(VARIABLE_VALUE) FROM information_schema.SESSION_STATUS "
              "WHERE VARIABLE_NAME IN ('COM_UPDATE', 'COM_UPDATE_MULTI')"));
}

// The schema is loaded once and shared, so what one test writes stays for the next. The tests that
// rewrite rows therefore work on separate programmes or read the state beforehand instead of
// assuming the fixture's values. New rows need IDs outside the ranges the tests read back, such as
// 30 to 37 and 60 to 71.
class PlaylistRewritesTest : public nuv::testing::CatalogSuite<PlaylistRewritesTest> {
protected:
    static void SetUpTestSuite() { open_suite("cat_playlist_rewrites", kRows); }
    // A fatal failure here keeps the test body from running, so no test dereferences a catalog
    // that did not open.
    void SetUp() override { ASSERT_TRUE(catalog_); }

    // Lists the columns a refresh may overwrite, ordered by ID, so two readings can be compared as
    // whole strings. Channel, ID_Episode and Segment, by which a copy is found, are left out.
    static std::string copies(std::string_view where) {
        return rows_of("zn_playlist WHERE " + std::string(where),
                       "ID, DT_Element, ID_Element, Title, MarkIn, MarkOut, Duration, Volume", "ID");
    }
};

TEST_F(PlaylistRewritesTest, OptInOfTheChannel) {
    // The setting is text, so the cases cover its forms: '1' and ' True ' with blanks around it
    // opt in, while '0', NULL and an empty text do not. ZZ has no channel row and answers false
    // like a channel that is switched off.
    const struct {
        const char* channel;
        bool expected;
    } cases[] = {{"A", true}, {"B", false}, {"C", false}, {"D", true}, {"E", false}, {"ZZ", false}};
    for (const auto& c : cases)
        EXPECT_EQ(catalog_->daily_playlists().update_playlists_on_media_modified(c.channel), c.expected) << c.channel;
}

TEST_F(PlaylistRewritesTest, DaysHoldingElementsByChannelThenDay) {
    const std::vector<std::int64_t> songs = {10, 11};
    const std::vector<std::int64_t> none;
    // From 1 March on, rows 1 and 5 both lie in B on 2 March and give one day, not two. Row 6 is a
    // day too early, and row 8 holds song 12, which is not asked for. A's 3 March comes before
    // AB's 1 March because the channel is sorted first, and AB is not mistaken for A or B.
    const struct {
        const char* what;
        TableRef table;
        const std::vector<std::int64_t>& ids;
        Date first_day;
        std::vector<ChannelDay> expected;
    } cases[] = {
        {"from the first day on", "songs", songs, {2024, 3, 1},
         {{"A", {2024, 3, 3}}, {"AB", {2024, 3, 1}}, {"B", {2024, 3, 1}}, {"B", {2024, 3, 2}}}},
        {"a later first day", "songs", songs, {2024, 3, 2}, {{"A", {2024, 3, 3}}, {"B", {2024, 3, 2}}}},
        {"another table", "clips", songs, {2024, 3, 1}, {{"C", {2024, 3, 5}}}},
        {"no ids", "songs", none, {2024, 1, 1}, {}},
    };
    for (const auto& c : cases) {
        NUV_ASSERT_OK(const auto days, catalog_->daily_playlists().playlists_with_elements(c.table, c.ids, c.first_day));
        EXPECT_EQ(days, c.expected) << c.what;
    }
}

TEST_F(PlaylistRewritesTest, SegmentCopiesTakeTheSegmentRow) {
    // Three near misses: row 22 lies before the first day, row 23 holds segment 2 of the same
    // programme, and row 24 belongs to programme 2. They are read before the refresh to be
    // compared after it.
    const std::string untouched = copies("ID IN (22, 23, 24)");
    // Rows 20 and 21 store element 5, which is not the ID of the segment's row. They can therefore
    // be found only by programme and segment number, and the refresh has to correct the stored ID
    // too.
    const SegmentRef segment{"programs_segment", 1, 1, {2024, 3, 1}};
    // Twice: copies already up to date are counted all the same.
    for (int run = 0; run < 2; ++run) {
        NUV_ASSERT_OK(const auto changed, catalog_->daily_playlists().refresh_playlist_segment(segment));
        // The second run writes values that are already there. A count of rows whose values really
        // changed would be 0 then, so the expected 2 holds the method to counting the copies it
        // found.
        EXPECT_EQ(changed, (ChangedDays{{{"A", {2024, 3, 1}}, {"B", {2024, 3, 2}}}, 2})) << run;
    }
    // Element 5 becomes 21, and the marks, duration and volume are those of segment row 21. That
    // row was inserted without a title, so 'old' gives way to an empty text.
    EXPECT_EQ(copies("ID IN (20, 21)"),
              "20|2024-03-01|21||100|900|800|90|\n"
              "21|2024-03-02|21||100|900|800|90|\n");
    EXPECT_EQ(copies("ID IN (22, 23, 24)"), untouched);
}

TEST_F(PlaylistRewritesTest, AnUnusedSegmentRunsNoUpdate) {
    // Segment 7 has no copies, the copies of segment 1 end on 2 March, and a table missing from
    // the database gives an empty result instead of an error. The last case is the control: its
    // one UPDATE shows that the counter does move when a copy exists.
    const struct {
        const char* what;
        SegmentRef segment;
        ChangedDays expected;
        std::int64_t updates;
    } cases[] = {
        {"a segment no day uses", {"programs_segment", 1, 7, {2024, 3, 1}}, {}, 0},
        {"only before the first day", {"programs_segment", 1, 1, {2024, 3, 3}}, {}, 0},
        {"a table the database lacks", {"blocks", 1, 1, {2024, 3, 1}}, {}, 0},
        {"a used one", {"programs_segment", 2, 1, {2024, 3, 1}}, {{{"A", {2024, 3, 1}}}, 1}, 1},
    };
    for (const auto& c : cases) {
        NUV_ASSERT_OK(auto pooled, catalog_->backend().pool().acquire());
        NUV_ASSERT_OK(auto transaction, nuv::db::Transaction::begin(*pooled));
        // The function is called directly on this connection, not through daily_playlists(),
        // because the update counters are per session and must be read on the connection that does
        // the work.
        nuv::db::Connection& conn = transaction.connection();
        // A pooled connection may have run updates earlier, so the difference counts and not the
        // absolute value.
        const std::int64_t before = updates_run(conn);
        NUV_ASSERT_OK(const auto changed,
                      mysql::plupdate_db::refresh_playlist_segment_on(conn, catalog_->backend(), c.segment));
        EXPECT_EQ(changed, c.expected) << c.what;
        EXPECT_EQ(updates_run(conn) - before, c.updates) << c.what;
    }
}

TEST_F(PlaylistRewritesTest, RemovedSegmentsLeaveTheDaysFromTheFirstDay) {
    // Programme 3 still has segments 1 to 3, so copies numbered 4 and 5 are stale. Rows 33, 34 and
    // 36 go, which makes three rows but two days, since 33 and 34 share channel A on 1 March.
    NUV_ASSERT_OK(const auto dropped, catalog_->daily_playlists().drop_removed_segments("programs_segment", 3, {2024, 3, 1}));
    EXPECT_EQ(dropped, (ChangedDays{{{"A", {2024, 3, 1}}, {"B", {2024, 3, 2}}}, 3}));
    // Segments 1 to 3 stay, and so do the day before the first and a song row.
    EXPECT_EQ(rows_of("zn_playlist WHERE ID BETWEEN 30 AND 37", "ID", "ID"), "30|\n31|\n32|\n35|\n37|\n");

    // Programme 4 has no segment rows left. An empty set of remaining segments must mean that its
    // copies all go, here rows 40 and 41, and not that there is nothing to compare with.
    NUV_ASSERT_OK(const auto all, catalog_->daily_playlists().drop_removed_segments("programs_segment", 4, {2024, 3, 1}));
    EXPECT_EQ(all, (ChangedDays{{{"A", {2024, 3, 1}}, {"B", {2024, 3, 3}}}, 2}));
    EXPECT_EQ(rows_of("zn_playlist WHERE ID_Episode=4", "ID", "ID"), "");

    // A repeated call succeeds with no days and a count of 0. Row 35 still holds the removed
    // segment 4, but it lies before the first day and stays out of reach.
    NUV_ASSERT_OK(const auto nothing, catalog_->daily_playlists().drop_removed_segments("programs_segment", 3, {2024, 3, 1}));
    EXPECT_EQ(nothing, ChangedDays{});
}

TEST_F(PlaylistRewritesTest, AFailedRewriteChangesNoRow) {
    // Both triggers carry the same name on the shared table, so the first has to be dropped before
    // the second can be created.
    const auto trigger = [](const char* when, const char* condition) {
        return std::string("CREATE TRIGGER refused ") + when + " ON zn_playlist FOR EACH ROW IF " + condition +
               " THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'rifiutato'; END IF";
    };
    const std::string before = copies("ID BETWEEN 60 AND 71");

    schema_->run(trigger("BEFORE UPDATE", "NEW.ID = 61"));  // the second copy
    // The result is kept and checked after the trigger is dropped. A failing ASSERT leaves the
    // test at once, and with the checks first the trigger would stay behind and refuse updates in
    // later tests.
    const auto refreshed = catalog_->daily_playlists().refresh_playlist_segment({"programs_segment", 6, 1, {2024, 3, 1}});
    schema_->run("DROP TRIGGER refused");
    ASSERT_FALSE(refreshed.has_value());
    EXPECT_EQ(refreshed.error().message(), "database: rifiutato");

    // Programme 7 keeps segment 1 alone, so its copies of segment 2, rows 70 and 71, are due for
    // deletion. A delete trigger sees the row as OLD, hence the other condition.
    schema_->run(trigger("BEFORE DELETE", "OLD.ID = 71"));
    const auto dropped = catalog_->daily_playlists().drop_removed_segments("programs_segment", 7, {2024, 3, 1});
    schema_->run("DROP TRIGGER refused");
    ASSERT_FALSE(dropped.has_value());
    EXPECT_EQ(dropped.error().message(), "database: rifiutato");

    // Rows 60 and 70 matter most here: the triggers let them through, so they are unchanged only
    // if the whole rewrite was rolled back.
    EXPECT_EQ(copies("ID BETWEEN 60 AND 71"), before);
}

TEST_F(PlaylistRewritesTest, StatusStampOnlyWhereTheDayHasARow) {
    const nuv::domain::DateTime at{2024, 3, 1, 10, 11, 12, 0};
    // The apostrophe in O'K checks that the channel reaches the statement as a value and not as
    // raw SQL text. A on 2 March and B on 1 March have no status row.
    const struct {
        ChannelDay day;
        bool expected;
    } cases[] = {
        {{"A", {2024, 3, 1}}, true},
        {{"A", {2024, 3, 1}}, true},  // the same stamp again: the row is there all the same
        {{"O'K", {2024, 3, 1}}, true},
        {{"A", {2024, 3, 2}}, false},
        {{"B", {2024, 3, 1}}, false},
    };
    for (const auto& c : cases) {
        // A day without a row is a successful call that returns false, not an error.
        NUV_ASSERT_OK(const bool stamped, catalog_->daily_playlists().touch_playlist_status(c.day, at));
        EXPECT_EQ(stamped, c.expected) << c.day.channel;
    }
    // Still two rows: the calls that returned false did not insert a status row for their day.
    EXPECT_EQ(rows_of("zn_playlist_status", "ID, Channel, DT_Element, LastUpdate", "ID"),
              "1|A|2024-03-01|2024-03-01 10:11:12|\n"
              "2|O'K|2024-03-01|2024-03-01 10:11:12|\n");
}

}  // namespace playlist_rewrites_test
