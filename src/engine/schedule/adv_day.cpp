/*
 * Connects a day's playlist with the advertising lists kept as one XML document per date. The
 * documents are read into break lists, completed with the catalog's data on their spots, and
 * extended with the next date's spots when the broadcast day starts after midnight. Those lists
 * then serve two edits of an open day: merging the commercials into its rows, and refreshing the
 * lengths of breaks and clock events. A separate path takes the entries listed for the day's
 * fixed-time breaks and creates the commercials the catalog lacks. Unreadable documents count as
 * empty.
 */
#include "engine/schedule/adv_day.hpp"

#include "catalog/daily/daily_row.hpp"
#include "catalog/elements/element_records.hpp"
#include "catalog/elements_and_sheets.hpp"
#include "catalog/daily_playlists.hpp"
#include "catalog/tables/row_readers.hpp"
#include "catalog/tables/table_traits.hpp"
#include "catalog/tables_and_channels.hpp"
#include "config/files.hpp"
#include "config/open_folder.hpp"
#include "config/settings_doc.hpp"
#include "domain/date_time.hpp"
#include "domain/text.hpp"
#include "domain/value.hpp"
#include "engine/core/after_write.hpp"
#include "engine/core/catalog_access.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/record_locks.hpp"
#include "engine/schedule/adv_files.hpp"
#include "engine/schedule/commercials_export.hpp"
#include "engine/schedule/commercial_source.hpp"
#include "engine/schedule/schedule_services.hpp"
#include "engine/schedule/state.hpp"
#include "engine/site/engine_log.hpp"
#include "schedule/advupdate/break_lengths.hpp"
#include "schedule/advupdate/commercial_merge.hpp"
#include "schedule/daily/daily_model.hpp"
#include "schedule/notes/note_fields.hpp"

#include <fmt/format.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <span>
#include <string>
#include <utility>

namespace nuv::engine::advsched {

namespace {

namespace advupdate = schedule::advupdate;
namespace daily = schedule::daily;
namespace fs = std::filesystem;
using catalog::DailyRow;

// ASCII letters match in either case, so "advspace" passes for "ADVSPACE"; a text shorter than the
// prefix never matches.
bool starts_with_upper(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && domain::equals_ascii_ci(text.substr(0, prefix.size()), prefix);
}

// A document of the lists folder (the folder a channel's settings name, or its banners folder
// in the shared folder), read beneath that folder held open, itself no link, as the lists'
// conversion holds it: a link planted as the folder, a year's folder or the document is a
// document that cannot be read, which counts as an empty one.
config::SettingsDoc lists_document(const config::ConfigResult<config::OpenFolder>& folder, std::string_view relative) {
    if (!folder) return config::SettingsDoc();
    auto read = config::SettingsDoc::load(*folder, relative);
    if (!read) return config::SettingsDoc();
    return std::move(*read);
}

// The date's document of the lists folder ({folder}/{YYYY}/{YYYYMMDD}.xml), or its filled copy
// ("{document}.filler", a regular file) when asked and there.
config::SettingsDoc day_document(std::string_view lists_folder, const domain::Date& date, bool filled) {
    const fs::path path = day_document_path(lists_folder, date);
    // Two levels up from the document is the lists folder itself: "/lists/2024/20240305.xml" gives
    // the folder "/lists" and the relative name "2024/20240305.xml". Opening that folder, not the
    // year's, keeps the year's folder within the check against links.
    const fs::path folder = path.parent_path().parent_path();
    std::string relative = path.lexically_relative(folder).generic_string();
    const auto opened = config::OpenFolder::open_named(folder);
    if (opened && filled) {
        const std::string copy = relative + ".filler";
        const auto status = opened->status(copy);
        // A status that fails, finds nothing or finds something other than a regular file leaves
        // the plain document in use.
        if (status && *status && S_ISREG((*status)->st_mode)) relative = copy;
    }
    return lists_document(opened, relative);
}

// A failed lookup counts as no codes, so the lists are still read, with no jingle of that kind
// recognised.
std::vector<std::string> codes_or_none(catalog::CatalogResult<std::vector<std::string>> codes) {
    if (!codes) return {};
    return std::move(*codes);
}

// UTF-8 continuation bytes have the form 10xxxxxx. A position at the end of the text is not one,
// so the end counts as a character boundary.
bool is_continuation(std::string_view text, std::size_t at) {
    return at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0U) == 0x80U;
}

// The bytes [from, from + 2) of the text when they start and end on character boundaries.
std::optional<std::string_view> two_bytes(std::string_view text, std::size_t from) {
    // The size is tested first, which keeps the substr within the text; the two boundary tests
    // keep a multi-byte character from being cut into a key.
    if (from + 2 > text.size() || is_continuation(text, from) || is_continuation(text, from + 2)) return std::nullopt;
    return text.substr(from, 2);
}

// "h" with the hours and minutes of a fixed-time ADVSPACE note, written "ADVSPACE HH:MM:SS"
// once its relative time is resolved.
std::optional<std::string> advspace_key(const DailyRow& row) {
    const std::string_view text = catalog::note_or_title(row);
    // Rows marked with errors and notes whose timing is not a fixed time give no key, so their
    // breaks are not looked up in the list.
    if (row.errors || !starts_with_upper(text, "ADVSPACE") || schedule::note_timing_kind(text) != schedule::SpotTiming::Time)
        return std::nullopt;
    const std::string fields = schedule::notes::resolve_note_times(text, row.clock_begin_hour);
    // "ADVSPACE " takes nine bytes, so the hours start at 9 and, after two digits and a colon, the
    // minutes at 12. "ADVSPACE 14:30:00" gives "h1430"; the seconds play no part, so two breaks
    // within the same minute share a key.
    const std::optional<std::string_view> hours = two_bytes(fields, 9);
    const std::optional<std::string_view> minutes = two_bytes(fields, 12);
    if (!hours || !minutes) return std::nullopt;
    return fmt::format("h{}{}", *hours, *minutes);
}

// The advertising areas whose spots count: the channel's list, "0,1" when it has none; pieces
// are kept as written, blanks included.
std::vector<std::string> accepted_areas(const catalog::ChannelAdvSettings& settings) {
    // A list of blanks alone counts as none. Otherwise the pieces are not trimmed: "0, 1" yields
    // "0" and " 1", and the second is not the same area as "1".
    const std::string_view areas =
        domain::trim_white_space(settings.adv_area).empty() ? std::string_view("0,1") : std::string_view(settings.adv_area);
    std::vector<std::string> pieces;
    for (const std::string_view piece : domain::split_all(areas, ',')) pieces.emplace_back(piece);
    return pieces;
}

// The table must read exactly "NOTE", while the text's prefix matches in either case.
bool is_clock_events_note(const DailyRow& row) {
    const std::string_view text = catalog::note_or_title(row);
    return row.table_element.text() == "NOTE" && text.size() >= 11 && starts_with_upper(text, "CLOCKEVENTS");
}

// The weekly template whose clock events play on the day: the calendar's event of the date,
// else the one the playout configuration names ("Automation" when it names none).
std::string automation_template(Engine& engine, const OpenSchedule& tab, const catalog::ChannelAdvSettings& settings) {
    // Stays empty without a station, without a playout name or when the document cannot be loaded;
    // the default "Automation" applies only once a document has been read.
    std::string configured;
    if (engine.start.site && !settings.log_main_playout.empty()) {
        const std::optional<fs::path> path = config::join_under(
            engine.start.site->shared_folder,
            {"Config", settings.channel, settings.log_main_playout, "Playout_Configuration.xml"});
        // Beneath the shared folder held open: a link planted in its Config folders is no
        // configuration.
        if (path)
            if (auto document = config::SettingsDoc::load_beneath(engine.start.site->shared_folder, *path))
                configured = std::string(document->get("TemplateAutomation", "File", "Automation"));
    }
    // The calendar is asked last but wins: the configured name is returned only when the date has
    // no planned template.
    if (std::optional<std::string> planned = daily_playlists(engine).calendar_events(tab.channel, tab.day.date)) return *planned;
    return configured;
}

// Runs the merge over a copy of the day's rows; the rows it inserts take the day's next row
// ids, and a change ends as every edit of the day ends. Merged rows that would take the day
// past the bound of a document's rows leave it as it was, refused.
schedule::editing::Bounded<bool> apply_advertising_update(schedule::DailyPlaylist& day,
                                                          std::vector<advupdate::BreakList>& lists,
                                                          const advupdate::MergeContext& context) {
    // The merge works on this copy, so both the unchanged case and the refusal below can return
    // without having touched the day's rows.
    std::vector<DailyRow> rows = day.rows.snapshot();
    const bool changed =
        advupdate::merge_commercials(rows, lists, context, [&day] { return daily::new_row_key(day); });
    if (!changed) return false;
    // Spots replace spots: the merged day counts against the bound as a whole.
    NUV_TRY(day.rows.room_for(rows.size(), day.rows.size()));
    // A row id of 0 marks a row the merge inserted. If the next id is 41 and two rows are new,
    // they become 41 and 42 in playing order, while existing rows keep theirs, so ids held
    // elsewhere still find them.
    daily::RowId next = day.rows.next_row_id();
    for (DailyRow& row : rows)
        if (row.row_id == 0) row.row_id = next++;
    day.rows.restore(std::move(rows));
    // Has to follow the restore, since it works on the day's rows as they now stand.
    daily::finish_edit(day);
    return true;
}

}  // namespace

// Reads one calendar date. The codes found in the document are looked up in a single query and the
// records matched back onto the spots; when the query fails the fill runs with no records, and the
// lists are returned all the same.
std::vector<schedule::advupdate::BreakList> read_day_break_lists(catalog::DailyPlaylists& catalog,
                                                                 const catalog::ChannelAdvSettings& settings,
                                                                 std::string_view lists_folder,
                                                                 const domain::Date& date,
                                                                 const schedule::advupdate::JingleCodes& jingles) {
    std::vector<advupdate::BreakList> lists =
        advupdate::read_break_lists(day_document(lists_folder, date, settings.read_filled), date, jingles, true);
    const std::vector<std::string> codes = advupdate::spot_codes(lists);
    std::vector<catalog::CommercialCodeRecord> records;
    if (!codes.empty())
        if (auto found = catalog.commercials_by_code(settings.channel, codes)) records = std::move(*found);
    advupdate::fill_spot_data(lists, records);
    return lists;
}

// Builds the lists of a broadcast day, which may span two calendar dates. The jingle codes are
// looked up once and used for both documents, so the two dates are read by the same rules.
std::vector<schedule::advupdate::BreakList> day_break_lists(catalog::DailyPlaylists& catalog,
                                                            const catalog::ChannelAdvSettings& settings,
                                                            std::string_view lists_folder, const domain::Date& date,
                                                            std::int64_t day_start, bool with_schedule) {
    advupdate::JingleCodes jingles;
    jingles.openers = codes_or_none(catalog.commercial_codes(settings.channel, settings.jingle_opener));
    jingles.intermezzos = codes_or_none(catalog.commercial_codes(settings.channel, settings.jingle_intermezzo));
    jingles.closures = codes_or_none(catalog.commercial_codes(settings.channel, settings.jingle_closure));
    std::vector<advupdate::BreakList> day = read_day_break_lists(catalog, settings, lists_folder, date, jingles);
    std::vector<advupdate::BreakList> next_day;
    // The last date the database stores has no next day: its broadcast day ends at midnight.
    if (day_start > 0 && date < domain::last_storable_date)
        next_day = read_day_break_lists(catalog, settings, lists_folder, domain::next_day(date), jingles);
    std::vector<advupdate::BreakList> lists =
        advupdate::append_next_day_spots(std::move(day), std::move(next_day), date, day_start);
    if (with_schedule) {
        // The name is appended directly, so the folder must end with a separator:
        // "/data/ADVBanner/" gives "/data/ADVBanner/CommercialsSchedule.xml", but without the last
        // slash the two names would run together. Separators written as '\' become '/' before the
        // path is split, because only '/' separates folders on this platform.
        std::string path = fmt::format("{}CommercialsSchedule.xml", lists_folder);
        std::replace(path.begin(), path.end(), '\\', '/');
        if (const auto place = config::split_folder_and_name(path))
            advupdate::commercials_schedule_spots(
                lists_document(config::OpenFolder::open_named(place->first), place->second), date, day_start, lists);
    }
    return lists;
}

// Gathers everything the merge needs before the day is touched: the break lists, the full catalog
// rows of their spots and the labels. CommercialsSchedule.xml is left out here, unlike in the
// refresh of lengths. The result is whether the day changed, or the refusal when it would hold too
// many rows.
schedule::editing::Bounded<bool> merge_day_commercials(Engine& engine, OpenSchedule& tab,
                                                       const catalog::ChannelAdvSettings& settings,
                                                       std::string_view lists_folder, bool insert_unassigned) {
    catalog::DailyPlaylists& catalog = daily_playlists(engine);
    std::vector<advupdate::BreakList> lists =
        day_break_lists(catalog, settings, lists_folder, tab.day.date, tab.day.initial_time, false);
    std::vector<std::int64_t> ids;
    // Lists already marked as used and spots without a positive id ask for no catalog row. An id
    // may occur several times here, as the same commercial can play in several breaks; the map
    // below holds one row for each.
    for (const advupdate::BreakList& list : lists)
        if (!list.used)
            for (const advupdate::BreakSpot& spot : list.spots)
                if (spot.commercial_id > 0) ids.push_back(spot.commercial_id);

    advupdate::MergeContext context;
    context.commercials_table = tables(engine).table_name("commercials");
    context.not_found_label = tables(engine).translate("Commercial not found");
    if (!ids.empty())
        if (auto rows = catalog.rows_by_column("commercials", "ID", ids))
            for (catalog::RowMap& row : *rows) {
                // The id is read before the row is moved into the map, as a moved-from row could
                // no longer supply it. If the query fails, the map stays empty and the merge still
                // runs.
                const std::int64_t id = catalog::row_int(row, "id");
                context.commercials.insert_or_assign(id, std::move(row));
            }
    context.day_start = tab.day.initial_time;
    context.date = tab.day.date;
    context.insert_unassigned = insert_unassigned;
    return apply_advertising_update(tab.day, lists, context);
}

// Keys keep the order of their first row in the day, and a repeated one is dropped. That order
// matters, because list_entries lets the first section that names a code decide its title and
// file.
std::vector<std::string> fixed_break_keys(std::span<const catalog::DailyRow> rows) {
    std::vector<std::string> keys;
    for (const catalog::DailyRow& row : rows)
        if (std::optional<std::string> key = advspace_key(row))
            if (std::find(keys.begin(), keys.end(), *key) == keys.end()) keys.push_back(std::move(*key));
    return keys;
}

std::vector<ListEntry> list_entries(const config::SettingsDoc& document, std::span<const std::string> keys) {
    std::vector<ListEntry> entries;
    for (const std::string& key : keys) {
        const config::SettingsSection* section = document.find_section(key);
        if (!section) continue;
        // Entries are numbered from 1 (code1, title1, file1, then code2 and so on), and the first
        // number with neither title nor file ends the section. A gap therefore hides what follows:
        // with entries 1, 2 and 4, the fourth is not read. A code alone does not keep the section
        // going.
        for (std::size_t n = 1;; ++n) {
            ListEntry entry{section->value(fmt::format("code{}", n)), section->value(fmt::format("title{}", n)),
                            section->value(fmt::format("file{}", n))};
            if (entry.title.empty() && entry.file.empty()) break;
            // Codes are compared across all the sections, not just this one, so a commercial
            // planned in three breaks yields one entry and at most one new record.
            const bool named_before = std::any_of(entries.begin(), entries.end(),
                                                  [&entry](const ListEntry& earlier) { return earlier.code == entry.code; });
            if (!named_before) entries.push_back(std::move(entry));
        }
    }
    return entries;
}

// Narrows the work step by step: the day's fixed breaks, their entries in the list, then the codes
// the catalog lacks. An empty target channel means the common one. A commercial that cannot be
// created or saved becomes a note and the others go on, so the returned notes may mix failures
// with the count of those added.
std::vector<std::string> add_list_commercials(Engine& engine, const SessionContext& context, OpenSchedule& tab,
                                              std::string_view lists_folder, std::string_view target_channel) {
    const std::vector<std::string> keys = fixed_break_keys(tab.day.rows.rows());
    if (keys.empty()) return {};
    // The plain document is read here even when the channel's settings ask for the filled copy.
    const std::vector<ListEntry> entries =
        list_entries(day_document(lists_folder, tab.day.date, false), keys);
    if (entries.empty()) return {};

    std::vector<std::string> codes;
    for (const ListEntry& entry : entries) codes.push_back(entry.code);
    // The catalog's commercials of the target channel or the common one (of the common channel
    // alone when it is the target): what it has needs no new record.
    std::vector<std::string> existing;
    if (auto found = daily_playlists(engine).commercials_by_code(target_channel, codes))
        for (const catalog::CommercialCodeRecord& record : *found) existing.push_back(record.code);

    const domain::DateTime now = domain::local_now();
    const std::string computer = lock_name(engine);
    std::vector<std::string> notes;
    std::size_t added = 0;
    for (const ListEntry& entry : entries) {
        if (std::find(existing.begin(), existing.end(), entry.code) != existing.end()) continue;
        // The common channel is requested as "CMN", yet the record's own channel column and the
        // save's channel below keep the empty text.
        const catalog::NewElementRequest request{
            "commercials", target_channel.empty() ? std::string("CMN") : std::string(target_channel), computer, 0, 0,
            now, {}};
        auto record = elements(engine).new_element(request);
        if (!record) {
            notes.push_back(fmt::format("{}: {}", entry.code, record.error().message()));
            continue;
        }
        // A reference into the new record: the fields set below overwrite the defaults it came
        // with, and columns not named here are saved as new_element gave them.
        catalog::ColumnValues& values = record->values;
        const auto set = [&values](std::string_view name, domain::Value value) {
            set_record_field(values, name, std::move(value));
        };
        set("code", domain::Value::text(entry.code));
        set("source", domain::Value::text("0"));
        set("filename", domain::Value::text(entry.file));
        set("title", domain::Value::text(entry.title));
        set("channel", domain::Value::text(std::string(target_channel)));
        set("image", domain::Value::text(""));
        set("markin", domain::Value::integer(0));
        set("markout", domain::Value::integer(0));
        set("duration", domain::Value::integer(0));
        set("ignoremark", domain::Value::integer(3));  // both marks ignored: the file's length plays
        set("creationdate", domain::Value::date_time(now));
        set("modifydate", domain::Value::date_time(now));

        catalog::ElementSave save("commercials");
        // The id is held back from the columns to save; the other values go on unchanged.
        for (const auto& [name, value] : values)
            if (name != "id") save.values.push_back({name, value});
        save.record_channel = std::string(target_channel);
        save.updater = computer;
        save.user = context.user.value_or("");
        save.channel = context.channel;
        save.now = now;
        auto saved = elements(engine).save_element(save);
        if (!saved) {
            notes.push_back(fmt::format("{}: {}", entry.code, saved.error().message()));
            continue;
        }
        if (engine.start.site)
            for (const catalog::LogEntry& line : saved->log)
                append_log_entry(*engine.start.site, now, context.user, line);
        ++added;
    }
    // When nothing was written the follow-up of a write is skipped, and only the notes of
    // failures, if there are any, go back.
    if (added == 0) return notes;
    notes.push_back(fmt::format("{} commercial aggiunte dalla lista del giorno", added));
    // The span passed below points at this string, so it needs a name and must outlive the call.
    const std::string written(target_channel);
    for (std::string& note :
         after_write(engine, context, "commercials", WriteKind::import, WriteDetails::of_channels(std::span(&written, 1))))
        notes.push_back(std::move(note));
    return notes;
}

// The two empty-looking results differ: an empty string means import into the common channel,
// while no value means do not import. Callers must test for a value, not for an empty text. The
// setting is compared without regard to case.
std::optional<std::string> list_commercials_target(const Engine& engine, std::string_view channel) {
    if (!engine.start.site) return std::nullopt;
    const std::string choice = domain::ascii_upper(engine.general.import_adv_to_db);
    if (choice == "COMMON") return std::string();
    if (choice == "LOCAL") return std::string(channel);
    return std::nullopt;
}

// Without row ids the whole day is refreshed; with them, only those rows. The break lists and the
// automation template are loaded only when the chosen rows hold notes that use them, which spares
// reading documents for a day without any.
bool update_breaks_from_playout_config(Engine& engine, OpenSchedule& tab,
                                       std::optional<std::span<const std::int64_t>> row_ids,
                                       const catalog::ChannelAdvSettings& settings, std::string_view lists_folder) {
    const std::span<DailyRow> rows = tab.day.rows.mutable_rows();
    std::vector<std::size_t> positions;
    if (row_ids) {
        // Negative ids are dropped before the cast to the row id type, and ids no longer in the
        // day are skipped. An empty list of ids is not the same as none given: it selects no row
        // and the function returns false.
        for (const std::int64_t id : *row_ids)
            if (id >= 0)
                if (const std::optional<std::size_t> at = tab.day.rows.index_of(static_cast<daily::RowId>(id)))
                    positions.push_back(*at);
    } else {
        for (std::size_t at = 0; at < rows.size(); ++at) positions.push_back(at);
    }
    if (positions.empty()) return false;

    bool breaks = false;
    bool clock_events = false;
    for (const std::size_t at : positions) {
        breaks = breaks || advupdate::has_break_notes(std::span<const DailyRow>(&rows[at], 1));
        clock_events = clock_events || is_clock_events_note(rows[at]);
    }
    advupdate::BreakLengthContext context;
    context.areas = accepted_areas(settings);
    context.day_start = tab.day.initial_time;
    context.date = tab.day.date;
    // Looks at the chosen rows only, so refreshing a single row that is no break reads no list
    // even if the day has breaks elsewhere.
    if (!lists_folder.empty() && breaks && !context.areas.empty()) {
        std::vector<advupdate::BreakList> lists = day_break_lists(daily_playlists(engine), settings, lists_folder, tab.day.date,
                                                                  tab.day.initial_time, true);
        // The context's lists stay unset when nothing was read, so having no lists is kept apart
        // from having an empty set of them.
        if (!lists.empty()) context.lists = std::move(lists);
    }

    CommercialSource::Parts parts;
    if (auto sources = daily_playlists(engine).sources()) parts.sources = std::move(*sources);
    parts.channel = settings.channel;
    // Without a clock events note among the chosen rows the template name stays at its default,
    // and neither the calendar nor the playout configuration is consulted.
    if (clock_events) parts.template_name = automation_template(engine, tab, settings);
    if (engine.start.site) parts.probe = media_length_probe(engine.start.media_tools);
    CommercialSource source(daily_playlists(engine), std::move(parts));
    const std::string prefix = catalog_table_prefix(tables(engine));

    // Each refresh runs on copies: a failure of the clock events leaves those rows' lengths as
    // they were rather than part-computed.
    bool changed = false;
    // Copies rows [first, first + count), refreshes them and moves them back to the same
    // positions. The number and order of rows do not change, so the positions gathered earlier and
    // the span over the day's rows stay valid from one call to the next.
    const auto refresh = [&](std::size_t first, std::size_t count) {
        std::vector<DailyRow> copies(rows.begin() + static_cast<std::ptrdiff_t>(first),
                                     rows.begin() + static_cast<std::ptrdiff_t>(first + count));
        auto refreshed = advupdate::refresh_lengths(copies, prefix, context, source);
        if (!refreshed || !*refreshed) return;
        std::move(copies.begin(), copies.end(), rows.begin() + static_cast<std::ptrdiff_t>(first));
        changed = true;
    };
    // Chosen rows are refreshed one at a time, so a failure on one still lets the others be
    // updated. The whole day is refreshed in one run, where a failure discards every new length.
    if (row_ids)
        for (const std::size_t at : positions) refresh(at, 1);
    else
        refresh(0, rows.size());
    // Start times follow from the lengths before them, so they are recomputed once, after the last
    // refresh, and left alone when no length changed.
    if (changed) daily::recompute_start_times(tab.day);
    return changed;
}

// A folder named in the settings is returned as written, without adding a separator. The default
// ends with "/" because day_break_lists appends a file name directly: channel "ONE" gives
// "{shared}/Data/ONE/ADVBanner/", and no channel "{shared}/Data/ADVBanner/". An empty result makes
// the refresh skip the lists.
std::string commercials_folder(const Engine& engine, const catalog::ChannelAdvSettings& settings) {
    if (!settings.path_import_adv.empty()) return settings.path_import_adv;
    if (!engine.start.site) return {};
    const std::filesystem::path& shared = engine.start.site->shared_folder;
    const std::optional<std::filesystem::path> folder = settings.channel.empty()
                                               ? config::join_under(shared, {"Data", "ADVBanner"})
                                               : config::join_under(shared, {"Data", settings.channel, "ADVBanner"});
    if (!folder) return {};
    return folder->generic_string() + "/";
}

// The settings come from the tab's channel, and the same ones choose the folder and drive the
// refresh, so both speak of one channel. The result tells whether any row was refreshed.
bool refresh_tab_commercials(Engine& engine, OpenSchedule& tab, std::optional<std::span<const std::int64_t>> row_ids) {
    const catalog::ChannelAdvSettings settings = adv_settings_or_default(daily_playlists(engine), tab.channel);
    return update_breaks_from_playout_config(engine, tab, row_ids, settings, commercials_folder(engine, settings));
}

}  // namespace nuv::engine::advsched
