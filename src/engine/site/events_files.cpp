/*
 * Turns a reference to an events file into a path, and builds, saves and removes the documents
 * stored there. A target first becomes a root and a list of pieces (pieces_of); checked_path then
 * tests each piece as a name and gives the path for messages, and only after that does place_of
 * open the real folder for a write or a removal. Saving an element without events removes its
 * file, so save_events_file hands that case to remove_events_file and reads its log lines back.
 * Errors are not thrown on but returned as log lines, and for a save also as failure texts.
 */
#include "engine/site/events_files.hpp"

#include "config/files.hpp"
#include "config/open_folder.hpp"
#include "domain/text.hpp"

#include <fmt/format.h>

#include <utility>

namespace nuv::engine {

namespace {

// The reason given when checked_path refuses a piece, worded alike for saves and removals.
constexpr std::string_view kNotPlainName = "not a plain file or folder name";

// Joins several lambdas into one visitor for std::visit. An alternative added to a variant without
// a lambda that accepts it stops the build instead of being passed over at run time.
template <class... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

// A file below a root: the root is trusted, every piece is text to check.
struct PathPieces {
    std::filesystem::path root;
    // In order from the root down: the last piece is the file name, those before it are folders.
    std::vector<std::string> pieces;
    // The root is a folder a record names (a source's metadata folder), which must not itself
    // be a link; otherwise it is the shared folder, the administrator's.
    bool named_root = false;
};

// "Data", then the channel's folder when there is a channel, then the rest.
PathPieces data_pieces(const Site& site, std::string_view channel, std::initializer_list<std::string> rest) {
    PathPieces path{site.shared_folder, {"Data"}, false};
    // An empty channel adds no piece: element 12 of table "T" lies in Data/Events/T/12.xml without
    // a channel and in Data/One/Events/T/12.xml for channel "One".
    if (!channel.empty()) path.pieces.emplace_back(channel);
    path.pieces.insert(path.pieces.end(), rest);
    return path;
}

// Only arranges the pieces and checks none of them, so the result must pass checked_path before it
// is used on disk. The name of a Path target is taken as it stands, while the other two kinds get
// ".xml" added.
PathPieces pieces_of(const Site& site, const EventsFileTarget& target) {
    return std::visit(
        Overloaded{
            [](const events_target::Path& file) { return PathPieces{file.folder, {file.name}, true}; },
            [&site](const events_target::Element& element) {
                return data_pieces(site, element.channel, {"Events", element.table, fmt::format("{}.xml", element.id)});
            },
            [&site](const events_target::Document& document) {
                return data_pieces(site, document.channel, {document.folder, document.name + ".xml"});
            },
        },
        target);
}

// Joins one piece at a time and gives none at the first that join_under refuses. The result serves
// as text and as the test of the names; the file itself is reached through place_of.
std::optional<std::filesystem::path> checked_path(const PathPieces& path) {
    std::filesystem::path joined = path.root;
    for (const std::string& piece : path.pieces) {
        std::optional<std::filesystem::path> next = config::join_under(joined, {piece});
        if (!next) return std::nullopt;
        joined = std::move(*next);
    }
    return joined;
}

// The folder that holds the file and its name, the root held open and every folder below it
// looked up with links refused (made first when `make`): a link planted in the shared folder
// takes no write or removal outside.
config::ConfigResult<config::FolderAndName> place_of(const PathPieces& path, bool make) {
    // The pieces become one relative text here, so a "/" inside a piece would count as a further
    // folder. Callers therefore run checked_path first and stop when it gives none.
    const std::string relative = domain::join_all(path.pieces, "/");
    if (!path.named_root) return config::parent_beneath(path.root, path.root / relative, make);
    const config::OpenFolder root = NUV_TRY(config::OpenFolder::open_named(path.root));
    return root.parent_of(relative, make);
}

config::ConfigResult<void> save_beneath(const PathPieces& path, const config::SettingsDoc& document) {
    // Missing folders on the way are made, so the first save for a new table or channel needs no
    // preparation.
    const config::FolderAndName place = NUV_TRY(place_of(path, true));
    return document.save(place.folder, place.name);
}

// The path as the text of a log line, also for pieces that were refused.
std::string shown_path(const PathPieces& path) {
    std::string text = path.root.string();
    for (const std::string& piece : path.pieces) {
        text += '/';
        text += piece;
    }
    return text;
}

}  // namespace

// Each lambda names the common return type because std::visit needs one type from all of them. The
// members are filled by position, and mostly with strings, so two in the wrong order would still
// compile and lead to another path. A named list's kind becomes its folder under "Data" or the
// channel's folder.
EventsFileTarget events_file_target(const catalog::EventsFileRef& file) {
    return std::visit(
        Overloaded{
            [](const catalog::file_ref::Path& image) -> EventsFileTarget {
                return events_target::Path{image.folder, image.name};
            },
            [](const catalog::file_ref::ElementEvents& events) -> EventsFileTarget {
                return events_target::Element{events.table, events.channel, events.id};
            },
            [](const catalog::file_ref::NamedList& list) -> EventsFileTarget {
                return events_target::Document{list.channel, list.kind, list.name};
            },
        },
        file);
}

// Keeps the order and any duplicates.
std::vector<EventsFileTarget> events_file_targets(std::span<const catalog::EventsFileRef> files) {
    std::vector<EventsFileTarget> targets;
    targets.reserve(files.size());
    for (const catalog::EventsFileRef& file : files) targets.push_back(events_file_target(file));
    return targets;
}

std::optional<std::filesystem::path> events_file_path(const Site& site, const EventsFileTarget& target) {
    return checked_path(pieces_of(site, target));
}

// For channel "One" and name "Clock" this is Data/One/Events/Clock/List.xml below the shared
// folder; none when the channel or the name is refused.
std::optional<std::filesystem::path> events_list_path(const Site& site, std::string_view channel,
                                                      std::string_view name) {
    return checked_path(data_pieces(site, channel, {"Events", std::string(name), "List.xml"}));
}

config::SettingsDoc build_automations_list(std::span<const AutomationListItem> automations) {
    config::SettingsDoc document;
    std::size_t row = 0;
    for (const AutomationListItem& automation : automations) {
        std::vector<config::SettingsSection::Pair> pairs = {{"ID", fmt::format("{}", automation.id)},
                                                            {"Name", automation.name}};
        // Counted up before use, so the first section is "Row1"; an empty list gives a document
        // without sections.
        document.add_section(config::SettingsSection(fmt::format("Row{}", ++row), std::move(pairs)));
    }
    return document;
}

// One "GENERAL" section with the description, then a section for each event in the order given.
// Events that are not enabled are written too, with their flag at 0.
config::SettingsDoc build_events_document(std::string_view description, std::span<const catalog::ElementEvent> events) {
    config::SettingsDoc document;
    document.add_section(config::SettingsSection("GENERAL", {{"Description", std::string(description)}}));
    std::size_t n = 0;
    for (const catalog::ElementEvent& event : events) {
        const auto number = [](std::int64_t value) { return fmt::format("{}", value); };
        // When off, "Hide" is written as an empty value, whereas "Enable" and "Loop" are written
        // as "0".
        std::vector<config::SettingsSection::Pair> pairs = {
            {"Enable", event.enable ? "1" : "0"},
            {"Hide", event.hide ? "1" : ""},
            {"Segment", number(event.segment)},
            {"Name", event.item},
            {"Destination", number(event.destination)},
            {"Reference", number(event.time_ref)},
            {"Start", number(event.start)},
            {"End", number(event.end)},
            {"Duration", number(event.duration)},
            {"Entry", number(event.enter)},
            {"Exit", number(event.exit)},
            {"Show", number(event.show)},
            {"Loop", event.loop ? "1" : "0"},
            {"Type", number(event.type)},
            {"PosX", number(event.x)},
            {"PosY", number(event.y)},
            {"Param", event.param},
        };
        // Numbered by position from 1 without gaps, so removing or moving an event renumbers those
        // after it.
        document.add_section(config::SettingsSection(fmt::format("Graphic-{}", ++n), std::move(pairs)));
    }
    return document;
}

// Writes an element's events file, or removes it when there are no events. The lines open with
// "Begin" and close with "End" whatever happens between; success shows as an empty failures list.
EventsFileSaved save_events_file(const Site& site, std::string_view table, std::int64_t id, std::string_view channel,
                                 std::string_view description, std::span<const catalog::ElementEvent> events) {
    const EventsFileTarget target = events_target::Element{std::string(table), std::string(channel), id};
    const PathPieces pieces = pieces_of(site, target);
    const std::optional<std::filesystem::path> path = checked_path(pieces);
    // A refused path is still shown in full, so the log tells which name was at fault.
    const std::string shown = path ? path->string() : shown_path(pieces);
    const std::string channel_text(channel);
    EventsFileSaved saved;
    saved.lines.push_back({channel_text, fmt::format("Begin save file Events {}", shown), 0});
    // Records a failure twice: as a log line with the channel, and as a shorter text without the
    // log's wording.
    const auto failed = [&](const std::string& reason) {
        saved.lines.push_back({channel_text, fmt::format("Error during save file Events {} : {}", shown, reason), catalog::kLogKindFailure});
        saved.failures.push_back(fmt::format("{}: {}", shown, reason));
    };
    // Asked before the path test because remove_events_file checks the path itself and reports a
    // refused one in its own lines.
    if (events.empty()) {
        for (catalog::LogEntry& line : remove_events_file(site, {&target, 1})) {
            // "Remove not executed : {path} : {reason}": the file and the reason.
            constexpr std::string_view prefix = "Remove not executed : ";
            // The prefix must match the wording in remove_events_file letter for letter, or a
            // failed removal would be logged but missing from the failures. Its 22 characters are
            // cut off, which leaves "{path} : {reason}". The text is read before the line is moved
            // from below.
            if (line.kind == catalog::kLogKindFailure && line.text.starts_with(prefix)) saved.failures.push_back(line.text.substr(prefix.size()));
            saved.lines.push_back(std::move(line));
        }
    } else if (!path) {
        failed(std::string(kNotPlainName));
    } else if (auto written = save_beneath(pieces, build_events_document(description, events)); !written) {
        failed(written.error().message());
    }
    saved.lines.push_back({channel_text, fmt::format("End save file Events {}", shown), 0});
    return saved;
}

// Handles the targets one by one, and a failure does not stop those that follow. Element targets
// are announced with a line even when their file turns out not to exist; the other kinds give
// lines only for failures.
std::vector<catalog::LogEntry> remove_events_file(const Site& site, std::span<const EventsFileTarget> targets) {
    std::vector<catalog::LogEntry> lines;
    for (const EventsFileTarget& target : targets) {
        const auto* element = std::get_if<events_target::Element>(&target);
        // Only Element targets give their lines a channel; those of other targets carry an empty
        // one.
        const std::string channel = element ? element->channel : std::string();
        const PathPieces pieces = pieces_of(site, target);
        const std::optional<std::filesystem::path> path = checked_path(pieces);
        const std::string shown = path ? path->string() : shown_path(pieces);
        if (element) lines.push_back({channel, fmt::format("Remove file Events : {}", shown), 0});
        if (!path) {
            lines.push_back({channel, fmt::format("Remove not executed : {} : {}", shown, kNotPlainName), catalog::kLogKindFailure});
            continue;
        }
        // unlinkat, not a removal of folders: an empty folder where the file belongs stays.
        auto place = place_of(pieces, false);
        if (!place && config::missing(place.error())) continue;  // not there: nothing to remove
        // An error in reaching the folder is passed on as the result of the removal, so one line
        // below reports both kinds of failure.
        const config::ConfigResult<void> removed = place ? place->folder.remove(place->name) : fail(place.error());
        if (removed) continue;
        lines.push_back({channel, fmt::format("Remove not executed : {} : {}", shown, removed.error().message()),
                         catalog::kLogKindFailure});
    }
    return lines;
}

}  // namespace nuv::engine
