// What every row document's tab shares: the grid the browser opens on its rows follows the
// rows with the grid's own query kept, a grid opened later replaces it, and the tab closes it
// after giving its record lock back; the rows a session copies stay apart by kind of document
// and go, for every kind at once, with the session.

#include "engine/core/document_tab.hpp"

#include "engine/clocks/state.hpp"
#include "engine/core/clipboards.hpp"
#include "engine/core/engine.hpp"
#include "engine/templates/state.hpp"
#include "engine_test_support.hpp"
#include "grid/grid_model.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using nuv::domain::Value;
using nuv::engine::Engine;
using nuv::engine::SessionContext;
using nuv::engine::TabKind;
using nuv::testing::TestCatalog;
using nuv::testing::TestEngine;

// A document of named rows, numbered from 1 in their order. Its closing writes down whether
// its grid was still open when it gave its lock back.
struct NamedRows final : nuv::engine::DocumentTab {
    explicit NamedRows(std::vector<std::string>* closing) : closing(closing) {}

    nuv::grid::GridData grid_data(Engine&) const override {
        nuv::grid::GridData data;
        data.schema.columns = {nuv::grid::Column("N", "N", nuv::grid::DataType::Integer),
                               nuv::grid::Column("NAME", "Name", nuv::grid::DataType::Text)};
        data.schema.id = "N";
        for (std::size_t i = 0; i < names.size(); ++i) {
            nuv::grid::Row row;
            row.cells = {Value::integer(static_cast<std::int64_t>(i) + 1), Value::text(names[i])};
            data.rows.push_back(std::move(row));
        }
        return data;
    }
    nuv::catalog::TableRef rights_table() const override { return "clock_list"; }

    std::vector<std::string> names;
    std::vector<std::string>* closing;

private:
    void release_lock(Engine& engine) override {
        closing->push_back(grid && engine.open_grids.contains(*grid) ? "lock given back, grid open" : "lock given back");
    }
};

class DocumentTabs : public ::testing::Test {
protected:
    DocumentTabs() {
        TestCatalog::State state;
        state.rights.users = {{"anna", "a", "M"}};
        engine_ = std::make_unique<TestEngine>(std::move(state));
        anna_ = engine_->login("anna", "a");
    }

    Engine& engine() { return engine_->engine(); }
    std::string run(const std::string& command) { return engine_->run(command, anna_); }
    std::string open_grid(std::uint64_t tab) {
        return run(R"({"cmd": "open_grid", "table": "CLOCK", "parent": )" + std::to_string(tab) + "}");
    }
    // The ids of the grid's rows in the order its query gives.
    std::string ids(std::uint64_t grid) { return run(R"(["ids", )" + std::to_string(grid) + ", 0]"); }

    std::unique_ptr<TestEngine> engine_;
    std::string anna_;
};

std::string ids_reply(std::string_view ids) { return R"({"Ok":{"type":"ids","ids":[)" + std::string(ids) + "]}}"; }

TEST_F(DocumentTabs, TheGridFollowsTheRowsKeepsItsQueryAndClosesAfterTheLock) {
    std::vector<std::string> closing;
    auto made = std::make_unique<NamedRows>(&closing);
    made->names = {"uno", "due", "tre"};
    NamedRows& document = *made;
    const std::uint64_t tab =
        nuv::engine::open_tab(engine(), SessionContext{"", anna_, std::nullopt}, TabKind::Clock, std::move(made));

    // Without a grid open a change of the rows has nothing to rebuild.
    document.refresh_grid(engine());
    ASSERT_NE(open_grid(tab).find(R"("grid":1,"table":"CLOCK")"), std::string::npos);
    EXPECT_EQ(ids(1), ids_reply("1,2,3"));
    ASSERT_EQ(run(R"({"cmd": "query", "grid": 1, "query": {"fixed": [{"op": "like", "column": "NAME", "pattern": "*u*"}]}})")
                  .rfind(R"({"Ok")", 0),
              0u);
    EXPECT_EQ(ids(1), ids_reply("1,2"));

    // The rows change: the grid shows the new ones through the query it had.
    document.names = {"sei", "quattro", "tre", "uno"};
    document.refresh_grid(engine());
    EXPECT_EQ(ids(1), ids_reply("2,4"));

    // A grid opened again (a reloaded page) takes the place of the first, which is closed.
    ASSERT_NE(open_grid(tab).find(R"("grid":2,"table":"CLOCK")"), std::string::npos);
    EXPECT_EQ(ids(1), R"({"Err":{"type":"unknown_grid","grid":1}})");
    EXPECT_EQ(ids(2), ids_reply("1,2,3,4"));

    // Closing the tab gives the lock back once, while its grid is still open, then closes it.
    EXPECT_EQ(run(R"({"cmd": "close_element", "sheet": )" + std::to_string(tab) + "}"), R"({"Ok":{"type":"done"}})");
    EXPECT_EQ(closing, (std::vector<std::string>{"lock given back, grid open"}));
    EXPECT_EQ(ids(2), R"({"Err":{"type":"unknown_grid","grid":2}})");
    EXPECT_TRUE(engine().open_grids.empty());
}

TEST_F(DocumentTabs, CopiesStayWithTheirKindAndGoWithTheirSession) {
    using nuv::engine::OpenClock;
    using nuv::engine::OpenTemplate;
    nuv::engine::DocumentClipboards& clipboards = engine().clipboards;
    const std::optional<std::string> nobody;
    EXPECT_EQ(clipboards.rows<OpenClock>(anna_), nullptr) << "nothing copied yet";

    clipboards.of<OpenClock>().put(anna_, std::vector<nuv::schedule::ClockElement>(2));
    clipboards.of<OpenClock>().put(nobody, std::vector<nuv::schedule::ClockElement>(1));
    ASSERT_NE(clipboards.rows<OpenClock>(anna_), nullptr);
    EXPECT_EQ(clipboards.rows<OpenClock>(anna_)->size(), 2u);
    EXPECT_EQ(clipboards.rows<OpenTemplate>(anna_), nullptr) << "a clock's rows are no template's";
    clipboards.of<OpenTemplate>().put(anna_, std::vector<nuv::catalog::TemplateRow>(3));
    EXPECT_EQ(clipboards.rows<OpenTemplate>(anna_)->size(), 3u);
    EXPECT_EQ(clipboards.rows<OpenClock>(anna_)->size(), 2u) << "a template's copy leaves the clock's";

    // The session goes: its copies of every kind go with it; those of requests without a
    // session stay.
    engine().sessions.erase(anna_);
    nuv::engine::drop_copies_of_vanished_sessions(engine());
    EXPECT_EQ(clipboards.rows<OpenClock>(anna_), nullptr);
    EXPECT_EQ(clipboards.rows<OpenTemplate>(anna_), nullptr);
    ASSERT_NE(clipboards.rows<OpenClock>(nobody), nullptr);
    EXPECT_EQ(clipboards.rows<OpenClock>(nobody)->size(), 1u);
}

}  // namespace
