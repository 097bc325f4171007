// The tabs registry: a tab reaches only its owner, in its kind's words otherwise; close by
// id, as their session ends (however it ends), when left to a session that is gone or idle
// without one, and past their owner's bound, each closing releasing the tab's hold once.

#include "engine/core/tabs.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/sessions.hpp"
#include "engine/host/tick.hpp"
#include "engine_test_support.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using nuv::engine::Engine;
using nuv::engine::SessionContext;
using nuv::engine::TabKind;
using nuv::testing::TestCatalog;
using nuv::testing::TestEngine;

// A tab state that writes down its closing.
struct RecordedTab final : nuv::engine::TabState {
    explicit RecordedTab(std::vector<std::string>* closed, std::string name) : closed(closed), name(std::move(name)) {}
    void on_close(Engine&) override { closed->push_back(name); }
    std::vector<std::string>* closed;
    std::string name;
};

class Tabs : public ::testing::Test {
protected:
    Tabs() {
        TestCatalog::State state;
        state.rights.users = {{"anna", "a", "M"}, {"ivo", "i", "M"}};
        engine_ = std::make_unique<TestEngine>(std::move(state));
        anna_ = engine_->login("anna", "a");
        ivo_ = engine_->login("ivo", "i");
    }

    SessionContext as(const std::optional<std::string>& session) const { return SessionContext{"", session, std::nullopt}; }

    std::uint64_t open(TabKind kind, const std::optional<std::string>& owner, std::string name) {
        return nuv::engine::open_tab(engine(), as(owner), kind, std::make_unique<RecordedTab>(&closed_, std::move(name)));
    }

    Engine& engine() { return engine_->engine(); }
    std::string run(const std::string& command, const std::string& session) { return engine_->run(command, session); }

    std::unique_ptr<TestEngine> engine_;
    std::string anna_, ivo_;
    std::vector<std::string> closed_;
};

std::string invalid(std::string_view reason) { return R"({"Err":{"type":"invalid","reason":")" + std::string(reason) + "\"}}"; }

TEST_F(Tabs, ATabReachesOnlyItsOwnerInItsKindsWords) {
    const std::uint64_t clock = open(TabKind::Clock, anna_, "clock");
    const std::uint64_t schedule = open(TabKind::Schedule, anna_, "schedule");
    const std::string close_clock = R"({"cmd": "close_element", "sheet": )" + std::to_string(clock) + "}";
    const std::string clock_grid =
        R"({"cmd": "open_grid", "table": "CLOCK", "parent": )" + std::to_string(clock) + "}";
    const std::string day = R"({"cmd": "schedule_day", "sheet": )" + std::to_string(schedule) + R"(, "date": "2024-03-10"})";

    // Another session's tab is one that is not open, whatever asks for it.
    EXPECT_EQ(run(close_clock, ivo_), invalid("Clock non aperto (chiuso o scaduto)"));
    EXPECT_EQ(run(clock_grid, ivo_), invalid("Clock non aperto (chiuso o scaduto)"));
    EXPECT_EQ(run(day, ivo_), invalid("palinsesto non aperto (chiuso o scaduto)"));
    // A tab of another kind is not open as the kind asked for.
    EXPECT_EQ(run(R"({"cmd": "open_grid", "table": "TEMPLATE", "parent": )" + std::to_string(clock) + "}", anna_),
              invalid("template non aperto (chiuso o scaduto)"));
    EXPECT_TRUE(closed_.empty());

    // Its owner passes the checks and reaches the tab's state, which here is no Clock editor
    // and gives no rows.
    EXPECT_EQ(run(clock_grid, anna_), R"({"Err":{"type":"internal","message":"la scheda non ha righe da mostrare"}})");
    EXPECT_EQ(run(close_clock, anna_), R"({"Ok":{"type":"done"}})");
    EXPECT_EQ(closed_, (std::vector<std::string>{"clock"}));
    EXPECT_EQ(run(close_clock, anna_), invalid("scheda non aperta (chiusa o scaduta)"));
}

TEST_F(Tabs, LogoutTheTickAndTheBoundCloseTabs) {
    open(TabKind::Sheet, anna_, "sheet");
    open(TabKind::GeneralSettings, anna_, "settings");
    open(TabKind::Clock, anna_, "clock");
    open(TabKind::Sheet, ivo_, "ivo's sheet");
    const std::uint64_t ownerless = open(TabKind::Template, std::nullopt, "owner-less");

    // Logout closes every tab of the session, in table order.
    EXPECT_EQ(run(R"({"cmd": "logout"})", anna_), R"({"Ok":{"type":"done"}})");
    EXPECT_EQ(closed_, (std::vector<std::string>{"sheet", "settings", "clock"}));
    EXPECT_EQ(engine().tabs.size(), 2u);

    // The tick closes what was left to a session that is gone (a command that answers later
    // may open a tab after its session ended), and owner-less tabs once idle.
    open(TabKind::Schedule, anna_, "schedule");
    engine().now += nuv::engine::kRightsInterval;
    (void)nuv::engine::tick(engine());
    EXPECT_EQ(closed_, (std::vector<std::string>{"sheet", "settings", "clock", "schedule"}));
    engine().tabs.at(ownerless).last_used = engine().now - nuv::engine::kOwnerlessTabIdleLimit;
    engine().now += nuv::engine::kRightsInterval;
    (void)nuv::engine::tick(engine());
    EXPECT_EQ(closed_.back(), "owner-less");
    EXPECT_EQ(engine().tabs.size(), 1u);

    // Past the bound an owner's least recently used tab makes way.
    closed_.clear();
    for (std::size_t i = 1; i < nuv::engine::kMaxTabsPerOwner; ++i) {
        engine().now += std::chrono::seconds(1);
        open(TabKind::Sheet, ivo_, std::to_string(i));
    }
    EXPECT_TRUE(closed_.empty());
    open(TabKind::Sheet, ivo_, "one more");
    EXPECT_EQ(closed_, (std::vector<std::string>{"ivo's sheet"}));
    EXPECT_EQ(engine().tabs.size(), nuv::engine::kMaxTabsPerOwner);
}

// However a session ends, its tabs close with it, at once and in table order, each giving
// back what it holds; another session's stay. The users list comes the one way every list
// comes (reload_rights): at a login, a save of users, a restore, or the tick.
TEST_F(Tabs, EveryWayASessionEndsClosesItsTabsAtOnce) {
    using namespace std::chrono_literals;
    const auto set_users = [&](std::vector<nuv::catalog::UserAccount> users) {
        engine_->catalog().change([&](TestCatalog::State& s) { s.rights.users = users; });
    };
    struct Case {
        std::string way;
        std::function<void()> end;  // ends anna's session
    };
    const std::vector<Case> cases = {
        {"logout", [&] { run(R"({"cmd": "logout"})", anna_); }},
        {"idle",
         [&] {
             engine().now += nuv::engine::kSessionIdleLimit;
             run(R"({"cmd": "tools_options"})", ivo_);
             (void)nuv::engine::tick(engine());
         }},
        {"a users list without her, read at another's login",
         [&] {
             set_users({{"ivo", "i", "M"}});
             engine_->login("ivo", "i");
         }},
        {"a users list with her password changed, read again",
         [&] {
             set_users({{"anna", "nuova", "M"}, {"ivo", "i", "M"}});
             ASSERT_TRUE(nuv::engine::reload_rights(engine()));
         }},
        {"her logins past her bound",
         [&] {
             for (std::size_t i = 1; i < nuv::engine::kMaxSessionsPerUser; ++i) {
                 engine().now += 1s;
                 engine_->login("anna", "a");
             }
             EXPECT_TRUE(closed_.empty());
             engine().now += 1s;
             engine_->login("anna", "a");
         }},
    };
    for (const Case& c : cases) {
        closed_.clear();
        const std::string anna = anna_;
        open(TabKind::Clock, anna, "clock");
        open(TabKind::Sheet, anna, "sheet");
        open(TabKind::Sheet, ivo_, "ivo's sheet");
        c.end();
        EXPECT_EQ(closed_, (std::vector<std::string>{"sheet", "clock"})) << c.way;
        EXPECT_FALSE(engine().sessions.contains(anna)) << c.way;
        EXPECT_EQ(engine().tabs.size(), 1u) << c.way;

        // Anew for the next way: the users as they were, one session each, no tab.
        set_users({{"anna", "a", "M"}, {"ivo", "i", "M"}});
        ASSERT_TRUE(nuv::engine::reload_rights(engine()));
        std::vector<std::string> ids;
        for (const auto& [id, session] : engine().sessions) ids.push_back(id);
        for (const std::string& id : ids) nuv::engine::end_session(engine(), id);
        anna_ = engine_->login("anna", "a");
        ivo_ = engine_->login("ivo", "i");
        closed_.clear();
    }
}

// A session's tabs stay while a WebSocket connection that carried its requests is open, and
// for the grace after the last one ended: a request through a new connection within it keeps
// them; past it every kind closes, and the session stays logged in. A session used only
// without a connection (the HTTP endpoint) keeps its tabs until it expires.
TEST_F(Tabs, ASessionsTabsCloseAGraceAfterItsLastConnectionEnded) {
    using nuv::engine::connection_ended;
    using nuv::engine::kReconnectGrace;
    using namespace std::chrono_literals;
    const auto request = [&](const std::string& session, std::uint64_t connection) {
        std::vector<nuv::engine::SeqEvent> events;
        return nuv::testing::run_command(engine(), R"({"cmd": "tools_options"})", session, events, connection);
    };
    // The engine's time moves on by that much, and the tick's 10-second work runs.
    const auto after = [&](std::chrono::seconds elapsed) {
        engine().now += elapsed;
        engine().rights_due = engine().now;
        (void)nuv::engine::tick(engine());
    };
    open(TabKind::Clock, anna_, "anna's clock");
    open(TabKind::Sheet, anna_, "anna's sheet");
    open(TabKind::Clock, ivo_, "ivo's clock");
    const std::string answered = request(ivo_, 0);
    ASSERT_EQ(answered.rfind(R"({"Ok")", 0), 0u) << answered;
    ASSERT_EQ(request(anna_, 7), answered);
    ASSERT_EQ(request(anna_, 8), answered);

    // One of two connections ends: the other holds the tabs.
    connection_ended(engine(), 7);
    after(kReconnectGrace);
    EXPECT_TRUE(closed_.empty());
    // The last ends; a request through a new connection within the grace keeps the tabs.
    connection_ended(engine(), 8);
    after(kReconnectGrace - 1s);
    EXPECT_TRUE(closed_.empty());
    EXPECT_EQ(request(anna_, 9), answered);
    after(kReconnectGrace);
    EXPECT_TRUE(closed_.empty());

    // Its end with no request through another: the grace passes, every tab of the session
    // closes, in table order, once.
    connection_ended(engine(), 9);
    after(kReconnectGrace - 1s);
    EXPECT_TRUE(closed_.empty());
    after(1s);
    EXPECT_EQ(closed_, (std::vector<std::string>{"anna's sheet", "anna's clock"}));
    EXPECT_EQ(request(anna_, 0), answered);
    // A tab opened afterwards without a connection stays, as the tabs of a session that never
    // had one do.
    open(TabKind::Template, anna_, "anna's template");
    after(kReconnectGrace);
    EXPECT_EQ(closed_.size(), 2u);
    EXPECT_EQ(engine().tabs.size(), 2u);
}

}  // namespace
