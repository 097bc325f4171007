#pragma once
// The generation of daily playlists from the command line ("nuv-server generate ..."): the
// engine, built on the main thread, is driven with the commands the browser's generation
// window sends (open the day's schedule tab, read the generation form, the filters of a
// named selection, make each day, close the tab), one line per step on the standard output,
// its questions put on the console. Nothing is asked when the standard input is not a
// terminal (a nightly job): the retry is refused, rows of another template are kept and
// every existing clock of the hours is made again.

#include "server/command_line.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace nuv::engine {
struct Engine;
}  // namespace nuv::engine

namespace nuv::server {

// Runs the generation of `args` for the channel; returns the exit code: 0 when every day was
// made, 1 when a day was not made (the run goes on), 2 on an error (written with a line break
// to the error output; later days are not tried). The schedule tab it opens is closed on
// every ending.
int run_generate(engine::Engine& engine, std::string_view channel, const GenerateArgs& args);

// The answer to "which clocks to make again": all those listed, or the chosen hours.
struct AllClocks {
    friend bool operator==(const AllClocks&, const AllClocks&) = default;
};
using ClocksToRedo = std::variant<AllClocks, std::vector<std::int64_t>>;

// Puts the question followed by " [s/n] " and reads the answer; no without asking when the
// console is not interactive, or when the answer cannot be read.
bool ask_yes_no(bool interactive, std::string_view question);

// Asks which of the clocks at these begin hours (milliseconds) to make again; all of them
// without asking when the console is not interactive, or when the answer cannot be read.
ClocksToRedo ask_clocks_to_redo(bool interactive, std::span<const std::int64_t> hours);

// One line of the standard input without its line break; none at its end or when reading
// fails.
std::optional<std::string> read_answer_line();

// The readings of the answers, apart from the console. Yes: s, y, si, sì or yes, after
// trimming and lower-casing (so "SÌ" and " Yes "); anything else is no.
bool is_yes_answer(std::string_view line);
// Empty, "tutti" or "all": all of them; "nessuno" or "none": none; otherwise the hours of the
// comma-separated pieces that are among `hours`, in the answer's order (a piece that is no
// time or not listed is skipped).
ClocksToRedo clocks_from_answer(std::string_view answer, std::span<const std::int64_t> hours);

// Milliseconds as "HH:MM" (hours not wrapped at 24).
std::string hour_minute_text(std::int64_t milliseconds);

}  // namespace nuv::server
