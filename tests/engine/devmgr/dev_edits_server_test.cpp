// The edits of the device manager's lists: commands saved with their descriptions cleaned
// and their steps checked (serial commands above all), pasted under new names or over an
// old one, schedule rows checked and tied to the commands file's commands, rows deleted;
// every change written to the list's file, with its log lines only once it is written, and
// a file that cannot be written answering with its path and leaving the old file.

#include "devmgr_fixture.hpp"

#include <gtest/gtest.h>

#include <sys/wait.h>

namespace dev_edits_server_test {

using namespace nuv;
using nlohmann::json;
using nuv::testing::invalid;
using nuv::testing::parsed;
namespace fs = std::filesystem;

// Each test starts with the standard files in place and the session of anna, who may do
// everything, so a refusal in these tests comes from the content of an edit or from the list it is
// aimed at, and not from her rights.
class DevEdits : public nuv::testing::DevMgrOnDatabase {
protected:
    // The base SetUp goes first because it starts the engine that login then talks to.
    void SetUp() override {
        DevMgrOnDatabase::SetUp();
        write_standard_files();
        anna_ = login("anna");
    }

    // The tag is put into the command as it stands, so it must be a whole JSON object; the doubled
    // braces are fmt's way to write one brace. The raw answer comes back, so a test can read an id
    // from it or compare it with a refusal.
    std::string save_tag(std::uint64_t grid, std::string_view tag) {
        return run(fmt::format(R"({{"cmd": "save_dev_tag", "grid": {}, "tag": {}}})", grid, tag), anna_);
    }
    std::string paste(std::uint64_t grid, std::string_view items) {
        return run(fmt::format(R"({{"cmd": "paste_dev_tags", "grid": {}, "items": {}}})", grid, items), anna_);
    }
    std::string save_row(std::uint64_t grid, std::string_view row) {
        return run(fmt::format(R"({{"cmd": "save_dev_schedule", "grid": {}, "row": {}}})", grid, row), anna_);
    }
    // An Ok answer without an id gives the empty string, which is what the paste of an empty list
    // is expected to return. A wrong type is recorded with the whole answer, and the test goes on.
    static std::string saved_id(const std::string& answer) {
        const json read = parsed(answer);
        EXPECT_EQ(read["Ok"]["type"], "dev_saved") << answer;
        return read["Ok"].value("id", std::string());
    }

    // The command run by a user who may not create files in a folder the test made
    // read-only: root may write anywhere, so as root it runs in a child process that gives
    // up root first (the folders on the way are opened to it for reading).
    std::string run_unprivileged(const std::string& command) {
        // A user other than root is already held by the folder's permissions, so the command can
        // run in this process.
        if (::geteuid() != 0) return run(command, anna_);
        // The walk goes from the shared folder up to the test's own folder, that one included, and
        // stops at its parent. Without read and search rights on each of them the child could not
        // reach the files once it is no longer root.
        for (fs::path step = shared(); step != folder_.path().parent_path(); step = step.parent_path())
            fs::permissions(step, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                      fs::perms::others_read | fs::perms::others_exec);
        // After the fork the child works on a copy of the memory, so its answer can reach the test
        // only through this pipe.
        int pipe_fds[2];
        if (::pipe(pipe_fds) != 0) return "pipe failed";
        // What the child's engine changes in memory, such as its grids and events, is lost with
        // the child. The test can check only the reply and what is on disk.
        const pid_t child = ::fork();
        // The child leaves with _exit, which runs no destructors or exit handlers; the engine and
        // the temporary folder still belong to the parent.
        if (child == 0) {
            ::close(pipe_fds[0]);
            // This text stays as the reply if either change of identity fails, so the command
            // never runs as root and the test fails with a readable reason.
            std::string reply = "could not give up root";
            // The group is given up before the user: once the process is no longer root it may not
            // change its group.
            if (::setgid(65534) == 0 && ::setuid(65534) == 0) reply = run(command, anna_);
            (void)!::write(pipe_fds[1], reply.data(), reply.size());
            ::_exit(0);
        }
        ::close(pipe_fds[1]);
        // The parent has closed its own writing end first; with that end open, read would wait for
        // ever instead of returning 0 when the child ends.
        std::string reply;
        char buffer[4096];
        // A reply longer than the buffer arrives in several pieces, which are joined until the
        // pipe is at its end.
        for (ssize_t n; (n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0;) reply.append(buffer, static_cast<std::size_t>(n));
        ::close(pipe_fds[0]);
        // Waiting for the child removes its process entry and makes sure it is done before the
        // test looks at the files. The status itself is not examined, as the reply tells enough.
        int status = 0;
        ::waitpid(child, &status, 0);
        return reply;
    }

    // The session that run sends with every command of the helpers above.
    std::string anna_;
};

// The steps build on each other: the refusals further down need the names saved before them.
TEST_F(DevEdits, ASavedCommandHasItsDescriptionCleanedAndItsStepsChecked) {
    const std::uint64_t grid = list("tag", anna_);
    // Without an id in the tag the server makes one. The outer spaces of the description go and
    // the plus becomes a space, so "  Router+1  " is saved as "Router 1"; a plus is what joins the
    // command names in a schedule row's title.
    const std::string id = saved_id(save_tag(grid, R"({"description": "  Router+1  ", "enabled": true,
        "execute_tag": "A", "details": [{"key": "router", "enabled": true, "vr_input": 3}]})"));
    EXPECT_EQ(id.size(), 32u);
    // The next line reads the last event, which an empty vector does not have, so the test must
    // stop here if there is none.
    ASSERT_FALSE(events_.empty());
    EXPECT_EQ(std::get<engine::TableChanged>(events_.back().event).table.name(), "tag");
    // The list keeps the order of the file, zeta before alpha, and a new command goes to the end.
    EXPECT_EQ(tags(grid, anna_), (std::vector<std::string>{"A:zeta", "B:alpha", id + ":Router 1"}));
    EXPECT_EQ(column(grid, "Description"), (std::vector<std::string>{"zeta", "alpha", "Router 1"}));
    const std::string file = text_of(managers() / "Tag.xml");
    EXPECT_NE(file.find("<Description>Router 1</Description>"), std::string::npos) << file;
    EXPECT_EQ(file.find("<ExecuteTag>A</ExecuteTag>"), std::string::npos) << file;  // commands run no command

    // The same id saves in place; an id nobody has makes a new command.
    EXPECT_EQ(saved_id(save_tag(grid, fmt::format(R"({{"id": "{}", "description": "Router 2"}})", id))), id);
    // The unknown id is not taken over: the new command gets an id of the server's making.
    const std::string other = saved_id(save_tag(grid, R"({"id": "nobody", "description": "Terzo"})"));
    EXPECT_NE(other, "nobody");
    EXPECT_EQ(tags(grid, anna_), (std::vector<std::string>{"A:zeta", "B:alpha", id + ":Router 2", other + ":Terzo"}));

    struct Refusal {
        const char* tag;
        const char* reason;
    };
    // " + " is empty once cleaned; "ROUTER 2" meets the "Router 2" saved above, as letter case
    // does not count; NOPE is no device of the standard files and the step brings no raw values
    // that could be kept.
    const Refusal refusals[] = {
        {R"({"description": " + "})", "Inserisci la descrizione"},
        {R"({"description": "ROUTER 2"})", "Descrizione già inserita"},
        {R"({"description": "Altro", "details": [{"key": "NOPE"}]})", "dispositivo NOPE non trovato"},
    };
    for (const Refusal& refusal : refusals) EXPECT_EQ(save_tag(grid, refusal.tag), invalid(refusal.reason)) << refusal.tag;
    // A step on a device nobody knows any more keeps what the file held for it.
    EXPECT_FALSE(saved_id(save_tag(grid, R"({"description": "Vecchio", "details": [{"key": "NOPE",
        "raw": [["Key", "NOPE"], ["Custom", "1"]]}]})")).empty());
}

// The check depends on the step's mode: decimal numbers for BYTE, hexadecimal ones for HEX, free
// text for ASC.
TEST_F(DevEdits, SerialCommandsAreNumbersUpTo255) {
    const std::uint64_t grid = list("tag_routing", anna_);
    struct Case {
        const char* mode;
        const char* command;
        bool passes;
    };
    // For BYTE, leading zeros, a plus sign and an empty command pass, while 256 is one too many, a
    // sign alone is no number and one wrong item, as in "1 A", refuses the whole command. For HEX
    // both letter cases pass; "100" is 256 and so out of range, and G is no hexadecimal digit.
    const Case cases[] = {
        {"BYTE", "1 2 255", true}, {"BYTE", "0255", true},  {"BYTE", "+7", true},   {"BYTE", "", true},
        {"BYTE", "256", false},    {"BYTE", "-", false},    {"BYTE", "+", false},   {"BYTE", "1 A", false},
        {"HEX", "0A ff", true},    {"HEX", "100", false},   {"HEX", "0G", false},   {"ASC", "anything 999", true},
    };
    // The counter gives each case its own description; a repeated one would be refused as a
    // duplicate and hide the result of the serial check.
    int n = 0;
    for (const Case& c : cases) {
        const std::string answer = save_tag(grid, fmt::format(R"({{"description": "Seriale {}", "details": [{{"key": "ser",
            "serial_mode": "{}", "serial_command": "{}"}}]}})", ++n, c.mode, c.command));
        if (c.passes) EXPECT_FALSE(saved_id(answer).empty()) << c.mode << " " << c.command;
        else
            EXPECT_EQ(answer, invalid("Comando seriale errato: valori da 0 a 255 separati da spazi"))
                << c.mode << " " << c.command;
    }
}

TEST_F(DevEdits, PastedCommandsTakeNewNamesOrReplaceTheOldOne) {
    const std::uint64_t grid = list("tag", anna_);
    // An item without a mode is treated as "add": zeta is taken by A, so the copy becomes "zeta
    // (2)", and the next one "zeta (3)".
    const std::string first = saved_id(paste(grid, R"([{"tag": {"id": "A", "description": "zeta"}}])"));
    const std::string second = saved_id(paste(grid, R"([{"tag": {"id": "A", "description": "zeta"}, "mode": "add"}])"));
    // Overwriting goes by the description: the old alpha leaves its place and the pasted command
    // stands last in the list, under the id the answer gives.
    const std::string replaced = saved_id(paste(grid, R"([{"tag": {"id": "B", "description": "alpha",
        "details": [{"key": "ROUTER2", "enabled": true}]}, "mode": "overwrite"}])"));
    EXPECT_EQ(tags(grid, anna_), (std::vector<std::string>{"A:zeta", first + ":zeta (2)", second + ":zeta (3)",
                                                          replaced + ":alpha"}));
    // The step moves to the device of this instance that has the same description.
    const json pasted = parsed(run(fmt::format(R"({{"cmd": "dev_tags", "grid": {}, "ids": ["{}"]}})", grid, replaced), anna_));
    // ROUTER2 is PC2's "Matrice"; the tab works on PC1, whose "Matrice" has the key ROUTER.
    EXPECT_EQ(pasted["Ok"]["tags"][0]["details"][0]["key"], "ROUTER");
    const std::string log = todays_log();
    // A copy is logged with the id and name it came from and its new name, an overwrite with the
    // description alone.
    for (const char* line : {"Copy tag (A) Device Command from zeta to zeta (2)",
                             "Copy tag (A) Device Command from zeta to zeta (3)", "Overwrite tag Device Command : alpha"})
        EXPECT_NE(log.find(line), std::string::npos) << log;
    // Pasting nothing is no error: the answer is still dev_saved, without an id.
    EXPECT_EQ(saved_id(paste(grid, "[]")), "");
}

TEST_F(DevEdits, ScheduleRowsAreCheckedAndNameTheCommandsInOrder) {
    const std::uint64_t grid = list("tag_schedule", anna_);
    // A start equal to the end is a valid range of one day.
    const std::string id = saved_id(save_row(grid, R"({"description": "Sera", "enabled": true, "days": "1111100",
        "date_start": "20250101", "date_end": "20250101", "hour": 93000, "tag": "B+A+X"})"));
    // The hour travels as a number read as HHMMSS, so 93000 is 09:30:00. The first cell is the
    // standard row's, the second the new row's.
    EXPECT_EQ(column(grid, "Hour"), (std::vector<std::string>{"09:30:00", "09:30:00"}));
    const json row = parsed(run(fmt::format(R"({{"cmd": "dev_schedule", "grid": {}, "id": "{}"}})", grid, id), anna_));
    // X is dropped because the commands file has no such id. The order given, B before A, is kept,
    // and the titles are looked up in that same order.
    EXPECT_EQ(row["Ok"]["row"]["tag"], "B+A");
    EXPECT_EQ(row["Ok"]["row"]["tag_title"], "alpha+zeta");
    // 235959 is the last hour that passes; a row may also name no command at all.
    EXPECT_EQ(saved_id(save_row(grid, R"({"description": "Notte", "days": "0000011", "date_start": "20250101",
        "date_end": "20251231", "hour": 235959})")).size(), 32u);

    struct Refusal {
        const char* members;
        const char* reason;
    };
    // Read as HHMMSS, 240000 has hour 24, 96000 is 09:60:00 and 95960 is 09:59:60. The days must
    // be seven digits of 0 or 1, the dates eight digits of a day that exists, which 30 February
    // does not. 20250102 lies after the end date below, and SERA repeats "Sera" in other letters.
    const Refusal refusals[] = {
        {R"("hour": 240000)", "Il formato dell'ora deve essere HH:MM:SS"},
        {R"("hour": 96000)", "Il formato dell'ora deve essere HH:MM:SS"},
        {R"("hour": 95960)", "Il formato dell'ora deve essere HH:MM:SS"},
        {R"("hour": -1)", "Il formato dell'ora deve essere HH:MM:SS"},
        {R"("days": "11111")", "giorni non validi"},
        {R"("days": "1111112")", "giorni non validi"},
        {R"("date_start": "2025011")", "Date di inizio e fine non valide"},
        {R"("date_start": "20250230")", "Date di inizio e fine non valide"},
        {R"("date_start": "20250102")", "Inizio non può essere maggiore di Fine"},
        {R"("description": "SERA")", "Descrizione già inserita"},
    };
    for (const Refusal& refusal : refusals) {
        // The base row is valid, and update replaces only the members of the case, so each refusal
        // has a single cause. A refused row is not saved, so the name "Altra" stays free for the
        // next case.
        json base = json::parse(R"({"description": "Altra", "days": "1111111", "date_start": "20250101",
            "date_end": "20250101", "hour": 0})");
        base.update(json::parse("{" + std::string(refusal.members) + "}"));
        EXPECT_EQ(save_row(grid, base.dump()), invalid(refusal.reason)) << refusal.members;
    }
    // Reading a row that does not exist is an error, while deleting one is simply skipped.
    EXPECT_EQ(run(fmt::format(R"({{"cmd": "dev_schedule", "grid": {}, "id": "nobody"}})", grid), anna_),
              invalid("riga non trovata (forse cancellata)"));
}

// The three lists share the commands' names but not their edits: commands are saved and pasted
// only in the lists of commands, rows only in the schedule.
TEST_F(DevEdits, EachListTakesItsOwnEdits) {
    const std::uint64_t commands = list("tag", anna_);
    const std::uint64_t schedule = list("tag_schedule", anna_);
    EXPECT_EQ(save_tag(schedule, R"({"description": "X"})"), invalid("la schedulazione ha le sue righe"));
    EXPECT_EQ(paste(schedule, R"([{"tag": {"description": "X"}}])"), invalid("la schedulazione non si incolla"));
    EXPECT_EQ(save_row(commands, R"({"description": "X"})"), invalid("la lista non è la schedulazione"));
    EXPECT_EQ(tags(schedule, anna_), std::vector<std::string>{});
}

TEST_F(DevEdits, DeletingRemovesTheRowsFoundAndLogsThem) {
    // An id that no longer exists is ignored; the others go.
    const std::uint64_t commands = list("tag", anna_);
    // The answer names the ids really removed, so a client can tell them from those it asked for.
    const json deleted = parsed(run(fmt::format(R"({{"cmd": "delete", "grid": {}, "ids": ["A", "gone"]}})", commands), anna_));
    EXPECT_EQ(deleted["Ok"]["deleted"], json::parse(R"(["A"])")) << deleted.dump();
    EXPECT_EQ(tags(commands, anna_), std::vector<std::string>{"B:alpha"});
    EXPECT_NE(todays_log().find("Remove tag Device Command : zeta [ID = A]"), std::string::npos);
    // With no id found the command still succeeds, with an empty array, and the list stays as it
    // was.
    const json none = parsed(run(fmt::format(R"({{"cmd": "delete", "grid": {}, "ids": ["gone"]}})", commands), anna_));
    EXPECT_EQ(none["Ok"]["deleted"], json::array()) << none.dump();
    EXPECT_EQ(tags(commands, anna_), std::vector<std::string>{"B:alpha"});

    const std::uint64_t schedule = list("tag_schedule", anna_);
    const json row = parsed(run(fmt::format(R"({{"cmd": "delete", "grid": {}, "ids": ["S1"]}})", schedule), anna_));
    EXPECT_EQ(row["Ok"]["deleted"], json::parse(R"(["S1"])")) << row.dump();
    EXPECT_TRUE(column(schedule, "Id").empty());
    EXPECT_NE(todays_log().find("Remove tag Device Schedule : Mattino [ID = S1]"), std::string::npos);
}

TEST_F(DevEdits, AFileThatCannotBeWrittenStaysAsItWasAndNothingIsLogged) {
    const std::uint64_t grid = list("tag_routing", anna_);
    const fs::path file = managers() / "PC1" / "Routing.xml";
    const std::string before = text_of(file);
    // Reading and searching stay allowed, so the list can be opened and read; only creating,
    // renaming or removing files in the folder is refused.
    fs::permissions(managers() / "PC1", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                            fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    const std::string answer =
        run_unprivileged(fmt::format(R"({{"cmd": "paste_dev_tags", "grid": {}, "items": [{{"tag": {{"description": "Nuovo"}}}}]}})", grid));
    // The rights come back before the checks, as the folder must be listed below and removed after
    // the test.
    fs::permissions(managers() / "PC1", fs::perms::owner_all);
    // Only the start is compared: the system's own reason follows the path, and its wording may
    // differ.
    EXPECT_TRUE(answer.starts_with(R"({"Err":{"type":"invalid","reason":")" + file.string() + ": ")) << answer;
    EXPECT_EQ(text_of(file), before);
    EXPECT_EQ(todays_log().find("Copy tag"), std::string::npos);
    // A file half written under another name would show up here. The names are sorted because a
    // directory is read in no fixed order.
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(managers() / "PC1")) left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"Device.xml", "Routing.xml", "Schedule.xml"}));
}

}  // namespace dev_edits_server_test
