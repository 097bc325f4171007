#include "generate/announces/announce_choice.hpp"

#include "catalog/tables/row_readers.hpp"
#include "catalog/tables/table_kinds.hpp"
#include "domain/text.hpp"
#include "generate/params/row_orders.hpp"
#include "grid/wildcard.hpp"
#include "schedule/daily/daily_row.hpp"
#include "schedule/notes/message_title.hpp"
#include "schedule/notes/note_fields.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace nuv::generate::announces {

using catalog::DailyRow;
using catalog::RowMap;

namespace {

constexpr std::string_view kAnnounce = "ANNOUNCE";

bool is_song(const DailyRow& row) { return row.table_element.is("songs"); }

// The bytes of the character that starts the text (a byte that starts none counts alone).
std::size_t character_length(std::string_view text) {
    return text.empty() ? 0 : std::max<std::size_t>(1, domain::utf8_sequence_length(text));
}

// The ANNOUNCE text a row stands for, if any: an announce row placed by an earlier run keeps
// it in its note; a placeholder left by an earlier run keeps it in its title, after the label
// and one character.
std::optional<std::string> announce_text(const DailyRow& row, std::string_view label) {
    if (row.note.empty()) return std::nullopt;
    const bool note_is_announce = row.note.size() >= 8 && row.note.starts_with(kAnnounce);
    if (row.table_element.is("announces")) return note_is_announce ? std::optional<std::string>(row.note) : std::nullopt;
    if (catalog::element_table_class(row.table_element) != catalog::TableClass::Note) return std::nullopt;
    if (row.title.starts_with(label)) {
        const std::string_view rest = std::string_view(row.title).substr(label.size());
        const std::size_t separator = character_length(rest);
        if (separator > 0 && rest.substr(separator).starts_with(kAnnounce)) return std::string(rest.substr(separator));
    }
    if (note_is_announce) return row.note;
    return std::nullopt;
}

// The switches after "ANNOUNCE" and its separator. The separator is one character, which may
// take more than one byte: the switches start after all of it.
std::string_view switch_text(std::string_view text) {
    if (text.size() < 10) return {};
    const std::string_view rest = text.substr(kAnnounce.size());
    return rest.substr(character_length(rest));
}

bool is_string_field(std::string_view field) {
    if (!field.starts_with("string")) return false;
    std::string_view number = field.substr(6);
    if (number.starts_with('+')) number.remove_prefix(1);
    if (number.empty() || number.size() > 8) return false;  // more than enough for leading zeros of a byte
    unsigned value = 0;
    for (const char c : number) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    return value >= 1 && value <= 20;
}

bool is_song_field(std::string_view field) {
    static constexpr std::array<std::string_view, 15> kFields{
        "code",   "year",    "mood",     "title",    "album",     "label",     "voice", "layer",
        "artist", "energy", "country", "category", "composer", "groupname", "soundcode"};
    return std::find(kFields.begin(), kFields.end(), field) != kFields.end() || is_string_field(field);
}

// The song's value of the /F field, put in place of "%" in the title pattern.
std::string field_value(const DailyRow& song, std::string_view switch_f) {
    const std::string field = domain::to_lower_unicode(switch_f);
    if (is_song_field(field) && song.element) {
        const auto found = song.element->find(field);
        if (found != song.element->end()) return found->second;
    }
    if (field == "title") return song.title;
    if (field == "category") return song.category;
    return {};
}

// The terms an announce row must meet, read once per song.
struct AnnounceMatch {
    std::string category;  // empty: any
    std::string group;     // empty: any
    std::string pattern;
    std::optional<grid::WildcardPattern> wildcard;  // set when the pattern holds a "*"
    bool any = false;  // false: every announce of the category and group matches

    bool matches(const RowMap& announce, std::string& scratch) const {
        if (!category.empty() && !domain::equals_ascii_ci(catalog::row_text(announce, "category"), category))
            return false;
        if (!group.empty() && !domain::equals_ascii_ci(catalog::row_text(announce, "groupname"), group)) return false;
        if (!any) return true;
        const std::string title = catalog::row_text(announce, "title");
        if (wildcard) return wildcard->matches(title, scratch);
        return domain::equals_ascii_ci(title, pattern);
    }
};

AnnounceMatch read_match(const DailyRow& song, std::string_view switches) {
    using schedule::notes::note_switch_value;
    AnnounceMatch match;
    match.category = note_switch_value(switches, "/C");
    match.group = note_switch_value(switches, "/G");
    const std::string field = note_switch_value(switches, "/F");
    std::string pattern = note_switch_value(switches, "/D");
    const bool star = pattern.find('*') != std::string::npos;
    if (pattern.find('%') == std::string::npos) pattern.insert(0, "%");
    domain::replace_all(pattern, "%", field_value(song, field));
    match.any = !field.empty() || !pattern.empty();
    if (star) {
        // A "%" that the song's value brought in is a wildcard too.
        std::string wildcard = pattern;
        std::replace(wildcard.begin(), wildcard.end(), '%', '*');
        match.wildcard.emplace(wildcard);
    }
    match.pattern = std::move(pattern);
    return match;
}

// The row turned into the placeholder of an ANNOUNCE that found nothing; its title keeps the
// announce text after the label, by which the next run finds it again.
void make_error_note(DailyRow& row, std::string_view label) {
    row.title = schedule::notes::message_title(std::string(label) + " " + row.note);
    row.table_element = "NOTE";
    row.id_element = 0;
    row.marks.markin = 0;
    row.marks.markout = 0;
    row.element = nullptr;
    row.adjustable = false;
    row.suspended = false;
    row.chain = false;
    row.errors = true;
}

struct FoundSong {
    std::size_t index = 0;
    std::vector<std::size_t> matches;
};

// The |n|-th song after (n > 0) or before (n < 0) the row; with `only_matched`, songs that no
// announce matches do not count. Placeholders (errors flag) never count.
std::optional<FoundSong> find_song(const AnnounceContext& context, std::span<const DailyRow> rows, std::size_t at,
                                   std::int64_t n, bool only_matched, std::string_view switches) {
    const std::uint64_t wanted = n < 0 ? 0 - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
    std::uint64_t counted = 0;
    const auto visit = [&](std::size_t i) -> std::optional<FoundSong> {
        if (rows[i].errors || !is_song(rows[i])) return std::nullopt;
        if (!only_matched) {
            if (++counted < wanted) return std::nullopt;
            return FoundSong{i, announce_switches(context, rows[i], switches)};
        }
        std::vector<std::size_t> matches = announce_switches(context, rows[i], switches);
        if (matches.empty() || ++counted < wanted) return std::nullopt;
        return FoundSong{i, std::move(matches)};
    };
    if (n > 0) {
        for (std::size_t i = at + 1; i < rows.size(); ++i)
            if (auto found = visit(i)) return found;
    } else {
        for (std::size_t i = at; i-- > 0;)
            if (auto found = visit(i)) return found;
    }
    return std::nullopt;
}

std::int64_t round_half_even_half(std::int64_t value) {
    const std::int64_t half = value / 2;  // toward zero
    if (value % 2 == 0) return half;
    // Exactly between half and half ± 1: the even one.
    const std::int64_t other = value > 0 ? half + 1 : half - 1;
    return half % 2 == 0 ? half : other;
}

// The song itself, playing its refrain (or, without refrain marks, ten seconds from the middle
// of a song long enough to have one); false when the song is too short for either.
bool place_refrain(DailyRow& row, const DailyRow& song) {
    const catalog::MarkFields& marks = song.marks;
    const std::int64_t end = marks.markout != 0 ? marks.markout : song.duration;
    if (!(marks.refrainout > 0 || end - marks.markin > 60'000)) return false;
    row.table_element = song.table_element;
    row.channel = song.channel;
    row.id_element = song.id_element;
    row.title = song.title;
    row.category = song.category;
    row.filename = song.filename;
    row.fileaudio = song.fileaudio;
    row.segment = song.segment;
    row.duration = song.duration;
    row.marks = marks;
    row.element = song.element;
    row.marks.markout = end;
    if (marks.refrainout > 0) {
        row.on_air_mark_in = marks.refrainin;
        row.on_air_mark_out = marks.refrainout;
        row.on_air_duration = marks.refrainout - marks.refrainin;
    } else {
        row.on_air_mark_in = round_half_even_half(end - marks.markin);
        row.on_air_mark_out = row.on_air_mark_in + 10'000;
    }
    row.marks.executionmode = catalog::ModeRefrain;
    row.errors = false;
    row.modified_by_user = true;
    return true;
}

// Among the matches, the one heard least recently; the recent list learns the choice. The
// recent list holds the year's announces, and a song's matches may be all of them: each is
// looked up in a map, not walked for each of the other.
std::size_t pick_announce(AnnounceContext& context, const std::vector<std::size_t>& matches) {
    std::vector<std::int64_t>& recent = context.recent_announces;
    std::vector<std::int64_t> ids;
    ids.reserve(matches.size());
    for (const std::size_t index : matches) ids.push_back(catalog::row_int(context.announces[index], "id"));
    const std::unordered_set<std::int64_t> heard(recent.begin(), recent.end());
    for (std::size_t i = 0; i < matches.size(); ++i)
        if (!heard.contains(ids[i])) {
            recent.insert(recent.begin(), ids[i]);
            return matches[i];
        }
    if (matches.size() == 1) return matches.front();
    // The first match of each id.
    std::unordered_map<std::int64_t, std::size_t> first_match;
    for (std::size_t i = 0; i < matches.size(); ++i) first_match.try_emplace(ids[i], i);
    for (auto at = recent.rbegin(); at != recent.rend(); ++at) {
        const auto match = first_match.find(*at);
        if (match == first_match.end()) continue;
        const std::int64_t id = *at;
        recent.erase(std::next(at).base());
        recent.insert(recent.begin(), id);
        return matches[match->second];
    }
    return matches.front();  // unreachable: every match's id is in the list
}

void place_announce(AnnounceContext& context, DailyRow& row, std::size_t chosen) {
    DailyRow placed = schedule::element_info_from_row(context.table, context.announces[chosen]);
    placed.key = std::move(row.key);
    placed.note = std::move(row.note);
    placed.clock_begin_hour = row.clock_begin_hour;
    placed.radiofileaudio = std::move(row.radiofileaudio);  // the generation mark
    placed.run_time = row.run_time;
    placed.adjustable = row.adjustable;
    placed.suspended = row.suspended;
    placed.chain = row.chain;
    placed.id_filter = row.id_filter;
    placed.break_date = row.break_date;
    row = std::move(placed);
}

void resolve(AnnounceContext& context, std::span<DailyRow> rows, std::size_t at, std::string text) {
    DailyRow& row = rows[at];
    row.note = std::move(text);
    const std::string_view switches = switch_text(row.note);
    using schedule::notes::note_switch_value;
    const std::string field = note_switch_value(switches, "/F");
    const bool only_matched = note_switch_value(switches, "/K") == "1";
    const std::int64_t n = catalog::vb_val(note_switch_value(switches, "/S"));
    const std::optional<FoundSong> song =
        n == 0 ? std::nullopt : find_song(context, rows, at, n, only_matched, switches);
    if (!song) return make_error_note(row, context.label);
    if (domain::equals_ascii_ci(field, "song-refrain")) {
        if (!place_refrain(row, rows[song->index])) make_error_note(row, context.label);
        return;
    }
    const std::vector<std::size_t>& matches = song->matches;
    if (matches.empty()) return make_error_note(row, context.label);
    // An announce an earlier run placed stays while it still fits its song.
    if (!row.errors && row.table_element.is("announces") &&
        std::any_of(matches.begin(), matches.end(), [&](std::size_t index) {
            return catalog::row_int(context.announces[index], "id") == row.id_element;
        }))
        return;
    place_announce(context, row, pick_announce(context, matches));
}

}  // namespace

std::vector<std::size_t> announces_by_field(const AnnounceContext& context, const DailyRow& song,
                                            std::string_view switches) {
    const AnnounceMatch match = read_match(song, switches);
    std::string scratch;
    std::vector<std::size_t> indexes;
    for (std::size_t i = 0; i < context.announces.size(); ++i)
        if (match.matches(context.announces[i], scratch)) indexes.push_back(i);
    return indexes;
}

std::vector<std::size_t> announce_switches(const AnnounceContext& context, const DailyRow& song,
                                           std::string_view switches) {
    std::vector<std::size_t> indexes = announces_by_field(context, song, switches);
    // Each match's LastPlay read once; equal ones keep their order (the indexes ascend).
    std::vector<std::pair<std::string_view, std::size_t>> keyed;
    keyed.reserve(indexes.size());
    for (const std::size_t index : indexes) keyed.emplace_back(lastplay_text(context.announces[index]), index);
    std::sort(keyed.begin(), keyed.end());
    for (std::size_t i = 0; i < keyed.size(); ++i) indexes[i] = keyed[i].second;
    return indexes;
}

bool keeps_on_air_window(const DailyRow& row) {
    return row.note.starts_with(kAnnounce) && row.marks.executionmode == catalog::ModeRefrain && row.modified_by_user;
}

void choose_announces(AnnounceContext& context, std::span<DailyRow> rows) {
    for (std::size_t at = 0; at < rows.size(); ++at) {
        std::optional<std::string> text = announce_text(rows[at], context.label);
        if (text) resolve(context, rows, at, std::move(*text));
    }
}

}  // namespace nuv::generate::announces
