// The command line: how each argument list ends (texts and exit codes) or what it reads.

#include "server/command_line.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nuv::server {
namespace {

// A std::string of the usage text, so that the cases below can append it to a message with + and
// compare the whole error output.
const std::string kUsageText(kUsage);

// One argument list, without the program's name, and the exact ending it must give: exit code,
// standard output, standard error.
struct ExitCase {
    std::vector<std::string> arguments;
    CommandLineExit expected;
};

// The first argument that ends the reading decides: "--version --bogus" prints the version, while
// "--bogus -V" is refused for --bogus.
TEST(CommandLine, ArgumentListsThatEndTheProcess) {
    // Compared in full, final newline included, so it has to change together with the program's
    // version and date.
    const std::string version = "nuv-server 1.10.27.2 (27/10/2026 08:52)\n";
    // Code 2 with the usage on the error output, for --help too. The text put before it must bring
    // its own newline.
    const auto usage = [&](std::string before = {}) { return CommandLineExit{2, {}, before + kUsageText}; };
    // A refused value with a message of its own: no usage follows, and the newline is added here.
    const auto message = [](std::string text) { return CommandLineExit{2, {}, text + "\n"}; };
    // The word generate counts only as the first argument: after "--demo 10" it is unknown, and so
    // is --from without it. 18446744073709551616 is 2^64, one more than 64 bits hold;
    // 18446744073709551615 fits them but exceeds the limit on songs. The --retry and
    // --other-template messages quote the value in lower case.
    const std::vector<ExitCase> cases = {
        {{"-V"}, {0, version, {}}},
        {{"--version", "--bogus"}, {0, version, {}}},
        {{"--help"}, usage()},
        {{"-h"}, usage()},
        {{"--bogus"}, usage("argomento sconosciuto: --bogus\n")},
        {{"--bogus", "-V"}, usage("argomento sconosciuto: --bogus\n")},
        {{"--"}, usage("argomento sconosciuto: --\n")},
        {{"catalog.json"}, usage("argomento sconosciuto: catalog.json\n")},
        {{"--Web", "1"}, usage("argomento sconosciuto: --Web\n")},
        {{"--demo", "10", "generate"}, usage("argomento sconosciuto: generate\n")},
        {{"--from", "2026-01-01"}, usage("argomento sconosciuto: --from\n")},
        {{"--web"}, usage()},
        {{"--demo", "-5"}, usage()},
        {{"--demo", "5x"}, usage()},
        {{"--demo", "+"}, usage()},
        {{"--demo", ""}, usage()},
        {{"--demo", "18446744073709551616"}, usage()},
        // More songs than the demonstration builds: refused before anything is allocated.
        {{"--demo", "5000001"}, usage()},
        {{"--demo", "18446744073709551615"}, usage()},
        {{"--kind", "radio-tv"}, usage()},
        {{"--frames", "secam"}, usage()},
        {{"--import-folder"}, usage()},
        {{"generate", "--from"}, usage()},
        {{"generate", "--from", "2026-02-30"}, message("data non valida: 2026-02-30")},
        {{"generate", "--from", "2026-01-01", "--to", "01/02/2026"}, message("data non valida: 01/02/2026")},
        {{"generate", "--clock", "24:60"}, message("ora del Clock non valida: 24:60")},
        {{"generate", "--clock", "-1"}, message("ora del Clock non valida: -1")},
        {{"generate", "--hours", "7-6"}, message("ore non valide (da-a, fino a 48): 7-6")},
        {{"generate", "--hours", "0-48:30"}, message("ore non valide (da-a, fino a 48): 0-48:30")},
        {{"generate", "--hours", "6"}, message("ore non valide (da-a, fino a 48): 6")},
        {{"generate", "--filters", "1;2"}, message("filtri non validi: 1;2")},
        {{"generate", "--filters", "1,99999999999999999999"}, message("filtri non validi: 1,99999999999999999999")},
        {{"generate", "--retry", "Never"}, message("--retry ask|automatic|disabled, non never")},
        {{"generate", "--other-template", "Forse"}, message("--other-template yes|no, non forse")},
        // A bad value ends the reading: what follows is not looked at.
        {{"generate", "--clock", "49", "--bogus"}, message("ora del Clock non valida: 49")},
        {{"generate", "--bogus"}, usage("argomento sconosciuto: --bogus\n")},
    };
    for (const ExitCase& c : cases) {
        const CommandLineReading reading = read_command_line(c.arguments);
        const auto* exit = std::get_if<CommandLineExit>(&reading);
        // A list that was accepted leaves a null pointer here, so the test stops before the next
        // line dereferences it. Each row needs at least one argument for front().
        ASSERT_NE(exit, nullptr) << c.arguments.front();
        EXPECT_EQ(*exit, c.expected) << c.arguments.front() << " " << (c.arguments.size() > 1 ? c.arguments[1] : "");
    }
}

// Reads a list that must be accepted. ASSERT macros cannot be used in a function that returns a
// value, so a refusal is recorded as a failure and a default CommandLine is returned.
CommandLine read_ok(const std::vector<std::string>& arguments) {
    CommandLineReading reading = read_command_line(arguments);
    if (auto* exit = std::get_if<CommandLineExit>(&reading)) {
        ADD_FAILURE() << exit->err;
        return {};
    }
    return std::get<CommandLine>(std::move(reading));
}

TEST(CommandLine, ServerOptions) {
    EXPECT_EQ(read_ok({}), CommandLine{});

    // An option takes the next argument as its value even when it looks like an option, so --web
    // gets "--token". Of the two --token options that follow, the last one wins.
    const CommandLine line = read_ok({"--web", "--token", "--token", "a", "--token", "b", "--demo", "+500", "--kind",
                                      "TV", "--frames", "Pal", "--channel", "rd1", "--views", "/v"});
    EXPECT_EQ(line.web, "--token");
    EXPECT_EQ(line.token, "b");
    EXPECT_EQ(line.demo, 500u);
    EXPECT_EQ(line.kind, config::ChannelKind::Tv);
    EXPECT_EQ(line.frames, domain::LengthFormat::FramePal);
    EXPECT_EQ(line.channel, "rd1");
    EXPECT_EQ(line.views, "/v");
    EXPECT_FALSE(line.generate);

    // The largest number accepted; 5000001 is refused above.
    EXPECT_EQ(read_ok({"--demo", "5000000"}).demo, 5'000'000u);
    EXPECT_EQ(read_ok({"--demo", "0"}).demo, 0u);
    // An empty value is accepted here, whereas --demo refuses one.
    EXPECT_EQ(read_ok({"--token", ""}).token, "");
    EXPECT_EQ(read_ok({"--kind", "TVMUSIC"}).kind, config::ChannelKind::TvMusic);
    // The import folders add up, in the order given.
    EXPECT_EQ(read_ok({"--import-folder", "/srv/in", "--demo", "1", "--import-folder", "/home/x y"}).import_folders,
              (std::vector<std::string>{"/srv/in", "/home/x y"}));
}

TEST(CommandLine, GenerationOptions) {
    const CommandLine line =
        read_ok({"generate", "--from", "2026-02-28", "--template", "12", "--hours", "6-6", "--filters", "1, ,2,",
                 "--retry", "AUTOMATIC", "--other-template", "SÌ", "--overwrite", "--export", "--channel", "cmn"});
    // Stops the test here, because the next line dereferences the generation arguments.
    ASSERT_TRUE(line.generate);
    const GenerateArgs& args = *line.generate;
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(args.from, (domain::Date{2026, 2, 28}));
    EXPECT_FALSE(args.to);
    EXPECT_EQ(args.template_name, "12");
    // 6 × 3,600,000 ms at both ends: equal hours are accepted, while "7-6" is refused.
    EXPECT_EQ(args.hours, (std::pair<std::int64_t, std::int64_t>{21'600'000, 21'600'000}));
    // From "1, ,2,": the blank piece and the one after the last comma are skipped.
    EXPECT_EQ(args.filters, (std::vector<std::int64_t>{1, 2}));
    EXPECT_EQ(args.retry, RetryMode::Automatic);
    EXPECT_EQ(args.other_template, true);
    EXPECT_TRUE(args.overwrite);
    EXPECT_FALSE(args.confirm);
    EXPECT_TRUE(args.do_export);
    EXPECT_EQ(line.channel, "cmn");

    // Nothing but blanks and commas gives an empty list, not an error.
    EXPECT_EQ(read_ok({"generate", "--filters", " , ,"}).generate->filters, std::vector<std::int64_t>{});
    EXPECT_EQ(read_ok({"generate", "--other-template", "no"}).generate->other_template, false);
    EXPECT_EQ(read_ok({"generate", "--hours", "0-48"}).generate->hours,
              (std::pair<std::int64_t, std::int64_t>{0, 172'800'000}));
    // 48:30 is accepted as a clock's hour, though "0-48:30" is refused as a range.
    EXPECT_EQ(read_ok({"generate", "--clock", "48:30"}).generate->clock, 48 * 3'600'000 + 30 * 60'000);
}

TEST(CommandLine, HourMinute) {
    // Hours run from 0 to 48 and minutes to 59, so 48:59 is the largest: 172,800,000 + 59 × 60,000
    // = 176,340,000 ms. Blanks around the whole text are ignored, but one after the colon is
    // refused.
    const std::vector<std::pair<std::string, std::optional<std::int64_t>>> cases = {
        {"6", 21'600'000},      {"6:30", 23'400'000}, {" 7:05\t", 25'500'000}, {"+6:+0", 21'600'000},
        {"48:00", 172'800'000}, {"48:59", 176'340'000}, {"0", 0},
        {"24:60", std::nullopt}, {"-1", std::nullopt}, {"49", std::nullopt}, {"", std::nullopt},
        {":30", std::nullopt},   {"6:", std::nullopt},  {"7: 30", std::nullopt}, {"6:30:00", std::nullopt},
        {"six", std::nullopt},
    };
    // Compared as optionals, so midnight (0) stays distinct from a refused text (nullopt).
    for (const auto& [text, expected] : cases) EXPECT_EQ(parse_hour_minute(text), expected) << text;
}

}  // namespace
}  // namespace nuv::server
