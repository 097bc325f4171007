/*
 * Splits a liner or voice-over into the part heard alone, between its on-air marks, and the
 * overlaps kept as mix_in and mix_out. The walk calls position_liner on a counted row before
 * timing it; time_row then reads the marks stored here and widens the row's shown times by both
 * mixes. Rows before the liner must already be timed, because their on-air marks are read, while
 * the row after it contributes only its written marks. The walk moves on once the computed values
 * match the stored ones.
 */
#include "schedule/timing/liners.hpp"

#include "catalog/tables/table_kinds.hpp"
#include "domain/saturating.hpp"
#include "domain/text.hpp"
#include "schedule/timing/timing_terms.hpp"

#include <algorithm>

namespace nuv::schedule::runtime {

using catalog::TableClass;
using catalog::element_table_class;
using enum catalog::ExecutionMode;

using namespace terms;
using domain::sat_add;
using domain::sat_sub;

namespace {

// element_table_class == Note, without the Unicode upper-casing for the usual ASCII tables:
// the walk asks this of many rows after every edit.
bool is_note_class(std::string_view table) {
    // Only the first four characters decide when they are ASCII, so a longer name starting with
    // them is a note too.
    const std::string_view head = table.substr(0, 4);
    if (domain::is_ascii(head)) return head.size() == 4 && domain::equals_ascii_ci(head, "NOTE");
    return element_table_class(table) == TableClass::Note;
}

// Looks at the text alone, with case-sensitive prefixes; callers test the table class first so
// that an element's text does not count.
bool is_on_air_note(const TimingItem& item) {
    return item.note.starts_with("ADVSPACE") || item.note.starts_with("BREAK") ||
           item.note.starts_with("TIMESIGNAL ");
}

struct LinerValues {
    std::int64_t mark_in = 0, mark_out = 0, mix_in = 0, mix_out = 0;
    friend bool operator==(const LinerValues&, const LinerValues&) = default;
};

// Stands in for a missing neighbour, so the sums below need no null check and find no intro, outro
// or playing time.
const TimingItem& no_row() {
    static const TimingItem zeros;
    return zeros;
}

}  // namespace

bool is_on_air_neighbour(const TimingItem& item) {
    if (!is_counted(item) || item.execution_mode == ModeBackground) return false;
    return !is_note_class(item.table_element) || is_on_air_note(item);
}

std::optional<std::size_t> position_liner(std::span<TimingItem> items, std::size_t row, std::size_t first) {
    std::size_t liner = row;
    if (items[row].execution_mode == ModeDefault) {
        // Only the nearest counted row is tried: a liner further back has another counted row
        // after it.
        for (std::size_t k = row; k > first;) {
            --k;
            if (!is_counted(items[k])) continue;
            if (is_liner_mode(items[k].execution_mode)) liner = k;
            break;
        }
    }
    TimingItem& item = items[liner];
    const std::uint8_t mode = item.execution_mode;
    if (!is_liner_mode(mode)) return std::nullopt;

    const TimingItem* previous = &no_row();
    for (std::size_t k = liner; k > first;) {
        if (is_on_air_neighbour(items[--k])) {
            previous = &items[k];
            break;
        }
    }
    const TimingItem* next = &no_row();
    for (std::size_t k = liner + 1; k < items.size(); ++k) {
        if (is_on_air_neighbour(items[k])) {
            next = &items[k];
            break;
        }
    }

    const bool auto_voice_over = mode == ModeAutoVoiceOver;
    std::int64_t s = auto_voice_over && item.duration == 0 ? 0 : item.mark_in;
    std::int64_t e = auto_voice_over && item.duration == 0 ? sat_add(item.mark_out, item.mix_out) : item.mark_out;
    // A missing, overlong or ignored mark-out becomes the file's end, but only when the duration
    // is known.
    if ((e == 0 || e > item.duration || (item.ignore_mark & 1) != 0) && item.duration > 0) e = item.duration;
    if (auto_voice_over && item.duration > 0) {
        // An auto voice-over uses its whole file.
        s = 0;
        e = item.duration;
    }
    const std::int64_t length = sat_sub(e, s);
    const std::int64_t intro = std::max<std::int64_t>(0, sat_sub(next->intro, next->mark_in));
    // An outtro of 0 means none is set; without the test the previous row's whole end mark would
    // count as outro.
    const std::int64_t outro =
        previous->outtro > 0 ? std::max<std::int64_t>(0, sat_sub(previous->on_air_mark_out, previous->outtro)) : 0;
    const std::int64_t playing = sat_sub(previous->on_air_mark_out, previous->on_air_mark_in);
    const bool neighbour_blocks = is_note_class(previous->table_element) && is_on_air_note(*previous);
    const bool blocked = mode == ModeLinerIntroNoOverwrite || mode == ModeLinerBeginOrIntroNoOverwrite ||
                         ((mode == ModeLinerIntro || mode == ModeLinerBeginOrIntro) && neighbour_blocks);
    // The part the next intro cannot cover: a length of 12000 over an intro of 8000 leaves 4000.
    const std::int64_t d = sat_sub(length, intro);

    // Over the next row's intro only, never over the previous row.
    const auto intro_only = [&]() -> LinerValues {
        if (domain::sat_abs(d) <= 1) return {s, s, 0, length};
        if (length > intro) return {s, sat_sub(e, intro), 0, intro};
        return {0, 0, 0, intro};
    };
    LinerValues values;
    switch (mode) {
    case ModeLinerIntro:
    case ModeLinerIntroNoOverwrite:
        if (blocked) {
            values = intro_only();
        } else if (domain::sat_abs(d) <= 1) {
            values = {s, s, 0, length};
        } else if (length <= intro) {
            values = {0, 0, 0, intro};
        } else if (d > playing) {
            // Too much for the previous row to carry, so the excess plays alone before the intro.
            values = {s, sat_add(s, d), 0, intro};
        } else {
            // The previous row is long enough to carry the part the intro cannot.
            values = {sat_add(s, d), sat_add(s, d), d, intro};
        }
        break;
    case ModeLinerBeginOrIntro:
    case ModeLinerBeginOrIntroNoOverwrite:
        if (length < intro) {
            values = {s, s, 0, length};
        } else if (blocked) {
            values = length == intro ? LinerValues{s, s, 0, intro} : intro_only();
        } else {
            // Unlike the intro modes, this does not compare d with the previous row's playing
            // time.
            values = {sat_add(s, d), sat_add(s, d), d, intro};
        }
        break;
    default:  // auto voice-over
        if (length <= intro) {
            values = {0, 0, 0, length};
        } else if (length < sat_add(outro, intro)) {
            values = {d, d, d, intro};
        } else {
            // Length 20000, outro 5000 and intro 8000 give marks 5000 to 12000, so 7000 plays
            // alone.
            values = {outro, sat_sub(e, intro), outro, intro};
        }
        break;
    }
    // The duration is left out of the comparison: time_row replaces it with the span between the
    // marks, so an overlapping liner would look changed on each visit.
    const LinerValues current{item.on_air_mark_in, item.on_air_mark_out, item.mix_in, item.mix_out};
    if (values == current) return std::nullopt;
    item.on_air_mark_in = values.mark_in;
    item.on_air_mark_out = values.mark_out;
    item.mix_in = values.mix_in;
    item.mix_out = values.mix_out;
    item.on_air_duration = length;
    return liner;
}

}  // namespace nuv::schedule::runtime
