/*
 * Makes a range of days by sending the engine one command after another and answering its
 * questions. run_generate checks the arguments, opens a schedule tab and gives its number to
 * generate_on_tab, which builds one request and uses it for each day; generate_one_day sends a day
 * again until the engine has no more to ask. Errors travel up as text to run_generate, which
 * closes the tab before printing them, so no step in between may end the process itself. The
 * functions that read an answer's text are kept apart from those that put the question.
 */
#include "server/run_generate.hpp"

#include "db/sql_text.hpp"
#include "domain/text.hpp"
#include "domain/value.hpp"
#include "engine/core/engine.hpp"
#include "engine/host/dispatcher.hpp"
#include "protocol/commands/command.hpp"
#include "protocol/json/described_value.hpp"
#include "protocol/json/json_writer.hpp"
#include "protocol/replies/reply_writer.hpp"

#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <variant>

namespace nuv::server {

namespace {

// A line of the run's progress, on the standard output at once: a nightly job's log shows
// each day as it is made.
void print(std::string_view text) {
    // The flush also brings out a question, which ends without a line break, before the program
    // waits for its answer.
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

// Translates the command line's retry mode into the protocol's. The return after the switch serves
// a value that none of the cases names, and falls back to asking.
protocol::RetryMode protocol_retry(RetryMode mode) {
    switch (mode) {
    case RetryMode::Ask: return protocol::RetryMode::Ask;
    case RetryMode::Automatic: return protocol::RetryMode::Automatic;
    case RetryMode::Disabled: return protocol::RetryMode::Disabled;
    }
    return protocol::RetryMode::Ask;
}

// The reply of a command of an unexpected kind, as the command endpoint writes it.
std::string unexpected(protocol::CommandOutcome outcome) {
    protocol::JsonWriter writer(protocol::OutputForm::Text);
    protocol::write_reply_result(writer, protocol::CommandResult(std::move(outcome)));
    return "risposta inattesa: " + writer.text();
}

// The message that ends the run; the exit code is then 2.
using RunError = std::string;

// The engine's command for the run's channel; the engine's time is the time it runs at, as
// the engine thread sets it before each request.
template <class Form>
protocol::CommandResult send(engine::Engine& engine, std::string_view channel, Form form) {
    protocol::Command command;
    command.form = std::move(form);
    engine.now = engine::Clock::now();
    return engine::dispatch_for_channel(engine, channel, command);
}

// The reply of the expected kind; an error or another kind ends the run, the error in its
// debug form after `prefix`.
template <class Out, class Form>
Result<Out, RunError> ask_for(engine::Engine& engine, std::string_view channel, Form form,
                              std::string_view prefix = {}) {
    // The caller names Out, the reply it expects, while Form is deduced from the command. The
    // prefix goes before an engine error only; a reply of another kind is reported without it.
    protocol::CommandResult result = send(engine, channel, std::move(form));
    if (!result) return fail(std::string(prefix) + protocol::debug_text(result.error()));
    if (Out* out = result->form.template get_if<Out>()) return std::move(*out);
    return fail(unexpected(std::move(*result)));
}

// Finds the template by its id first, then by its name without regard to ASCII case; of two
// templates with the same name the first listed is taken. The pointer returned leads into
// form.templates, so the form must outlive it.
Result<const protocol::GenerateTemplate*, RunError> chosen_template(const protocol::GenerateFormOut& form,
                                                                    const std::string& typed) {
    const std::string_view trimmed = domain::trim_white_space(typed);
    if (const std::optional<std::int64_t> id = domain::parse_i64_exact(trimmed)) {
        for (const protocol::GenerateTemplate& listed : form.templates)
            if (listed.id == *id) return &listed;
    }
    // A template named "12" when none has the id 12.
    for (const protocol::GenerateTemplate& listed : form.templates)
        if (domain::equals_ascii_ci(listed.name, trimmed)) return &listed;
    // The message lists ids and names together, since either can be typed on the next try.
    std::vector<std::string> offered;
    for (const protocol::GenerateTemplate& listed : form.templates)
        offered.push_back(fmt::format("{} {}", listed.id, listed.name));
    return fail(
        fmt::format("template {} non trovato; quelli della generazione: {}", typed, domain::join_all(offered, ", ")));
}

// The filters of the named selection, in the order of the window's list; the single id -1
// (no filter at all) when none of its names is a filter of the template's clocks.
Result<std::vector<std::int64_t>, RunError> selection_filters(engine::Engine& engine, std::string_view channel,
                                                              std::uint64_t sheet, std::int64_t template_id,
                                                              const GenerateArgs& args, const domain::Date& to,
                                                              std::int64_t hour_from, std::int64_t hour_to) {
    // Both args.from and args.selection are read without a test: run_generate has refused a
    // missing from, and generate_on_tab comes here only when a selection is given.
    protocol::command::GenerateFilters ask{sheet, template_id, *args.from, to, hour_from, hour_to};
    const protocol::GenerateFiltersOut listed =
        NUV_TRY(ask_for<protocol::GenerateFiltersOut>(engine, channel, std::move(ask)));
    const std::string& typed = *args.selection;
    const std::string_view trimmed = domain::trim_white_space(typed);
    const auto selection =
        std::find_if(listed.selections.begin(), listed.selections.end(),
                     [&](const protocol::FilterSelection& saved) { return domain::equals_ascii_ci(saved.name, trimmed); });
    if (selection == listed.selections.end()) {
        std::vector<std::string> names;
        for (const protocol::FilterSelection& saved : listed.selections) names.push_back(saved.name);
        return fail(fmt::format("selezione {} non trovata; quelle del canale: {}", typed, domain::join_all(names, ", ")));
    }
    std::vector<std::int64_t> ids;
    std::vector<std::string> names;
    // Walking the listed filters, not the selection's names, gives the ids their order and passes
    // over a saved name that no filter has. These names must match exactly, case included, unlike
    // the name of the selection itself. A selection of B, X and A against the list A, B, C gives
    // the ids of A and B.
    for (const protocol::GenerateFilter& filter : listed.filters) {
        if (std::find(selection->filters.begin(), selection->filters.end(), filter.name) == selection->filters.end())
            continue;
        ids.push_back(filter.id);
        names.push_back(filter.name);
    }
    print(fmt::format("Creazione parziale, selezione {}: {}\n", selection->name,
                      names.empty() ? std::string("nessun filtro dei Clock") : domain::join_all(names, ", ")));
    if (ids.empty()) ids.push_back(-1);
    return ids;
}

// The doubled braces in the format are printed as single ones: "ScheduleExportOut { ok: true,
// ...".
std::string export_text(const protocol::ScheduleExportOut& out) {
    return fmt::format("ScheduleExportOut {{ ok: {}, message: {}, ask_overwrite: {} }}", out.ok,
                       protocol::debug_quoted(out.message), out.ask_overwrite);
}

// One day, sent again with the answer to each question the engine asks; whether it was made.
Result<bool, RunError> generate_one_day(engine::Engine& engine, std::string_view channel, std::uint64_t sheet,
                                        protocol::GenerateRequest request, protocol::RetryMode& retry,
                                        bool interactive) {
    const std::string date = db::format_date(request.date);
    for (;;) {
        // Set on every pass, because an answer to the retry question changes the caller's variable
        // and not the request.
        request.retry = retry;
        // The request is copied into the command, not moved: it is needed again, with one more
        // answer in it, when the engine asks something.
        protocol::command::GenerateDay command{sheet, request};
        protocol::GenerateOut out =
            NUV_TRY(ask_for<protocol::GenerateOut>(engine, channel, std::move(command), date + ": "));
        if (out.ask) {
            // Each answer fills the member the engine asked about, which it then no longer
            // asks: the same question again would never end.
            const protocol::GenerateAsk& ask = *out.ask;
            // The question is put only while the mode is Ask. Either answer replaces that mode
            // through the reference, so the later days are made with the same choice. Without a
            // console ask_yes_no says no, and the mode becomes Disabled.
            if (std::holds_alternative<protocol::GenerateAsk::Retry>(ask.form) && retry == protocol::RetryMode::Ask) {
                retry = ask_yes_no(interactive, fmt::format("{}: nessun elemento rispetta le regole. Scegliere ancora "
                                                            "senza le regole non importanti?",
                                                            date))
                            ? protocol::RetryMode::Automatic
                            : protocol::RetryMode::Disabled;
                continue;
            }
            if (std::holds_alternative<protocol::GenerateAsk::OtherTemplate>(ask.form) && !request.other_template) {
                request.other_template = ask_yes_no(
                    interactive, fmt::format("{}: il giorno ha righe di un altro template nelle ore. Rifarle?", date));
                continue;
            }
            // The answer "none" stores an empty list, which still counts as an answer: the test is
            // whether clocks holds a value, not whether it holds any hour. All of them is sent as
            // the full list the engine named.
            if (const auto* clocks = std::get_if<protocol::GenerateAsk::Clocks>(&ask.form); clocks && !request.clocks) {
                ClocksToRedo answer = ask_clocks_to_redo(interactive, clocks->clocks);
                if (std::holds_alternative<AllClocks>(answer)) {
                    request.clocks = clocks->clocks;
                } else {
                    request.clocks = std::move(std::get<std::vector<std::int64_t>>(answer));
                }
                continue;
            }
            // Reached when the engine repeats a question already answered, or asks one of a kind
            // not handled above: the run ends here instead of looping.
            return fail(unexpected(protocol::CommandOutcome(std::move(out))));
        }
        for (const std::string& note : out.notes) print(fmt::format("  {}\n", note));
        // A day that was not made is no error: its notes and this line are printed, and false goes
        // back to the caller, which carries on with the next day.
        print(out.made ? fmt::format("{}: fatto, {}\n", date, domain::counted(out.rows, "{n} riga", "{n} righe")) : fmt::format("{}: non fatto\n", date));
        if (out.export_result) print(fmt::format("  esportazione: {}\n", export_text(*out.export_result)));
        return out.made;
    }
}

// Steps from the generation form to the last day on the open tab `sheet`; the exit code.
Result<int, RunError> generate_on_tab(engine::Engine& engine, std::string_view channel, std::uint64_t sheet,
                                      const GenerateArgs& args, const domain::Date& to) {
    const protocol::GenerateFormOut form =
        NUV_TRY(ask_for<protocol::GenerateFormOut>(engine, channel, protocol::command::GenerateForm{sheet}));
    if (!form.reference.empty())
        print(fmt::format("Il canale prende il palinsesto da {}: si fanno solo le ore che non ha\n", form.reference));
    // This refers to an element inside form, which is therefore kept as a local until the last day
    // is made.
    const protocol::GenerateTemplate& chosen = *NUV_TRY(chosen_template(form, *args.template_name));

    protocol::GenerateRequest request;
    request.template_id = chosen.id;
    // A single Clock wins over a range of hours when both are given. It is found by its begin hour
    // in milliseconds, so 07:00 is looked for as 25200000, and both ends of the hours get that
    // same value. With neither given, the request keeps the hours it was built with.
    if (args.clock) {
        const auto clock =
            std::find_if(chosen.clocks.begin(), chosen.clocks.end(),
                         [&](const protocol::GenerateClock& placed) { return placed.begin_hour == *args.clock; });
        if (clock == chosen.clocks.end())
            return fail(
                fmt::format("il template {} non ha un Clock alle {}", chosen.name, hour_minute_text(*args.clock)));
        print(fmt::format("Clock {} alle {}\n", clock->name, hour_minute_text(*args.clock)));
        request.template_row = clock->row;
        request.clock = clock->clock;
        request.hour_from = *args.clock;
        request.hour_to = *args.clock;
    } else if (args.hours) {
        request.hour_from = args.hours->first;
        request.hour_to = args.hours->second;
    }
    // This comes after the hours are set, because the filters are asked for those same hours. A
    // named selection wins over a list of filter ids.
    if (args.selection) {
        request.filters = NUV_TRY(selection_filters(engine, channel, sheet, chosen.id, args, to, request.hour_from,
                                                    request.hour_to));
    } else if (args.filters) {
        request.filters = *args.filters;
    }
    request.overwrite = args.overwrite;
    request.confirm = args.confirm;
    request.export_day = args.do_export;

    // A negative hour_to stands for the whole day in this line.
    const std::string hours = request.hour_to < 0 ? std::string("tutto il giorno")
                                                  : fmt::format("ore {}-{}", hour_minute_text(request.hour_from),
                                                                hour_minute_text(request.hour_to));
    print(fmt::format("Generazione di {} dal {} al {} con il template {} ({})\n", channel, db::format_date(*args.from),
                      db::format_date(to), chosen.name, hours));

    // The standard input is tested, not the output, because the answers are read from it: a run
    // whose output goes to a log can still ask at a terminal.
    const bool interactive = ::isatty(STDIN_FILENO) == 1;
    protocol::RetryMode retry = protocol_retry(args.retry);
    bool all_made = true;
    for (domain::Date day = *args.from;;) {
        // The answers about this day's rows are asked again on every day; the retry answer holds.
        request.date = day;
        request.clocks.reset();
        request.other_template = args.other_template;
        const bool made = NUV_TRY(generate_one_day(engine, channel, sheet, request, retry, interactive));
        // One day not made turns this false for good, whatever the later days give, and the exit
        // code is then 1.
        all_made = all_made && made;
        // The end is tested after the day is made, so equal dates make exactly one day, and the
        // 3rd to the 5th makes three. The storable limit is tested before next_day, so the date is
        // not moved past it.
        if (day >= to) break;
        if (day >= domain::last_storable_date) return fail(std::string("data fuori limite"));
        day = domain::next_day(day);
    }
    return all_made ? 0 : 1;
}

}  // namespace

int run_generate(engine::Engine& engine, std::string_view channel, const GenerateArgs& args) {
    // Returns the exit code as well as writing the message, so that each failed check can end the
    // run in one statement.
    const auto end_with = [](const std::string& message) {
        std::fputs((message + "\n").c_str(), stderr);
        std::fflush(stderr);
        return 2;
    };
    // The arguments are checked before any command is sent, so these endings have no tab to close.
    if (!args.from) return end_with("manca --from");
    // Without an end date the run makes the first day only.
    const domain::Date to = args.to.value_or(*args.from);
    if (to < *args.from) return end_with("--to è prima di --from");
    if (!args.template_name) return end_with("manca --template");

    protocol::command::OpenSchedule open;
    open.date = *args.from;
    Result<protocol::ScheduleOut, RunError> opened =
        ask_for<protocol::ScheduleOut>(engine, channel, std::move(open), fmt::format("palinsesto di {}: ", channel));
    // A failed opening gives no sheet number, so there is nothing to close on this path.
    if (!opened) return end_with(opened.error());
    const std::uint64_t sheet = opened->sheet;

    // The result is held, error included, and not returned at once: an early return here would
    // leave the tab open.
    Result<int, RunError> run = generate_on_tab(engine, channel, sheet, args, to);
    // The tab is closed on every ending, whatever the engine answers.
    (void)send(engine, channel, protocol::command::CloseElement{sheet});
    if (!run) return end_with(run.error());
    return *run;
}

bool is_yes_answer(std::string_view line) {
    // The lower-casing has to cover more than ASCII, or the accented letter of "SÌ" would stay a
    // capital and match none of the answers.
    const std::string answer = domain::to_lower_unicode(domain::trim_white_space(line));
    return answer == "s" || answer == "y" || answer == "si" || answer == "sì" || answer == "yes";
}

ClocksToRedo clocks_from_answer(std::string_view answer, std::span<const std::int64_t> hours) {
    const std::string text = domain::to_lower_unicode(domain::trim_white_space(answer));
    // Enter alone means all the clocks here, while an empty line given to ask_yes_no means no.
    if (text.empty() || text == "tutti" || text == "all") return AllClocks{};
    std::vector<std::int64_t> chosen;
    if (text == "nessuno" || text == "none") return chosen;
    // With 07:00 and 08:00 listed, "08:00,10:00" gives the single value 28800000. When no piece
    // counts the list stays empty, the same result as "nessuno", and an hour typed twice is kept
    // twice.
    for (const std::string_view piece : domain::split_all(text, ',')) {
        const std::optional<std::int64_t> hour = parse_hour_minute(piece);
        if (hour && std::find(hours.begin(), hours.end(), *hour) != hours.end()) chosen.push_back(*hour);
    }
    return chosen;
}

std::string hour_minute_text(std::int64_t milliseconds) {
    // 27000000 is 7 hours with 1800000 left over, which is 30 minutes: "07:30". Seconds are
    // dropped, not rounded, and 90000000 gives "25:00".
    return fmt::format("{:02}:{:02}", milliseconds / 3'600'000, milliseconds % 3'600'000 / 60'000);
}

std::optional<std::string> read_answer_line() {
    char* buffer = nullptr;
    std::size_t capacity = 0;
    const ssize_t length = ::getline(&buffer, &capacity, stdin);
    std::optional<std::string> line;
    if (length >= 0) {
        line.emplace(buffer, static_cast<std::size_t>(length));
        // The last line of the input may end without a line break, and is then kept whole.
        if (!line->empty() && line->back() == '\n') line->pop_back();
    }
    // getline can allocate the buffer even when it fails, so it is freed on both paths, after the
    // text has been copied out.
    std::free(buffer);
    return line;
}

bool ask_yes_no(bool interactive, std::string_view question) {
    if (!interactive) return false;
    print(fmt::format("{} [s/n] ", question));
    const std::optional<std::string> line = read_answer_line();
    return line && is_yes_answer(*line);
}

ClocksToRedo ask_clocks_to_redo(bool interactive, std::span<const std::int64_t> hours) {
    if (!interactive) return AllClocks{};
    std::vector<std::string> listed;
    // The hours are shown as HH:MM, the form in which they are typed back, and not as the
    // milliseconds the engine uses.
    for (const std::int64_t hour : hours) listed.push_back(hour_minute_text(hour));
    print(fmt::format("I Clock di queste ore ci sono già: {}. Quali rifare? (tutti, nessuno o le "
                      "ore separate da virgole) ",
                      domain::join_all(listed, ", ")));
    const std::optional<std::string> line = read_answer_line();
    // An input that has ended counts as an empty line would: all the clocks are made again.
    if (!line) return AllClocks{};
    return clocks_from_answer(*line, hours);
}

}  // namespace nuv::server
