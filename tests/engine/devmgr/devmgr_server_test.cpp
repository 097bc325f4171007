// The device manager's lists as tabs: the open on any letter case of the table name with
// the list's record lock under this computer's name, a second open read-only with the
// holder named (another computer, or this same server), the ids a commands file lacks
// written once and only by a writable tab, the grid's cells, the instances and their
// choice, a list without instances, and every way a tab ends giving its lock back and
// telling the Device Manager, with the notices' timing and text; a tab and its grid ending
// together, and a change stamp of a list's table that is no change of the list.

#include "engine/core/open_grids.hpp"
#include "engine/core/sessions.hpp"
#include "engine/host/gate.hpp"
#include "protocol/commands/command_handle.hpp"
#include "engine/devmgr/dev_notice.hpp"
#include "devmgr_fixture.hpp"

#include <gtest/gtest.h>

namespace devmgr_server_test {

using namespace nuv;
using nlohmann::json;
using nuv::testing::invalid;
using nuv::testing::parsed;
using nuv::testing::commands_xml;
using nuv::testing::tag_section;
namespace fs = std::filesystem;

// The standard files are not written in a SetUp, since some tests need a folder without device
// files or no shared folder at all.
class DevMgrTabs : public nuv::testing::DevMgrOnDatabase {};

// One list is opened three times: by the tab that gets the lock, by a second tab of the same
// session, and by a second engine that plays another computer on the same database.
TEST_F(DevMgrTabs, OpenTakesTheListLockAndASecondOpenIsReadOnly) {
    write_standard_files();
    const std::string anna = login("anna");
    const json opened = open_list("TAG_Routing", anna);
    ASSERT_TRUE(opened.contains("Ok")) << opened.dump();
    // The answer gives the list's name in small letters, whatever letters the command used.
    EXPECT_EQ(opened["Ok"]["table"], "tag_routing");
    const std::uint64_t grid = opened["Ok"]["grid"];
    // The lock carries the computer's name in capitals, though the notices give it as "regia".
    EXPECT_EQ(locks(), std::vector<std::string>{"tag_routing/1/REGIA"});
    EXPECT_EQ(column(grid, "Description"), std::vector<std::string>{"Studio 1"});

    const json first = info(grid, anna)["Ok"];
    EXPECT_EQ(first["list"], "routing");
    EXPECT_EQ(first["manager"], "PC1|");
    // An instance is known by its folder and suffix joined with a bar, the suffix empty for PC1;
    // its title adds the port from the device file. The raw string needs the delimiter j because
    // the text itself contains a bracket followed by a quote.
    EXPECT_EQ(first["managers"], json::parse(R"j([["PC1|", "PC1 [29002]"], ["PC2|B", "PC2 [29002] (B)"]])j"));
    EXPECT_EQ(first["read_only"], false);
    // Without another holder the member is left out altogether, not sent as null.
    EXPECT_FALSE(first.contains("locked_by"));
    // These are the keys of the chosen instance's devices, in the order of its file.
    EXPECT_EQ(first["local"], json::parse(R"(["ROUTER", "GPI1", "SER"])"));
    EXPECT_EQ(first["commands"], json::parse(R"([["A", "zeta"], ["B", "alpha"]])"));

    // A second tab of the list on this server finds the lock under its own name.
    const std::uint64_t again = list("tag_routing", anna);
    // Even the same session gets no second writable tab. As the holder is on this server, its user
    // can be named too; the other computer below sees only the name REGIA.
    const json second = info(again, anna)["Ok"];
    EXPECT_EQ(second["read_only"], true);
    EXPECT_EQ(second["locked_by"], "REGIA (anna)");
    EXPECT_EQ(run(fmt::format(R"({{"cmd": "save_dev_tag", "grid": {}, "tag": {{"description": "Nuovo"}}}})", again), anna),
              invalid("lista bloccata da REGIA (anna): sola lettura"));

    // Another computer on the same database.
    engine::StartConfig config;
    // The second engine opens its own connection to the test's database, so it learns of the lock
    // from there and not from memory shared with the first.
    db::DbSettings settings = schema_->settings();
    settings.max_connections = 1;
    auto other_catalog = catalog::mysql::connect(settings, catalog::ChannelScope::all(), {});
    ASSERT_TRUE(other_catalog);
    config.catalog = std::move(other_catalog->catalog);
    // It uses the same shared folder under another computer name, and so finds the same lists.
    config.site = engine::Site{shared(), "pc2", std::nullopt, "0123456789ABCDEF0123456789ABCDEF", "", std::nullopt};
    engine::Engine other(std::move(config), engine::Clock::now());
    std::vector<engine::SeqEvent> events;
    // A session belongs to the engine that made it, so anna logs in again here.
    const std::string session = nuv::testing::session_of(
        nuv::testing::run_command(other, nuv::testing::login_command("anna", "a", "RDX"), std::nullopt, events));
    const json elsewhere = parsed(nuv::testing::run_command(other, R"({"cmd": "open_grid", "table": "tag_routing"})",
                                                            session, events));
    const std::uint64_t far = elsewhere["Ok"]["grid"];
    const json far_info = parsed(nuv::testing::run_command(
        other, fmt::format(R"({{"cmd": "dev_mgr_info", "grid": {}}})", far), session, events))["Ok"];
    EXPECT_EQ(far_info["read_only"], true);
    EXPECT_EQ(far_info["locked_by"], "REGIA");

    // Closing the read-only tabs releases nothing; closing the holder releases the lock.
    EXPECT_EQ(close_grid(again, anna), R"({"Ok":{"type":"done"}})");
    EXPECT_EQ(locks(), std::vector<std::string>{"tag_routing/1/REGIA"});
    EXPECT_EQ(close_grid(grid, anna), R"({"Ok":{"type":"done"}})");
    EXPECT_TRUE(locks().empty());
    // A closed grid's number is no longer known, and the error repeats it for the client.
    EXPECT_EQ(run(fmt::format(R"({{"cmd": "dev_mgr_info", "grid": {}}})", grid), anna),
              fmt::format(R"({{"Err":{{"type":"unknown_grid","grid":{}}}}})", grid));
}

// Taking no lock means that a reader never keeps a user with full rights from editing.
TEST_F(DevMgrTabs, AReadOnlyRightOpensWithoutTheLock) {
    write_standard_files();
    const std::string ivo = login("ivo");
    const std::uint64_t grid = list("tag_schedule", ivo);
    EXPECT_TRUE(locks().empty());
    const json read = info(grid, ivo)["Ok"];
    EXPECT_EQ(read["read_only"], true);
    // The tab is read-only because of the user's right and not because of a holder, so none is
    // named, neither here nor in the refusal that follows.
    EXPECT_FALSE(read.contains("locked_by"));
    EXPECT_EQ(run(fmt::format(R"({{"cmd": "delete", "grid": {}, "ids": ["S1"]}})", grid), ivo),
              invalid("lista in sola lettura"));
    // The schedule's cells: the dates as dates, the hour as HH:MM:SS.
    EXPECT_EQ(column(grid, "Hour"), std::vector<std::string>{"09:30:00"});
    EXPECT_EQ(column(grid, "TagTitle"), std::vector<std::string>{"zeta"});
    const engine::OpenGrid& open = engine_->open_grids.at(grid);
    // The cell holds a date value and not the text of the file: 20240101 becomes midnight of 1
    // January 2024.
    EXPECT_EQ(open.data->rows[0].cells[*open.data->column_index("DateStart")],
              domain::Value::date_time(domain::DateTime{2024, 1, 1, 0, 0, 0, 0}));
}

// Values that the editor would refuse may still stand in a file, and the list must open with them.
TEST_F(DevMgrTabs, ScheduleCellsOfOddValues) {
    write_standard_files();
    folder_.write("shared/Config/DeviceManager/PC1/Schedule.xml",
                  "<Schedule><Row1><Id>1</Id><DateStart>abc</DateStart><Hour>-5</Hour></Row1>"
                  "<Row2><Id>2</Id><Hour>1000000</Hour></Row2></Schedule>");
    const std::uint64_t grid = list("tag_schedule", login("anna"));
    // A date that cannot be read is shown as it was written, and a missing one as an empty cell.
    EXPECT_EQ(column(grid, "DateStart"), (std::vector<std::string>{"abc", ""}));
    // A negative hour shows as zero. 1000000 divided by 10000 gives 100 hours, and the hours are
    // not cut to two digits.
    EXPECT_EQ(column(grid, "Hour"), (std::vector<std::string>{"00:00:00", "100:00:00"}));
}

TEST_F(DevMgrTabs, IdsMissingFromACommandsFileAreWrittenOnceByAWritableTab) {
    write_standard_files();
    // This replaces the standard commands file with one whose commands have no ids.
    const fs::path file = folder_.write("shared/Config/DeviceManager/Tag.xml",
                                        commands_xml(tag_section(1, "", "Uno") + tag_section(2, "", "Due")));
    const std::string before = text_of(file);

    const std::string ivo = login("ivo");
    // The reader goes first, while the ids are still missing: he sees both commands, but his
    // opening must leave the file alone.
    const std::uint64_t read_only = list("tag", ivo);
    EXPECT_EQ(tags(read_only, ivo).size(), 2u);
    EXPECT_EQ(text_of(file), before);

    const std::string anna = login("anna");
    const std::uint64_t writable = list("tag", anna);
    const std::vector<std::string> made = tags(writable, anna);
    // The first entry is read next, so the test stops if the commands did not arrive.
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(made[0].size(), 32u + 4u) << made[0];  // 32 hexadecimal digits, ":Uno"
    // Opening the writable tab is enough to write the ids; no edit was made.
    EXPECT_NE(text_of(file), before);
    const std::string written = text_of(file);

    // Read again: the same ids, the file as it was.
    EXPECT_EQ(close_grid(writable, anna), R"({"Ok":{"type":"done"}})");
    // The list is opened anew and must read the ids back from the file; new ones at each opening
    // would break the schedule rows that name commands by id.
    EXPECT_EQ(tags(list("tag", anna), anna), made);
    EXPECT_EQ(text_of(file), written);
}

TEST_F(DevMgrTabs, WithoutDeviceFilesThereIsNoManagerAndNothingIsWritten) {
    // The commands file is there, but no folder holds a device file, so no instance is found.
    folder_.write("shared/Config/DeviceManager/Tag.xml", commands_xml(tag_section(1, "A", "zeta")));
    const std::string anna = login("anna");
    const std::uint64_t grid = list("tag", anna);
    // The list opens without an error but stays empty, although the file has a command.
    EXPECT_TRUE(column(grid, "Id").empty());
    const json read = info(grid, anna)["Ok"];
    EXPECT_EQ(read["manager"], "");
    EXPECT_EQ(read["managers"], json::array());
    // The missing instance is checked before the content: even an empty paste, which succeeds when
    // there is an instance, is refused here.
    for (const std::string& command :
         {fmt::format(R"({{"cmd": "save_dev_tag", "grid": {}, "tag": {{"description": "X"}}}})", grid),
          fmt::format(R"({{"cmd": "paste_dev_tags", "grid": {}, "items": []}})", grid),
          fmt::format(R"({{"cmd": "save_dev_schedule", "grid": {}, "row": {{"description": "X"}}}})", grid),
          fmt::format(R"({{"cmd": "delete", "grid": {}, "ids": []}})", grid)})
        EXPECT_EQ(run(command, anna), invalid("nessun Device Manager")) << command;
}

TEST_F(DevMgrTabs, TheChosenInstanceGivesTheFiles) {
    write_standard_files();
    // PC2's device file has the suffix B, and its other files are looked for with the same suffix.
    folder_.write("shared/Config/DeviceManager/PC2/Routing-B.xml", commands_xml(tag_section(1, "Q", "Altrove")));
    const std::string anna = login("anna");
    const std::uint64_t grid = list("tag_routing", anna);
    // An unknown instance is refused and the tab keeps the one it had.
    EXPECT_EQ(run(fmt::format(R"({{"cmd": "set_dev_mgr", "grid": {}, "manager": "x"}})", grid), anna),
              invalid("Device Manager x non trovato"));
    EXPECT_EQ(info(grid, anna)["Ok"]["manager"], "PC1|");

    // The answer has the same members as dev_mgr_info, so the client needs no second question.
    const json changed = parsed(run(fmt::format(R"({{"cmd": "set_dev_mgr", "grid": {}, "manager": "PC2|B"}})", grid), anna));
    EXPECT_EQ(changed["Ok"]["type"], "dev_mgr");
    EXPECT_EQ(changed["Ok"]["manager"], "PC2|B");
    EXPECT_EQ(changed["Ok"]["local"], json::parse(R"(["ROUTER2"])"));
    // The grid keeps its number and is filled again from the new instance's file.
    EXPECT_EQ(column(grid, "Description"), std::vector<std::string>{"Altrove"});
    // The lock is the list's, whatever the instance.
    EXPECT_EQ(locks(), std::vector<std::string>{"tag_routing/1/REGIA"});
}

TEST_F(DevMgrTabs, TablesThatAreNoListTakeTheOrdinaryPath) {
    write_standard_files();
    // The name must match a list in full: "tags" only begins like one, so it is refused as any
    // unknown table and takes no lock.
    const json opened = open_list("tags", login("anna"));
    ASSERT_TRUE(opened.contains("Err")) << opened.dump();
    EXPECT_TRUE(locks().empty());
}

TEST_F(DevMgrTabs, NoticesWhileAListIsOpenAndOneExitPerClosedTab) {
    // The listener must hold the port before the first notice is sent, or that notice would be
    // lost.
    nuv::testing::NoticeListener listener;
    // Without the port every later check for silence would pass for the wrong reason, so the test
    // stops here.
    ASSERT_TRUE(listener.bound());
    write_standard_files();
    const std::string anna = login("anna");
    housekeeping_after(0);
    EXPECT_TRUE(listener.take().empty());  // no list open

    const std::uint64_t first = list("tag", anna);
    const std::uint64_t second = list("tag_schedule", anna);
    // Two lists are open, yet one notice goes out for the whole engine.
    housekeeping_after(10);
    EXPECT_EQ(listener.take(), std::vector<std::string>{notice("REMOTE_IS_ACTIVE")});
    // The housekeeping runs every 10 seconds but the notice repeats after 20: sent in the first
    // round, not in the second, sent again in the third.
    housekeeping_after(10);
    EXPECT_TRUE(listener.take().empty());
    housekeeping_after(10);
    EXPECT_EQ(listener.take(), std::vector<std::string>{notice("REMOTE_IS_ACTIVE")});

    // Each closed tab sends its own EXIT at once, without waiting for the housekeeping, also while
    // another list is still open.
    EXPECT_EQ(close_grid(first, anna), R"({"Ok":{"type":"done"}})");
    EXPECT_EQ(listener.take(), std::vector<std::string>{notice("EXIT")});
    EXPECT_EQ(close_grid(second, anna), R"({"Ok":{"type":"done"}})");
    EXPECT_EQ(listener.take(), std::vector<std::string>{notice("EXIT")});
    // Two rounds make the 20 seconds after which the next notice would be due if a list still
    // counted as open.
    housekeeping_after(10);
    housekeeping_after(10);
    EXPECT_TRUE(listener.take().empty());
    EXPECT_TRUE(locks().empty());
}

TEST_F(DevMgrTabs, AConnectionThatEndsClosesItsListsWithinTheHousekeeping) {
    nuv::testing::NoticeListener listener;
    ASSERT_TRUE(listener.bound());
    write_standard_files();
    const std::string anna = login("anna");
    // Opened through WebSocket connection 7, which then ends without a word.
    auto held = protocol::read_held_command(R"({"cmd": "open_grid", "table": "tag_routing"})");
    ASSERT_TRUE(held);
    (void)engine::handle_request(*engine_, engine::EngineRequest{std::move(*held), anna, 1, 7});
    EXPECT_EQ(locks(), std::vector<std::string>{"tag_routing/1/REGIA"});
    // This round sends the first REMOTE_IS_ACTIVE, and take clears it, so that the checks below
    // see only what follows the end of the connection.
    housekeeping_after(0);
    (void)listener.take();

    // Only the connection's grids are closed here; the housekeeping round after it may be what
    // gives the lock back and sends the EXIT, so the checks wait for it.
    engine::close_connection_grids(*engine_, 7);
    housekeeping_after(10);
    EXPECT_EQ(listener.take(), std::vector<std::string>{notice("EXIT")});
    EXPECT_TRUE(locks().empty());
    // A further 20 seconds would bring a REMOTE_IS_ACTIVE if the list were still held as open.
    housekeeping_after(20);
    EXPECT_TRUE(listener.take().empty());
}

// A list is read from its files: a change stamp of its table, which another program may
// write, neither reloads it nor announces it at every look at the stamps; a reload that the
// table's notice asks for keeps the stamp it saw.
TEST_F(DevMgrTabs, AStampOfAListsTableIsNoChangeOfTheList) {
    // The stamp is written under PC2's name, as another program's change of the table would be.
    schema_->run("INSERT INTO table_last_update (TABLE_NAME, UPDATE_NAME, UPDATE_TIME) VALUES "
                 "('zn_tag', 'PC2', '2024-05-01 10:00:00')");
    write_standard_files();
    const std::uint64_t grid = list("tag", login("anna"));
    std::vector<std::string> announced;
    // Several rounds are needed: a stamp that is noticed but not remembered would be announced
    // again at each look.
    for (int round = 0; round < 4; ++round) {
        engine_->now += std::chrono::seconds(10);
        for (const engine::SeqEvent& event : engine::tick(*engine_))
            if (const auto* changed = std::get_if<engine::TableChanged>(&event.event))
                announced.emplace_back(changed->table.name());
    }
    // The first name is read only when the check fails, and then the vector is not empty.
    EXPECT_TRUE(announced.empty()) << announced.size() << " notices, the first of " << announced.front();

    // The explicit reload takes over the stamp from the database, so a later comparison starts
    // from the time it saw.
    ASSERT_TRUE(engine::refresh_grid(*engine_, grid));
    EXPECT_EQ(engine_->open_grids.at(grid).stamp, (domain::DateTime{2024, 5, 1, 10, 0, 0, 0}));
}

// A list's tab and its grid end together, whichever rule ends one of them.
TEST_F(DevMgrTabs, TheTabsOfASessionWhoseWebSocketEndedTakeTheirListsGridsWithThem) {
    write_standard_files();
    const std::string anna = login("anna");
    // The session's page has WebSocket connection 7; the list was opened over HTTP.
    auto held = protocol::read_held_command(R"({"cmd": "tools_options"})");
    ASSERT_TRUE(held);
    (void)engine::handle_request(*engine_, engine::EngineRequest{std::move(*held), anna, 1, 7});
    // The list itself is opened without that connection, so its end does not close the grid
    // directly; it is the session that ends later.
    const std::uint64_t grid = list("tag", anna);
    // The session now has a limited time for its page to connect again, and its lists must outlive
    // that time.
    engine::connection_ended(*engine_, 7);
    housekeeping_after(0);
    EXPECT_EQ(tags(grid, anna), (std::vector<std::string>{"A:zeta", "B:alpha"}));  // within the grace

    // The 10 seconds more make sure that the grace is over when this round runs.
    housekeeping_after(static_cast<int>(engine::kReconnectGrace.count()) + 10);
    EXPECT_TRUE(locks().empty());
    // A grid left behind without its tab would still answer queries, so the grid, the lock and the
    // number must all be gone.
    EXPECT_FALSE(engine_->open_grids.contains(grid));
    EXPECT_EQ(run(fmt::format(R"({{"cmd": "query", "grid": {}, "query": {{}}}})", grid), anna),
              fmt::format(R"({{"Err":{{"type":"unknown_grid","grid":{}}}}})", grid));
}

// Here the list is opened through the connection itself, unlike the test before, so the
// connection's end closes it directly.
TEST_F(DevMgrTabs, AListsGridClosedWithItsConnectionTakesTheTabWithIt) {
    write_standard_files();
    const std::string anna = login("anna");
    auto held = protocol::read_held_command(R"({"cmd": "open_grid", "table": "tag"})");
    ASSERT_TRUE(held);
    (void)engine::handle_request(*engine_, engine::EngineRequest{std::move(*held), anna, 1, 7});
    // The answer with the grid's number is not kept; the last number given out is one below the
    // next, as nothing else was opened since.
    const std::uint64_t grid = engine_->next_grid_id - 1;
    EXPECT_EQ(locks(), std::vector<std::string>{"tag/1/REGIA"});

    // There is no grace for a grid of the connection: lock and tab are gone at once, without a
    // housekeeping round.
    engine::connection_ended(*engine_, 7);
    EXPECT_TRUE(locks().empty());
    EXPECT_TRUE(engine_->tabs.empty());
    EXPECT_TRUE(parsed(run(fmt::format(R"({{"cmd": "dev_tags", "grid": {}}})", grid), anna)).contains("Err"));
}

TEST_F(DevMgrTabs, AnIdleSessionsListGivesItsLockBack) {
    nuv::testing::NoticeListener listener;
    ASSERT_TRUE(listener.bound());
    write_standard_files();
    (void)list("tag", login("anna"));
    EXPECT_EQ(locks(), std::vector<std::string>{"tag/1/REGIA"});
    // The first round's REMOTE_IS_ACTIVE is sent and thrown away before the long wait.
    housekeeping_after(0);
    (void)listener.take();
    // One round at the idle limit ends the session and with it the list.
    housekeeping_after(static_cast<int>(engine::kSessionIdleLimit.count()));
    EXPECT_TRUE(locks().empty());
    // Only the EXIT may arrive: the round that closes the list must not announce it as active too.
    EXPECT_EQ(listener.take(), std::vector<std::string>{notice("EXIT")});
}

TEST_F(DevMgrTabs, NoSharedFolderNoListAndNoNotice) {
    nuv::testing::NoticeListener listener;
    ASSERT_TRUE(listener.bound());
    // Logging in needs no site, but the lists' files and the address for the notices both come
    // from it.
    engine_->start.site.reset();
    const std::string anna = login("anna");
    EXPECT_EQ(run(R"({"cmd": "open_grid", "table": "tag"})", anna), invalid("cartella condivisa non configurata"));
    // Two rounds, the second 30 seconds later, cover the time in which a notice could be due.
    housekeeping_after(0);
    housekeeping_after(30);
    EXPECT_TRUE(listener.take().empty());
    EXPECT_TRUE(locks().empty());
}

// The notice is tried directly, without an engine or a database.
TEST(DevMgrNotice, AnAddressThatDoesNotResolveSendsNothing) {
    nuv::testing::NoticeListener listener;
    ASSERT_TRUE(listener.bound());
    // The computer is named "regia" because the listener takes only datagrams of this suite's
    // names; under another name a notice wrongly sent would go unseen.
    engine::Site site{"/nonexistent", "regia", "no such host.invalid", "", "", std::nullopt};
    engine::notify_device_manager(site, "EXIT");
    // A site without any broadcast address must be just as silent and must not fail.
    site.broadcast_address.reset();
    engine::notify_device_manager(site, "EXIT");
    EXPECT_TRUE(listener.take().empty());
    // The values go into the text as they are: port 0 and an empty address keep their places, and
    // quotes in the computer's name are neither escaped nor removed.
    EXPECT_EQ(engine::dev_mgr_notification("EXIT", 0, "", "a \"b\""),
              R"("/COMMAND:EXIT" "/FROM_APPLICATION:DEVICE MANAGER CONFIGURATION" /SEND_TO_PORT:0 "/SEND_TO_IP:" "/MACHINEFROM:a "b"")");
}

}  // namespace devmgr_server_test
