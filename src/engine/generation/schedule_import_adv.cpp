// "schedule_import_adv": the commercials the traffic system left in the channel's lists folder
// brought into the day open in the tab. The folder's lists become the playout's per-day files
// and documents, the commercials the day's document names are added to the catalog when the
// configuration asks for it, the day's breaks take their spots and every length is made that
// of the media that will play; the day is then saved, with its pending notice of new
// commercials consumed.

#include "catalog/daily_playlists.hpp"
#include "catalog/tables_and_channels.hpp"
#include "domain/date_time.hpp"
#include "domain/text.hpp"
#include "engine/core/catalog_access.hpp"
#include "engine/core/editor_helpers.hpp"
#include "engine/core/engine.hpp"
#include "engine/schedule/adv_day.hpp"
#include "engine/schedule/adv_files.hpp"
#include "engine/generation/commands.hpp"
#include "engine/generation/daily_creation.hpp"
#include "engine/schedule/schedule_services.hpp"
#include "engine/schedule/schedule_tabs.hpp"
#include "schedule/daily/daily_model.hpp"

#include <fmt/format.h>

#include <string>
#include <utility>
#include <vector>

namespace nuv::engine {

namespace {

std::string written_days_note(const std::vector<domain::Date>& days) {
    std::vector<std::string> texts;
    for (const domain::Date& day : days) texts.push_back(domain::format_date_pattern(day, "%d/%m/%Y"));
    return fmt::format("Liste della pubblicità scritte: {}", domain::join_all(texts, ", "));
}

}  // namespace

EngineResult<protocol::ScheduleState> handle(Engine& engine, const SessionContext& context,
                                             const protocol::command::ScheduleImportAdv& command) {
    OpenSchedule* tab = NUV_TRY(owned_schedule(engine, context, command.sheet));
    if (!day_writable(engine, context, *tab)) return fail(CommandError::invalid("palinsesto in sola lettura"));
    catalog::DailyPlaylists& catalog = daily_playlists(engine);
    const catalog::ChannelAdvSettings settings = adv_settings_or_default(catalog, tab->channel);
    const std::string& folder = settings.path_import_adv;
    if (folder.empty()) return fail(CommandError::invalid("il canale non ha la cartella della pubblicità (PathImportAdv)"));

    std::vector<std::string> notes;
    const domain::DateTime now = generation_stamp(engine).now;
    const std::vector<domain::Date> written =
        advsched::convert_adv_lists(engine, folder, domain::Date{now.year, now.month, now.day});
    if (!written.empty()) notes.push_back(written_days_note(written));
    if (const std::optional<std::string> target = advsched::list_commercials_target(engine, tab->channel))
        for (std::string& note : advsched::add_list_commercials(engine, context, *tab, folder, *target))
            notes.push_back(std::move(note));
    const bool merged = NUV_TRY(model_answer(advsched::merge_day_commercials(engine, *tab, settings, folder, true)));
    if (const std::optional<std::int64_t> notice = catalog.find_command("REFRESH_IMPORT_ADV", tab->channel, tab->day.date))
        (void)catalog.delete_command(*notice);  // a notice left behind only shows the day as pending again
    tab->adv_pending = false;
    const bool lengths = advsched::update_breaks_from_playout_config(engine, *tab, std::nullopt, settings, folder);

    if (merged || lengths) {
        schedule::daily::recompute_start_times(tab->day);
        tab->day.modified = true;
        schedule::daily::push_undo(tab->day, tables(engine).translate("Advertising Imported"), notes);
    } else {
        notes.push_back(tables(engine).translate("Nessuna pubblicità da importare"));
    }
    std::optional<protocol::ScheduleExportOut> exported;
    if (tab->day.modified) {
        ScheduleSaveOutcome saved = NUV_TRY(save_schedule_day(engine, context, *tab));
        for (std::string& note : saved.notes) notes.push_back(std::move(note));
        exported = std::move(saved.export_result);
    }
    tab->refresh_grid(engine);
    protocol::ScheduleState state = schedule_state(engine, *tab, {}, std::nullopt, std::move(notes));
    state.export_result = std::move(exported);
    return state;
}

}  // namespace nuv::engine
