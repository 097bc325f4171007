// "generate_filters", "save_generate_view" and "save_filter_selection": the generation window
// of a schedule tab, its filters with their counts, its options and ticked filters kept for the
// channel, and its named selections of filters.

#include "engine/generation/generate_window.hpp"

#include "catalog/clocks_and_templates.hpp"
#include "catalog/daily_playlists.hpp"
#include "catalog/rules_and_filters.hpp"
#include "catalog/tables/table_kinds.hpp"
#include "config/files.hpp"
#include "config/open_folder.hpp"
#include "domain/text.hpp"
#include "engine/core/catalog_access.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/sessions.hpp"
#include "engine/generation/commands.hpp"
#include "engine/schedule/schedule_services.hpp"
#include "engine/schedule/schedule_tabs.hpp"
#include "schedule/genwindow/folder_lists.hpp"
#include "schedule/genwindow/generation_window.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <array>
#include <limits>
#include <system_error>
#include <utility>
#include <vector>

namespace nuv::engine {

namespace fs = std::filesystem;

namespace {

// The window's files are a line of ids or a few names: anything larger is no file of the window.
constexpr std::uint64_t kMaxWindowFileBytes = 4 * 1024 * 1024;
// A selection's name becomes a file name, kept well within what any file system takes.
constexpr std::size_t kMaxSelectionNameBytes = 200;
// The last day of a range is at most a leap year's days after the first.
constexpr std::int64_t kMaxRangeDays = 366;

// The ids of the channel's ticked-filter file, in file order; none when the channel has no
// folder or the file cannot be read.
std::vector<std::int64_t> ticked_ids(const std::optional<ChannelViews>& views) {
    if (!views) return {};
    const std::optional<std::string> content = read_view_file(*views, kFilterSelectionFile);
    if (!content) return {};
    return schedule::parse_id_list(*content);
}

// The folder of the channel's named filter selections beneath the shared folder: "Data", then
// the acronym unless it is the common channel's (empty), then "PartialCreationTemplates". None
// for an acronym that cannot be one folder's name.
std::optional<std::string> filter_selections_folder(std::string_view acronym) {
    if (acronym.empty()) return std::string("Data/PartialCreationTemplates");
    if (!config::is_safe_path_component(acronym)) return std::nullopt;
    return fmt::format("Data/{}/PartialCreationTemplates", acronym);
}

// Where the channel's selections are: the shared folder, and the folder beneath it.
struct SelectionsPlace {
    fs::path shared;
    std::string folder;
};

std::optional<SelectionsPlace> selections_place(const Engine& engine, std::string_view acronym) {
    if (!engine.start.site || engine.start.site->shared_folder.empty()) return std::nullopt;
    std::optional<std::string> folder = filter_selections_folder(acronym);
    if (!folder) return std::nullopt;
    return SelectionsPlace{engine.start.site->shared_folder, std::move(*folder)};
}

// The selections folder opened beneath the shared folder's descriptor, so that no link on the
// way (the folder itself included) takes a write or a removal out of the shared folder; made
// first when asked.
config::ConfigResult<config::OpenFolder> open_selections(const SelectionsPlace& place, bool make) {
    if (make) {
        // The shared folder is the administrator's: made as its path says, links and all.
        std::error_code ignored;
        fs::create_directories(place.shared, ignored);
    }
    auto shared = config::OpenFolder::open_root(place.shared);
    if (!shared) return fail(std::move(shared.error()));
    return make ? shared->make_folders(place.folder) : shared->folder(place.folder);
}

// The selections of the folder: its regular files, a link or a file that cannot be read
// passed over as having no lines.
std::vector<protocol::FilterSelection> selections_in(const config::OpenFolder& folder) {
    std::vector<protocol::FilterSelection> selections;
    auto entries = folder.entries();
    if (!entries) return selections;
    std::vector<schedule::ListFile> files;
    for (config::FolderEntry& entry : *entries) {
        if (entry.kind != config::FolderEntry::Kind::File) continue;
        std::optional<std::string> bytes =
            folder.read_whole_file(entry.name, kMaxWindowFileBytes).value_or(std::nullopt);
        files.push_back({std::move(entry.name), std::move(bytes)});
    }
    for (schedule::NamedLines& list : schedule::lists_of_files(std::move(files)))
        selections.push_back({std::move(list.name), std::move(list.lines)});
    return selections;
}

std::vector<protocol::FilterSelection> selections_in(const std::optional<SelectionsPlace>& place) {
    if (!place) return {};
    const auto folder = open_selections(*place, false);
    if (!folder) return {};
    return selections_in(*folder);
}

// The view line is split at ";" and read a line at a time by the desktop program too: an hour
// holding one of these would shift the fields after it or break the line.
EngineResult<void> check_view_hour(std::string_view hour) {
    if (hour.find_first_of(";\r\n") != std::string_view::npos)
        return fail(CommandError::invalid(fmt::format("ora non valida: {}", hour)));
    return {};
}

std::string_view flag_text(bool flag) { return flag ? "True" : "False"; }

std::string view_line(const protocol::GenerateOptions& options) {
    return fmt::format("{};{};{};{};{};{};{}", flag_text(options.overwrite), flag_text(options.no_confirm),
                       flag_text(options.partial), options.template_index, flag_text(options.auto_close),
                       options.hour_from, options.hour_to);
}

// The saved ticks of the filters the window did not show, then the ticked ones it showed.
std::vector<std::int64_t> merged_ticks(std::vector<std::int64_t> saved, const protocol::FilterView& view) {
    const auto contains = [](const std::vector<std::int64_t>& ids, std::int64_t id) {
        return std::find(ids.begin(), ids.end(), id) != ids.end();
    };
    std::erase_if(saved, [&](std::int64_t id) { return contains(view.shown, id); });
    for (const std::int64_t id : view.checked)
        if (!contains(saved, id)) saved.push_back(id);
    return saved;
}

// A control character of either range (C0 with DEL, C1) cannot be typed into a file name.
bool is_control(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// The name the selection's file takes: leading blanks dropped, upper-cased, then trailing
// dots and spaces dropped (names the desktop program's file system would not keep); refused
// when it cannot name a file there.
EngineResult<std::string> selection_name(std::string_view asked) {
    std::string name = domain::to_upper_unicode(domain::trim_white_space_start(asked));
    while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.pop_back();
    if (name.empty()) return fail(CommandError::invalid("Nome della selezione vuoto"));
    const std::span<const std::string_view> forbidden = schedule::forbidden_file_name_chars();
    const bool has_forbidden =
        std::ranges::any_of(forbidden, [&](std::string_view c) { return name.find(c) != std::string::npos; }) ||
        std::ranges::any_of(domain::utf8_characters(name), is_control);
    if (has_forbidden) {
        return fail(CommandError::invalid(fmt::format("Il nome della selezione non può contenere {}",
                                                      fmt::join(forbidden.begin(), forbidden.end(), " "))));
    }
    static constexpr std::array<std::string_view, 22> kDeviceNames = {
        "CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7",
        "COM8", "COM9", "LPT1", "LPT2", "LPT3", "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9"};
    const std::string_view stem = std::string_view(name).substr(0, name.find('.'));
    if (std::ranges::find(kDeviceNames, stem) != kDeviceNames.end())
        return fail(CommandError::invalid(fmt::format("Il nome \"{}\" non si può usare", name)));
    if (name.size() > kMaxSelectionNameBytes)
        return fail(CommandError::invalid("Il nome della selezione è troppo lungo"));
    return name;
}

// The name of the selection's file: an existing file of the name in another letter case is
// the selection's own (the desktop program's folders do not tell the cases apart).
std::string selection_file_name(const std::vector<protocol::FilterSelection>& existing, const std::string& name) {
    for (const protocol::FilterSelection& selection : existing)
        if (selection.name.size() == name.size() && domain::equals_ascii_ci(selection.name, name)) return selection.name;
    return name;
}

std::string selection_text(const std::vector<std::string>& entries) {
    std::string text;
    for (const std::string& entry : entries) text += entry + "\r\n";
    return text;
}

EngineResult<void> write_selection(const config::OpenFolder& folder, const std::string& file, const std::string& name,
                                   const std::vector<std::string>& entries) {
    // One entry a line: a line break within an entry would store two entries, and loading the
    // selection would then tick filters that were never chosen.
    for (const std::string& entry : entries)
        if (entry.find_first_of("\r\n") != std::string::npos)
            return fail(CommandError::invalid(fmt::format("nome di filtro non valido: {}", entry)));
    auto written = folder.write_atomically(file, selection_text(entries));
    if (!written)
        return fail(CommandError::invalid(fmt::format("selezione {} non scritta: {}", name, written.error().message())));
    return {};
}

EngineResult<void> delete_selection(const config::OpenFolder& folder, const std::string& file, const std::string& name) {
    const auto not_deleted = [&](const config::ConfigError& error) {
        return fail(CommandError::invalid(fmt::format("selezione {} non cancellata: {}", name, error.message())));
    };
    const auto status = folder.status(file);
    if (!status) return not_deleted(status.error());
    // A link is no selection the window lists: removing it would look like deleting one.
    if (*status && S_ISLNK((*status)->st_mode))
        return not_deleted(config::ConfigError::outside((folder.path() / file).string()));
    if (!*status || !S_ISREG((*status)->st_mode))
        return fail(CommandError::invalid(fmt::format("la selezione {} non c'è", name)));
    // Gone between the look and the removal counts as removed, as before: unlinkat on the name.
    if (auto removed = folder.remove(file); !removed) return not_deleted(removed.error());
    return {};
}

// Writes `text` as the whole file `name` of the channel's views folder, making the missing
// folders on the way. The desktop program may read the file at any moment: it is replaced
// whole, never seen half written. A failure is invalid "{path}: {system's text}"; a link met
// is invalid "{path}: è un collegamento o porta fuori dalla sua cartella".
EngineResult<void> write_view_file(const ChannelViews& views, std::string_view name, std::string_view text) {
    const auto failed = [&](const config::ConfigError& error) {
        // A link met names its own path; any other failure is the file's.
        if (error.kind == config::ConfigError::Kind::Outside) return fail(CommandError::invalid(error.message()));
        return fail(CommandError::invalid(fmt::format("{}: {}", (views.folder / name).string(), error.message())));
    };
    // The channel's folder is made and opened beneath the view store's base (the
    // administrator's folder), so that a link planted in place of any folder below it (Data,
    // View, the channel's) is refused, and the file is replaced beneath that descriptor.
    auto opened = config::folder_beneath(views.base, views.folder, true);
    if (!opened) return failed(opened.error());
    if (auto written = opened->write_atomically(name, text); !written) return failed(written.error());
    return {};
}

}  // namespace

std::optional<std::string> read_view_file(const ChannelViews& views, std::string_view name) {
    const auto opened = config::folder_beneath(views.base, views.folder);
    if (!opened) return std::nullopt;
    return opened->read_whole_file(name, kMaxWindowFileBytes).value_or(std::nullopt);
}

EngineResult<protocol::GenerateFiltersOut> handle(Engine& engine, const SessionContext& context,
                                                  const protocol::command::GenerateFilters& command) {
    const OpenSchedule* tab = NUV_TRY(owned_schedule(engine, context, command.sheet));
    const std::string channel = tab->channel;
    if (command.to < command.from) return fail(CommandError::invalid("il primo giorno è dopo l'ultimo"));
    if (domain::day_number(command.to) - domain::day_number(command.from) > kMaxRangeDays)
        return fail(CommandError::invalid("al più un anno di giorni"));

    const std::optional<catalog::TemplateRecord> template_read = NUV_TRY(clocks(engine).read_template(command.template_id));
    if (!template_read) return fail(CommandError::invalid("template non trovato"));
    std::vector<std::int64_t> clock_ids;
    for (const catalog::TemplateRow& row : template_read->week) clock_ids.push_back(row.id_clock);
    std::ranges::sort(clock_ids);
    clock_ids.erase(std::unique(clock_ids.begin(), clock_ids.end()), clock_ids.end());
    const std::vector<catalog::ClockElementOf> elements_read = NUV_TRY(clocks(engine).clock_elements_of(clock_ids));
    std::vector<schedule::ClockElementRef> clock_elements;
    for (const catalog::ClockElementOf& of : elements_read)
        clock_elements.push_back({of.clock, of.element.table_element, of.element.id_element});

    const std::vector<domain::Date> days = schedule::days_between(command.from, command.to);
    const schedule::WindowFilters plan = schedule::generation_window_filters(
        days, template_read->week, command.hour_from, command.hour_to, clock_elements);

    // A negative end means no end: the largest hour the catalog takes.
    const std::uint64_t last_hour = command.hour_to < 0 ? std::numeric_limits<std::uint64_t>::max()
                                                        : static_cast<std::uint64_t>(command.hour_to);
    const std::vector<catalog::FilterErrorCount> counts = NUV_TRY(
        daily_playlists(engine).filter_error_counts(channel, command.from, command.to, command.hour_from, last_hour));
    const std::vector<std::int64_t> ticked = ticked_ids(channel_folder(engine, channel));

    protocol::GenerateFiltersOut out;
    for (const std::int64_t id : plan.filters) {
        const std::optional<catalog::Filter> filter = NUV_TRY(filters(engine).read_filter(id));
        if (!filter) continue;  // deleted since the clock named it
        protocol::GenerateFilter shown;
        shown.id = id;
        shown.name = filter->description;
        shown.archive = domain::to_lower_unicode(catalog::RowTable(filter->table_element).own_name());
        for (const catalog::FilterErrorCount& count : counts) {
            if (count.filter_id != id) continue;
            (count.errors ? shown.errors : shown.made) += count.count;
        }
        // More rows may be made than planned (the clocks changed since): the window shows less
        // than nothing left to make.
        shown.to_make = static_cast<std::int64_t>(plan.uses.at(id)) - static_cast<std::int64_t>(shown.made);
        shown.checked = std::ranges::find(ticked, id) != ticked.end();
        out.filters.push_back(std::move(shown));
    }
    out.selections = selections_in(selections_place(engine, channel));
    return out;
}

EngineResult<protocol::outcome::Done> handle(Engine& engine, const SessionContext& context,
                                            const protocol::command::SaveGenerateView& command) {
    const OpenSchedule* tab = NUV_TRY(owned_schedule(engine, context, command.sheet));
    // The window's choices are kept for everyone who generates the channel's days.
    if (!day_writable(engine, context, *tab)) return fail(CommandError::invalid("palinsesto in sola lettura"));
    if (command.options) {
        NUV_TRY(check_view_hour(command.options->hour_from));
        NUV_TRY(check_view_hour(command.options->hour_to));
    }
    const std::optional<ChannelViews> folder = channel_folder(engine, tab->channel);
    if (!folder) return protocol::outcome::Done{};
    if (command.options) NUV_TRY(write_view_file(*folder, kGenerateViewFile, view_line(*command.options)));
    if (command.filters) {
        const std::vector<std::int64_t> ticks = merged_ticks(ticked_ids(folder), *command.filters);
        NUV_TRY(write_view_file(*folder, kFilterSelectionFile, fmt::format("{}", fmt::join(ticks, ";"))));
    }
    return protocol::outcome::Done{};
}

EngineResult<protocol::outcome::FilterSelections> handle(Engine& engine, const SessionContext& context,
                                                         const protocol::command::SaveFilterSelection& command) {
    const OpenSchedule* tab = NUV_TRY(owned_schedule(engine, context, command.sheet));
    if (!day_writable(engine, context, *tab)) return fail(CommandError::invalid("palinsesto in sola lettura"));
    const std::optional<SelectionsPlace> place = selections_place(engine, tab->channel);
    if (!place) return fail(CommandError::invalid("selezioni dei filtri senza la cartella condivisa"));
    const std::string name = NUV_TRY(selection_name(command.name));

    // A save makes the folder; a deletion finds none when it is missing.
    auto folder = open_selections(*place, command.filters.has_value());
    if (!folder) {
        if (!command.filters && config::missing(folder.error()))
            return fail(CommandError::invalid(fmt::format("la selezione {} non c'è", name)));
        return fail(CommandError::invalid(command.filters
                                              ? fmt::format("selezione {} non scritta: {}", name, folder.error().message())
                                              : fmt::format("selezione {} non cancellata: {}", name, folder.error().message())));
    }
    const std::string file = selection_file_name(selections_in(*folder), name);
    // The name checks above leave nothing that is not one plain name; were one missed, the
    // folder's descriptor refuses it, and nothing outside the folder is touched.
    if (command.filters) NUV_TRY(write_selection(*folder, file, name, *command.filters));
    else NUV_TRY(delete_selection(*folder, file, name));
    return protocol::outcome::FilterSelections{selections_in(*folder)};
}

}  // namespace nuv::engine
