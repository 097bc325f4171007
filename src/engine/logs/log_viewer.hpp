#pragma once
// The log viewer: which computers wrote a log and on which days ("log_days"), and one day's
// log as a table ("log_read"). Only the shared folder's log folders are read: every path is
// built with join_under from names the folders list or the client gives, and a day's file is
// read up to a bound. The shared folder's "Log" folder is written by every computer of the
// station, so the folders below the shared folder are opened beneath its descriptor and the
// day's file beneath theirs (config/open_folder.hpp): a link planted anywhere on the way, the
// day's file included, is no log here.

#include "config/open_folder.hpp"
#include "domain/date.hpp"
#include "engine/core/command_errors.hpp"
#include "engine/core/engine.hpp"
#include "protocol/commands/tool_commands.hpp"
#include "protocol/replies/tool_outputs.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nuv::engine {

namespace logs {

// The most of a day's file that "log_read" reads: a longer file shows its last part, after
// a row that says so. A busy day's engine log stays far below it.
inline constexpr std::uint64_t kLargestDayLog = 32ull << 20;

// A folder of the shared folder opened beneath it, no link on the way; none when it is not
// there, is no folder or is reached through a link.
std::optional<config::OpenFolder> open_shared_subfolder(const std::filesystem::path& shared_folder,
                                                        const std::filesystem::path& folder);

// The names of a folder's sub-folders (links are not followed, so a link to a folder is no
// folder here), valid UTF-8 only, sorted by their lower-case forms (equal forms keep the
// listing's order). Empty when the folder cannot be read.
std::vector<std::string> list_subfolders(const config::OpenFolder& folder);

// The dates of the entries named "%Y%m%d" + "." + "txt" in any letter case, in the listing's
// order and whatever the entry's kind. Empty when the folder cannot be read.
std::vector<domain::Date> list_log_days(const config::OpenFolder& folder);

// Takes "(name:...)" out of the line, the name compared ignoring ASCII letter case, and
// gives the text between ':' and the first ')' after it. None, the line unchanged, when
// there is no such tag.
std::optional<std::string> take_log_tag(std::string& line, std::string_view name);

// The rows of a text log: one per entry (an entry's following lines without a time stamp
// belong to it), with the line's time, for the engine's own log its channel and its kind's
// colours, and the rest as the description.
std::vector<protocol::PrintRowOut> text_log_rows(std::string_view text, bool engine_log);

// A day's file as text, read up to kLargestDayLog bytes: none when it cannot be read; past
// the bound, the part after the first line end of the file's last kLargestDayLog bytes.
struct DayLogText {
    std::string text;
    bool cut = false;  // the file's beginning is left out
};
std::optional<DayLogText> read_day_log(const config::OpenFolder& folder, std::string_view name,
                                       std::uint64_t max_bytes = kLargestDayLog);

// The text of the first row of a log that was cut.
inline constexpr std::string_view kCutLogNote = "log troppo lungo: si mostra solo la sua parte finale";

}  // namespace logs

// The machines that wrote the log in the year of the date (for the transmitted log, in any
// year), the one chosen (the given one, else the engine's computer, else the first) and its
// days.
EngineResult<protocol::LogDaysOut> handle(Engine& engine, const SessionContext& context,
                                          const protocol::command::LogDays& command);

// Invalid "computer non valido" for a machine that is not one plain folder name. A day
// without a file is no error: found is false.
EngineResult<protocol::LogReadOut> handle(Engine& engine, const SessionContext& context,
                                          const protocol::command::LogRead& command);

}  // namespace nuv::engine
