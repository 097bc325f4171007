// The session gate, the session commands and the dispatcher's checks, on an engine driven
// request by request over a catalog without a database.

#include "engine/core/change_events.hpp"
#include "engine/core/sessions.hpp"
#include "engine_test_support.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <string>
#include <vector>

namespace {

using nuv::catalog::UserAccount;
using nuv::catalog::UserRight;
using nuv::engine::OpenGrid;
using nuv::testing::TestCatalog;
using nuv::testing::TestEngine;

// The whole text of the refusal. The tests compare replies with it for equality, so every other
// error, such as a wrong password, counts as having passed the gate.
constexpr std::string_view kLoginRequired = R"({"Err":{"type":"login_required"}})";

// Anna has no rights rows, so nothing is closed to her. Ivo's single row has the value 1 on TV1,
// which makes a login of his on that channel fail. A login that names no channel lands on RDX, the
// current channel set here.
TestCatalog::State with_users() {
    TestCatalog::State state;
    state.channels = {{"ALL", "<Tutti>"}, {"CMN", "<Comune>"}, {"RDX", "Radio X"}, {"TV1", "Tele Uno"}};
    state.current_channel = "RDX";
    state.rights.users = {{"anna", "Segreta", "M"}, {"ivo", "pwd", " I "}};
    state.rights.rights = {{"ivo", "TV1", "MENU-CHANNELS", 1}};
    return state;
}

// Builds a grid to be put straight into open_grids, without an open_grid command. The data is
// empty but not null, so commands that read the grid have something to answer from. A nullopt
// session makes a grid that belongs to nobody, which no logout closes.
OpenGrid grid_owned_by(std::optional<std::string> session) {
    OpenGrid grid;
    grid.session = std::move(session);
    grid.table = nuv::catalog::TableRef("songs");
    grid.data = std::make_shared<const nuv::grid::GridData>();
    return grid;
}

// The gate admits a request or answers login_required; its reply tells as which user the
// request ran, if it ran as a user's, which a login does only once it succeeded: the user as
// the catalog names it, and the empty name on a catalog without users.
TEST(Gate, AdmitsBySessionAndUsers) {
    struct Case {
        std::string what;
        bool users;
        std::string command;
        std::optional<std::string> session;  // "valid" stands for a logged-in session
        // True for any answer but login_required, so a login with a wrong password is admitted
        // although it fails.
        bool admitted;
        // nullopt when the request ran as no user. The empty string is a different result: the
        // request did run, on a catalog without users.
        std::optional<std::string> signed_in;
    };
    // The name is in other letters than the catalog's "anna". The cases with users expect "anna"
    // back, which shows that the reply carries the catalog's spelling and not what was typed.
    const std::string login = R"({"cmd": "login", "user": "ANNA", "password": "Segreta"})";
    const std::vector<Case> cases = {
        {"users, no session: only login", true, R"({"cmd": "tools_options"})", std::nullopt, false, std::nullopt},
        {"users, no session, login", true, login, std::nullopt, true, "anna"},
        {"users, no session, a wrong password", true, R"({"cmd": "login", "user": "anna", "password": "x"})",
         std::nullopt, true, std::nullopt},
        {"users, a session", true, R"({"cmd": "tools_options"})", "valid", true, "anna"},
        {"no users, no session", false, R"({"cmd": "tools_options"})", std::nullopt, true, ""},
        {"no users, a login", false, login, std::nullopt, true, ""},
        {"no users, an unknown session", false, R"({"cmd": "tools_options"})", std::string(32, 'a'), false,
         std::nullopt},
        {"users, the session upper-cased", true, R"({"cmd": "tools_options"})", "VALID", false, std::nullopt},
        {"users, an unknown session, login", true, login, std::string(32, '0'), true, "anna"},
    };
    // Each case gets an engine of its own, so a session opened for one case cannot admit the
    // request of another.
    for (const Case& c : cases) {
        TestCatalog::State state = with_users();
        // Clearing the rights drops the users along with them, and the engine then asks for no
        // login.
        if (!c.users) state.rights = {};
        TestEngine engine(state);
        std::optional<std::string> session = c.session;
        if (session == "valid" || session == "VALID") {
            std::string id = c.users ? engine.login("anna", "Segreta") : "";
            // Session ids are lower-case hex, so the upper-cased text is another key. The case
            // expects a refusal: ids are matched letter by letter. The lambda takes unsigned char
            // because toupper is undefined for negative values.
            if (session == "VALID")
                std::transform(id.begin(), id.end(), id.begin(), [](unsigned char ch) { return std::toupper(ch); });
            session = id;
        }
        auto command = nuv::protocol::read_held_command(c.command);
        ASSERT_TRUE(command) << c.what;
        // The request goes to handle_request directly because the test needs signed_in from the
        // reply, and the engine helper's run gives back only the result's text.
        const nuv::engine::HandledRequest handled = nuv::engine::handle_request(
            engine.engine(), nuv::engine::EngineRequest{std::move(*command), session, 1, 0});
        nuv::protocol::JsonWriter writer(nuv::protocol::OutputForm::Text);
        nuv::protocol::write_held_result(writer, *handled.reply.result);
        // Both sides are booleans: the reply differs from the refusal exactly when the case says
        // admitted.
        EXPECT_EQ(writer.text() != kLoginRequired, c.admitted) << c.what << ": " << writer.text();
        EXPECT_EQ(handled.reply.signed_in, c.signed_in) << c.what;
    }
}

// A change notice waits in a queue until a request comes by and gives it its number. The gate's
// refusal must not skip that step, or clients would hear of the change late.
TEST(Gate, ARefusedRequestStillNumbersTheQueuedEvents) {
    TestEngine engine(with_users());
    nuv::engine::notify_table_changed(engine.engine(), "songs");
    EXPECT_EQ(engine.run(R"({"cmd": "logout"})"), kLoginRequired);
    ASSERT_EQ(engine.events().size(), 1u);
    EXPECT_EQ(engine.events()[0].seq, 1u);
    nuv::engine::notify_table_changed(engine.engine(), "clips");
    // The reply does not matter here. The count goes on from the first request, so the second
    // notice is number 2, and events() holds only what the latest request sent out.
    engine.run(R"({"cmd": "logout"})");
    ASSERT_EQ(engine.events().size(), 1u);
    EXPECT_EQ(engine.events()[0].seq, 2u);
}

// While the users cannot be read, the engine cannot know whether a login is needed, so it behaves
// as if one were. A failed read must never look like a catalog without users, which would let
// everyone in.
TEST(Gate, AnUnreadableUsersTableAdmitsOnlyLogin) {
    TestCatalog::State state = with_users();
    state.users_error = "Table 'zn.users' doesn't exist";
    TestEngine engine(state);
    EXPECT_EQ(engine.run(R"({"cmd": "tools_options"})"), kLoginRequired);
    // User x is not in the list, yet the answer is the read error and not a wrong password: the
    // users are read before the name is looked up.
    EXPECT_EQ(engine.run(R"({"cmd": "login", "user": "x", "password": "y"})"),
              R"({"Err":{"type":"invalid","reason":"database: Table 'zn.users' doesn't exist"}})");
    // Once the table reads, the users it holds decide.
    engine.catalog().change([](TestCatalog::State& s) { s.users_error.reset(); });
    // The login reads the users again, so it works as soon as the error is gone, with no restart.
    // The password is stored as "Segreta", so letter case does not count in it.
    EXPECT_FALSE(engine.login("anna", "segreta").empty());
}

// The refusals are tried from the outside in: first the password, then a channel that does not
// exist, then one that exists but that the user's rights close.
TEST(Gate, LoginChecksUserPasswordAndChannel) {
    TestEngine engine(with_users());
    EXPECT_EQ(engine.run(R"({"cmd": "login", "user": "anna", "password": "sbagliata"})"),
              R"({"Err":{"type":"invalid","reason":"utente o password errati"}})");
    EXPECT_EQ(engine.run(R"({"cmd": "login", "user": "anna", "password": "Segreta", "channel": "XX"})"),
              R"({"Err":{"type":"invalid","reason":"canale XX non trovato"}})");
    // Name and password are right and TV1 exists. Only Ivo's rights row for TV1 stands in the way.
    EXPECT_EQ(engine.run(R"({"cmd": "login", "user": "ivo", "password": "pwd", "channel": "TV1"})"),
              R"({"Err":{"type":"invalid","reason":"canale TV1 non permesso"}})");
    const std::string id = engine.login("ANNA", "segreta");
    ASSERT_EQ(id.size(), 32u);
    EXPECT_TRUE(std::all_of(id.begin(), id.end(), [](char c) { return std::isxdigit(c) && !std::isupper(c); }));
    // No channel was named, so the session takes the catalog's current one.
    EXPECT_EQ(engine.engine().sessions.at(id).channel, "RDX");
    EXPECT_EQ(engine.engine().sessions.at(id).user->user, "anna");
    // Two logins, two sessions.
    EXPECT_NE(engine.login("anna", "Segreta"), id);
    // Two successful logins make two sessions, so the three refused ones before them left none
    // behind.
    EXPECT_EQ(engine.engine().sessions.size(), 2u);
}

// The name and password are not checked and the name is not kept: the session has a null user and
// the type "M". Its channel is empty because this catalog sets no current one.
TEST(Gate, ACatalogWithoutUsersLogsAnyoneInWithoutAUser) {
    TestEngine engine;
    const std::string result = engine.run(R"({"cmd": "login", "user": "chiunque", "password": "x"})");
    EXPECT_NE(result.find(R"("user":null,"user_type":"M","channel":"")"), std::string::npos) << result;
    EXPECT_EQ(engine.engine().sessions.size(), 1u);
}

TEST(Gate, ChangedUsersEndTheirSessions) {
    TestEngine engine(with_users());
    const std::string anna = engine.login("anna", "Segreta");
    const std::string ivo = engine.login("ivo", "pwd");
    ASSERT_EQ(engine.engine().sessions.size(), 2u);
    EXPECT_EQ(engine.engine().sessions.at(ivo).user->user_type, " I ");

    // Ivo is deleted and Anna's password changed: both lose their sessions at the next
    // read of the users, here the login of a third user, and clients hear "userrights".
    engine.catalog().change([](TestCatalog::State& s) {
        s.rights.users = {{"anna", "Nuova", "M"}, {"zeno", "z", ""}};
    });
    // This login reads the users again and compares them with the open sessions before it adds its
    // own. That is why one session is left afterwards, Zeno's.
    engine.login("zeno", "z");
    EXPECT_FALSE(engine.engine().sessions.contains(anna));
    EXPECT_FALSE(engine.engine().sessions.contains(ivo));
    EXPECT_EQ(engine.engine().sessions.size(), 1u);
    EXPECT_EQ(nuv::testing::changed_tables(engine.events()), std::vector<std::string>{"userrights"});

    // An unchanged list changes nothing and says nothing.
    engine.login("zeno", "z");
    EXPECT_TRUE(engine.events().empty());
    // The second login of the same user adds a session and does not replace the first.
    EXPECT_EQ(engine.engine().sessions.size(), 2u);
}

// Open sessions follow the users as they are read again: a session keeps its id while its user's
// type changes, and ends when its user no longer fits the list.
TEST(Gate, UserTypesFollowTheCatalogAndSessionsWithoutUserEndWhenUsersAppear) {
    TestEngine engine;
    const std::string nobody = engine.login("x", "y");
    ASSERT_FALSE(nobody.empty());
    const auto set_users = [&](std::vector<UserAccount> users) {
        engine.catalog().change([&](TestCatalog::State& s) { s.rights.users = users; });
        // Reading through reload_rights instead of a login leaves the sessions as they are but for
        // the effect of the new list. A failed ASSERT here leaves only the lambda, and the test
        // body goes on.
        ASSERT_TRUE(nuv::engine::reload_rights(engine.engine()));
    };
    // The session opened above has no user. Once the catalog holds one, such a session would pass
    // without a password, so it ends.
    set_users({{"anna", "p", "  "}});
    EXPECT_TRUE(engine.engine().sessions.empty());
    const std::string anna = engine.login("anna", "p");
    EXPECT_EQ(engine.engine().sessions.at(anna).user->user_type, "M");
    // The open session takes the new type without a new login. The spaces around it are dropped,
    // and a blank type counts as "M".
    set_users({{"anna", "p", " A "}});
    EXPECT_EQ(engine.engine().sessions.at(anna).user->user_type, "A");
    set_users({{"anna", "p", ""}});
    EXPECT_EQ(engine.engine().sessions.at(anna).user->user_type, "M");
    // The list is empty again, so Anna's user is gone and her session goes with it. It does not
    // turn into a session without a user.
    set_users({});
    EXPECT_TRUE(engine.engine().sessions.empty());
}

// A user keeps at most kMaxSessionsPerUser sessions and the server kMaxSessions: a login past
// a bound ends the session used least recently (of that user, then of anyone's), and one in
// use stays; the bound of one user leaves the others' sessions alone.
TEST(Gate, LoginsPastABoundEndTheSessionUsedLeastRecently) {
    using namespace std::chrono_literals;
    using nuv::engine::kMaxSessions;
    using nuv::engine::kMaxSessionsPerUser;
    constexpr std::string_view kCommand = R"({"cmd": "tools_options"})";
    TestEngine engine(with_users());
    // Ivo logs in first and stays idle, so his session is the oldest of all. If the bound of one
    // user looked at everyone's sessions, his would be the one to end.
    const std::string ivo = engine.login("ivo", "pwd");
    std::vector<std::string> anna;
    for (std::size_t i = 0; i < kMaxSessionsPerUser; ++i) {
        // The clock moves before each login so that no two sessions share a time of last use. With
        // equal times the session to end would not be determined.
        engine.engine().now += 1s;
        anna.push_back(engine.login("anna", "Segreta"));
    }
    // The first is used again: the second is the one used least recently.
    engine.engine().now += 1s;
    EXPECT_NE(engine.run(kCommand, anna[0]), kLoginRequired);
    engine.engine().now += 1s;
    // "ANNA" counts towards the same bound as "anna", so letter case does not give a user more
    // sessions.
    const std::string more = engine.login("ANNA", "Segreta");
    // Anna's full number of sessions plus Ivo's one: the new session took the place of one of
    // hers.
    EXPECT_EQ(engine.engine().sessions.size(), kMaxSessionsPerUser + 1);
    EXPECT_TRUE(engine.engine().sessions.contains(more));
    EXPECT_TRUE(engine.engine().sessions.contains(anna[0]));
    EXPECT_TRUE(engine.engine().sessions.contains(ivo));
    // An ended session answers like an unknown one. The check on the third session after it shows
    // that only one was ended.
    EXPECT_EQ(engine.run(kCommand, anna[1]), kLoginRequired);
    EXPECT_NE(engine.run(kCommand, anna[2]), kLoginRequired);

    // Without users anyone is anyone: the bound of all sessions alone holds.
    TestEngine open;
    std::vector<std::string> ids;
    // These sessions have no user, so the bound per user does not stop them and the loop can fill
    // the server's own bound.
    for (std::size_t i = 0; i < kMaxSessions; ++i) {
        open.engine().now += 1ms;
        ids.push_back(open.login("x", "y"));
    }
    open.engine().now += 1ms;
    // Using the first session makes the second the one used least recently, so the next login must
    // end ids[1] and not the oldest.
    EXPECT_NE(open.run(kCommand, ids[0]), kLoginRequired);
    open.engine().now += 1ms;
    const std::string last = open.login("x", "y");
    EXPECT_EQ(open.engine().sessions.size(), kMaxSessions);
    EXPECT_TRUE(open.engine().sessions.contains(last));
    EXPECT_TRUE(open.engine().sessions.contains(ids[0]));
    // Even without users an id that no longer exists is refused. Only a request that carries no
    // session at all gets in freely.
    EXPECT_EQ(open.run(kCommand, ids[1]), kLoginRequired);
}

TEST(Gate, SetChannelAndLogout) {
    TestEngine engine(with_users());
    const std::string anna = engine.login("anna", "Segreta");
    EXPECT_NE(engine.run(R"({"cmd": "set_channel", "channel": "TV1"})", anna).find(R"("channel":"TV1")"),
              std::string::npos);
    EXPECT_EQ(engine.engine().sessions.at(anna).channel, "TV1");
    EXPECT_EQ(engine.run(R"({"cmd": "set_channel", "channel": "ZZ"})", anna),
              R"({"Err":{"type":"invalid","reason":"canale ZZ non trovato"}})");
    // The refused change left the session on its former channel.
    EXPECT_EQ(engine.engine().sessions.at(anna).channel, "TV1");

    // One grid is Anna's and one belongs to no session. The logout must close the first and leave
    // the second, so ownership decides and not the mere end of a session.
    engine.engine().open_grids[1] = grid_owned_by(anna);
    engine.engine().open_grids[2] = grid_owned_by(std::nullopt);
    EXPECT_EQ(engine.run(R"({"cmd": "logout"})", anna), R"({"Ok":{"type":"done"}})");
    EXPECT_TRUE(engine.engine().sessions.empty());
    EXPECT_EQ(engine.engine().open_grids.size(), 1u);
    EXPECT_TRUE(engine.engine().open_grids.contains(2));

    // Without users, set_channel without a session opens one.
    TestEngine open;
    // The channel has to be kept somewhere, and without users a caller may have no session yet, so
    // the command opens one.
    EXPECT_NE(open.run(R"({"cmd": "set_channel", "channel": "CMN"})").find(R"("channel":"CMN")"), std::string::npos);
    EXPECT_EQ(open.engine().sessions.size(), 1u);
    EXPECT_EQ(open.run(R"({"cmd": "logout"})"), R"({"Ok":{"type":"done"}})");
    // A logout that carries no session answers done but ends nothing: the session opened by
    // set_channel is still there.
    EXPECT_EQ(open.engine().sessions.size(), 1u);
}

// Every command that names a grid reaches only the caller's own grids: another session's
// grid answers as a grid that does not exist.
TEST(Dispatcher, GridsBelongToTheirSession) {
    TestEngine engine(with_users());
    const std::string anna = engine.login("anna", "Segreta");
    const std::string ivo = engine.login("ivo", "pwd");
    // Only Anna owns grid 7. Each command below is sent three times: by Ivo, without a session,
    // and by Anna.
    engine.engine().open_grids[7] = grid_owned_by(anna);
    const std::vector<std::pair<std::string, std::string>> commands = {
        {"query", R"({"cmd": "query", "grid": 7, "query": {}})"},
        {"rows", R"(["rows", 7, 0, 10])"},
        {"filter_tree", R"(["filter_tree", 7])"},
        {"dev_tags", R"(["dev_tags", 7, null])"},
        {"save_dev_schedule", R"({"cmd": "save_dev_schedule", "grid": 7, "row": {}})"},
        {"clone_clock", R"({"cmd": "clone_clock", "grid": 7, "id": 1})"},
        {"send_rights", R"({"cmd": "send_rights", "grid": 7, "ids": [], "user": "x", "channels": []})"},
        {"browse", R"({"cmd": "browse", "grid": 7})"},
    };
    for (const auto& [name, command] : commands) {
        // The owner is checked before anything of the command's own. Otherwise clone_clock, for
        // one, would tell Ivo what kind of grid it is, and so that it exists.
        EXPECT_EQ(engine.run(command, ivo), R"({"Err":{"type":"unknown_grid","grid":7}})") << name;
        // Without a session the gate answers first, and the grid is not looked up.
        EXPECT_EQ(engine.run(command), kLoginRequired) << name;
        // Each command runs on the owner's grid, answering by what that grid is.
        const std::string result = engine.run(command, anna);
        // The owner's answers differ by command, and many are errors of the command itself, which
        // proves that it got past the owner check. A command added to the list needs a branch
        // here, or the last else fails the test.
        if (name == "query" || name == "rows") EXPECT_EQ(result.rfind(R"({"Ok":)", 0), 0u) << result;
        else if (name == "clone_clock") EXPECT_EQ(result, R"({"Err":{"type":"invalid","reason":"la copia si fa dall'elenco dei Clock"}})");
        // The in-memory catalog's lists take no filter tree.
        else if (name == "filter_tree") EXPECT_EQ(result, R"({"Ok":{"type":"filter_tree","branches":[],"picks":[]}})");
        // Files are imported only with the database's shared folder.
        else if (name == "browse") EXPECT_EQ(result, R"({"Err":{"type":"invalid","reason":"l'importazione dei file è solo con il database"}})");
        // A grid that is no device-manager list; the schedule row's save asks for the shared folder first.
        else if (name == "dev_tags")
            EXPECT_EQ(result, R"({"Err":{"type":"invalid","reason":"la griglia non è una lista del Device Manager"}})");
        else if (name == "save_dev_schedule")
            EXPECT_EQ(result, R"({"Err":{"type":"invalid","reason":"cartella condivisa non configurata"}})");
        // Rights are sent only from the rights grid.
        else if (name == "send_rights")
            EXPECT_EQ(result, R"({"Err":{"type":"invalid","reason":"non è la griglia dei diritti"}})");
        else ADD_FAILURE() << "no answer expected for " << name;
    }
    // With no grid named there is no owner to check, so the command gives its own error.
    EXPECT_EQ(engine.run(R"({"cmd": "browse"})", ivo), R"({"Err":{"type":"invalid","reason":"importazione senza griglia né scheda"}})");
    // A grid that does not exist gives the same error as Ivo got for Anna's, with only the number
    // changed.
    EXPECT_EQ(engine.run(R"(["rows", 8, 0, 10])", anna), R"({"Err":{"type":"unknown_grid","grid":8}})");
}

TEST(Dispatcher, TabsThatAreNotOpen) {
    // Without users these commands pass the gate with no session, so each answer comes from the
    // search for tab 3.
    TestEngine engine;
    // The expected texts here need the x delimiter: they contain a closing bracket followed by a
    // quote, which would end a plain raw string too early.
    EXPECT_EQ(engine.run(R"({"cmd": "close_element", "sheet": 3})"),
              R"x({"Err":{"type":"invalid","reason":"scheda non aperta (chiusa o scaduta)"}})x");
    // The schedule commands say that the schedule is not open, while the commands on an element's
    // tab speak of a tab. The other arguments are valid, so the missing tab is the only cause.
    EXPECT_EQ(engine.run(R"({"cmd": "schedule_day", "sheet": 3, "date": "2024-03-10"})"),
              R"x({"Err":{"type":"invalid","reason":"palinsesto non aperto (chiuso o scaduto)"}})x");
    EXPECT_EQ(engine.run(R"({"cmd": "schedule_row_log", "sheet": 3, "key": 1})"),
              R"x({"Err":{"type":"invalid","reason":"palinsesto non aperto (chiuso o scaduto)"}})x");
    EXPECT_EQ(engine.run(R"({"cmd": "generate_filters", "sheet": 3, "template": 1, "from": "2024-03-10", "to": "2024-03-10"})"),
              R"x({"Err":{"type":"invalid","reason":"palinsesto non aperto (chiuso o scaduto)"}})x");
    EXPECT_EQ(engine.run(R"({"cmd": "segment_sources", "sheet": 3, "table": "songs", "text": ""})"),
              R"x({"Err":{"type":"invalid","reason":"scheda non aperta (chiusa o scaduta)"}})x");
}

TEST(Dispatcher, ToolsOptionsFollowTheSiteAndTheRights) {
    TestEngine no_site;
    // Without a site there are no logs and no database entry, and those keys are left out of the
    // answer.
    EXPECT_EQ(no_site.run(R"({"cmd": "tools_options"})"), R"({"Ok":{"type":"tools_options","check_files":true}})");

    TestCatalog::State state = with_users();
    // The channel is empty in these two rows, and they still apply to Ivo's session on RDX. The
    // value 1 takes the entry away.
    state.rights.rights.push_back({"ivo", "", "MENU-TOOLS-CHECKFILE", 1});
    state.rights.rights.push_back({"ivo", "", "MENU-TOOLS-LOG", 1});
    TestEngine site(state, nuv::engine::Site{"/srv/shared", "PC1", std::nullopt, ""});
    const std::string anna = site.login("anna", "Segreta");
    // Anna has no rights rows and is on RDX, so she gets the full answer: all five log sources,
    // the file check and the database.
    EXPECT_EQ(site.run(R"({"cmd": "tools_options"})", anna),
              R"x({"Ok":{"type":"tools_options","logs":[{"source":"velmo","caption":"Velmo Zentaro"},)x"
              R"x({"source":"rasto","caption":"Ras-T Playout"},{"source":"rasto_details","caption":"Ras-T Playout (Details)"},)x"
              R"x({"source":"rasto_memory","caption":"Ras-T Playout (Memory)"},)x"
              R"x({"source":"rasto_transmitted","caption":"Ras-T Playout (Transmitted)"}],"check_files":true,"database":true}})x");
    const std::string ivo = site.login("ivo", "pwd");
    // Ivo's two rows remove the logs and the file check. A refused option is missing from the
    // answer and not sent as false.
    EXPECT_EQ(site.run(R"({"cmd": "tools_options"})", ivo), R"({"Ok":{"type":"tools_options","database":true}})");
    // This reply is not checked, but the next expectation rests on it: on the channel ALL only the
    // first of the five log sources is left.
    site.run(R"({"cmd": "set_channel", "channel": "ALL"})", anna);
    EXPECT_EQ(site.run(R"({"cmd": "tools_options"})", anna),
              R"({"Ok":{"type":"tools_options","logs":[{"source":"velmo","caption":"Velmo Zentaro"}],"check_files":true,"database":true}})");
}

TEST(Engine, StartReleasesTheLocksOfThisComputer) {
    // The site's second field names this computer. Starting the engine releases the locks held
    // under that name, here exactly once and for no other computer.
    TestEngine with_site({}, nuv::engine::Site{"/srv/shared", "PC-REGIA", std::nullopt, ""});
    EXPECT_EQ(with_site.catalog().state().released_locks, std::vector<std::string>{"PC-REGIA"});
    TestEngine without_site;
    // Without a site there is no computer name to release locks for, so the catalog is not asked
    // to release any.
    EXPECT_TRUE(without_site.catalog().state().released_locks.empty());
}

}  // namespace
