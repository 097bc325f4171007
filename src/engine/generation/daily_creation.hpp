#pragma once
// The creation of one channel's daily playlist (or of some of its hours, one clock placement,
// or one row) from a week template: what happens to the rows the day has, the questions put to
// the user, the generator driven over the day (plan, candidates and their plays, the fill), the
// day's own mirror rows, the save, the later days that mirror its blocks, the slot logs kept
// for "schedule_row_log" and the export.
//
// A run works on a day loaded for it under the day's record lock (day_for_update.hpp), never
// on a tab's rows. It asks at most one question ("clocks", "other_template" or "retry") by
// ending without saving; the client sends the command again with the answer, and that run
// starts from the catalog's copy of the day.

#include "engine/core/command_errors.hpp"
#include "engine/core/start_config.hpp"
#include "generate/create/fill_day.hpp"
#include "generate/params/generate_error.hpp"
#include "protocol/replies/generate_outputs.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace nuv::engine {

struct Engine;
struct OpenSchedule;
struct SessionContext;

// What a run does with the rows the day already has. A row's clock begin is its
// ClockBeginHour: the begin of the placement that made it.
namespace existing_rows {
struct Keep {};       // rows stay; a day with rows in the hours is not made again
struct Confirm {};    // rows in the hours: ask which clocks to make again
struct Overwrite {};  // rows whose clock begin is in the hours go
struct Clocks {       // rows of these clock begins (ms) go
    std::vector<std::int64_t> begins;
};
}  // namespace existing_rows
using ExistingRowsMode =
    std::variant<existing_rows::Keep, existing_rows::Confirm, existing_rows::Overwrite, existing_rows::Clocks>;

struct CreationJob {
    std::optional<std::int64_t> template_row;  // one placement only
    std::string channel;
    std::string clock_name;  // of the requested clock, for the plan's first log line
    std::vector<std::int64_t> filters;  // fill only these filters' slots; empty: all
    ExistingRowsMode existing;
    std::int64_t template_id = 0;
    std::int64_t clock_id = 0;
    std::int64_t hour_from = 0;  // ms from the day's 00:00
    std::int64_t hour_to = -1;   // inclusive; negative: to the end of the day
    std::int64_t row_id = 0;     // stored ID of the one row to make again; 0: none
    domain::Date date;
    bool export_day = false;
    generate::RetryMode retry = generate::RetryMode::Ask;
};

// The user's answers as the request carries them: the retry answer ("ask" is undecided) and
// the other-template answer (none: not given).
struct GenerationAnswers {
    protocol::RetryMode retry = protocol::RetryMode::Ask;
    std::optional<bool> other_template;
};

struct CreationReport {
    std::vector<std::string> notes;  // for the user, in the order the run added them
    std::optional<protocol::ScheduleExportOut> export_result;
    std::optional<protocol::GenerateAsk> ask;
    std::uint64_t rows = 0;  // of the saved day
    bool made = false;       // the day was saved
    generate::RetryMode retry_after = generate::RetryMode::Ask;  // an answer given during the run sticks
};

// The retry mode of the fill from the request's: "ask" 2, "automatic" 1, "disabled" 0.
generate::RetryMode fill_retry_mode(protocol::RetryMode mode);

// The AskRetry the fill gets: "automatic" and "disabled" answer yes and no; an undecided
// answer marks `asked` (the run then ends with the question "retry") and answers no.
generate::AskRetry ask_retry_adapter(const GenerationAnswers& answers, bool& asked);

// "ERROR: Playlist could not be saved. {}" with the catalog's text.
CommandError playlist_save_error(const catalog::CatalogError& error);

// Invalid with the generation error's text.
CommandError invalid_from_generate_error(const generate::GenerateError& error);

// The seed of a run from the time in nanoseconds since 1970: the count with its lowest bit
// set; 1 for a count of 0 or below.
std::uint64_t seed_from_nanoseconds(std::int64_t nanoseconds);

// The date, time and seed of a run: the engine's source when it has one, else the local time
// and the seed of the system clock's nanoseconds.
GenerationStamp generation_stamp(const Engine& engine);

// Tells the engine's step observer, when it has one, that the run ended the step.
void generation_step_done(const Engine& engine, std::string_view step);

// The clock begins of the rows in the hours (from hour_from, to hour_to when not negative),
// each once, in row order.
std::vector<std::int64_t> clock_begins_in_hours(std::span<const catalog::DailyRow> rows, std::int64_t hour_from,
                                                std::int64_t hour_to);

// The clock begins, each once, in row order, of the rows in the hours that another template
// made: a mark "{}_{}_{}" that does not end in " B" and whose first part, trimmed, is a
// signed number other than -1 and the template.
std::vector<std::int64_t> conflicting_clock_begins(std::span<const catalog::DailyRow> rows,
                                                   std::int64_t template_id, std::int64_t hour_from,
                                                   std::int64_t hour_to);

// Cuts a slot log's text of `whole` bytes to at most `limit` bytes at a character boundary,
// its last line then saying that it was cut; a text within the limit comes back as it is.
// `text` may be only the start of the log (LogLines::keep_at_most), at least `limit` bytes of
// it when the whole is longer: the cut reads no further.
std::string bounded_log_text(std::string_view text, std::size_t whole, std::size_t limit);

// The largest log text one row's creation log keeps (its column's size).
inline constexpr std::size_t kSlotLogLimit = 65'535;

// Runs one creation on `day`, loaded for it under the day's lock; the day's rows and day start
// are replaced by the generated ones. The failures of the plan, the candidates and the fill
// (their text) and of the save ("ERROR: Playlist could not be saved. {}") end it with
// Invalid; "not created" endings and questions are successes told by the report.
EngineResult<CreationReport> create_daily_playlist(Engine& engine, const SessionContext& context,
                                                   OpenSchedule& day, const CreationJob& job,
                                                   const GenerationAnswers& answers);

}  // namespace nuv::engine
