#include "engine/schedule/commercials_export.hpp"

#include "catalog/commsched/schedule_documents.hpp"
#include "catalog/elements_and_sheets.hpp"
#include "catalog/tables_and_channels.hpp"
#include "config/files.hpp"
#include "config/open_folder.hpp"
#include "config/settings_doc.hpp"
#include "domain/date_time.hpp"
#include "domain/result.hpp"
#include "domain/text.hpp"
#include "engine/core/after_write.hpp"
#include "engine/core/catalog_access.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/sessions.hpp"
#include "engine/schedule/day_export.hpp"

#include <fmt/format.h>

#include <filesystem>
#include <optional>
#include <span>
#include <utility>

namespace nuv::engine {

namespace commercials_export {
namespace {

namespace fs = std::filesystem;

using Step = Result<void, std::string>;

constexpr std::string_view kScheduleList = "CommercialsSchedule.xml";

std::string failure_note(std::string_view channel, std::string_view reason) {
    return fmt::format("Programmazione dei commercial di {} non esportata: {}", channel.empty() ? "Comune" : channel,
                       reason);
}

// The shared folder followed by the parts. Channel acronyms and export group names come from
// the database: one that cannot name a single folder entry refuses the path, so that no file
// is written or removed outside the channel's folder.
Result<fs::path, std::string> under_shared(const fs::path& shared, std::span<const std::string> parts) {
    fs::path path = shared;
    for (const std::string& part : parts) {
        if (!config::is_safe_path_component(part))
            return fail(fmt::format("il canale \"{}\" non è un nome di cartella", part));
        path /= part;
    }
    return path;
}

// Every file is reached beneath the shared folder held open, never by its path: a link
// planted in place of a folder on the way (the channel's, ADVBanner, a year's) is refused, so
// that nothing outside is written or removed.

// A file that is not there, or a folder on its way, is no failure: there was nothing stale to
// remove.
Step remove_stale(const fs::path& shared, const fs::path& path) {
    auto place = config::parent_beneath(shared, path);
    if (!place && config::missing(place.error())) return {};
    if (!place) return fail(place.error().message());
    return remove_file_if_present(place->folder, place->name);
}

Step store(const config::SettingsDoc& document, const fs::path& shared, const fs::path& path) {
    if (auto saved = document.save_beneath(shared, path); !saved) return fail(saved.error().message());
    return {};
}

// The day documents of the channel's export groups, in the order they come; the first
// failure ends the export, leaving the files before it as written.
Step export_days(const fs::path& shared, const std::string& channel, const catalog::CommercialSchedule& schedule,
                 const domain::Date& day) {
    std::vector<catalog::commsched::ExportGroup> groups = schedule.groups;
    if (groups.empty()) groups.emplace_back();
    Step outcome;
    const auto write_day = [&](const catalog::commsched::DayScheduleText& file) -> Step {
        const fs::path path = NUV_TRY(under_shared(shared, file.path));
        if (!file.text) return remove_stale(shared, path);
        if (!*file.text) return fail(file.text->error().message());
        if (auto written = config::write_beneath(shared, path, **file.text); !written)
            return fail(written.error().message());
        return {};
    };
    catalog::commsched::write_day_schedule_text(groups, schedule.records, channel, day,
                                                [&](const catalog::commsched::DayScheduleText& file) {
                                                    outcome = write_day(file);
                                                    return outcome.has_value();
                                                });
    return outcome;
}

// The schedule list when the channel has commercials and keeps its days together; otherwise
// the list is removed, so that the playout does not air a stale one, and a channel that
// explodes its days gets its day documents instead.
Step export_schedule(const fs::path& shared, const std::string& channel, const catalog::CommercialSchedule& schedule,
                     const domain::Date& day) {
    std::vector<std::string> parts = {"Data"};
    if (!channel.empty()) parts.push_back(channel);
    parts.emplace_back("ADVBanner");
    parts.emplace_back(kScheduleList);
    const fs::path list = NUV_TRY(under_shared(shared, parts));
    const bool rows = !schedule.records.empty();
    if (rows && !schedule.explode) return store(catalog::commsched::write_schedule_rows(schedule.records, channel), shared, list);
    NUV_TRY(remove_stale(shared, list));
    if (!rows) return {};
    return export_days(shared, channel, schedule, day);
}

}  // namespace
}  // namespace commercials_export

std::vector<std::string> export_commercials_schedules(Engine& engine, std::string_view channel) {
    const auto resolved = resolve_channel(engine, channel);
    if (!resolved) return {};
    std::vector<std::string> channels;
    if (resolved->code == "ALL") {
        for (const catalog::ChannelChoice& choice : tables(engine).channel_choices())
            if (choice.code != "ALL" && choice.code != "CMN") channels.push_back(choice.code);
        channels.emplace_back();
    } else if (resolved->code == "CMN") {
        channels.emplace_back();
    } else {
        channels.push_back(resolved->code);
    }
    std::vector<std::string> notes;
    for (const std::string& each : channels)
        for (std::string& note : write_commercials_schedule(engine, each)) notes.push_back(std::move(note));
    return notes;
}

void commercials_schedule_after_write(Engine& engine, const SessionContext& context, catalog::TableRef, const WriteDetails& details,
                                      std::vector<std::string>& notes) {
    if (details.channels.empty()) {
        for (std::string& note : export_commercials_schedules(engine, context.channel)) notes.push_back(std::move(note));
        return;
    }
    for (const std::string& channel : details.channels)
        for (std::string& note : write_commercials_schedule(engine, channel)) notes.push_back(std::move(note));
}

std::vector<std::string> write_commercials_schedule(Engine& engine, std::string_view channel) {
    using namespace commercials_export;
    const std::optional<Site>& site = engine.start.site;
    if (!site || site->shared_folder.empty()) return {};
    const domain::DateTime now = domain::local_now();
    const domain::Date today{now.year, now.month, now.day};
    auto read = elements(engine).commercial_schedule(channel, today);
    if (!read) return {failure_note(channel, read.error().message())};
    if (!*read) return {};
    if (Step exported = export_schedule(site->shared_folder, std::string(channel), **read, today); !exported)
        return {failure_note(channel, exported.error())};
    return {};
}

void set_record_field(catalog::ColumnValues& fields, std::string_view name, domain::Value value) {
    fields.insert_or_assign(domain::ascii_lower(name), std::move(value));
}

}  // namespace nuv::engine
