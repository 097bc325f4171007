/*
 * Reads and edits the lists behind a device manager tab: tags in one form, schedule rows in the
 * other. An edit gets its tab from dev_list_writable, changes a copy of the tab's list and writes
 * the complete copy to the list's file, so an edit refused half way leaves file and tab as they
 * were. Tag edits write through write_dev_list, schedule edits call write_schedule themselves.
 * Only after a successful write come the refresh of the tab, after_write and, for pasting and
 * deleting, the engine log lines.
 */
#include "engine/devmgr/dev_edits.hpp"

#include "catalog/tables_and_channels.hpp"
#include "domain/date.hpp"
#include "domain/date_time.hpp"
#include "domain/text.hpp"
#include "engine/core/after_write.hpp"
#include "engine/core/catalog_access.hpp"
#include "engine/core/identifiers.hpp"
#include "engine/core/sessions.hpp"
#include "engine/devmgr/dev_tabs.hpp"
#include "engine/devmgr/state.hpp"
#include "engine/site/engine_log.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>
#include <tuple>

namespace nuv::engine {

using config::devmgr::DevListKind;
using config::devmgr::ScheduleRow;
using config::devmgr::Tag;

namespace {

CommandError invalid(std::string reason) { return CommandError::invalid(std::move(reason)); }

CommandError shared_folder_missing() { return invalid("cartella condivisa non configurata"); }

// The file of the tab's list; "nessun Device Manager" when its instance cannot name one.
EngineResult<std::filesystem::path> list_path(const Engine& engine, const DevMgrTab& tab) {
    // The site is read here without a check, so callers must have refused a missing
    // engine.start.site first.
    const std::optional<std::filesystem::path> path =
        tab.manager ? config::devmgr_file_path(engine.start.site->shared_folder, tab.kind,
                                               {tab.manager->computer, tab.manager->suffix})
                    : std::nullopt;
    if (!path) return fail(invalid("nessun Device Manager"));
    return *path;
}

CommandError write_failed(const std::filesystem::path& path, const config::ConfigError& error) {
    return invalid(fmt::format("{}: {}", path.string(), error.message()));
}

// A serial command as the device expects it: numbers separated by blanks, each with at most
// one leading "+", decimal up to 255 in BYTE mode, hexadecimal up to FF in HEX mode. Any
// other mode sends the text as it is.
bool valid_serial_command(std::string_view mode, std::string_view command) {
    // The two modes share one loop and differ only in the base, 16 or 10, and in the digits let
    // through.
    const bool hex = mode == "HEX";
    if (!hex && mode != "BYTE") return true;
    for (std::string_view piece : domain::split_all(command, ' ')) {
        // Several blanks in a row give empty pieces, which count as nothing; an empty command
        // therefore passes.
        if (piece.empty()) continue;
        if (piece.front() == '+') piece.remove_prefix(1);
        // A "+" with no digits after it is refused, while "+12" goes on as 12.
        if (piece.empty()) return false;
        unsigned value = 0;
        for (const char c : piece) {
            const int digit = domain::hex_digit(c);
            if (digit < 0 || digit >= (hex ? 16 : 10)) return false;
            value = value * (hex ? 16 : 10) + static_cast<unsigned>(digit);
            // Tested after every digit, so the value stays small however long the piece is: "256"
            // goes 2, 25, 256 and fails at the last digit, while "0255" passes.
            if (value > 255) return false;
        }
    }
    return true;
}

// The hour HHMMSS of a schedule row: at most 23:59:59, minutes and seconds below 60.
bool valid_hour(std::int64_t hour) {
    // The number is taken apart by its decimal digits: 235959 passes, 126000 fails because (126000
    // / 100) % 100 is 60, and 240000 exceeds the upper bound.
    return hour >= 0 && hour % 100 <= 59 && hour <= 239'999 && (hour / 100) % 100 <= 59;
}

// One flag for each day of the week: exactly seven characters, each "0" or "1".
bool valid_days(std::string_view days) {
    return days.size() == 7 && std::all_of(days.begin(), days.end(), [](char c) { return c == '0' || c == '1'; });
}

// The commands of the default commands file that the row names, ordered by their lower-cased
// descriptions: (ids joined by "+", descriptions joined by "+"). Unknown ids drop out.
std::pair<std::string, std::string> row_commands(const std::filesystem::path& shared, std::string_view tag) {
    const std::vector<std::string_view> wanted = domain::split_all(tag, '+');
    std::vector<std::pair<std::string, std::string>> named;
    // The loop runs over the file's commands, not over the wanted ids, so an id named twice in the
    // row does not make a command come out twice.
    for (auto& command : config::devmgr::read_tag_ids(shared))
        if (std::find(wanted.begin(), wanted.end(), command.first) != wanted.end()) named.push_back(std::move(command));
    // Sorting pairs of lowered text and index keeps the original spelling for the result. With a =
    // "News" and b = "jingle", the tag "a+b" returns as "b+a" with the title "jingle+News".
    std::vector<std::pair<std::string, std::size_t>> order;
    for (std::size_t i = 0; i < named.size(); ++i) order.emplace_back(domain::to_lower_unicode(named[i].second), i);
    // Descriptions that differ only in letter case compare equal here and stay in the order of the
    // file.
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> ids;
    std::vector<std::string> titles;
    for (const auto& [lower, i] : order) {
        ids.push_back(named[i].first);
        titles.push_back(named[i].second);
    }
    return {domain::join_all(ids, "+"), domain::join_all(titles, "+")};
}

// Each step checked against the tab's devices: a known device's kind decides; a step whose
// device is unknown passes only with what the file held for it.
EngineResult<void> check_steps(const DevMgrTab& tab, const Tag& tag) {
    for (const config::devmgr::TagDetail& step : tag.details) {
        const auto device = std::find_if(tab.devices.begin(), tab.devices.end(), [&](const auto& candidate) {
            return domain::equals_ascii_ci(candidate.key, step.key);
        });
        if (device == tab.devices.end() || !device->kind) {
            // With raw text from the file the step is kept unchecked, so a list that names a
            // device now gone can still be saved; a new step for such a device is refused.
            if (step.raw.empty()) return fail(invalid(fmt::format("dispositivo {} non trovato", step.key)));
            continue;
        }
        // Only serial steps have a text to check; steps for other kinds of device pass as soon as
        // the device is known.
        if (*device->kind == config::devmgr::DeviceKind::Serial &&
            !valid_serial_command(step.serial_mode, step.serial_command))
            return fail(invalid("Comando seriale errato: valori da 0 a 255 separati da spazi"));
    }
    return {};
}

// The comparison is exact, so letter case counts.
bool described_as(const Tag& tag, std::string_view description) { return tag.description == description; }

// A pasted step names the device of the tab's instance that has the description of the
// device it named, when there is one; otherwise it keeps its key.
void move_steps_to_instance(const DevMgrTab& tab, Tag& tag) {
    if (tab.devices.empty() || !tab.manager) return;
    for (config::devmgr::TagDetail& step : tag.details) {
        // The first search finds the device the step was copied with, the second its namesake on
        // the tab's own computer and suffix. A step for "Mixer" on another instance thus ends up
        // on the local "Mixer", if there is one.
        const auto named = std::find_if(tab.devices.begin(), tab.devices.end(),
                                        [&](const auto& device) { return device.key == step.key; });
        if (named == tab.devices.end()) continue;
        const auto local = std::find_if(tab.devices.begin(), tab.devices.end(), [&](const auto& device) {
            return device.computer == tab.manager->computer && device.suffix == tab.manager->suffix &&
                   device.description == named->description;
        });
        if (local != tab.devices.end()) step.key = local->key;
    }
}

std::string translated_title(Engine& engine, DevListKind kind) {
    return tables(engine).translate(dev_list_title(kind));
}

}  // namespace

// A "+" becomes a blank because row_commands joins descriptions with that sign. Trimming comes
// second, so "+News+" gives "News" and a lone "+" gives an empty text, which the save handlers
// refuse.
std::string clean_description(std::string_view description) {
    std::string text(description);
    std::replace(text.begin(), text.end(), '+', ' ');
    return std::string(domain::trim_white_space(text));
}

// The gate before every edit: the tab must exist, be unlocked and not read-only, the session needs
// full access to the list's table, and an instance must be chosen. Callers may therefore rely on
// tab->manager being set. The pointer is to the engine's own tab, so what is needed after a
// refresh should be copied first.
EngineResult<DevMgrTab*> dev_list_writable(Engine& engine, const SessionContext& context, std::uint64_t grid) {
    DevMgrTab* tab = NUV_TRY(dev_mgr_tab(engine, grid));
    if (tab->locked_by) return fail(invalid(fmt::format("lista bloccata da {}: sola lettura", *tab->locked_by)));
    if (tab->read_only || has_right(engine, context, dev_list_table(tab->kind)) != Access::Full)
        return fail(invalid("lista in sola lettura"));
    if (!tab->manager) return fail(invalid("nessun Device Manager"));
    return tab;
}

// Replaces the whole list: a tag missing from the given vector is gone from the file. The caller
// passes a vector of its own, not the tab's, since the tab is refreshed before this returns. The
// missing site is refused first because list_path reads it.
EngineResult<void> write_dev_list(Engine& engine, const SessionContext& context, std::uint64_t grid,
                                  const std::vector<Tag>& tags) {
    if (!engine.start.site) return fail(shared_folder_missing());
    DevMgrTab* tab = NUV_TRY(dev_list_writable(engine, context, grid));
    const std::filesystem::path path = NUV_TRY(list_path(engine, *tab));
    const std::vector<config::devmgr::Device>& devices = tab->devices;
    // The writer asks for the kind of each device by key, answered from the tab's devices. A
    // failure returns here, before the refresh, so the tab keeps showing the former list.
    if (auto written = config::devmgr::write_commands(
            engine.start.site->shared_folder, path, tags,
            [&](std::string_view key) { return device_kind_of_key(devices, key); });
        !written)
        return fail(write_failed(path, written.error()));
    // Copied before the refresh, so that after_write takes nothing from the tab afterwards. The
    // results of both calls are dropped: the file is already written, and the edit counts as done.
    const DevListKind kind = tab->kind;
    (void)refresh_dev_list(engine, grid);
    (void)after_write(engine, context, dev_list_table(kind), WriteKind::document);
    return {};
}

// Without a site there is nowhere to log, and the line is dropped silently.
void log_dev_line(Engine& engine, const SessionContext& context, const std::string& text) {
    if (!engine.start.site) return;
    append_log_entry(*engine.start.site, domain::local_now(), context.user, catalog::LogEntry{"", text, 0});
}

EngineResult<protocol::outcome::DevTags> handle(Engine& engine, const SessionContext&,
                                                const protocol::command::DevTags& command) {
    const DevMgrTab* tab = NUV_TRY(dev_mgr_tab(engine, command.grid));
    protocol::outcome::DevTags out;
    // Without ids every tag is returned; an empty list of ids returns none. The answer follows the
    // order of the tab, and unknown ids are passed over.
    for (const Tag& tag : tab->tags)
        if (!command.ids || std::find(command.ids->begin(), command.ids->end(), tag.id) != command.ids->end())
            out.tags.push_back(tag);
    return out;
}

EngineResult<protocol::outcome::DevSaved> handle(Engine& engine, const SessionContext& context,
                                                 const protocol::command::SaveDevTag& command) {
    const DevMgrTab* tab = NUV_TRY(dev_list_writable(engine, context, command.grid));
    if (tab->kind == DevListKind::Schedule) return fail(invalid("la schedulazione ha le sue righe"));
    Tag tag = command.tag;
    tag.description = clean_description(tag.description);
    if (tag.description.empty()) return fail(invalid("Inserisci la descrizione"));
    // The duplicate check ignores letter case but skips the tag with the same id, so changing
    // "news" to "News" on one tag is allowed.
    const std::string lower = domain::to_lower_unicode(tag.description);
    for (const Tag& other : tab->tags)
        if (other.id != tag.id && domain::to_lower_unicode(other.description) == lower)
            return fail(invalid("Descrizione già inserita"));
    // Only a routing list keeps this field; for the other kinds whatever was sent is cleared.
    if (tab->kind != DevListKind::Routing) tag.execute_tag.clear();
    NUV_TRY(check_steps(*tab, tag));

    std::vector<Tag> tags = tab->tags;
    const auto same = std::find_if(tags.begin(), tags.end(), [&](const Tag& other) { return other.id == tag.id; });
    // An id no longer in the list, for example of a tag deleted meanwhile, is treated like an
    // empty one: the tag is appended under a fresh id, not refused.
    if (!tag.id.empty() && same != tags.end()) {
        *same = tag;
    } else {
        tag.id = random_hex_id();
        tags.push_back(tag);
    }
    NUV_TRY(write_dev_list(engine, context, command.grid, tags));
    // The caller needs this id for a new tag, as it was made up here.
    return protocol::outcome::DevSaved{tag.id, {}};
}

EngineResult<protocol::outcome::DevSaved> handle(Engine& engine, const SessionContext& context,
                                                 const protocol::command::PasteDevTags& command) {
    const DevMgrTab* tab = NUV_TRY(dev_list_writable(engine, context, command.grid));
    if (tab->kind == DevListKind::Schedule) return fail(invalid("la schedulazione non si incolla"));
    const std::string title = translated_title(engine, tab->kind);
    // Each pasted tag joins this working copy at once, so later items are compared with earlier
    // ones too: two items called "Jingle" pasted into an empty list become "Jingle" and "Jingle
    // (2)".
    std::vector<Tag> tags = tab->tags;
    std::vector<std::string> lines;
    std::string last_id;
    for (const protocol::PasteTag& item : command.items) {
        const std::string& sent = item.tag.description;
        Tag tag = item.tag;
        tag.description = clean_description(sent);
        const auto same = std::find_if(tags.begin(), tags.end(),
                                       [&](const Tag& other) { return described_as(other, tag.description); });
        if (same == tags.end()) {
            lines.push_back(fmt::format("Copy tag {} : {}", title, sent));
        } else if (item.mode == "overwrite") {
            // The replaced tag is removed and the pasted one appended below, so it moves to the
            // end of the list and gets a new id.
            tags.erase(same);
            lines.push_back(fmt::format("Overwrite tag {} : {}", title, sent));
        } else {
            std::string candidate;
            // The first free number from 2 upwards is taken: with "Jingle" and "Jingle (2)"
            // present, the paste becomes "Jingle (3)". The list is finite, so the loop ends.
            for (std::uint64_t n = 2;; ++n) {
                candidate = fmt::format("{} ({})", tag.description, n);
                if (std::none_of(tags.begin(), tags.end(), [&](const Tag& other) { return described_as(other, candidate); }))
                    break;
            }
            tag.description = candidate;
            lines.push_back(fmt::format("Copy tag (A) {} from {} to {}", title, sent, candidate));
        }
        // The id that was sent is replaced, so a tag pasted into its own list does not share an id
        // with its source.
        tag.id = random_hex_id();
        move_steps_to_instance(*tab, tag);
        if (tab->kind != DevListKind::Routing) tag.execute_tag.clear();
        last_id = tag.id;
        tags.push_back(std::move(tag));
    }
    // All items are written in one go. If that fails, none is pasted and the collected lines are
    // not logged.
    NUV_TRY(write_dev_list(engine, context, command.grid, tags));
    for (const std::string& line : lines) log_dev_line(engine, context, line);
    return protocol::outcome::DevSaved{last_id, {}};
}

EngineResult<protocol::outcome::DevSchedule> handle(Engine& engine, const SessionContext&,
                                                    const protocol::command::DevSchedule& command) {
    const DevMgrTab* tab = NUV_TRY(dev_mgr_tab(engine, command.grid));
    const auto found = std::find_if(tab->rows.begin(), tab->rows.end(),
                                    [&](const ScheduleRow& row) { return row.id == command.id; });
    if (found == tab->rows.end()) return fail(invalid("riga non trovata (forse cancellata)"));
    return protocol::outcome::DevSchedule{*found};
}

EngineResult<protocol::outcome::DevSaved> handle(Engine& engine, const SessionContext& context,
                                                 const protocol::command::SaveDevSchedule& command) {
    if (!engine.start.site) return fail(shared_folder_missing());
    const DevMgrTab* tab = NUV_TRY(dev_list_writable(engine, context, command.grid));
    if (tab->kind != DevListKind::Schedule) return fail(invalid("la lista non è la schedulazione"));
    ScheduleRow row = command.row;
    row.description = clean_description(row.description);
    if (row.description.empty()) return fail(invalid("Inserisci la descrizione"));
    const std::string lower = domain::to_lower_unicode(row.description);
    for (const ScheduleRow& other : tab->rows)
        if (other.id != row.id && domain::to_lower_unicode(other.description) == lower)
            return fail(invalid("Descrizione già inserita"));
    // Both dates are required; equal dates pass the next check and give a schedule of a single
    // day.
    const std::optional<domain::Date> start = domain::read_compact_date(row.date_start);
    const std::optional<domain::Date> end = domain::read_compact_date(row.date_end);
    if (!start || !end) return fail(invalid("Date di inizio e fine non valide"));
    if (*start > *end) return fail(invalid("Inizio non può essere maggiore di Fine"));
    if (!valid_hour(row.hour)) return fail(invalid("Il formato dell'ora deve essere HH:MM:SS"));
    if (!valid_days(row.days)) return fail(invalid("giorni non validi"));
    // Ids and title are both rebuilt from the commands file, so a title sent by the client is
    // overwritten. If none of the ids is known, both come out empty. The function returns strings
    // of its own, so reading row.tag and then assigning to it is fine.
    std::tie(row.tag, row.tag_title) = row_commands(engine.start.site->shared_folder, row.tag);

    std::vector<ScheduleRow> rows = tab->rows;
    const auto same =
        std::find_if(rows.begin(), rows.end(), [&](const ScheduleRow& other) { return other.id == row.id; });
    // As with tags, a row whose id is not found is added as a new one.
    if (!row.id.empty() && same != rows.end()) {
        *same = row;
    } else {
        row.id = random_hex_id();
        rows.push_back(row);
    }
    const std::filesystem::path path = NUV_TRY(list_path(engine, *tab));
    if (auto written = config::devmgr::write_schedule(engine.start.site->shared_folder, path, rows); !written)
        return fail(write_failed(path, written.error()));
    (void)refresh_dev_list(engine, command.grid);
    (void)after_write(engine, context, "tag_schedule", WriteKind::document);
    return protocol::outcome::DevSaved{row.id, {}};
}

// Ids that match no row are ignored and missing from the answer, which lists only what was
// removed. The list is written even when nothing matched.
EngineResult<protocol::Deleted> delete_dev_list_rows(Engine& engine, const SessionContext& context,
                                                     std::uint64_t grid, std::span<const domain::Value> ids) {
    if (!engine.start.site) return fail(shared_folder_missing());
    const DevMgrTab* tab = NUV_TRY(dev_list_writable(engine, context, grid));
    const std::string title = translated_title(engine, tab->kind);
    std::vector<std::string> chosen;
    for (const domain::Value& id : ids) chosen.push_back(id.to_text());
    const auto is_chosen = [&](const std::string& id) {
        return std::find(chosen.begin(), chosen.end(), id) != chosen.end();
    };

    protocol::Deleted out;
    std::vector<std::string> lines;
    // Records one removal twice, for the answer and for the log, while the description is still at
    // hand.
    const auto note = [&](const std::string& id, const std::string& description) {
        out.deleted.push_back(domain::Value::text(id));
        lines.push_back(fmt::format("Remove tag {} : {} [ID = {}]", title, description, id));
    };
    // The schedule has its own rows and writer, so it repeats here the write, refresh and
    // after_write that write_dev_list does for tags.
    if (tab->kind == DevListKind::Schedule) {
        std::vector<ScheduleRow> rows;
        for (const ScheduleRow& row : tab->rows) {
            if (is_chosen(row.id)) note(row.id, row.description);
            else rows.push_back(row);
        }
        const std::filesystem::path path = NUV_TRY(list_path(engine, *tab));
        if (auto written = config::devmgr::write_schedule(engine.start.site->shared_folder, path, rows); !written)
            return fail(write_failed(path, written.error()));
        (void)refresh_dev_list(engine, grid);
        (void)after_write(engine, context, "tag_schedule", WriteKind::document);
    } else {
        std::vector<Tag> tags;
        for (const Tag& tag : tab->tags) {
            if (is_chosen(tag.id)) note(tag.id, tag.description);
            else tags.push_back(tag);
        }
        NUV_TRY(write_dev_list(engine, context, grid, tags));
    }
    // Reached only after a successful write, so the log never reports a removal that did not get
    // into the file.
    for (const std::string& line : lines) log_dev_line(engine, context, line);
    return out;
}

}  // namespace nuv::engine
