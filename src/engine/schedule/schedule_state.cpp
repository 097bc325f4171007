// The state of a schedule tab that the browser shows after every command (the day's figures
// and problems, undo and redo, the rows' execution modes, the copied rows), and the stored
// days of the tab's channel over a range of dates ("schedule_days").

#include "catalog/daily_playlists.hpp"
#include "catalog/tables/table_kinds.hpp"
#include "catalog/tables_and_channels.hpp"
#include "engine/core/catalog_access.hpp"
#include "engine/core/engine.hpp"
#include "engine/schedule/commands.hpp"
#include "engine/schedule/schedule_tabs.hpp"
#include "schedule/daily/day_figures.hpp"

#include <algorithm>
#include <chrono>
#include <string>
#include <unordered_set>
#include <vector>

namespace nuv::engine {

namespace {

// The widest range of days one "schedule_days" lists: 401 days, from and to included.
constexpr std::int64_t kMaxDaysApart = 400;

// A one-clock tab lists the problems of its clock alone: its rows, and the gaps that follow
// one of them (the row whose end the gap starts from).
void keep_problems_of_clock(const OpenSchedule& tab, protocol::ScheduleState& state) {
    const auto& rows = tab.day.rows.rows();
    std::unordered_set<std::int64_t> keys;
    for (const catalog::DailyRow& row : rows)
        if (row.clock_begin_hour == *tab.clock) keys.insert(static_cast<std::int64_t>(row.row_id));
    const auto gap_after_clock = [&](std::int64_t gap_start) {
        const catalog::DailyRow* before = nullptr;
        for (const catalog::DailyRow& row : rows) {
            if (row.on_air_duration <= 0 || row.run_time >= gap_start) continue;
            if (row.run_time + row.on_air_duration != gap_start) continue;
            if (!before || row.run_time >= before->run_time) before = &row;
        }
        return before && before->clock_begin_hour == *tab.clock;
    };
    std::erase_if(state.problems, [&](const protocol::ScheduleProblem& problem) {
        return problem.empty ? !gap_after_clock(problem.run_time) : !keys.contains(problem.key);
    });
}

// The day's figures: count, where the day's rows start and end and the time missing (as its
// save stores them), and the problems (in a one-clock tab only those of its clock, and the
// gaps after its rows).
void set_schedule_figures(Engine& engine, const OpenSchedule& tab, protocol::ScheduleState& state) {
    const auto& rows = tab.day.rows.rows();
    std::vector<std::string> titles(rows.size());
    std::vector<schedule::daily::DayRow> figures;
    figures.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const catalog::DailyRow& row = rows[i];
        if (row.errors) titles[i] = schedule::daily_row_title(row);
        figures.push_back({static_cast<std::int64_t>(row.row_id), row.run_time, row.on_air_duration, row.errors,
                           titles[i]});
    }
    schedule::daily::set_day_figures(state, schedule::daily::day_span(tab.day), figures,
                                     tables(engine).translate("Empty"));
    if (tab.clock) keep_problems_of_clock(tab, state);
}

}  // namespace

protocol::ScheduleState schedule_state(Engine& engine, const OpenSchedule& tab, std::vector<std::int64_t> keys,
                                       std::optional<protocol::ScheduleAsk> ask, std::vector<std::string> notes) {
    protocol::ScheduleState state;
    state.date = tab.day.date;
    state.read_only = !tab.writable();
    state.locked_by = tab.locked_by;
    state.modified = tab.day.modified;
    state.created = tab.created;
    set_schedule_figures(engine, tab, state);
    schedule::daily::UndoLabels labels = schedule::daily::undo_labels(tab.day);
    state.undo = std::move(labels.undo);
    state.redo = std::move(labels.redo);
    if (const auto* copied = engine.clipboards.rows<OpenSchedule>(tab.session)) state.clipboard = copied->size();
    state.align = tab.previous_overrun;
    state.keys = std::move(keys);
    for (const catalog::DailyRow& row : tab.day.rows.rows()) {
        const catalog::ExecutionModes modes = catalog::daily_row_execution_modes(row.table_element);
        state.row_modes.emplace_back(static_cast<std::int64_t>(row.row_id),
                                     std::vector<std::int64_t>(modes.begin(), modes.end()));
    }
    state.ask = std::move(ask);
    state.notes = std::move(notes);
    state.adv_pending = tab.adv_pending;
    state.import_ready = tab.import_ready;
    return state;
}

EngineResult<protocol::outcome::ScheduleDays> handle(Engine& engine, const SessionContext& context,
                                                     const protocol::command::ScheduleDays& command) {
    const OpenSchedule* tab = NUV_TRY(owned_schedule(engine, context, command.sheet));
    const std::int64_t apart =
        domain::day_number(command.to) - domain::day_number(command.from);
    if (apart < 0 || apart > kMaxDaysApart)
        return fail(CommandError::invalid("intervallo di date non valido"));
    const std::vector<catalog::PlaylistStatusRecord> statuses =
        NUV_TRY(daily_playlists(engine).playlist_statuses(tab->channel, command.from, command.to));
    protocol::outcome::ScheduleDays out;
    out.days.reserve(statuses.size());
    for (const catalog::PlaylistStatusRecord& status : statuses)
        out.days.push_back({status.day, status.missing_time, status.runtime_start, status.runtime_end, status.exported});
    return out;
}

}  // namespace nuv::engine
