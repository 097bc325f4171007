// Saving rules and filters against the harness's MariaDB: the head row with its log line,
// the detail rows reused by id, the description check, the stamps, and failures inside the
// transaction or detail rows another program removes meanwhile.

#include "catalog/server_catalog.hpp"
#include "db/db_test_support.hpp"
#include "db/transaction.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <chrono>
#include <optional>
#include <thread>

namespace record_save_test {

using namespace nuv::catalog;

// Saves rules and filters through the catalog, then reads them back through it and through plain
// queries, to check rows, log lines, stamps and statement counts. All tests but one share this one
// database and leave their records behind. Since a description must be unique within its channel,
// a new test needs descriptions of its own. Triggers and a second connection provoke the failures
// and the conflicts that a save must survive or undo.
constexpr const char* kChannels = R"(
INSERT INTO zn_channel (ID, Acronym, Name, Type) VALUES (1, 'RAD', 'Radio', 0), (2, 'TV', 'Televisione', 2);
)";

// How many INSERT, UPDATE and DELETE statements a session has run, and which session it is.
struct StatementCounts {
    // Session counters belong to one connection, so two readings can be subtracted only if this is
    // the same in both.
    std::int64_t session = 0;
    std::int64_t inserts = 0, updates = 0, deletes = 0;
};

class RecordSaveTest : public nuv::testing::CatalogSuite<RecordSaveTest> {
protected:
    static void SetUpTestSuite() { open_suite("cat_record_save", kChannels); }

    // The computer name is fixed to 'pc-1'; the stamps show it in capitals.
    static CatalogResult<EditOutcome> save(std::optional<std::int64_t> id, const RuleOrFilter& record) {
        return catalog_->filters().save_rule_or_filter(id, record, "pc-1");
    }
    // For saves that must succeed. A failure is reported and an empty outcome returned, so the
    // test goes on to its later checks.
    static EditOutcome saved(std::optional<std::int64_t> id, const RuleOrFilter& record) {
        auto outcome = save(id, record);
        EXPECT_TRUE(outcome.has_value()) << (outcome ? "" : outcome.error().message());
        return outcome ? std::move(outcome).value() : EditOutcome{};
    }
    // `from` may carry a WHERE clause after the table name. Sorting by the first column gives two
    // readings of the same rows the same text; each cell ends in '|' and each row in a newline.
    static std::string rows_of(std::string_view from, std::string_view columns = "*", std::string_view order = "1") {
        return nuv::testing::rows_text(*catalog_, from, columns, order);
    }
    static std::vector<std::int64_t> detail_ids(std::int64_t filter) {
        std::vector<std::int64_t> ids;
        auto conn = catalog_->backend().pool().acquire();
        auto rows = (*conn)->query("SELECT ID FROM zn_filters_detail WHERE IDFilter=? ORDER BY ID", {filter});
        for (nuv::db::Row row : *rows) ids.push_back(nuv::db::column_i64(row, nuv::db::ColumnRef(0)));
        return ids;
    }
    // The counts of the catalog's session: the pool hands out the connection returned last,
    // the one a save between two readings uses.
    static StatementCounts statement_counts() {
        StatementCounts counts;
        auto conn = catalog_->backend().pool().acquire();
        counts.session = (*conn)->query_i64("SELECT CONNECTION_ID()")->value_or(-1);
        // These counters count statements and not rows: one DELETE that removes five rows adds 1.
        // Reading them runs a SHOW, which changes none of the three.
        auto rows = (*conn)->query("SHOW SESSION STATUS WHERE Variable_name IN ('Com_insert','Com_update','Com_delete')");
        for (nuv::db::Row row : *rows) {
            const std::string name = nuv::db::column_text(row, nuv::db::ColumnRef(0)).value_or("");
            const std::int64_t value = nuv::db::column_i64(row, nuv::db::ColumnRef(1));
            if (name == "Com_insert") counts.inserts = value;
            if (name == "Com_update") counts.updates = value;
            if (name == "Com_delete") counts.deletes = value;
        }
        return counts;
    }
};

FilterDetail detail(std::string element, std::string from, std::string to = "", bool exclude = false) {
    return {std::move(element), std::move(from), std::move(to), exclude};
}

// The fixed values are position 3, shuffle percentage 20, the table songs and rules 3 and 7, as
// the log lines below show. The table is given by its catalog name but stored as 'zn_songs'.
Filter filter_with(std::vector<FilterDetail> details, std::string description = "Hits", std::string channel = "RAD") {
    return {std::move(channel), std::move(description), 3, 20, "songs", {3, 7}, std::move(details)};
}

// Follows one filter through a chain of saves, each starting from the detail rows the last one
// left, so the order of the steps matters.
TEST_F(RecordSaveTest, AFilterKeepsItsDetailRowsByIdAsTheyShrinkAndGrow) {
    const std::vector<FilterDetail> five = {detail("CATEGORY", "Rock"), detail("CATEGORY", "Pop"),
                                            detail("YEAR", "1980", "1989"), detail("CATEGORY", "Jazz", "", true),
                                            detail("PROPS", "3,5")};
    const EditOutcome inserted = saved(std::nullopt, filter_with(five));
    EXPECT_EQ(inserted.table, "zn_filters");
    // One entry stands for the whole save: the five detail rows are written but not logged. Kind 2
    // marks an insertion, kind 4 further down a change.
    EXPECT_EQ(inserted.log, (std::vector<LogEntry>{{"RAD",
                                                    "Record inserted : INSERT INTO `zn_filters` SET `Channel`='RAD',"
                                                    "`Description`='Hits',`Table_Element`='zn_songs',`Position`=3,"
                                                    "`RulesList`='3,7',`ShufflePerc`=20",
                                                    2}}));
    NUV_ASSERT_OK(auto read, catalog_->filters().read_filter(inserted.id));
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(*read, filter_with(five));
    const std::vector<std::int64_t> first_ids = detail_ids(inserted.id);
    ASSERT_EQ(first_ids.size(), 5u);

    struct Step {
        std::vector<FilterDetail> details;
        std::int64_t updates, inserts, deletes;  // statements on the detail rows
    };
    // Going from five details to three updates three rows and removes the other two with one
    // DELETE. Going back to five updates three and inserts two, one statement each. Unchanged
    // details are still written, hence the five updates of the third step.
    const std::vector<Step> steps = {
        {{detail("GROUPNAME", "A"), detail("GROUPNAME", "B"), detail("MOOD", "1", "3")}, 3, 0, 1},
        {five, 3, 2, 0},
        {five, 5, 0, 0},  // saved again unchanged
        {{}, 0, 0, 1},
        {{detail("OPENER", "1")}, 0, 1, 0},
    };
    std::vector<std::int64_t> ids = first_ids;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.details.size());
        const StatementCounts before = statement_counts();
        const EditOutcome outcome = saved(inserted.id, filter_with(step.details));
        const StatementCounts after = statement_counts();
        // On another connection the differences below would mean nothing, so the test stops here.
        ASSERT_EQ(after.session, before.session);
        // Besides the detail rows: the head's UPDATE and the four stamps' (they exist by now).
        EXPECT_EQ(after.updates - before.updates, step.updates + 1 + 4);
        EXPECT_EQ(after.inserts - before.inserts, step.inserts);
        EXPECT_EQ(after.deletes - before.deletes, step.deletes);
        EXPECT_EQ(outcome.id, inserted.id);
        ASSERT_EQ(outcome.log.size(), 1u);
        EXPECT_EQ(outcome.log[0].kind, 4);
        EXPECT_EQ(outcome.log[0].text,
                  fmt::format("Record modified : UPDATE `zn_filters` SET `Channel`='RAD',`Description`='Hits',"
                              "`Table_Element`='zn_songs',`Position`=3,`RulesList`='3,7',`ShufflePerc`=20 WHERE ID={}",
                              inserted.id));
        NUV_ASSERT_OK(auto again, catalog_->filters().read_filter(inserted.id));
        ASSERT_TRUE(again.has_value());
        EXPECT_EQ(again->details, step.details);
        const std::vector<std::int64_t> now = detail_ids(inserted.id);
        ASSERT_EQ(now.size(), step.details.size());
        // The rows with the lowest ids are reused in place; new rows come after every old one.
        const std::size_t kept = std::min(ids.size(), now.size());
        for (std::size_t i = 0; i < kept; ++i) EXPECT_EQ(now[i], ids[i]) << i;
        // The server does not hand out ids of deleted rows again. Even after the step that empties
        // the filter, the new row's id is therefore above the highest of the first five.
        for (std::size_t i = kept; i < now.size(); ++i) EXPECT_GT(now[i], first_ids.back()) << i;
        ids = now;
    }
}

// The texts hold quotes, a backslash, wildcards and a piece of SQL, and one number is negative, so
// a value altered on its way in or out breaks the comparison with the original rule.
TEST_F(RecordSaveTest, ARuleIsStoredWithEveryValueAsGiven) {
    Rule rule{"RAD", "l'Amour \\ 50%_", "songs", false, {}};
    rule.details = {{0, "ARTIST", "", true, 0, 0, 90, 1, 2, 0, 7, 1},
                    {5, "CATEGORY", "Rock';DROP TABLE zn_rules;--", false, -3, 12, 0, 4, 0, 1, 0, 2}};
    const EditOutcome inserted = saved(std::nullopt, rule);
    EXPECT_EQ(inserted.table, "zn_rules");
    // Unlike a filter, a rule keeps its table name as given: the log shows 'songs' and not
    // 'zn_songs'.
    ASSERT_EQ(inserted.log.size(), 1u);
    // The log shows the statement as literals, the quote and the backslash doubled.
    EXPECT_EQ(inserted.log[0].text, "Record inserted : INSERT INTO `zn_rules` SET `Channel`='RAD',"
                                    "`Description`='l''Amour \\\\ 50%_',`From`='songs',`Important`=0");
    NUV_ASSERT_OK(auto read, catalog_->filters().read_rule(inserted.id));
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(*read, rule);

    rule.important = true;
    rule.details.pop_back();
    saved(inserted.id, rule);
    NUV_ASSERT_OK(auto again, catalog_->filters().read_rule(inserted.id));
    EXPECT_EQ(again, rule);
    // Counts the stored rows directly, so that the second detail, dropped from the rule above, is
    // seen to be gone from the table as well.
    EXPECT_EQ(rows_of(fmt::format("zn_rules_detail WHERE IDRules={}", inserted.id), "COUNT(*)"), "1|\n");
}

TEST_F(RecordSaveTest, ADescriptionIsUniqueInItsChannelWithoutRegardToCase) {
    const EditOutcome first = saved(std::nullopt, filter_with({}, "Lenti"));
    // The same description as the filter's is accepted, since rules and filters are compared only
    // among themselves.
    const EditOutcome rule = saved(std::nullopt, Rule{"RAD", "Lenti", "songs", true, {}});
    struct Case {
        std::optional<std::int64_t> id;
        Filter filter;
        bool accepted;
    };
    // The refused case carries a detail row, so a write to either table before the refusal would
    // show in the comparison of rows. The last case renames 'Lenti' to 'LENTI' and must not
    // collide with itself.
    const std::vector<Case> cases = {
        {std::nullopt, filter_with({detail("CATEGORY", "X")}, "LENTI"), false},
        {std::nullopt, filter_with({}, "lenti", "TV"), true},  // another channel
        {std::nullopt, filter_with({}, "Lenti", ""), true},    // the common channel
        {first.id, filter_with({detail("CATEGORY", "Y")}, "LENTI"), true},  // its own description
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter.description + "/" + c.filter.channel);
        const std::string before = rows_of("zn_filters") + rows_of("zn_filters_detail");
        const auto outcome = save(c.id, c.filter);
        if (c.accepted) {
            EXPECT_TRUE(outcome.has_value()) << outcome.error().message();
            continue;
        }
        ASSERT_FALSE(outcome.has_value());
        EXPECT_EQ(outcome.error().message(), "Descrizione già inserita");
        EXPECT_EQ(rows_of("zn_filters") + rows_of("zn_filters_detail"), before);
    }
    // Rules are checked among the rules.
    const auto twin = save(std::nullopt, Rule{"RAD", "LENTI", "", true, {}});
    ASSERT_FALSE(twin.has_value());
    EXPECT_EQ(twin.error().message(), "Descrizione già inserita");
    EXPECT_TRUE(save(rule.id, Rule{"RAD", "lenti", "", true, {}}).has_value());
}

TEST_F(RecordSaveTest, TheCommonChannelStampsBothTablesAsCmn) {
    // Emptied first, so that the rows read afterwards come from this one save.
    schema_->run("DELETE FROM table_last_update");
    saved(std::nullopt, filter_with({detail("CATEGORY", "X")}, "Comune", ""));
    // A save stamps the head and the detail table twice each, once plain and once with the channel
    // in small letters. The common channel, stored as an empty text, appears as 'cmn'.
    EXPECT_EQ(rows_of("table_last_update", "TABLE_NAME, UPDATE_NAME", "TABLE_NAME"),
              "zn_filters|PC-1|\nzn_filters:cmn|PC-1|\nzn_filters_detail|PC-1|\nzn_filters_detail:cmn|PC-1|\n");
    schema_->run("DELETE FROM table_last_update");
    saved(std::nullopt, Rule{"TV", "Separazione", "", true, {{0, "ARTIST", "", false, 0, 0, 5, 0, 0, 0, 0, 0}}});
    EXPECT_EQ(rows_of("table_last_update", "TABLE_NAME, UPDATE_NAME", "TABLE_NAME"),
              "zn_rules|PC-1|\nzn_rules:tv|PC-1|\nzn_rules_detail|PC-1|\nzn_rules_detail:tv|PC-1|\n");
}

TEST_F(RecordSaveTest, AFailureAfterBeginChangesNothing) {
    // This save also makes sure RAD's stamp rows exist. The last case's trigger fires on UPDATE,
    // so without them the stamp would be inserted and nothing refused.
    const EditOutcome existing =
        saved(std::nullopt, filter_with({detail("CATEGORY", "A"), detail("CATEGORY", "B")}, "Protetto"));
    // Against the two stored rows these three details give two updates and one insert: 'C' lands
    // on the second row and 'D' would be new. The new description keeps the uniqueness check from
    // refusing the save before it writes.
    const Filter changed = filter_with({detail("YEAR", "1", "2"), detail("CATEGORY", "C"), detail("CATEGORY", "D")},
                                       "Protetto cambiato");
    struct Case {
        const char* trigger;
        std::optional<std::int64_t> id;
    };
    const std::vector<Case> cases = {
        // The second detail row's write, after the head and the first detail.
        {"CREATE TRIGGER refused BEFORE UPDATE ON zn_filters_detail FOR EACH ROW IF NEW.ValueFrom = 'C' THEN "
         "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'rifiutato'; END IF",
         existing.id},
        {"CREATE TRIGGER refused BEFORE INSERT ON zn_filters_detail FOR EACH ROW IF NEW.ValueFrom = 'D' THEN "
         "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'rifiutato'; END IF",
         std::nullopt},
        // The last stamp, after every row.
        {"CREATE TRIGGER refused BEFORE UPDATE ON table_last_update FOR EACH ROW IF NEW.TABLE_NAME = "
         "'zn_filters_detail:rad' THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'rifiutato'; END IF",
         existing.id},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trigger);
        schema_->run(c.trigger);
        // The stamps are part of the snapshot, as they too must be undone with the rows.
        const auto snapshot = [] {
            return rows_of("zn_filters") + rows_of("zn_filters_detail") + rows_of("table_last_update", "*", "TABLE_NAME");
        };
        const std::string before = snapshot();
        const auto outcome = save(c.id, changed);
        // Dropped before the checks, because an ASSERT that leaves the test would otherwise keep
        // the trigger active for later cases and tests.
        schema_->run("DROP TRIGGER refused");
        ASSERT_FALSE(outcome.has_value());
        EXPECT_EQ(outcome.error().message(), "database: rifiutato");
        EXPECT_EQ(snapshot(), before);
    }
}

TEST_F(RecordSaveTest, MissingRecordsAndTablesAreRefused) {
    // No head row has this id. The save must fail without leaving detail rows that belong to no
    // filter, which the count below confirms.
    const auto gone = save(999999, filter_with({detail("CATEGORY", "A")}, "Sparito"));
    ASSERT_FALSE(gone.has_value());
    EXPECT_EQ(gone.error().message(), "elemento non trovato (forse cancellato)");
    EXPECT_EQ(rows_of("zn_filters_detail WHERE ValueFrom='A' AND IDFilter=999999", "COUNT(*)"), "0|\n");

    // A schema of its own, since dropping a table would break the other tests.
    nuv::testing::ScratchSchema bare("cat_record_bare");
    bare.run("DROP TABLE zn_rules_detail");
    auto catalog = nuv::testing::open_catalog(bare);
    ASSERT_NE(catalog, nullptr);
    const auto rules = catalog->filters().save_rule_or_filter(std::nullopt, Rule{}, "pc");
    ASSERT_FALSE(rules.has_value());
    // Only the detail table is gone, yet the refusal names the head table. Filters in the same
    // catalog can still be saved.
    EXPECT_EQ(rules.error().message(), "tabella rules sconosciuta");
    EXPECT_TRUE(catalog->filters().save_rule_or_filter(std::nullopt, filter_with({}), "pc").has_value());
}

// Plays out a conflict between two connections in a fixed order: delete without commit, start the
// save, wait until it blocks, commit, then look at the result.
TEST_F(RecordSaveTest, ADetailRowAnotherProgramRemovesMeanwhileIsWrittenAnew) {
    const std::vector<FilterDetail> three = {detail("CATEGORY", "A"), detail("CATEGORY", "B"), detail("CATEGORY", "C")};
    const EditOutcome existing = saved(std::nullopt, filter_with(three, "Conteso"));
    const std::vector<std::int64_t> ids = detail_ids(existing.id);
    ASSERT_EQ(ids.size(), 3u);
    const std::vector<FilterDetail> edited = {detail("CATEGORY", "A"), detail("CATEGORY", "B2"),
                                              detail("CATEGORY", "C2")};

    // A connection outside the catalog's pool, so that its transaction is separate from the
    // save's.
    NUV_ASSERT_OK(nuv::db::Connection other, nuv::db::Connection::open(nuv::db::connect_options(schema_->settings())));
    // The other program removes the middle row and has not committed when the save starts...
    NUV_ASSERT_OK(nuv::db::Transaction held, nuv::db::Transaction::begin(other));
    NUV_EXPECT_OK(held.connection().execute("DELETE FROM zn_filters_detail WHERE ID=?", {ids[1]}));
    std::optional<CatalogResult<EditOutcome>> outcome;
    // The save blocks on the deleted row's lock, so it needs its own thread. `outcome` is written
    // there and read only after the join.
    std::thread saving([&] { outcome = save(existing.id, filter_with(edited, "Conteso")); });
    // ... and commits once the save waits for that row.
    const bool waited = nuv::testing::until_a_statement_waits(held.connection());
    NUV_EXPECT_OK(held.commit());
    saving.join();
    // Checked after the join: leaving the test while the thread is still joinable would end the
    // program. Without the wait the save would not have met the conflict, and the checks below
    // would prove little.
    EXPECT_TRUE(waited) << "the save never waited for the detail rows";
    ASSERT_TRUE(outcome.has_value());
    ASSERT_TRUE(outcome->has_value()) << outcome->error().message();
    NUV_ASSERT_OK(auto read, catalog_->filters().read_filter(existing.id));
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->details, edited);
    const std::vector<std::int64_t> now = detail_ids(existing.id);
    ASSERT_EQ(now.size(), 3u);
    EXPECT_EQ(now[0], ids[0]);
    // With the middle row gone, 'B2' moves to the old third row and 'C2' has none left to reuse,
    // so it is inserted under a new id.
    EXPECT_EQ(now[1], ids[2]);
    EXPECT_GT(now[2], ids[2]);
}

}  // namespace record_save_test
