/*
 * Builds the label and description shown for a note from its title, its note text and an optional
 * base time. describe_note first resolves the times in the title, then finds the leading kind
 * word, cuts it off and passes the remainder to that kind's helper. A last step, chosen by the
 * original title, formats stop sets, time sets and clock events. The break and advertising helpers
 * edit the description in place, while the others return a new one. Text that does not have the
 * expected time layout falls back to a plainer form instead of failing.
 */
#include "schedule/notes/note_description.hpp"

#include "catalog/tables/row_readers.hpp"
#include "domain/saturating.hpp"
#include "domain/text.hpp"
#include "schedule/notes/note_fields.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace nuv::schedule {

using catalog::vb_val;
using catalog::time_of_day_hhmm;
using catalog::time_of_day_hhmmss;
using catalog::byte_piece;

namespace {

bool starts_with_ci(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && domain::equals_ascii_ci(text.substr(0, prefix.size()), prefix);
}
// The mark is accepted in either case, and the callers write it back as " R".
bool ends_with_r(std::string_view text) { return !text.empty() && (text.back() == 'R' || text.back() == 'r'); }

struct KindName {
    std::string_view word;
    std::string_view name;
};

// The words are matched with their case against the start of the text. None is a prefix of
// another, so the order of the entries does not affect the match. The names are passed through the
// translator before they are shown.
constexpr KindName kind_names[] = {
    {"ADVSPACE", "Advertising Space"}, {"BREAK", "Break"},
    {"BLOCKBEGIN", "Block Begin"},     {"BLOCKEND", "Block End"},
    {"STOPSET", "Stop Set"},           {"TIMESET", "Time Set"},
    {"TIMESIGNAL", "Time Signal"},     {"WAITUSER", "Wait User"},
    {"VOICEOVER", "Voice Over"},       {"ANNOUNCE", "Announces"},
    {"RULEOFF", "Disable rule"},       {"CLOCKEVENTS", "Clock events"},
};

// The position is the mode number, so mode 2 is "Ignore sequence with delay". The entries must
// keep their order, and correction_mode_name's limit must match their number.
constexpr std::string_view correction_names[] = {
    "Keep sequence with delay",   "Keep sequence without delay", "Ignore sequence with delay",
    "Ignore sequence without delay", "To bottom with delay",     "To bottom without delay",
};

// The words must be in upper case, because the field is upper-cased before the comparison.
constexpr KindName announce_field_names[] = {
    {"CODE", "Code"},         {"YEAR", "Year"},           {"MOOD", "Mood"},
    {"TITLE", "Title"},       {"ALBUM", "Album"},         {"LABEL", "Label"},
    {"VOICE", "Voice"},       {"LAYER", "Layer"},         {"ARTIST", "Artist"},
    {"ENERGY", "Energy"},     {"COUNTRY", "Country"},     {"COMPOSER", "Composer"},
    {"CATEGORY", "Category"}, {"GROUPNAME", "Group"},     {"SOUNDCODE", "Sound Code"},
    {"SONG-REFRAIN", "Song refrain"},
};

// The English name of an announce field (the /F switch), or empty for an unknown one. The
// twenty free strings keep their number as written (String7, String07).
std::string announce_field_name(std::string_view field) {
    const std::string upper = domain::ascii_upper(field);
    for (const KindName& known : announce_field_names)
        if (upper == known.word) return std::string(known.name);
    // The start is capped at the field's length because substr throws beyond it; a short unknown
    // field then has no number and is refused below.
    const std::string_view number = std::string_view(field).substr(std::min<std::size_t>(6, field.size()));
    if (!upper.starts_with("STRING") || number.empty()) return {};
    int value = 0;
    for (const char c : number) {
        if (c < '0' || c > '9') return {};
        value = value * 10 + (c - '0');
        // Leaving as soon as the value passes 20 also keeps a long run of digits from overflowing
        // the int. Leading zeros do no harm: "string007" gives "String007".
        if (value > 20) return {};
    }
    if (value < 1) return {};
    return "String" + std::string(number);
}

// The time of the four bytes HHMM at `at`, as milliseconds; 0 when they are missing or
// would cut a character.
std::int64_t four_digit_time(std::string_view text, std::size_t at) {
    std::string_view piece;
    if (!byte_piece(text, at, 4, piece)) return 0;
    // "1130" becomes 113,000,000, which appends five zeros to HHMM for the seconds and
    // milliseconds of the packed form.
    return packed_time_to_ms(domain::sat_mul(vb_val(piece), 100'000));
}

// HH:MM:SS piece of `length` bytes at the start, one byte longer when it starts with "-".
bool leading_time(std::string_view text, std::string_view& piece) {
    return byte_piece(text, 0, text.starts_with("-") ? 9 : 8, piece);
}

// An empty description gets a generic text, with the time if the note has one. Otherwise an
// untimed note can only supply a label, a timed one without a base time is written from the note,
// and one with a base time keeps the text already resolved from the title.
void describe_break(std::string& description, std::string_view note, std::int64_t base_time,
                    const Translate& translate) {
    const bool timed = starts_with_ci(note, "BREAK H");
    if (description.empty()) {
        description = translate("Generic");
        if (timed) description += " " + time_of_day_hhmmss(four_digit_time(note, 7));
    } else if (!timed) {
        // "BREAK LNews" gives "BREAK News"; an untimed note without the L leaves the description
        // as it is.
        if (starts_with_ci(note, "BREAK L")) description = "BREAK " + std::string(note.substr(7));
    } else if (base_time < 0) {
        // The minus moves the digits from byte 7 to byte 8: "BREAK H-0015" reads "BREAK -00:15".
        const bool negative = starts_with_ci(note, "BREAK H-");
        description = fmt::format("{} {}{}", "BREAK", negative ? "-" : "",
                                  time_of_day_hhmm(four_digit_time(note, negative ? 8 : 7)));
        if (ends_with_r(note)) description += " R";
    } else if (!description.starts_with("BREAK ")) {
        // describe_note has cut the kind word off, so it is put back here; the test above prevents
        // doubling it.
        description = "BREAK " + description;
    }
}

void describe_adv_space(std::string& description, std::string_view note, const Translate& translate) {
    // A description of its own wins; the note is read only when there is none.
    if (!description.empty()) return;
    description = translate("Generic");
    if (starts_with_ci(note, "ADVSPACE H")) description += " " + time_of_day_hhmmss(four_digit_time(note, 10));
}

// The step, the announced field and the filters: "3 [Title] Group : Rock".
std::string describe_announce(std::string_view switches, const Translate& translate) {
    std::string description = notes::note_switch_value(switches, "/S");
    const std::string field = announce_field_name(notes::note_switch_value(switches, "/F"));
    if (!field.empty()) description = fmt::format("{} [{}]", description, translate(field));
    const struct {
        std::string_view key;
        // The order here is the order shown. The /D value stands without a caption, and a switch
        // without a value leaves neither caption nor gap.
        std::string_view caption;
    } filters[] = {{"/D", ""}, {"/G", "Group"}, {"/C", "Category"}};
    for (const auto& filter : filters) {
        const std::string value = notes::note_switch_value(switches, filter.key);
        if (value.empty()) continue;
        if (!description.empty()) description += " ";
        if (!filter.caption.empty()) description += fmt::format("{} : ", translate(filter.caption));
        description += value;
    }
    return description;
}

// STOPSET 10:00:00 -> 10:05:00 R [Ignore sequence with delay]
std::string describe_stop_set(const std::string& description, const Translate& translate) {
    std::string_view d = description;
    std::string correction;
    // The mode has to be cut off before the end is examined, or a preceding R would not be the
    // last character. "10:00:00 10:05:00 R M2" leaves "10:00:00 10:05:00 R" and the name of mode
    // 2.
    if (const auto m = d.find(" M"); m != std::string_view::npos) {
        // The mode is one byte read as a number, so "Mx" reads as mode 0 and M9 as none.
        if (m + 2 < d.size() && static_cast<unsigned char>(d[m + 2]) < 0x80) {
            const std::int64_t mode = vb_val(d.substr(m + 2, 1));
            if (!correction_mode_name(mode).empty())
                correction = fmt::format(" [{}]", translate(correction_mode_name(mode)));
        }
        d = d.substr(0, m);
    }
    const bool negative = d.starts_with("-");
    // The start takes 8 bytes, or 9 with a minus, plus one separator. The end can have a minus of
    // its own, which lengthens only its piece.
    const std::size_t end_at = negative ? 10 : 9;
    const std::size_t end_length = end_at < d.size() && d[end_at] == '-' ? 9 : 8;
    std::string_view start, end;
    if (!description.empty() && leading_time(d, start) && byte_piece(d, end_at, end_length, end))
        return fmt::format("{} {} -> {}{}{}", "STOPSET", start, end, ends_with_r(d) ? " R" : "", correction);
    // The fallback uses the whole description, so a mode mark stays visible as it was written.
    return "STOPSET " + description;
}

std::string describe_time_set(const std::string& description) {
    if (description.empty()) return "TIMESET ";
    std::string_view time;
    // Without a readable time the text is kept whole behind the kind word; with one, everything
    // after the time except a final R is dropped.
    if (!leading_time(description, time)) return "TIMESET " + description;
    return fmt::format("{} {}{}", "TIMESET", time, ends_with_r(description) ? " R" : "");
}

// Unlike the stop set and time set helpers, this one puts no kind word in front.
std::string describe_clock_events(const std::string& description) {
    std::string_view time;
    if (description.empty() || !leading_time(description, time)) return description;
    return std::string(time) + (ends_with_r(description) ? " R" : "");
}

}  // namespace

std::string_view correction_mode_name(std::int64_t mode) {
    // The range test guards the array index. An empty name means that there is no such mode, and
    // describe_stop_set then adds no correction.
    return mode >= 0 && mode < 6 ? correction_names[mode] : std::string_view();
}

namespace notes {

NoteDescription describe_note(std::string_view title, std::string_view note, std::int64_t base_time,
                              const std::optional<domain::Date>& break_date, const Translate& translate) {
    std::string text(title);
    // A negative base time means none is known, and the title's times then stay as written.
    if (base_time >= 0) {
        const bool timed = title.starts_with("ADVSPACE") || title.starts_with("BREAK") ||
                           title.starts_with("STOPSET") || title.starts_with("TIMESET") ||
                           title.starts_with("CLOCKEVENTS");
        if (timed) text = resolve_note_times(title, base_time);
        // A resolved break reads BREAK h1130; the grid shows BREAK 11:30.
        if (timed && title.starts_with("BREAK") && starts_with_ci(text, "BREAK H")) {
            const bool negative = starts_with_ci(text, "BREAK H-");
            text = text.substr(0, 6) + (negative ? "-" : "") +
                   time_of_day_hhmm(four_digit_time(text, negative ? 8 : 7));
        }
    }

    NoteDescription result;
    const KindName* kind = nullptr;
    for (const KindName& known : kind_names)
        if (text.starts_with(known.word)) {
            kind = &known;
            break;
        }
    // A text without a known kind word is shown whole as a plain note.
    if (kind == nullptr) {
        result.label = translate("Note");
        result.description = text;
    } else {
        result.label = translate(kind->name);
        result.description = domain::trim_white_space_start(std::string_view(text).substr(kind->word.size()));
        const std::string date_text =
            break_date ? fmt::format(" ({:04}-{:02}-{:02})", break_date->year, static_cast<int>(break_date->month),
                                     static_cast<int>(break_date->day))
                       : std::string();
        if (kind->word == "BREAK") {
            // The date must come after this call: added earlier, it would make an empty
            // description look filled and suppress the generic text.
            describe_break(result.description, note, base_time, translate);
            result.description += date_text;
        } else if (kind->word == "ADVSPACE") {
            describe_adv_space(result.description, note, translate);
            result.description += date_text;
        } else if (kind->word == "ANNOUNCE") {
            // At this point the description is still the raw switch text, which the helper reads
            // and replaces.
            result.description = describe_announce(result.description, translate);
        }
    }

    std::string& description = result.description;
    // This step comes last because its helpers expect the text after the kind word, with the time
    // at its very start. The tests on the description keep a kind word that is already there from
    // being written twice.
    if (title.size() >= 7) {
        if (title.starts_with("STOPSET") && !description.starts_with("STOPSET"))
            description = describe_stop_set(description, translate);
        else if (title.starts_with("TIMESET") && !description.starts_with("TIMESET"))
            description = describe_time_set(description);
        else if (title.size() > 10 && title.starts_with("CLOCKEVENTS") && !description.starts_with("CLOCKEVENTS"))
            description = describe_clock_events(description);
    }
    return result;
}

}  // namespace notes

}  // namespace nuv::schedule
