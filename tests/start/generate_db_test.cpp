// "nuv-server generate" on a station's installation (a fixture shared folder whose
// configuration points at the harness's MariaDB): days made and not made, the template by
// name or id, one clock, a named selection, the refusals, and a day whose save fails
// stopping the run. The standard input is /dev/null, as in a nightly job, so nothing is
// asked; or a pseudo-terminal, on which the questions are asked and answered.

#include "db/db_test_support.hpp"
#include "db/pool.hpp"
#include "installation.hpp"
#include "program_process.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace nuv::testing {
namespace {

// R1's week template "Settimana" (1) plans on Mondays, such as 8 January 2024, "Mattina" at
// 06:00 (the block Notizie holding the song Uno, then a slot of the filter Pop) and "Sera" at
// 07:00 (the song Due), on Tuesdays "Mattina" at 06:00 and on Wednesdays "Sera" at 07:00;
// "Notturno" (6) plans "Notte" at 08:00 on Mondays, a slot of the filter Jazz, which selects no
// song; "12" (7) plans nothing. Pop selects Tre and Quattro.
constexpr const char* kStation = R"(
INSERT INTO zn_channel (ID, Acronym, Name, Type, LengthFormat) VALUES (1, 'R1', 'Radio 1', 0, 0);
INSERT INTO zn_songs (ID, Channel, Code, Title, Category, Artist, Duration, MarkIn, MarkOut, LastPlay) VALUES
  (1, 'R1', 'S1', 'Uno', 'Rock', 'Anna', 180000, 0, 180000, '2023-01-01 08:00:00'),
  (2, 'R1', 'S2', 'Due', 'Rock', 'Bruno', 200000, 0, 200000, '2023-01-01 08:00:00'),
  (3, 'R1', 'S3', 'Tre', 'Pop', 'Carla', 60000, 0, 60000, '2023-02-01 08:00:00'),
  (4, 'R1', 'S4', 'Quattro', 'Pop', 'Dario', 120000, 0, 120000, '2023-03-01 08:00:00');
INSERT INTO zn_filters (ID, Channel, Description, Table_Element, RulesList, ShufflePerc)
  VALUES (3, 'R1', 'Pop', 'songs', '', 0), (4, 'R1', 'Jazz', 'songs', '', 0);
INSERT INTO zn_filters_detail (IDFilter, Element, ValueFrom, ValueTo, Exclude)
  VALUES (3, 'category', 'Pop', '', 0), (4, 'category', 'Jazz', '', 0);
INSERT INTO zn_clock_list (ID, Channel, Name, Duration) VALUES
  (1, 'R1', 'Mattina', 3600000), (2, 'R1', 'Sera', 3600000), (3, 'R1', 'Notte', 3600000);
INSERT INTO zn_clock_element (ID_Clock, Position, Table_Element, ID_Element, Title, Note, Duration, MarkIn, MarkOut)
  VALUES (1, 1, 'NOTE', 0, '', 'BLOCKBEGIN Notizie', 0, 0, 0), (1, 2, 'zn_songs', 1, 'Uno', '', 180000, 0, 180000),
         (1, 3, 'NOTE', 0, '', 'BLOCKEND', 0, 0, 0), (1, 4, 'zn_filters', 3, 'Pop', '', 180000, 0, 0),
         (2, 1, 'zn_songs', 2, 'Due', '', 200000, 0, 200000), (3, 1, 'zn_filters', 4, 'Jazz', '', 180000, 0, 0);
INSERT INTO zn_template (ID, Channel, Name, RulesList, Type) VALUES
  (1, 'R1', 'Settimana', '', 0), (6, 'R1', 'Notturno', '', 0), (7, 'R1', '12', '', 0);
INSERT INTO zn_template_week (ID, Channel, ID_Template, ID_Clock, DayOfWeek, BeginHour) VALUES
  (102, 'R1', 1, 2, 1, 25200000), (101, 'R1', 1, 1, 1, 21600000), (103, 'R1', 1, 1, 2, 21600000),
  (104, 'R1', 1, 2, 3, 25200000), (601, 'R1', 6, 3, 1, 28800000);
)";

// A pseudo-terminal for the program's standard input, so that it asks its questions; the
// test types the answers at the other end. The terminal does not echo them.
class Terminal {
public:
    Terminal() {
        control_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (control_ < 0 || ::grantpt(control_) != 0 || ::unlockpt(control_) != 0) {
            ADD_FAILURE() << "no pseudo-terminal";
            return;
        }
        input_ = ::open(::ptsname(control_), O_RDWR | O_NOCTTY | O_CLOEXEC);
        termios mode{};
        if (input_ < 0 || ::tcgetattr(input_, &mode) != 0) {
            ADD_FAILURE() << "pseudo-terminal not opened";
            return;
        }
        mode.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        ::tcsetattr(input_, TCSANOW, &mode);
    }
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;
    ~Terminal() {
        if (input_ >= 0) ::close(input_);
        if (control_ >= 0) ::close(control_);
    }

    int input() const { return input_; }
    void type(std::string_view answers) const {
        EXPECT_EQ(::write(control_, answers.data(), answers.size()), static_cast<ssize_t>(answers.size()));
    }

private:
    int control_ = -1;
    int input_ = -1;
};

struct GenerateRun {
    int code = -1;
    std::string out;
    std::string err;

    std::vector<std::string> lines() const {
        std::vector<std::string> all;
        std::istringstream in(out);
        for (std::string line; std::getline(in, line);) all.push_back(line);
        return all;
    }
    bool has_line(const std::string& line) const {
        const std::vector<std::string> all = lines();
        return std::find(all.begin(), all.end(), line) != all.end();
    }
};

class GenerateCommandLine : public ::testing::Test {
protected:
    GenerateCommandLine() : schema_("start_generate"), installation_(schema_) {
        schema_.run(std::string(kTransmittedTable) + kStation);
    }

    // The program in generation mode for R1 (unless the arguments name another channel), until
    // it ends; its standard input is /dev/null, or the terminal given.
    GenerateRun generate(std::vector<std::string> arguments, const Terminal* terminal = nullptr) {
        arguments.insert(arguments.begin(), {"--channel", "R1"});
        std::vector<std::string> all = installation_.arguments(arguments);
        all.insert(all.begin(), "generate");
        ProgramProcess program(kProgram, all, {}, {},
                               terminal ? terminal->input() : -1);
        GenerateRun run;
        run.code = program.wait(std::chrono::seconds(120));
        run.out = program.rest_of_output();
        run.err = program.error_output();
        return run;
    }

    std::vector<std::string> column(const std::string& sql) {
        std::vector<std::string> found;
        auto conn = db::Connection::open(db::connect_options(schema_.settings()));
        EXPECT_TRUE(conn);
        if (!conn) return found;
        auto rows = conn->query(sql);
        EXPECT_TRUE(rows) << sql;
        if (!rows) return found;
        for (db::Row row : *rows) found.push_back(db::column_text(row, db::ColumnRef(0)).value_or("NULL"));
        return found;
    }
    // A stored day's rows as "Position|Table_Element|ID_Element|ClockBeginHour|ID_Filter".
    std::vector<std::string> day_rows(const std::string& day) {
        return column("SELECT CONCAT_WS('|', Position, Table_Element, ID_Element, ClockBeginHour, ID_Filter) FROM "
                      "zn_playlist WHERE Channel='R1' AND DT_Element='" + day + "' ORDER BY Position, ID");
    }
    // A stored day's rows as "ClockBeginHour|Id_Id": a row made again has a new key.
    std::vector<std::string> day_keys(const std::string& day) {
        return column("SELECT CONCAT_WS('|', ClockBeginHour, Id_Id) FROM zn_playlist WHERE Channel='R1' AND "
                      "DT_Element='" + day + "' ORDER BY Position, ID");
    }
    std::vector<std::string> record_locks() { return column("SELECT CONCAT_WS('|', TABLE_NAME, ID_ELEMENT, LOCK_NAME) FROM table_record_lock"); }

    ScratchSchema schema_;
    Installation installation_;
};

// The summary of the start comes first; the generation's lines follow it.
std::vector<std::string> generation_lines(const GenerateRun& run) {
    std::vector<std::string> all = run.lines();
    const auto first = std::find_if(all.begin(), all.end(),
                                    [](const std::string& line) { return line.rfind("Codici nuovi:", 0) == 0; });
    if (first == all.end()) return all;
    return std::vector<std::string>(first + 1, all.end());
}

TEST_F(GenerateCommandLine, ADayIsMadeOnceAndNotMadeAgainWithoutOverwrite) {
    const GenerateRun made = generate({"--from", "2024-01-08", "--template", " settimana ", "--retry", "automatic"});
    EXPECT_EQ(made.code, 0) << made.out << made.err;
    EXPECT_EQ(made.err, "");
    const std::vector<std::string> lines = generation_lines(made);
    ASSERT_GE(lines.size(), 3U) << made.out;
    EXPECT_EQ(lines.front(), "Generazione di R1 dal 2024-01-08 al 2024-01-08 con il template Settimana (tutto il giorno)");
    EXPECT_EQ(lines[1], "  Inizio creazione del palinsesto. Data=08/01/2024 : Ore=tutto il giorno : Template=Settimana : "
                        "(ID=1)");
    EXPECT_EQ(lines.back(), "2024-01-08: fatto, 5 righe");
    EXPECT_EQ(day_rows("2024-01-08"),
              (std::vector<std::string>{"1|NOTE|0|21600000|0", "2|zn_songs|1|21600000|0", "3|NOTE|0|21600000|0",
                                        "4|zn_songs|3|21600000|3", "5|zn_songs|2|25200000|0"}));
    // The tab was closed: the day's record lock is gone with it.
    EXPECT_TRUE(record_locks().empty());

    const GenerateRun again = generate({"--from", "2024-01-08", "--template", "1"});
    EXPECT_EQ(again.code, 1) << again.out << again.err;
    EXPECT_EQ(generation_lines(again).back(), "2024-01-08: non fatto");
    EXPECT_EQ(day_rows("2024-01-08").size(), 5U);
    EXPECT_TRUE(record_locks().empty());

    // A day not made does not stop the run: the next one is made, and the code says one was not.
    const GenerateRun two = generate({"--from", "2024-01-08", "--to", "2024-01-09", "--template", "Settimana"});
    EXPECT_EQ(two.code, 1) << two.out << two.err;
    EXPECT_TRUE(two.has_line("2024-01-08: non fatto")) << two.out;
    EXPECT_EQ(generation_lines(two).back(), "2024-01-09: fatto, 4 righe") << two.out;
}

TEST_F(GenerateCommandLine, NothingIsAskedWhenTheInputIsNoTerminal) {
    // The Jazz slot finds no song: the retry is refused without a question.
    const GenerateRun night = generate({"--from", "2024-01-15", "--template", "6"});
    EXPECT_EQ(night.code, 0) << night.out << night.err;
    EXPECT_EQ(generation_lines(night),
              (std::vector<std::string>{
                  "Generazione di R1 dal 2024-01-15 al 2024-01-15 con il template Notturno (tutto il giorno)",
                  "  Inizio creazione del palinsesto. Data=15/01/2024 : Ore=tutto il giorno : Template=Notturno : (ID=6)",
                  "2024-01-15: fatto, 1 riga"}));
    EXPECT_EQ(night.err, "");

    // The hours already made by Settimana: every existing clock of the hours is made again.
    ASSERT_EQ(generate({"--from", "2024-01-08", "--template", "Settimana", "--retry", "automatic"}).code, 0);
    const std::vector<std::string> before = day_keys("2024-01-08");
    const GenerateRun redo = generate({"--from", "2024-01-08", "--template", "Settimana", "--overwrite", "--confirm"});
    EXPECT_EQ(redo.out.find("Quali rifare"), std::string::npos) << redo.out;
    const std::vector<std::string> after = day_keys("2024-01-08");
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < after.size(); ++i) EXPECT_NE(after[i], before[i]) << i;
    EXPECT_EQ(redo.code, 0) << redo.out << redo.err;
    EXPECT_EQ(generation_lines(redo).back(), "2024-01-08: fatto, 5 righe") << redo.out;

    // Rows of another template in the hours are kept.
    const GenerateRun other = generate({"--from", "2024-01-08", "--template", "Notturno"});
    EXPECT_EQ(other.code, 1) << other.out << other.err;
    EXPECT_EQ(other.out.find('?'), std::string::npos) << other.out;
    const std::vector<std::string> lines = generation_lines(other);
    ASSERT_GE(lines.size(), 2U) << other.out;
    EXPECT_EQ(lines[lines.size() - 2], "  Daily playlist was not created because of conflicting templates 08/01/2024");
    EXPECT_EQ(lines.back(), "2024-01-08: non fatto");
    EXPECT_EQ(day_rows("2024-01-08").size(), 5U);
}

TEST_F(GenerateCommandLine, QuestionsAreAskedOnATerminal) {
    const Terminal terminal;
    terminal.type("SÌ\n");
    const GenerateRun retried = generate({"--from", "2024-01-15", "--template", "Notturno"}, &terminal);
    EXPECT_NE(retried.out.find("2024-01-15: nessun elemento rispetta le regole. Scegliere ancora senza le regole non "
                               "importanti? [s/n] "),
              std::string::npos)
        << retried.out << retried.err;
    EXPECT_EQ(retried.code, 0) << retried.out << retried.err;

    // Which clocks to make again: only 07:00 (8:30 is not one of them, 25 is no time).
    ASSERT_EQ(generate({"--from", "2024-01-08", "--template", "Settimana", "--retry", "automatic"}).code, 0);
    const std::vector<std::string> before = day_keys("2024-01-08");
    terminal.type("7, 8:30, 25\n");
    const GenerateRun redo = generate({"--from", "2024-01-08", "--template", "Settimana", "--overwrite", "--confirm"}, &terminal);
    EXPECT_NE(redo.out.find("I Clock di queste ore ci sono già: 06:00, 07:00. Quali rifare? (tutti, nessuno o le ore "
                            "separate da virgole) "),
              std::string::npos)
        << redo.out << redo.err;
    EXPECT_EQ(redo.code, 0) << redo.out << redo.err;
    const std::vector<std::string> after = day_keys("2024-01-08");
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < after.size(); ++i) {
        if (after[i].rfind("21600000|", 0) == 0) EXPECT_EQ(after[i], before[i]);
        else EXPECT_NE(after[i], before[i]);
    }
}

TEST_F(GenerateCommandLine, TheExportOfEachDayIsPrinted) {
    const GenerateRun run = generate({"--from", "2024-01-08", "--template", "Settimana", "--export"});
    EXPECT_EQ(run.code, 0) << run.out << run.err;
    const std::vector<std::string> lines = generation_lines(run);
    ASSERT_GE(lines.size(), 2U) << run.out;
    EXPECT_EQ(lines[lines.size() - 2], "2024-01-08: fatto, 5 righe");
    EXPECT_EQ(lines.back(), "  esportazione: ScheduleExportOut { ok: true, message: \"\", ask_overwrite: false }");
}

TEST_F(GenerateCommandLine, OneClockSomeHoursOrATemplateNamedAsANumber) {
    const GenerateRun clock = generate({"--from", "2024-01-08", "--template", "Settimana", "--clock", "7"});
    EXPECT_EQ(clock.code, 0) << clock.out << clock.err;
    const std::vector<std::string> lines = generation_lines(clock);
    ASSERT_GE(lines.size(), 2U) << clock.out;
    EXPECT_EQ(lines[0], "Clock Sera alle 07:00");
    EXPECT_EQ(lines[1], "Generazione di R1 dal 2024-01-08 al 2024-01-08 con il template Settimana (ore 07:00-07:00)");
    EXPECT_EQ(day_rows("2024-01-08"), std::vector<std::string>{"1|zn_songs|2|25200000|0"});

    // Hours: the clocks that begin in them.
    const GenerateRun hours = generate({"--from", "2024-01-15", "--template", "Settimana", "--hours", "6-6:59"});
    EXPECT_EQ(hours.code, 0) << hours.out << hours.err;
    EXPECT_TRUE(hours.has_line("Generazione di R1 dal 2024-01-15 al 2024-01-15 con il template Settimana (ore "
                               "06:00-06:59)"))
        << hours.out;
    EXPECT_EQ(day_rows("2024-01-15"), (std::vector<std::string>{"1|NOTE|0|21600000|0", "2|zn_songs|1|21600000|0",
                                                                "3|NOTE|0|21600000|0", "4|zn_songs|3|21600000|3"}));

    // No template has the id 12; the one named 12 is taken.
    const GenerateRun named = generate({"--from", "2024-01-09", "--template", "12"});
    EXPECT_TRUE(named.has_line("Generazione di R1 dal 2024-01-09 al 2024-01-09 con il template 12 (tutto il giorno)"))
        << named.out << named.err;
}

TEST_F(GenerateCommandLine, ANamedSelectionMakesOnlyItsFiltersOfTheClocks) {
    installation_.write_shared("Data/R1/PartialCreationTemplates/NIENTE", "Rock\r\n");
    installation_.write_shared("Data/R1/PartialCreationTemplates/SOLO POP", "Jazz\r\nPop\r\n");
    // None of its names is a filter of the clocks: the filters sent are the single id -1, so
    // the Pop slot is left as it is planned and no song fills it.
    const GenerateRun none = generate({"--from", "2024-01-08", "--template", "Settimana", "--selection", " niente"});
    EXPECT_EQ(none.code, 0) << none.out << none.err;
    std::vector<std::string> lines = generation_lines(none);
    ASSERT_GE(lines.size(), 2U) << none.out;
    EXPECT_EQ(lines[0], "Creazione parziale, selezione NIENTE: nessun filtro dei Clock");
    EXPECT_EQ(lines[1], "Generazione di R1 dal 2024-01-08 al 2024-01-08 con il template Settimana (tutto il giorno)");
    EXPECT_EQ(day_rows("2024-01-08"),
              (std::vector<std::string>{"1|NOTE|0|21600000|0", "2|zn_songs|1|21600000|0", "3|NOTE|0|21600000|0",
                                        "4|NOTE|0|21600000|3", "5|zn_songs|2|25200000|0"}));

    // Of "Jazz" and "Pop" only Pop is a filter of Settimana's clocks; the name is matched in
    // any letter case.
    const GenerateRun pop = generate({"--from", "2024-01-09", "--template", "Settimana", "--selection", "Solo Pop"});
    EXPECT_EQ(pop.code, 0) << pop.out << pop.err;
    lines = generation_lines(pop);
    ASSERT_GE(lines.size(), 1U) << pop.out;
    EXPECT_EQ(lines[0], "Creazione parziale, selezione SOLO POP: Pop");
    EXPECT_EQ(day_rows("2024-01-09"), (std::vector<std::string>{"1|NOTE|0|21600000|0", "2|zn_songs|1|21600000|0",
                                                                "3|NOTE|0|21600000|0", "4|zn_songs|3|21600000|3"}));

    const GenerateRun missing = generate({"--from", "2024-01-10", "--template", "Settimana", "--selection", "Altra"});
    EXPECT_EQ(missing.code, 2) << missing.out;
    EXPECT_EQ(missing.err, "selezione Altra non trovata; quelle del canale: NIENTE, SOLO POP\n");
    EXPECT_TRUE(day_rows("2024-01-10").empty());
    EXPECT_TRUE(record_locks().empty());
}

TEST_F(GenerateCommandLine, RefusalsEndWithCodeTwoAfterTheTabIsClosed) {
    const struct {
        const char* name;
        std::vector<std::string> arguments;
        std::string error;
    } cases[] = {
        {"no clock at the time", {"--from", "2024-01-08", "--template", "Settimana", "--clock", "9:30"},
         "il template Settimana non ha un Clock alle 09:30\n"},
        {"no such template", {"--from", "2024-01-08", "--template", "Feste"},
         "template Feste non trovato; quelli della generazione: 7 12, 6 Notturno, 1 Settimana\n"},
        {"no --from", {"--template", "Settimana"}, "manca --from\n"},
        {"to before from", {"--from", "2024-01-08", "--to", "2024-01-07", "--template", "1"},
         "--to è prima di --from\n"},
        {"no --template", {"--from", "2024-01-08"}, "manca --template\n"},
        // COMMON stands for the catalog's default channel, here the common one, which has no days.
        {"the common channel", {"--from", "2024-01-08", "--template", "1", "--channel", "Common"},
         "palinsesto di CMN: Invalid { reason: \"scegli un canale: il palinsesto è di un canale\" }\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const GenerateRun run = generate(c.arguments);
        EXPECT_EQ(run.code, 2) << run.out;
        EXPECT_EQ(run.err, c.error);
        EXPECT_TRUE(record_locks().empty());
        EXPECT_EQ(run.out.find("Generazione di"), std::string::npos) << run.out;
    }
    EXPECT_TRUE(day_rows("2024-01-08").empty());
}

TEST_F(GenerateCommandLine, AnErrorOnTheSecondOfThreeDaysStopsTheRun) {
    schema_.run("CREATE TRIGGER refused BEFORE INSERT ON zn_playlist_status FOR EACH ROW IF NEW.DT_Element = "
                "'2024-01-09' THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'giorno rifiutato'; END IF");
    const GenerateRun run = generate({"--from", "2024-01-08", "--to", "2024-01-10", "--template", "Settimana", "--retry",
                              "automatic"});
    EXPECT_EQ(run.code, 2) << run.out;
    EXPECT_TRUE(run.has_line("Generazione di R1 dal 2024-01-08 al 2024-01-10 con il template Settimana (tutto il "
                             "giorno)"))
        << run.out;
    EXPECT_TRUE(run.has_line("2024-01-08: fatto, 5 righe")) << run.out;
    EXPECT_EQ(run.err.rfind("2024-01-09: Invalid { reason: \"ERROR: Playlist could not be saved. ", 0), 0U) << run.err;
    EXPECT_NE(run.err.find("giorno rifiutato"), std::string::npos) << run.err;
    EXPECT_EQ(run.out.find("2024-01-10"), run.out.find("2024-01-10 con il template")) << run.out;
    EXPECT_TRUE(day_rows("2024-01-10").empty());
    EXPECT_TRUE(record_locks().empty());

    // Without the refusal the third day is made: the run above stopped before it.
    schema_.run("DROP TRIGGER refused");
    const GenerateRun third = generate({"--from", "2024-01-10", "--template", "Settimana"});
    EXPECT_EQ(third.code, 0) << third.out << third.err;
    EXPECT_EQ(day_rows("2024-01-10"), std::vector<std::string>{"1|zn_songs|2|25200000|0"});
}

}  // namespace
}  // namespace nuv::testing
