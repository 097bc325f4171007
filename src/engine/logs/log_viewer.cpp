/*
 * Answers the viewer's two commands: the first lists machines and days, the second turns one day's
 * file into a titled table. Both start with log_source_folder, which checks the session's right to
 * the source, and then add the machine through day_log_folder; folders are opened through
 * open_shared_subfolder. A text log is cut into entries by text_log_rows and each entry into cells
 * by text_row, while the transmitted log goes to transmitted_rows. Nothing is kept between
 * commands, so each one checks and opens everything afresh. The order of the columns built in the
 * second command must match the order of the cells in the rows.
 */
#include "engine/logs/log_viewer.hpp"

#include "catalog/tables_and_channels.hpp"
#include "config/files.hpp"
#include "domain/date_time.hpp"
#include "domain/text.hpp"
#include "domain/value.hpp"
#include "engine/core/catalog_access.hpp"
#include "engine/core/sessions.hpp"
#include "engine/logs/log_sources.hpp"
#include "engine/logs/transmitted_log.hpp"
#include "engine/site/engine_log.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <limits>
#include <system_error>

namespace nuv::engine {

namespace logs {

namespace log_viewer {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// "hh:mm:ss.mmm " at the start of a line: the digits are checked, the separators are not.
bool starts_entry(std::string_view line) {
    // The size test comes first because index 12 must exist. "10:00:00.000 Start" passes; an
    // indented continuation line does not, and so stays with the entry before it.
    if (line.size() <= 12 || line[12] != ' ') return false;
    for (const std::size_t at : {0, 1, 3, 4, 6, 7, 9, 10, 11})
        if (!is_digit(line[at])) return false;
    return true;
}

// The date of a day file's name: eight digits read as "%Y%m%d", a point, "txt" in any case.
std::optional<domain::Date> day_of_file_name(std::string_view name) {
    if (name.size() != 12 || name[8] != '.' || !domain::equals_ascii_ci(name.substr(9), "txt")) return std::nullopt;
    // Needed before number(), which subtracts '0' from each character without checking it.
    for (std::size_t at = 0; at < 8; ++at)
        if (!is_digit(name[at])) return std::nullopt;
    const auto number = [&](std::size_t from, std::size_t count) {
        int value = 0;
        for (std::size_t at = from; at < from + count; ++at) value = value * 10 + (name[at] - '0');
        return value;
    };
    const int year = number(0, 4), month = number(4, 2), day = number(6, 2);
    // Eight digits need not be a date: "20240229.txt" passes, "20230229.txt" is refused here.
    if (!domain::is_valid_date(year, month, day)) return std::nullopt;
    return domain::Date{year, static_cast<std::uint8_t>(month), static_cast<std::uint8_t>(day)};
}

struct KindColours {
    std::int64_t kind;
    std::string_view back;
    std::string_view fore;
};

// The engine log's kinds (1 information, 2 insertion, 4 change, 7 removal, 8 failure).
constexpr KindColours kKindColours[] = {
    {1, "#d3d3d3", ""}, {2, "#ffffe0", ""}, {4, "#90ee90", ""}, {7, "#ffa07a", ""}, {8, "#ff0000", "#ffffff"},
};

protocol::PrintRowOut text_row(std::string_view record, bool engine_log) {
    std::string_view time;
    std::string text;
    if (record.size() >= 13 && record[12] == ' ') {
        time = record.substr(0, 12);
        text = std::string(domain::trim_white_space(record.substr(12)));
    } else {
        text = std::string(record);
    }
    protocol::PrintRowOut row;
    row.cells.reserve(engine_log ? 3 : 2);
    row.cells.emplace_back(time);
    if (engine_log) {
        // The tags are taken out of the text before the description is made from it, so they are
        // not shown twice. In other logs they stay in the text, as nothing there reads them.
        const std::optional<std::string> kind_tag = take_log_tag(text, "Type");
        // A missing tag and an unreadable number both become 0, which no table entry has, so the
        // row keeps its default colours.
        const std::int64_t kind =
            kind_tag ? domain::parse_i64_exact(domain::trim_white_space(*kind_tag)).value_or(0) : 0;
        row.cells.push_back(take_log_tag(text, "Channel").value_or(""));
        for (const KindColours& colours : kKindColours)
            if (colours.kind == kind) {
                row.back = colours.back;
                row.fore = colours.fore;
            }
    }
    const std::string_view description = domain::trim_white_space_start(text);
    // The description is a view into text, so the distance between the two pointers is the number
    // of leading characters to drop. The view must not be used after the erase.
    text.erase(0, static_cast<std::size_t>(description.data() - text.data()));
    row.cells.push_back(std::move(text));
    return row;
}

protocol::PrintColumnOut column(const catalog::TablesAndChannels& catalog, std::string_view caption,
                                std::uint32_t width) {
    // The last field is the one transmitted_columns fills from its "right" flag; the columns made
    // here leave it off.
    return {catalog.translate(caption), width, false};
}

// "Channel A" for the session's channel: the caption the channel selector shows for it,
// else the code itself.
std::string channel_caption(const Engine& engine, std::string_view channel) {
    for (const catalog::ChannelChoice& choice : tables(engine).channel_choices())
        if (domain::equals_ascii_ci(choice.code, channel)) return choice.label;
    return std::string(channel);
}

// Empty, holding a separator or starting with '.': a name that could leave the log folders
// or name a hidden one. join_under refuses the rest.
bool plain_machine_name(std::string_view machine) {
    return !machine.empty() && machine.find_first_of("/\\") == std::string_view::npos && !machine.starts_with('.');
}

}  // namespace

}  // namespace log_viewer

std::optional<config::OpenFolder> open_shared_subfolder(const std::filesystem::path& shared_folder,
                                                        const std::filesystem::path& folder) {
    // The folder is opened by its path relative to the root: with /srv/st as the shared folder,
    // /srv/st/Log/A is asked for as "Log/A". lexically_relative compares the paths as text only,
    // so the folder must have been built from this same shared_folder value.
    auto root = config::OpenFolder::open_root(shared_folder);
    if (!root) return std::nullopt;
    auto opened = root->folder(folder.lexically_relative(shared_folder).generic_string());
    if (!opened) return std::nullopt;
    return std::move(*opened);
}

std::vector<std::string> list_subfolders(const config::OpenFolder& folder) {
    std::vector<std::string> names;
    auto entries = folder.entries();
    if (!entries) return names;
    for (config::FolderEntry& entry : *entries)
        if (entry.kind == config::FolderEntry::Kind::Folder && domain::is_valid_utf8(entry.name))
            names.push_back(std::move(entry.name));
    domain::sort_by_lower_case(names);
    return names;
}

std::vector<domain::Date> list_log_days(const config::OpenFolder& folder) {
    std::vector<domain::Date> days;
    auto entries = folder.entries();
    if (!entries) return days;
    // Two names can give the same day, such as "20240301.txt" and "20240301.TXT"; repeats and
    // order are left to the caller, which sorts and removes them.
    for (const config::FolderEntry& entry : *entries)
        if (const auto day = log_viewer::day_of_file_name(entry.name)) days.push_back(*day);
    return days;
}

std::optional<std::string> take_log_tag(std::string& line, std::string_view name) {
    // Searched in place: a day's log takes this twice a line.
    const std::string_view text = line;
    // With the name "type", "(Type:8) Disk" has its value at index 6 and its ')' at 7, so the tag
    // is "8" and the line becomes " Disk". A '(' that opens something else is passed over and the
    // search goes on from the next one.
    for (std::size_t start = text.find('('); start != std::string_view::npos; start = text.find('(', start + 1)) {
        const std::string_view after = text.substr(start + 1);
        // The size test protects the read of after[name.size()]. Requiring ':' exactly there keeps
        // "(Types:8)" from matching "Type".
        if (after.size() <= name.size() || after[name.size()] != ':' ||
            !domain::equals_ascii_ci(after.substr(0, name.size()), name))
            continue;
        const std::size_t value = start + 1 + name.size() + 1;
        const std::size_t close = text.find(')', value);
        // No later '(' can help: with no ')' from here to the end, a later tag would be unclosed
        // too.
        if (close == std::string_view::npos) return std::nullopt;
        // Copied before the erase, which shifts the characters that the view text looks at.
        std::string tag(text.substr(value, close - value));
        line.erase(start, close + 1 - start);
        return tag;
    }
    return std::nullopt;
}

std::vector<protocol::PrintRowOut> text_log_rows(std::string_view text, bool engine_log) {
    std::vector<protocol::PrintRowOut> rows;
    // Each row takes at least one line, so the number of line ends plus one is enough room for all
    // rows.
    rows.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
    std::string record;
    bool open = false;
    // Blank lines after an entry were added to it as line ends; they are dropped here, while blank
    // lines inside an entry stay.
    const auto close_record = [&] {
        while (record.ends_with('\n')) record.pop_back();
        rows.push_back(log_viewer::text_row(record, engine_log));
        record.clear();
        open = false;
    };
    // The lines "10:00:00.000 A", "  at x", "" and "10:00:01.000 B" give two rows, the first with
    // the description "A" and "  at x" on two lines. A last line without a line end is taken
    // whole.
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.ends_with('\r')) line.remove_suffix(1);
        // Only a time stamp ends an entry. At the start of the text a line without one opens an
        // entry of its own, so it is not lost.
        if (open && log_viewer::starts_entry(line)) close_record();
        if (!open) {
            if (line.empty()) continue;
            open = true;
            record.assign(line);
        } else {
            record += '\n';
            record += line;
        }
    }
    // The last entry has no time stamp after it to close it.
    if (open) close_record();
    return rows;
}

std::optional<DayLogText> read_day_log(const config::OpenFolder& folder, std::string_view name,
                                       std::uint64_t max_bytes) {
    auto opened = folder.open_file(name);
    // Two ways to have no file: the opening failed, or it succeeded and gave nothing. Both read as
    // none.
    if (!opened || !*opened) return std::nullopt;
    auto read = (*opened)->read_end(max_bytes);
    if (!read) return std::nullopt;
    config::FileEnd& end = *read;
    // The part before the first line end is the end of a line whose start was left out.
    if (end.cut) {
        // Done on the bytes before decoding: the cut may fall inside a multi-byte UTF-8 character,
        // and the rest of that character goes away with the broken line. If there is no line end
        // at all, nothing is left but the cut flag.
        const std::size_t line_end = end.bytes.find('\n');
        end.bytes.erase(0, line_end == std::string::npos ? end.bytes.size() : line_end + 1);
    }
    return DayLogText{decode_utf8_or_cp1252(std::move(end.bytes)), end.cut};
}

}  // namespace logs

EngineResult<protocol::LogDaysOut> handle(Engine& engine, const SessionContext& context,
                                          const protocol::command::LogDays& command) {
    const LogFolder source = NUV_TRY(log_source_folder(engine, context, command.source, command.date.year));
    const std::filesystem::path& shared = engine.start.site->shared_folder;  // present: the source resolved
    const auto subfolders = [&](const std::filesystem::path& folder) {
        const std::optional<config::OpenFolder> opened = logs::open_shared_subfolder(shared, folder);
        return opened ? logs::list_subfolders(*opened) : std::vector<std::string>();
    };
    protocol::LogDaysOut out;
    out.machines = subfolders(source.folder);
    // The machine stays unset and the days empty; this is a reply, not an error.
    if (out.machines.empty()) return out;
    // Gives the name as the folder spells it, so a request for "pc-01" goes on as "PC-01". The
    // pointer looks into out.machines, which must not change while it is in use.
    const auto listed = [&](std::string_view name) -> const std::string* {
        for (const std::string& machine : out.machines)
            if (domain::equals_ascii_ci(machine, name)) return &machine;
        return nullptr;
    };
    // A machine that is not listed falls through to the next choice instead of failing.
    const std::string* chosen = command.machine ? listed(*command.machine) : nullptr;
    if (!chosen) chosen = listed(source.computer);
    if (!chosen) chosen = &out.machines.front();
    out.machine = *chosen;
    // A year whose folder cannot be named or opened simply adds no days.
    const auto add_days = [&](std::int32_t year) {
        if (const auto folder = day_log_folder(source.folder, *out.machine, command.source, year)) {
            if (const auto opened = logs::open_shared_subfolder(shared, *folder)) {
                const std::vector<domain::Date> days = logs::list_log_days(*opened);
                out.days.insert(out.days.end(), days.begin(), days.end());
            }
        }
    };
    if (command.source == protocol::LogSource::RastoTransmitted) {
        // Every year folder of the machine, whatever the year asked.
        if (const auto machine_folder = config::join_under(source.folder, {*out.machine}))
            for (const std::string& name : subfolders(*machine_folder)) {
                const std::optional<std::int64_t> year = domain::parse_i64_exact(name);
                // Checked before the cast, which would otherwise turn a huge folder name into some
                // other year.
                if (year && *year >= std::numeric_limits<std::int32_t>::min() && *year <= std::numeric_limits<std::int32_t>::max())
                    add_days(static_cast<std::int32_t>(*year));
            }
    } else {
        add_days(command.date.year);
    }
    // unique removes only neighbours that are equal, so the sort must come first.
    std::sort(out.days.begin(), out.days.end());
    out.days.erase(std::unique(out.days.begin(), out.days.end()), out.days.end());
    return out;
}

EngineResult<protocol::LogReadOut> handle(Engine& engine, const SessionContext& context,
                                          const protocol::command::LogRead& command) {
    const LogFolder source = NUV_TRY(log_source_folder(engine, context, command.source, command.date.year));
    // The machine is the client's text and is not compared with the listed folders. Empty text,
    // ".." and "a/b" are refused by name before a path is made of them.
    const std::optional<std::filesystem::path> folder =
        logs::log_viewer::plain_machine_name(command.machine)
            ? day_log_folder(source.folder, command.machine, command.source, command.date.year)
            : std::nullopt;
    if (!folder) return fail(CommandError::invalid("computer non valido"));
    const catalog::TablesAndChannels& catalog = tables(engine);

    protocol::LogReadOut out;
    // Without translations this reads "Log : Ras-T Playout (Details) - Channel A (05/03/2024
    // PC-01)".
    out.title = fmt::format("{} : {} - {} ({} {})", catalog.translate("Log"), log_source_caption(engine, command.source),
                            logs::log_viewer::channel_caption(engine, context.channel),
                            domain::format_date_pattern(command.date, "%d/%m/%Y"), command.machine);
    out.folder = folder->string();
    std::optional<logs::DayLogText> read;
    if (const auto opened = logs::open_shared_subfolder(engine.start.site->shared_folder, *folder))
        read = logs::read_day_log(*opened, domain::format_date_pattern(command.date, "%Y%m%d") + ".txt");
    // With no file the title, folder and columns are still filled in, and the text below is empty.
    out.found = read.has_value();
    out.columns.push_back(logs::log_viewer::column(catalog, "Hour", 110));

    const std::string_view text = read ? std::string_view(read->text) : std::string_view();
    if (command.source == protocol::LogSource::RastoTransmitted) {
        // Resolved again here because the rows need the channel's length format; a failure ends
        // the command with its error.
        const catalog::ResolvedChannel channel = NUV_TRY(resolve_channel(engine, context.channel));
        const std::vector<protocol::PrintColumnOut> columns = logs::transmitted_columns(catalog);
        out.columns.insert(out.columns.end(), columns.begin(), columns.end());
        out.rows = logs::transmitted_rows(catalog, text, channel.length_format);
    } else {
        const bool engine_log = command.source == protocol::LogSource::Velmo;
        if (engine_log) out.columns.push_back(logs::log_viewer::column(catalog, "Channel", 120));
        // Taken before the description column is added, so it is that column's index: 2 for the
        // engine log, 1 for the other text logs.
        out.details = out.columns.size();
        out.columns.push_back(logs::log_viewer::column(catalog, "Description", 900));
        out.rows = logs::text_log_rows(text, engine_log);
    }
    if (read && read->cut) {
        // Said in the column that shows a line's text, so that the note reads where the rows do.
        protocol::PrintRowOut note;
        // The note needs a cell for every column. The transmitted log leaves details unset, and
        // index 1 is then its "Description", right after "Hour".
        note.cells.resize(out.columns.size());
        note.cells[out.details.value_or(1)] = std::string(logs::kCutLogNote);
        out.rows.insert(out.rows.begin(), std::move(note));
    }
    return out;
}

}  // namespace nuv::engine
