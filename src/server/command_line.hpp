#pragma once
// The program's arguments read into the CommandLine that program start works from: the
// server's options, the in-memory catalog's options and, after a first argument
// "generate", the options of the command-line generation. Reading touches no file, no
// database and no network; it either gives the CommandLine or says how the process ends
// (usage, version, an argument error) with its texts and exit code.

#include "config/channel_kind.hpp"
#include "domain/date.hpp"
#include "domain/length.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace nuv::server {

enum class RetryMode : std::uint8_t { Ask, Automatic, Disabled };

struct GenerateArgs {
    std::optional<domain::Date> from;
    std::optional<domain::Date> to;            // absent: the generation uses from
    std::optional<std::string> template_name;  // an ID or a name
    std::optional<std::int64_t> clock;         // time of day in milliseconds
    std::optional<std::pair<std::int64_t, std::int64_t>> hours;  // milliseconds, from <= to <= 48 h
    std::optional<std::vector<std::int64_t>> filters;
    std::optional<std::string> selection;
    RetryMode retry = RetryMode::Ask;
    bool overwrite = false;
    bool confirm = false;
    bool do_export = false;
    std::optional<bool> other_template;

    friend bool operator==(const GenerateArgs&, const GenerateArgs&) = default;
};

struct CommandLine {
    std::optional<std::string> web;
    std::optional<std::string> token;
    std::optional<std::string> root;
    std::optional<std::string> shared;
    std::optional<std::string> channel;
    std::optional<std::string> computer;
    std::optional<std::string> vb;
    std::optional<std::string> ffmpeg;
    // --import-folder, repeatable: the folders of this computer that imports may read from,
    // besides the media sources' folders and the shared folder.
    std::vector<std::string> import_folders;
    std::optional<std::string> db_server;
    std::optional<std::string> catalog;
    std::optional<std::uint64_t> demo;
    std::optional<std::string> views;
    std::optional<std::string> corvessa;
    std::optional<config::ChannelKind> kind;
    std::optional<domain::LengthFormat> frames;
    std::optional<GenerateArgs> generate;  // present in generation mode

    friend bool operator==(const CommandLine&, const CommandLine&) = default;
};

// How reading the arguments ends the process instead: what goes to the standard output and
// to the error output, and the exit code.
struct CommandLineExit {
    int code = 2;
    std::string out;
    std::string err;

    friend bool operator==(const CommandLineExit&, const CommandLineExit&) = default;
};

using CommandLineReading = std::variant<CommandLine, CommandLineExit>;

// The largest demonstration catalog: more songs would exhaust a usual server's memory.
inline constexpr std::uint64_t kMaxDemoRows = 5'000'000;

inline constexpr std::string_view kUsage =
    "nuv-server [--web <indirizzo:porta>] [--token <token>] [--root <cartella>] [--shared <cartella>] "
    "[--channel <sigla>|ALL|COMMON] [--computer <nome>] [--vb <cartella del programma VB>] "
    "[--ffmpeg <programma o cartella>] [--import-folder <cartella>]... [--db-server <server del database>] [--catalog <file.json> | --demo <righe> "
    "[--views <cartella> --corvessa <cartella>] [--kind radio|tv|tvmusic] [--frames pal|ntsc]]\n"
    "nuv-server generate --from <aaaa-mm-gg> [--to <aaaa-mm-gg>] --template <ID|nome> [--clock <hh:mm>] "
    "[--hours <da>-<a>] [--filters <ID>,<ID>... | --selection <nome>] [--retry ask|automatic|disabled] "
    "[--overwrite [--confirm]] [--other-template yes|no] [--export] [--root, --shared, --channel...]\n";

// "nuv-server 1.10.27.2 (27/10/2026 08:52)\n".
std::string version_line();

// Reads the arguments after the program's own path.
CommandLineReading read_command_line(std::span<const std::string> arguments);

// "6" or "6:30": hours 0 to 48 and minutes 0 to 59 (after trimming), in milliseconds.
std::optional<std::int64_t> parse_hour_minute(std::string_view text);

}  // namespace nuv::server
