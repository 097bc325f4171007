// One creation run of a daily playlist, from the rows the day has to the saved day, its slot
// logs and its export.

#include "engine/generation/daily_creation.hpp"

#include "catalog/daily_playlists.hpp"
#include "catalog/generation_data.hpp"
#include "catalog/tables_and_channels.hpp"
#include "domain/date_time.hpp"
#include "domain/text.hpp"
#include "domain/value.hpp"
#include "engine/core/catalog_access.hpp"
#include "engine/core/editor_helpers.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/record_locks.hpp"
#include "engine/schedule/adv_day.hpp"
#include "engine/schedule/adv_files.hpp"
#include "engine/schedule/day_export.hpp"
#include "engine/schedule/schedule_services.hpp"
#include "engine/generation/generation_shared.hpp"
#include "engine/schedule/state.hpp"
#include "engine/site/engine_log.hpp"
#include "generate/announces/announce_choice.hpp"
#include "generate/create/mirror_blocks.hpp"
#include "generate/history/load_candidates.hpp"
#include "generate/params/random_state.hpp"
#include "generate/plan/generation_plan.hpp"
#include "schedule/daily/day_slots.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <utility>

namespace nuv::engine {

namespace {

using catalog::DailyRow;

bool in_hours(std::int64_t begin, std::int64_t hour_from, std::int64_t hour_to) {
    return begin >= hour_from && (hour_to < 0 || begin <= hour_to);
}

void push_once(std::vector<std::int64_t>& list, std::int64_t value) {
    if (std::find(list.begin(), list.end(), value) == list.end()) list.push_back(value);
}

// The rows whose clock begin is among `begins` go; the others keep their order.
void remove_clock_begins(std::vector<DailyRow>& rows, std::span<const std::int64_t> begins) {
    std::erase_if(rows, [&](const DailyRow& row) {
        return std::find(begins.begin(), begins.end(), row.clock_begin_hour) != begins.end();
    });
}

// A line of the engine's log about the run, under the session's user.
void log_line(Engine& engine, const SessionContext& context, std::string_view channel, std::string text,
              std::uint8_t kind) {
    const catalog::LogEntry entry{std::string(channel), std::move(text), kind};
    std::optional<std::string_view> user;
    if (context.user) user = *context.user;
    write_log_entries(engine.start.site, user, std::span(&entry, 1));
}

std::optional<std::string_view> user_of(const SessionContext& context) {
    if (!context.user) return std::nullopt;
    return *context.user;
}

// What happens to the rows the day has before the fill, as the job's mode and the answers
// decide. A question or a "not created" note ends the run; otherwise `rows` are those the day
// keeps.
enum class Before { Generate, Stop };

Before settle_existing_rows(Engine& engine, const SessionContext& context, const CreationJob& job,
                            const GenerationAnswers& answers, std::vector<DailyRow>& rows, CreationReport& report) {
    const bool recalculating = job.row_id > 0;
    const std::string day = day_text(job.date);
    if (std::holds_alternative<existing_rows::Confirm>(job.existing) && !recalculating) {
        std::vector<std::int64_t> begins = clock_begins_in_hours(rows, job.hour_from, job.hour_to);
        if (!begins.empty()) {
            report.ask = protocol::GenerateAsk{protocol::GenerateAsk::Clocks{std::move(begins)}};
            return Before::Stop;
        }
    }
    if (!recalculating) {
        if (std::holds_alternative<existing_rows::Overwrite>(job.existing))
            remove_clock_begins(rows, clock_begins_in_hours(rows, job.hour_from, job.hour_to));
        else if (const auto* clocks = std::get_if<existing_rows::Clocks>(&job.existing))
            remove_clock_begins(rows, clocks->begins);
    }
    const std::vector<std::int64_t> conflicts =
        conflicting_clock_begins(rows, job.template_id, job.hour_from, job.hour_to);
    if (!conflicts.empty()) {
        if (!answers.other_template) {
            report.ask = protocol::GenerateAsk{protocol::GenerateAsk::OtherTemplate{}};
            return Before::Stop;
        }
        if (!*answers.other_template) {
            std::string note = fmt::format("Daily playlist was not created because of conflicting templates {}", day);
            log_line(engine, context, job.channel, note, catalog::kLogKindFailure);
            report.notes.push_back(std::move(note));
            return Before::Stop;
        }
        // The user chose to make those clocks again: the day counts as not made yet.
        remove_clock_begins(rows, conflicts);
        return Before::Generate;
    }
    if (std::holds_alternative<existing_rows::Keep>(job.existing) && !recalculating && job.filters.empty()) {
        // A day with placeholders of unfilled slots is made again to fill them.
        const bool has_placeholders = std::any_of(rows.begin(), rows.end(), [](const DailyRow& row) { return row.errors; });
        const bool made = std::any_of(rows.begin(), rows.end(), [&](const DailyRow& row) {
            return in_hours(row.clock_begin_hour, job.hour_from, job.hour_to);
        });
        if (!has_placeholders && made) {
            std::string note = fmt::format("Daily playlist was not created because it already exists {}", day);
            log_line(engine, context, job.channel, note, 0);
            report.notes.push_back(std::move(note));
            return Before::Stop;
        }
    }
    return Before::Generate;
}

generate::FillOptions fill_options(const Engine& engine, const CreationJob& job) {
    const catalog::TablesAndChannels& texts = tables(engine);
    generate::FillOptions options;
    options.filters = job.filters;
    options.unscheduled = "_UNSCHEDULED";
    options.hour_not_enabled = texts.translate("Hour not enabled");
    options.month_not_enabled = texts.translate("Month not enabled");
    options.validity_not_enabled = texts.translate("Validity range not enabled");
    options.title_caption = texts.translate("Title");
    options.id_caption = texts.translate("ID");
    options.retry = job.retry;
    options.log_bytes = kSlotLogLimit;
    return options;
}

// The commercials of the day's lists under its breaks, breaks no note takes given a note of
// their own when the channel imports automatically; the commercials the list names added to
// the catalog where the configuration says, and merged again when that added any. Commercials
// that would take the day past the bound of a document's rows end the run.
EngineResult<void> merge_generated_commercials(Engine& engine, const SessionContext& context, OpenSchedule& day,
                                               const catalog::ChannelAdvSettings& adv, CreationReport& report) {
    const std::string& folder = adv.path_import_adv;
    NUV_TRY(model_answer(advsched::merge_day_commercials(engine, day, adv, folder, adv.automatic_import_adv)));
    const std::optional<std::string> target = advsched::list_commercials_target(engine, day.channel);
    if (!target) return {};
    std::vector<std::string> notes = advsched::add_list_commercials(engine, context, day, folder, *target);
    if (notes.empty()) return {};
    report.notes.insert(report.notes.end(), notes.begin(), notes.end());
    NUV_TRY(model_answer(advsched::merge_day_commercials(engine, day, adv, folder, adv.automatic_import_adv)));
    return {};
}

// The day as the playout takes it: on-air marks from the marks (but a refrain announce plays
// the window it was given); then, once the breaks have their lengths, no EMPTYROW rows, no
// chain after the last row, the start times computed.
void set_on_air_windows(schedule::DailyPlaylist& day) {
    for (DailyRow& row : day.rows.mutable_rows()) {
        if (generate::announces::keeps_on_air_window(row)) continue;
        row.on_air_mark_in = row.marks.markin;
        row.on_air_mark_out = row.marks.markout;
        row.on_air_duration = std::max<std::int64_t>(0, row.marks.markout - row.marks.markin);
    }
}

void drop_empty_rows(schedule::DailyPlaylist& day) {
    std::vector<schedule::daily::RowId> empty_rows;
    for (const DailyRow& row : day.rows.rows())
        if (domain::equals_ascii_ci(row.table_element.text(), "EMPTYROW")) empty_rows.push_back(row.row_id);
    day.rows.remove(empty_rows);
    if (!day.rows.empty()) day.rows.mutable_rows().back().chain = false;
    schedule::daily::recompute_start_times(day);
}

// The generated day's own mirror rows of its own blocks, before the day is saved; none, with
// the note, when the channel's blocks cannot be read (the later days are then left as they are).
std::optional<generate::create::GeneratedBlocks> mirror_own_blocks(catalog::Catalog& catalog, OpenSchedule& day,
                                                                  const domain::Date& date, CreationReport& report) {
    std::vector<DailyRow> rows = day.day.rows.snapshot();
    auto blocks = generate::create::update_own_mirrors(catalog, day.channel, date, rows);
    if (!blocks) {
        report.notes.push_back(
            fmt::format("ERROR: Blocks exportation failed: {}", generate::generate_error_text(blocks.error())));
        return std::nullopt;
    }
    if (blocks->in_day > 0) {
        // The mirror rows changed length: the rows after them start elsewhere.
        day.day.rows.restore(std::move(rows));
        schedule::daily::recompute_start_times(day.day);
    }
    return std::move(*blocks);
}

// The later days that mirror the generated day's blocks, once it is saved: each under its
// record lock, a held one left with a note.
void mirror_later_days(Engine& engine, const SessionContext& context, const OpenSchedule& day,
                          const generate::create::GeneratedBlocks& blocks, const GenerationStamp& stamp,
                          CreationReport& report) {
    const generate::create::MirrorSaveSettings settings{day.time_correction_mode, day.truncate_intro,
                                                        lock_name(engine), stamp.now};
    generate::create::MirrorUpdate update =
        generate::create::update_later_mirrors(*engine.start.catalog, blocks, settings);
    write_log_entries(engine.start.site, user_of(context), update.log);
    for (const generate::create::MirrorDay& saved : update.days)
        report.notes.push_back(fmt::format("Blocchi mirror aggiornati il {}: {}", day_text(saved.date), saved.rows));
    for (std::string& held : update.held) report.notes.push_back(std::move(held));
    if (update.error)
        report.notes.push_back(
            fmt::format("ERROR: Blocks exportation failed: {}", generate::generate_error_text(*update.error)));
}

// The slot logs kept for "schedule_row_log" (when the station keeps them): each under its
// row's key, its lines joined by CR LF and cut to what the log's column holds, so that one
// long log never costs the others. A failure is a note.
void store_slot_logs(Engine& engine, const domain::Date& date, std::span<const generate::SlotLog> logs,
                     const domain::DateTime& now, CreationReport& report) {
    if (!engine.start.site || engine.general.log_creation_days <= 0 || logs.empty()) return;
    std::vector<catalog::GenerationLogEntry> entries;
    entries.reserve(logs.size());
    for (const generate::SlotLog& log : logs)
        entries.push_back({log.key, bounded_log_text(log.lines.text(), log.lines.whole_size(), kSlotLogLimit)});
    const domain::Date today{now.year, now.month, now.day};
    if (auto kept = generation(engine).save_generation_log(date, entries, engine.general.log_creation_days, today); !kept)
        report.notes.push_back(fmt::format("Log della creazione non salvato: {}", kept.error().message()));
}

generate::PlanRequest plan_request(const Engine& engine, const CreationJob& job) {
    generate::PlanRequest request;
    request.template_row = job.template_row;
    request.channel = job.channel;
    request.prefix = catalog_table_prefix(tables(engine));
    request.clock_name = job.clock_name;
    request.template_id = job.template_id;
    request.clock_id = job.clock_id;
    request.hour_from = job.hour_from;
    request.hour_to = job.hour_to;
    request.row_id = job.row_id;
    request.date = job.date;
    return request;
}

// Stores the day with its span and day start; its rows take their stored ids.
catalog::CatalogResult<catalog::PlaylistSaveOutcome> save_generated_day(Engine& engine, OpenSchedule& day,
                                                                        const domain::DateTime& now) {
    const std::string updater = lock_name(engine);
    catalog::PlaylistSaveOutcome saved =
        NUV_TRY(daily_playlists(engine).save_playlist(schedule::daily::day_save(day.day, updater, now)));
    const std::size_t stored = std::min(saved.ids.size(), day.day.rows.size());
    for (std::size_t i = 0; i < stored; ++i) day.day.rows[i].id = saved.ids[i];
    day.created = true;
    return saved;
}

}  // namespace

generate::RetryMode fill_retry_mode(protocol::RetryMode mode) {
    switch (mode) {
        case protocol::RetryMode::Automatic: return generate::RetryMode::Automatic;
        case protocol::RetryMode::Disabled: return generate::RetryMode::Disabled;
        case protocol::RetryMode::Ask: break;
    }
    return generate::RetryMode::Ask;
}

generate::AskRetry ask_retry_adapter(const GenerationAnswers& answers, bool& asked) {
    const protocol::RetryMode answer = answers.retry;
    return [answer, &asked] {
        if (answer == protocol::RetryMode::Automatic) return true;
        if (answer == protocol::RetryMode::Ask) asked = true;
        return false;
    };
}

CommandError playlist_save_error(const catalog::CatalogError& error) {
    return CommandError::invalid(fmt::format("ERROR: Playlist could not be saved. {}", error.message()));
}

CommandError invalid_from_generate_error(const generate::GenerateError& error) {
    return CommandError::invalid(generate::generate_error_text(error));
}

std::uint64_t seed_from_nanoseconds(std::int64_t nanoseconds) {
    if (nanoseconds <= 0) return 1;
    return static_cast<std::uint64_t>(nanoseconds) | 1U;
}

GenerationStamp generation_stamp(const Engine& engine) {
    if (engine.start.generation_stamp) return engine.start.generation_stamp();
    const auto since_1970 = std::chrono::system_clock::now().time_since_epoch();
    const std::int64_t nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(since_1970).count();
    return {domain::local_now(), seed_from_nanoseconds(nanoseconds)};
}

void generation_step_done(const Engine& engine, std::string_view step) {
    if (engine.start.generation_step) engine.start.generation_step(step);
}

std::vector<std::int64_t> clock_begins_in_hours(std::span<const catalog::DailyRow> rows, std::int64_t hour_from,
                                                std::int64_t hour_to) {
    std::vector<std::int64_t> begins;
    for (const catalog::DailyRow& row : rows)
        if (in_hours(row.clock_begin_hour, hour_from, hour_to))
            push_once(begins, row.clock_begin_hour);
    return begins;
}

std::vector<std::int64_t> conflicting_clock_begins(std::span<const catalog::DailyRow> rows,
                                                   std::int64_t template_id, std::int64_t hour_from,
                                                   std::int64_t hour_to) {
    std::vector<std::int64_t> begins;
    for (const catalog::DailyRow& row : rows) {
        const std::string_view mark = row.radiofileaudio;
        if (mark.ends_with(" B") || !in_hours(row.clock_begin_hour, hour_from, hour_to)) continue;
        if (std::count(mark.begin(), mark.end(), '_') != 2) continue;
        const std::optional<std::int64_t> made_by =
            domain::parse_i64_exact(domain::trim_white_space(mark.substr(0, mark.find('_'))));
        if (made_by && *made_by != -1 && *made_by != template_id)
            push_once(begins, row.clock_begin_hour);
    }
    return begins;
}

std::string bounded_log_text(std::string_view text, std::size_t whole, std::size_t limit) {
    if (whole <= limit) return std::string(text);
    // The note is measured with the whole size in both places: the kept size is never longer.
    const std::size_t note_room = fmt::format("\r\n[log cut: {} of {} bytes kept]", whole, whole).size();
    std::size_t keep = std::min(limit > note_room ? limit - note_room : 0, text.size());
    // Whole lines when a line ends within the room, else whole characters.
    if (const std::size_t line_end = text.rfind("\r\n", keep); line_end != std::string_view::npos && line_end > 0)
        keep = line_end;
    else
        while (keep > 0 && keep < text.size() && (static_cast<unsigned char>(text[keep]) & 0xC0U) == 0x80U) --keep;
    std::string kept(text.substr(0, keep));
    if (keep + note_room > limit) return kept;
    kept += fmt::format("\r\n[log cut: {} of {} bytes kept]", keep, whole);
    return kept;
}

EngineResult<CreationReport> create_daily_playlist(Engine& engine, const SessionContext& context,
                                                   OpenSchedule& day, const CreationJob& job,
                                                   const GenerationAnswers& answers) {
    CreationReport report;
    report.retry_after = job.retry;
    const std::string date_text = day_text(job.date);
    std::vector<DailyRow> rows = day.day.rows.rows();
    if (settle_existing_rows(engine, context, job, answers, rows, report) == Before::Stop) return report;

    log_line(engine, context, job.channel, fmt::format("Daily playlist start create {}", date_text), 0);
    const GenerationStamp stamp = generation_stamp(engine);
    const catalog::ChannelAdvSettings adv = adv_settings_or_default(daily_playlists(engine), job.channel);
    if (!adv.path_import_adv.empty())
        advsched::convert_adv_lists(engine, adv.path_import_adv, domain::Date{stamp.now.year, stamp.now.month, stamp.now.day});

    catalog::Catalog& catalog = *engine.start.catalog;
    auto planned = generate::plan::build_plan(catalog, plan_request(engine, job), rows);
    if (!planned) return fail(invalid_from_generate_error(planned.error()));
    const generate::GenerationPlan& plan = *planned;
    generation_step_done(engine, "plan");

    generate::RandomState random(stamp.seed);
    auto history = generate::load_candidates(daily_playlists(engine), generation(engine), plan, rows, stamp.now, random);
    if (!history) return fail(invalid_from_generate_error(history.error()));
    generation_step_done(engine, "history");
    bool asked = false;
    auto filled = generate::create::fill_day(catalog, plan, std::move(*history), std::move(rows),
                                             fill_options(engine, job), ask_retry_adapter(answers, asked),
                                             random.state());
    if (!filled) return fail(invalid_from_generate_error(filled.error()));
    generation_step_done(engine, "fill");
    if (asked) {
        report.ask = protocol::GenerateAsk{protocol::GenerateAsk::Retry{}};
        return report;
    }
    report.retry_after = filled->retry;
    report.notes.insert(report.notes.end(), plan.log.begin(), plan.log.end());
    day.day.initial_time = plan.day_start;
    schedule::daily::replace_all_rows(day.day, std::move(filled->rows));
    if (!adv.path_import_adv.empty()) NUV_TRY(merge_generated_commercials(engine, context, day, adv, report));
    set_on_air_windows(day.day);
    advsched::refresh_tab_commercials(engine, day, std::nullopt);
    drop_empty_rows(day.day);
    // Mirrors of the day's blocks: its own before it is saved, the later days' after, so that a
    // failed save leaves no day mirroring a block that was not stored.
    const std::optional<generate::create::GeneratedBlocks> blocks =
        mirror_own_blocks(catalog, day, job.date, report);
    generation_step_done(engine, "own mirrors");

    auto saved = save_generated_day(engine, day, stamp.now);
    if (!saved) return fail(playlist_save_error(saved.error()));
    report.rows = day.day.rows.size();
    report.made = true;
    write_log_entries(engine.start.site, user_of(context), saved->log);
    generation_step_done(engine, "save");
    if (blocks) mirror_later_days(engine, context, day, *blocks, stamp, report);
    generation_step_done(engine, "later mirrors");
    store_slot_logs(engine, job.date, filled->slot_logs, stamp.now, report);
    generation_step_done(engine, "slot logs");

    if (job.export_day || day.settings.export_when_save) {
        protocol::ScheduleExportOut exported =
            export_day_playlist(engine, context, day.settings, job.date, day.day.rows.rows(), true);
        if (!exported.message.empty()) report.notes.push_back(exported.message);
        report.export_result = std::move(exported);
    }
    log_line(engine, context, job.channel, fmt::format("Daily Playlist creation Finished ({})", date_text), 0);
    return report;
}

}  // namespace nuv::engine
