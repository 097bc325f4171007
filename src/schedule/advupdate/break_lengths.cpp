/*
 * Works out in milliseconds how long breaks, clock-event notes and mark-ignoring media rows of a
 * day play, and writes changed lengths back into the rows. commercials_schedule_spots adds
 * scheduled commercials to a set of break lists; they count only once the context points to those
 * lists, so it has to run first. refresh_lengths then walks the rows and measures break notes
 * through break_length and clock events through clock_events_length, which calls break_length
 * again for breaks among its items. A break's length is the sum over the spots of its first
 * matching list, with file lengths asked from the SpotMedia passed in.
 */
#include "schedule/advupdate/break_lengths.hpp"

#include "catalog/tables/row_readers.hpp"
#include "catalog/tables/table_traits.hpp"
#include "config/settings_doc.hpp"
#include "domain/date.hpp"
#include "domain/date_time.hpp"
#include "domain/saturating.hpp"
#include "domain/text.hpp"
#include "schedule/notes/note_fields.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>

namespace nuv::schedule::advupdate {

namespace break_lengths {
namespace {

using catalog::DailyRow;
using domain::sat_add;
using domain::sat_sub;

constexpr std::int64_t kHourMs = 3'600'000;
constexpr std::int64_t kMinuteMs = 60'000;

// Clock-event files and media rows that are XML playlists carry their own length.
bool is_xml_name(std::string_view name) { return name.size() > 2 && domain::ascii_upper(name).ends_with("XML"); }

// The length of a file, an unknown one counting 0.
std::int64_t known_length(SpotMedia& media, std::string_view file, std::int64_t source) {
    return media.media_length(file, source).value_or(0);
}

// The shorter of the file's and the fileaudio's lengths when both are known; a fileaudio of
// unknown length plays nothing.
std::int64_t with_fileaudio(std::int64_t length, std::int64_t audio) {
    // An unknown fileaudio arrives as 0, so 30000 with 0 gives 0, while 30000 with 8000 gives
    // 8000. Without a file length the fileaudio alone decides.
    if (length > 0) return std::min(length, audio);
    return audio > 0 ? audio : 0;
}

std::int64_t positive(std::int64_t value) { return value > 0 ? value : 0; }

std::string_view piece_or_empty(std::string_view text, std::size_t from, std::size_t length) {
    std::string_view piece;
    // A refused piece becomes empty, so a key or note that is too short needs no length check in
    // the callers.
    return catalog::byte_piece(text, from, length, piece) ? piece : std::string_view();
}

// The hours and minutes of a key "hHHMM" in ms, each part 0 when missing.
std::int64_t key_time(std::string_view key) {
    // "h0930" gives 9 and 30, so 32,400,000 + 1,800,000 = 34,200,000 ms.
    const std::int64_t hours = catalog::vb_val(piece_or_empty(key, 1, 2));
    const std::int64_t minutes = catalog::vb_val(piece_or_empty(key, 3, 2));
    return sat_add(domain::sat_mul(hours, kHourMs), domain::sat_mul(minutes, kMinuteMs));
}

// The first list whose key begins the text after "BREAK " wins, so the order of the lists matters
// and text after the key is ignored. context.lists must be set. The result points into those lists
// and is valid only while they stay unchanged; it is null when none matches.
const BreakList* list_of_break(std::string_view fields, const BreakLengthContext& context) {
    const domain::Date next = domain::next_day(context.date);
    for (const BreakList& list : *context.lists) {
        if (!fields.starts_with("BREAK ") || !fields.substr(6).starts_with(list.key)) continue;
        // The broadcast day holds the date's timed lists from the day start on and the next
        // day's before it. A named list has no time to tell its day by: the first one is
        // taken, the date's own, which come before the next day's.
        if (context.day_start > 0 && break_key_time(list.key)) {
            // With a day start of 21,600,000 (06:00), h0930 must carry the context's date and
            // h0130, at 5,400,000, the next one.
            const bool own_day = key_time(list.key) >= context.day_start;
            if (list.date != (own_day ? context.date : next)) continue;
        }
        return &list;
    }
    return nullptr;
}

// One commercial with an existing file or fileaudio is enough; break_length gives a list without
// one the length 0, whatever its other spots would play.
bool has_existing_commercial(const BreakList& list, SpotMedia& media) {
    return std::ranges::any_of(list.spots, [&](const BreakSpot& spot) {
        if (spot.kind != SpotKind::Commercial) return false;
        return (!spot.file.empty() && media.media_exists(spot.file, spot.source)) ||
               (!spot.fileaudio.empty() && media.media_exists(spot.fileaudio, spot.source));
    });
}

// What one spot plays, in ms: from its marks unless they are ignored or missing, else from
// its files.
std::int64_t spot_length(const BreakSpot& spot, SpotMedia& media) {
    std::int64_t in = 0;
    std::int64_t length = 0;
    if (is_xml_name(spot.file)) {
        length = known_length(media, spot.file, spot.source);
    } else {
        // Bit 1 of ignoremark drops the mark out and bit 2 the mark in. With marks 2000 and 12000
        // and no fileaudio the spot plays 10000; with bit 1 set it plays the file's length less
        // 2000. XML names never get here, so their length is taken whole.
        const std::int64_t out = (spot.ignoremark & 1) != 0 ? 0 : spot.markout;
        in = (spot.ignoremark & 2) != 0 ? 0 : spot.markin;
        if (out != 0) {
            if (spot.fileaudio.empty()) return positive(sat_sub(out, in));
            length = out;  // a fileaudio shorter than the mark out ends the spot sooner
        } else if (!spot.file.empty()) {
            length = known_length(media, spot.file, spot.source);
        }
    }
    // The fileaudio cuts the end position before the mark in is taken off: mark out 12000,
    // fileaudio 8000 and mark in 2000 leave 6000.
    if (!spot.fileaudio.empty()) length = with_fileaudio(length, known_length(media, spot.fileaudio, spot.source));
    return positive(sat_sub(length, in));
}

// The media row's length from its files; none when it is an XML playlist, which keeps its own,
// and none when no file of the row could be measured: a server without ffprobe, or a share
// that does not answer, must leave the day's lengths as they are rather than make them 0.
std::optional<std::int64_t> media_row_length(const DailyRow& row, std::int64_t source, SpotMedia& media) {
    if (is_xml_name(row.filename) || is_xml_name(row.fileaudio)) return std::nullopt;
    const std::optional<std::int64_t> file =
        row.filename.empty() ? std::nullopt : media.media_length(row.filename, source);
    const std::optional<std::int64_t> audio =
        row.fileaudio.empty() ? std::nullopt : media.media_length(row.fileaudio, source);
    // The empty result keeps "not measured" apart from a measured length of 0, which
    // refresh_lengths would write into the row.
    if (!file && !audio) return std::nullopt;
    std::int64_t length = file.value_or(0);
    if (!row.fileaudio.empty()) length = with_fileaudio(length, audio.value_or(0));
    return length;
}

// Only rows that ignore their marks are measured from their files, either by the element's
// ignoremark or by execution mode 6; other media rows keep their duration.
bool is_media_row(const DailyRow& row, std::string_view prefix) {
    const bool ignores_marks = (row.element && catalog::row_int(*row.element, "ignoremark") != 0) ||
                               row.marks.executionmode == 6;
    const std::optional<catalog::TableRef> table = row.table_element.table();
    return ignores_marks && table && catalog::has_media_file(*table) && row.table_element.is(prefix, *table);
}

// Whole seconds are added to midnight and the rest becomes nanoseconds: 34,200,500 ms is 09:30:00
// plus 500,000,000 ns. The time must not be negative, since the remainder goes into an unsigned
// field.
domain::DateTime moment_of(const domain::Date& date, std::int64_t time_of_day) {
    domain::DateTime midnight;
    midnight.year = date.year;
    midnight.month = date.month;
    midnight.day = date.day;
    domain::DateTime moment = domain::add_seconds(midnight, time_of_day / 1000);
    moment.nanosecond = static_cast<std::uint32_t>(time_of_day % 1000 * 1'000'000);
    return moment;
}

// Only the start that note_time_of_day yields is used, to ask for the events of that moment. If
// they cannot be read, the error goes to the caller and no total is formed.
catalog::CatalogResult<std::int64_t> clock_events_length(std::string_view text, std::int64_t base,
                                                         const BreakLengthContext& context, SpotMedia& media) {
    std::int64_t start = 0;
    std::int64_t end = 0;
    note_time_of_day(text, base, start, end);
    const std::vector<ClockEventItem> items = NUV_TRY(media.clock_events(moment_of(context.date, start)));
    std::int64_t total = 0;
    for (const ClockEventItem& item : items) {
        // A clock event without a text is named by its second text.
        const std::string_view named = item.text.empty() ? item.second_text : item.text;
        if (domain::ascii_upper(named).starts_with("BREAK")) {
            // The clock events' start serves as the break's reference time. An item that
            // break_length does not take for a break note adds 0, and the call goes no deeper, as
            // break_length never reads clock events.
            total = sat_add(total, break_length(named, start, context, media).value_or(0));
            continue;
        }
        // The item's own length stands in only for an XML playlist without a mark out; any other
        // item is measured by its marks alone.
        const std::int64_t out = item.mark_out == 0 && is_xml_name(item.file_name) ? item.length : item.mark_out;
        total = sat_add(total, positive(sat_sub(out, item.mark_in)));
    }
    return total;
}

// A whole signed decimal number; anything else, or a number out of range, is 0.
std::int64_t strict_integer(std::string_view text) {
    // from_chars accepts a minus but no plus, so one plus is removed first; the next check keeps
    // "+-5" from being read as -5.
    const bool plus = text.starts_with('+');
    if (plus) text.remove_prefix(1);
    if (text.empty() || text.starts_with('+') || (plus && text.starts_with('-'))) return 0;
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return 0;
    return value;
}

// Refers to the section instead of copying it, so it must not outlive the settings document.
struct ScheduleRow {
    const config::SettingsSection& section;
    domain::Date start;
    domain::Date end;
    std::string_view days;  // Monday first

    bool in_range(const domain::Date& date) const { return start <= date && date <= end; }
    bool plays_on(const domain::Date& date) const {
        // Monday is ISO weekday 1 and so index 0. Days beyond the end of a short string do not
        // play.
        const std::size_t index = static_cast<std::size_t>(domain::iso_weekday(date) - 1);
        return index < days.size() && days[index] == '1';
    }
};

// A missing number counts as 0, which for the marks means not set. The kind is Commercial so that
// a list filled only from the schedule can still pass has_existing_commercial.
BreakSpot schedule_spot(const config::SettingsSection& section) {
    const auto number = [&](std::string_view key) {
        const std::string* value = section.find(key);
        return value ? catalog::vb_val(*value) : 0;
    };
    return BreakSpot{.code = section.value("code"),
                     .title = section.value("title"),
                     .certificate = section.value("certificate"),
                     .area = section.value("idArea"),
                     .file = section.value("file"),
                     .fileaudio = section.value("fileaudio"),
                     .commercial_id = 0,
                     .source = number("source"),
                     .markin = number("markin"),
                     .markout = number("markout"),
                     .ignoremark = number("ignoremark"),
                     .kind = SpotKind::Commercial};
}

// Date and key must both match, so h0130 of two days stays two lists. New lists go to the end, and
// adding one can move the others: use the returned reference before the next call.
BreakList& list_for(std::vector<BreakList>& lists, const std::string& key, const domain::Date& date) {
    const auto it = std::ranges::find_if(lists, [&](const BreakList& list) { return list.date == date && list.key == key; });
    if (it != lists.end()) return *it;
    return lists.emplace_back(BreakList{.key = key, .spots = {}, .date = date, .used = false});
}

}  // namespace
}  // namespace break_lengths

// Returns whether any row changed. When clock events fail the walk stops with the error, and rows
// handled before it keep their new lengths.
catalog::CatalogResult<bool> refresh_lengths(std::span<catalog::DailyRow> rows, std::string_view prefix,
                                             const BreakLengthContext& context, SpotMedia& media) {
    using namespace break_lengths;
    bool changed = false;
    for (DailyRow& row : rows) {
        if (row.errors) continue;
        if (is_media_row(row, prefix)) {
            const std::int64_t source = row.element ? catalog::row_int(*row.element, "source") : 0;
            const std::optional<std::int64_t> length = media_row_length(row, source, media);
            if (length && *length != row.duration) {
                row.duration = *length;
                changed = true;
            }
            continue;
        }
        if (row.table_element.text() != "NOTE") continue;
        const std::string_view text = catalog::note_or_title(row);
        if (domain::ascii_upper(text).starts_with("CLOCKEVENTS")) {
            const std::int64_t total = NUV_TRY(clock_events_length(text, row.clock_begin_hour, context, media));
            if (total != row.duration || total != row.marks.markout) {
                row.duration = row.marks.markout = total;
                changed = true;
            }
        } else if (context.lists) {
            // Reached only with lists: without them break_length would answer 0 and wipe the
            // lengths the break notes already have. A row whose duration is right but whose mark
            // out is 0 is still written, unless the length itself is 0.
            const std::optional<std::int64_t> length = break_length(text, row.clock_begin_hour, context, media);
            if (length && (*length != row.duration || (*length != 0 && row.marks.markout == 0))) {
                row.duration = row.marks.markout = *length;
                changed = true;
            }
        }
    }
    return changed;
}

// An empty result means the note is no break note; 0 means a break that plays nothing, because its
// list is missing, already used or without an existing commercial, or because no spot fits the
// areas.
std::optional<std::int64_t> break_length(std::string_view note, std::int64_t reference_time,
                                         const BreakLengthContext& context, SpotMedia& media) {
    using namespace break_lengths;
    const std::string upper = domain::ascii_upper(note);
    const bool timed = upper.starts_with("BREAK H");
    if (!timed && !upper.starts_with("BREAK L")) return std::nullopt;
    // Resolving can leave a clock time in place of the key; the digits at 6 and 9 then rebuild it,
    // "BREAK 09:30" becoming "BREAK h0930".
    std::string fields = notes::resolve_note_times(note, reference_time);
    // "BREAK 09:30" names the list h0930 too.
    if (timed && !domain::ascii_upper(fields).starts_with("BREAK H"))
        fields = fmt::format("BREAK h{}{}", piece_or_empty(fields, 6, 2), piece_or_empty(fields, 9, 2));
    if (!context.lists) return 0;
    const BreakList* list = list_of_break(fields, context);
    // The media check stands last, so files are looked up only for a list that could still count.
    if (!list || list->used || context.areas.empty() || !has_existing_commercial(*list, media)) return 0;
    std::int64_t total = 0;
    for (const BreakSpot& spot : list->spots) {
        // A spot without an area belongs to area "0" and counts only if the context lists that
        // area.
        const std::string_view area = spot.area.empty() ? std::string_view("0") : std::string_view(spot.area);
        if (std::ranges::find(context.areas, area) == context.areas.end()) continue;
        total = sat_add(total, spot_length(spot, media));
    }
    return total;
}

// Measures nothing and is wider than break_length: any note starting with "BREAK" counts, even one
// that names no list, so true does not promise that a length will change.
bool has_break_notes(std::span<const catalog::DailyRow> rows) {
    using namespace break_lengths;
    return std::ranges::any_of(rows, [](const DailyRow& row) {
        if (row.errors || row.table_element.text() != "NOTE") return false;
        const std::string upper = domain::ascii_upper(catalog::note_or_title(row));
        return (upper.size() >= 5 && upper.starts_with("BREAK")) ||
               (upper.size() >= 11 && upper.starts_with("CLOCKEVENTS"));
    });
}

// Spots are appended to whatever the lists hold, so a second call with the same document doubles
// them. Sections without two readable dates are skipped.
void commercials_schedule_spots(const config::SettingsDoc& document, const domain::Date& date, std::int64_t day_start,
                                std::vector<BreakList>& lists) {
    using namespace break_lengths;
    const domain::Date next = domain::next_day(date);
    // With a day start of 0 the broadcast day is the calendar day, and the next date plays no
    // part.
    const bool night = day_start > 0;
    for (const config::SettingsSection& section : document.sections()) {
        const std::optional<domain::Date> start = domain::read_compact_date(section.get("datestart", ""));
        const std::optional<domain::Date> end = domain::read_compact_date(section.get("dateend", ""));
        if (!start || !end) continue;
        const ScheduleRow row{section, *start, *end, section.get("days", "1111111")};
        // These two tests only sort out sections early. Range and weekday may be met by different
        // dates, so at night each time is tested again with the day it falls on.
        if (!(row.in_range(date) || (night && row.in_range(next)))) continue;
        if (!(row.plays_on(date) || (night && row.plays_on(next)))) continue;
        for (const std::string_view piece : domain::split_all(section.get("time", ""), ' ')) {
            if (piece.empty()) continue;
            // Packed as nine digits, hours first: "930" becomes 93,000,000. An unreadable piece
            // becomes 0 and so midnight.
            const std::int64_t packed = domain::sat_mul(strict_integer(piece), 100'000);
            domain::Date day = date;
            if (night) {
                // A time before the day start is in the night after the date.
                if (packed_time_to_ms(packed) < day_start) day = next;
                if (!row.in_range(day) || !row.plays_on(day)) continue;
            }
            // The padding to nine digits keeps the hour two digits wide: 93,000,000 is written
            // 093000000 and gives h0930, the form list_of_break compares with the note.
            const std::string key = "h" + fmt::format("{:09}", packed).substr(0, 4);
            list_for(lists, key, day).spots.push_back(schedule_spot(section));
        }
    }
}

}  // namespace nuv::schedule::advupdate
