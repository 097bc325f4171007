// "generate_form" and "generate_day": the generation window of a schedule tab and the
// generation of a day (or of one generated row of the tab's day) under the day's own lock.

#include "catalog/clocks_and_templates.hpp"
#include "catalog/daily_playlists.hpp"
#include "catalog/elements_and_sheets.hpp"
#include "catalog/generation_data.hpp"
#include "domain/date_time.hpp"
#include "domain/text.hpp"
#include "engine/core/after_write.hpp"
#include "engine/core/catalog_access.hpp"
#include "engine/core/change_events.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/record_locks.hpp"
#include "engine/core/sessions.hpp"
#include "engine/generation/commands.hpp"
#include "engine/generation/daily_creation.hpp"
#include "engine/generation/day_for_update.hpp"
#include "engine/generation/generate_window.hpp"
#include "engine/schedule/schedule_services.hpp"
#include "engine/generation/generation_shared.hpp"
#include "engine/schedule/schedule_tabs.hpp"
#include "engine/site/engine_log.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <iterator>
#include <utility>

namespace nuv::engine {

namespace {

EngineResult<OpenSchedule*> writable_tab(Engine& engine, const SessionContext& context, std::uint64_t sheet) {
    OpenSchedule* tab = NUV_TRY(owned_schedule(engine, context, sheet));
    if (!day_writable(engine, context, *tab)) return fail(CommandError::invalid("palinsesto in sola lettura"));
    return tab;
}

// The window's saved options; none when the channel has no folder or the file cannot be read
// as UTF-8 text.
std::optional<protocol::GenerateOptions> saved_options(const Engine& engine, std::string_view channel) {
    const std::optional<ChannelViews> folder = channel_folder(engine, channel);
    if (!folder) return std::nullopt;
    const std::optional<std::string> text = read_view_file(*folder, kGenerateViewFile);
    if (!text || !domain::is_valid_utf8(*text)) return std::nullopt;
    return generate_view_options(*text);
}

// The template's clocks on the weekday, by begin hour (equal begins in week order); none when
// it cannot be read.
std::vector<protocol::GenerateClock> clocks_of_weekday(Engine& engine, std::int64_t template_id, int weekday) {
    std::vector<protocol::GenerateClock> clocks_of_day;
    auto read = clocks(engine).read_template(template_id);
    if (!read || !*read) return clocks_of_day;
    for (const catalog::TemplateRow& row : (*read)->week)
        if (row.day_of_week == weekday) clocks_of_day.push_back({row.id, row.id_clock, row.clock_name, row.begin_hour});
    std::stable_sort(clocks_of_day.begin(), clocks_of_day.end(),
                     [](const protocol::GenerateClock& a, const protocol::GenerateClock& b) {
                         return a.begin_hour < b.begin_hour;
                     });
    return clocks_of_day;
}

// The ClockName of the template's week row; empty when there is none or the read fails.
std::string week_row_clock_name(Engine& engine, std::int64_t template_id, std::optional<std::int64_t> row) {
    if (!row) return {};
    auto read = clocks(engine).read_template(template_id);
    if (!read || !*read) return {};
    const std::vector<catalog::TemplateRow>& week = (*read)->week;
    const auto found =
        std::find_if(week.begin(), week.end(), [&](const catalog::TemplateRow& placed) { return placed.id == *row; });
    return found == week.end() ? std::string() : found->clock_name;
}

ExistingRowsMode existing_rows_mode(const protocol::GenerateRequest& request) {
    if (request.clocks) return existing_rows::Clocks{*request.clocks};
    if (request.overwrite && request.confirm && request.filters.empty()) return existing_rows::Confirm{};
    if (request.overwrite) return existing_rows::Overwrite{};
    return existing_rows::Keep{};
}

// The creation on the day loaded under its own lock, which is released whatever the run's
// outcome; a day held by another is noted and not made.
EngineResult<CreationReport> create_on_loaded_day(Engine& engine, const SessionContext& context,
                                                  const CreationJob& job, const GenerationAnswers& answers) {
    DayOpen opened = NUV_TRY(open_day_for_update(engine, context.session, job.channel, job.date));
    if (const auto* held = std::get_if<DayLockedBy>(&opened)) {
        CreationReport report;
        std::string note = fmt::format("Playlist {} could not be generated because currently in use by {}",
                                       day_text(job.date), held->holder);
        const catalog::LogEntry entry{job.channel, note, catalog::kLogKindFailure};
        std::optional<std::string_view> user;
        if (context.user) user = *context.user;
        write_log_entries(engine.start.site, user, std::span(&entry, 1));
        report.notes.push_back(std::move(note));
        return report;
    }
    DayForUpdate& day = std::get<DayForUpdate>(opened);
    generation_step_done(engine, "read");
    EngineResult<CreationReport> report = create_daily_playlist(engine, context, day.day(), job, answers);
    generation_step_done(engine, "end of run");
    close_day_for_update(day);
    if (report && report->made) (void)after_write(engine, context, "playlist", WriteKind::document);
    return report;
}

}  // namespace

EngineResult<protocol::GenerateFormOut> handle(Engine& engine, const SessionContext& context,
                                               const protocol::command::GenerateForm& command) {
    const OpenSchedule* tab = NUV_TRY(writable_tab(engine, context, command.sheet));
    protocol::GenerateFormOut out;
    if (std::optional<catalog::ChannelRefs> refs = generation(engine).ref_channels(tab->channel))
        out.reference = std::string(domain::trim_white_space(refs->playlist_channel));
    std::vector<std::string> channels{tab->channel};
    if (!out.reference.empty()) channels.push_back(out.reference);
    const std::vector<catalog::TemplateName> templates = NUV_TRY(generation(engine).templates_of_type(channels));
    const int weekday = domain::iso_weekday(tab->day.date);
    for (const catalog::TemplateName& listed : templates)
        out.templates.push_back({listed.id, listed.name, clocks_of_weekday(engine, listed.id, weekday)});
    // The days exported are the tab's channel's: the right is asked of that channel.
    out.can_export = can_export_schedule(engine, context, tab->channel);
    out.options = saved_options(engine, tab->channel);
    return out;
}

EngineResult<protocol::GenerateOut> handle(Engine& engine, const SessionContext& context,
                                           const protocol::command::GenerateDay& command) {
    OpenSchedule* tab = NUV_TRY(writable_tab(engine, context, command.sheet));
    protocol::GenerateRequest request = command.request;
    const bool tabs_day = request.date == tab->day.date;

    // The stored row made again; 0 when the whole request is made.
    std::int64_t row_id = 0;
    if (request.row) {
        if (!tabs_day) return fail(CommandError::invalid("la riga da ricalcolare è di un altro giorno"));
        const catalog::DailyRow* row = tab->day.rows.find(*request.row);
        if (!row) return fail(CommandError::invalid("riga non trovata"));
        const auto mark = parse_generation_mark(row->radiofileaudio);
        if (!mark || row->id_filter < 1)
            return fail(CommandError::invalid(
                "la riga non è stata fatta da un filtro della generazione: non si può ricalcolare"));
        // The run makes the row again in the stored day: a row added since the last save is
        // not there.
        if (row->id < 1)
            return fail(CommandError::invalid("la riga non è nel giorno salvato: non si può ricalcolare"));
        row_id = row->id;
        request.template_id = (*mark)[0];
        request.clock = (*mark)[1];
        request.template_row = (*mark)[2];
        request.hour_from = 0;
        request.hour_to = -1;
        request.filters.clear();
        request.overwrite = true;
        request.confirm = false;
    }
    // The day exported is the tab's channel's, whatever channel the session works on.
    if (request.export_day && !can_export_schedule(engine, context, tab->channel))
        return fail(CommandError::invalid("esportazione non permessa"));

    // The run works on the stored day, which the tab shows again afterwards: edits the user has
    // not saved are given up, never written without a word. The browser asks first whether
    // to save them.
    protocol::GenerateOut out;
    out.date = request.date;

    CreationJob job;
    job.template_row = request.template_row;
    job.channel = tab->channel;
    job.clock_name = week_row_clock_name(engine, request.template_id, request.template_row);
    job.filters = request.filters;
    job.existing = existing_rows_mode(request);
    job.template_id = request.template_id;
    job.clock_id = request.clock;
    job.hour_from = request.hour_from;
    job.hour_to = request.hour_to;
    job.row_id = row_id;
    job.date = request.date;
    job.export_day = request.export_day;
    job.retry = fill_retry_mode(request.retry);
    const GenerationAnswers answers{request.retry, request.other_template};

    // The tab's own day: the tab gives its lock up for the run's loader to take.
    if (tabs_day)
        if (std::optional<std::string> held = std::exchange(tab->lock_key, std::nullopt)) give_back_key_lock(engine, *held);
    EngineResult<CreationReport> report = create_on_loaded_day(engine, context, job, answers);
    if (tabs_day) {
        if (auto reloaded = reload_schedule_day(engine, *tab, request.date); !reloaded) {
            // The tab gave its lock up and did not get it back: it must not be edited.
            tab->lock_lost = true;
            return fail(std::move(reloaded).error());
        }
        generation_step_done(engine, "reload");
    }
    if (!report) return fail(std::move(report).error());

    out.made = report->made;
    out.rows = report->rows;
    out.ask = std::move(report->ask);
    out.export_result = std::move(report->export_result);
    std::move(report->notes.begin(), report->notes.end(), std::back_inserter(out.notes));
    if (tabs_day && out.made) out.state = schedule_state(engine, *tab, {}, std::nullopt, {});
    return out;
}

}  // namespace nuv::engine
