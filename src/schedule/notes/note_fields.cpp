/*
 * Reads times and switches out of a note's text by fixed byte positions. note_time_of_day first
 * has resolve_note_times turn relative times into times of day, then cuts two-digit pieces from
 * the result and converts them through packed_time_to_ms. Because of that, the spacing
 * resolve_note_times writes and the positions note_time_of_day reads must change together.
 * note_timing_kind and note_switch_value work on the note as given and need no earlier call. The
 * functions share no mutable state and report no errors: an unreadable piece gives zero, an empty
 * text or an untouched output.
 */
#include "schedule/notes/note_fields.hpp"

#include "catalog/tables/row_readers.hpp"
#include "domain/saturating.hpp"
#include "domain/text.hpp"

#include <cstdio>
#include <vector>

namespace nuv::schedule {

using catalog::vb_val;
using catalog::hms_text_to_seconds;
using catalog::time_of_day_hhmmss;
using catalog::byte_piece;

namespace {

using catalog::day_ms;



// A relative offset made a time of day: never before midnight of the base day, then wrapped
// into one day.
std::int64_t resolved_time(std::int64_t base, std::int64_t offset_seconds, bool negative) {
    // Seconds become milliseconds with saturation, so an absurd offset clamps at the integer limit
    // instead of overflowing. With a base of 10:00:00 (36,000,000) an offset of 600 seconds gives
    // 36,600,000, which is 10:10:00.
    const std::int64_t offset = domain::sat_mul(offset_seconds, 1000);
    std::int64_t time = negative ? domain::sat_sub(base, offset) : domain::sat_add(base, offset);
    // This must come before the remainder, which in C++ keeps the sign of a negative number. Ten
    // minutes before 00:05:00 is -300,000 and becomes 0.
    if (time <= 0) time = 0;
    return time % day_ms;
}

std::string two_digits(std::int64_t value) {
    char out[4];
    std::snprintf(out, sizeof out, "%02d", static_cast<int>(value));
    return out;
}

// The field of two bytes at `from`, when it lies whole on character boundaries.
std::int64_t field_value(std::string_view text, std::size_t from) {
    std::string_view piece;
    return byte_piece(text, from, 2, piece) ? vb_val(piece) : 0;
}

// Joins the two-byte pieces at the given positions and reads them as HHMMSS (or HHMM with
// "00"): false when a piece cuts a character or lies beyond the text.
bool packed_pieces(std::string_view text, std::initializer_list<std::size_t> positions, std::string_view pad,
                   std::int64_t& ms) {
    // The pieces are collected first and converted once, so ms keeps its old value when any
    // position fails.
    std::string joined;
    for (const std::size_t at : positions) {
        std::string_view piece;
        if (!byte_piece(text, at, 2, piece)) return false;
        joined += piece;
    }
    joined += pad;
    // The factor 1000 appends an empty milliseconds field: "10", "05", "00" join to 100500, become
    // 100500000 and read as 10:05:00.000.
    ms = packed_time_to_ms(domain::sat_mul(vb_val(joined), 1000));
    return true;
}

// The kinds whose times resolve_note_times rewrites; a note that starts with none of their words
// passes through it unchanged.
enum class NoteKind { StopSet, TimeSet, AdvSpace, Break, ClockEvents };

}  // namespace

std::int64_t packed_time_to_ms(std::int64_t packed) {
    // The absolute value of the smallest number does not fit: its digits are read as text.
    std::string digits = std::to_string(packed);
    if (!digits.empty() && digits[0] == '-') digits.erase(0, 1);
    // Leading zeros are lost in a number, so they are put back to keep the hours in the first two
    // places: 93000000 becomes "093000000", read as 9 hours and 30 minutes, or 34,200,000 ms.
    if (digits.size() < 9) digits.insert(0, 9 - digits.size(), '0');
    const auto number = [&](std::size_t from, std::size_t length) {
        std::int64_t n = 0;
        for (std::size_t k = from; k < from + length; ++k) n = n * 10 + (digits[k] - '0');
        return n;
    };
    return number(0, 2) * 3'600'000 + number(2, 2) * 60'000 + number(4, 2) * 1000 + number(6, 3);
}

namespace notes {

// Works in three steps: cut away what follows the mark, pick the remainder to examine, then let
// the remainder's last word decide. A relative remainder has lost its kind word and gets it back
// with the new time, while an absolute one usually still carries it.
std::string resolve_note_times(std::string_view note, std::int64_t base_time) {
    struct Kind {
        std::string_view prefix;
        NoteKind kind;
    };
    // The blank belongs to each prefix, so a bare BREAK or a longer word that begins the same way
    // matches nothing and is returned as it stands.
    static constexpr Kind kinds[] = {{"STOPSET ", NoteKind::StopSet},
                                     {"TIMESET ", NoteKind::TimeSet},
                                     {"ADVSPACE ", NoteKind::AdvSpace},
                                     {"BREAK ", NoteKind::Break},
                                     {"CLOCKEVENTS ", NoteKind::ClockEvents}};
    const Kind* found = nullptr;
    for (const Kind& k : kinds)
        if (note.starts_with(k.prefix)) {
            found = &k;
            break;
        }
    if (found == nullptr) return std::string(note);
    const NoteKind kind = found->kind;
    const std::string_view word = found->prefix.substr(0, found->prefix.size() - 1);

    std::string_view text = note;
    std::string_view tail;
    if (kind == NoteKind::StopSet) {
        // The correction mode has to go first, because the mark is looked for at the very end:
        // "STOPSET 00:00:10 00:05:00 R M2" leaves a text ending in " R" and the tail " M2", which
        // is appended again on return.
        const auto m = text.find(" M");
        if (m != std::string_view::npos) {
            tail = text.substr(m);
            text = text.substr(0, m);
        }
    }
    const std::vector<std::string_view> words = domain::split_all(text, ' ');
    const bool relative = text.ends_with(" R");

    std::string remainder;
    std::size_t minimum = 0;
    switch (kind) {
        case NoteKind::StopSet:
        case NoteKind::TimeSet:
            minimum = kind == NoteKind::StopSet ? 19 : 9;
            // Both words are seven letters long, so byte 8 is the first one after the blank.
            remainder = relative ? text.substr(8) : text;
            break;
        case NoteKind::AdvSpace:
            minimum = 10;
            remainder = relative ? text.substr(9) : text;
            break;
        case NoteKind::Break:
            minimum = 7;
            remainder = relative ? text.substr(6) : text;
            break;
        case NoteKind::ClockEvents:
            minimum = 8;
            // A clock events note may have a further word after its mark, so the time and mark are
            // taken by word rather than from the end of the text; the fourth word is added back
            // before returning.
            remainder = words.size() >= 3 ? std::string(words[1]) + " " + std::string(words[2]) : std::string(text);
            break;
    }
    // A remainder too short for the positions read below is returned before any time is computed.
    if (domain::character_count(remainder) < minimum) return remainder + std::string(tail);

    std::string result;
    if (remainder.ends_with(" R")) {
        std::string_view r = remainder;
        bool negative = false;
        // The sign is removed so that the digits start at byte 0, where the fixed positions expect
        // them.
        if (r.starts_with("-")) {
            negative = true;
            r.remove_prefix(1);
        }
        std::int64_t seconds = 0;
        if (kind == NoteKind::Break) {
            // Two layouts are read: after an h the minutes follow the hours directly (h0930),
            // without it a separator stands between them (09:30), hence offset 3 instead of 2.
            std::size_t first = 0;
            if (!r.empty() && (r[0] == 'h' || r[0] == 'H')) {
                if (r.size() > 1 && r[1] == '-') {
                    negative = true;  // h-0015: the "-" after the h is skipped
                    first = 2;
                } else {
                    first = 1;
                }
                seconds = domain::sat_add(domain::sat_mul(field_value(r, first), 3600),
                                          domain::sat_mul(field_value(r, first + 2), 60));
            } else {
                seconds = domain::sat_add(domain::sat_mul(field_value(r, 0), 3600),
                                          domain::sat_mul(field_value(r, 3), 60));
            }
        } else {
            seconds = hms_text_to_seconds(r);
        }
        const std::int64_t time = resolved_time(base_time, seconds, negative);
        result = std::string(word) + " ";
        if (kind == NoteKind::Break) {
            // With "h-0015 R" and a base of 10:00:00 the time is 35,100,000: 9 whole hours, and
            // 585 minutes modulo 60 gives 45, so the text is h0945.
            result += "h" + two_digits(time / 3'600'000) + two_digits(time / 60'000 % 60);
        } else if (kind == NoteKind::StopSet) {
            // The start takes eight bytes and a blank, so the end begins at byte 9, with a sign of
            // its own.
            std::string_view end_text = r.size() > 9 ? r.substr(9) : std::string_view();
            bool end_negative = false;
            if (end_text.starts_with("-")) {
                end_negative = true;
                end_text.remove_prefix(1);
            }
            // The end is wrapped independently of the start and may come out smaller: at 23:58:00,
            // offsets of 00:00:10 and 00:05:00 give 23:58:10 and 00:03:00.
            const std::int64_t end = resolved_time(base_time, hms_text_to_seconds(end_text), end_negative);
            result += time_of_day_hhmmss(time) + " " + time_of_day_hhmmss(end);
        } else {
            result += time_of_day_hhmmss(time);
        }
    } else if (remainder.ends_with(" A")) {
        result = remainder.substr(0, remainder.size() - 2);
        // A remainder built from the second and third words lacks the kind word; one that is the
        // whole text still has it and must not get it twice.
        if (kind == NoteKind::ClockEvents && !(remainder.size() > 12 && remainder.starts_with("CLOCKEVENTS")))
            result = "CLOCKEVENTS " + result;
    } else {
        result = remainder;
    }
    if (kind == NoteKind::ClockEvents && words.size() >= 4) result += " " + std::string(words[3]);
    return result + std::string(tail);
}

std::string note_switch_value(std::string_view note, std::string_view key) {
    // The colon is part of what is compared, so a longer switch name with the same beginning does
    // not match.
    const std::string prefix = domain::to_upper_unicode(key) + ":";
    const std::string_view text = domain::trim_white_space(note);
    std::size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && text[at] == ' ') ++at;
        if (at >= text.size()) break;
        std::string token;
        // A quotation mark opens a quoted token just at the token's start. Inside it blanks are
        // kept and a doubled mark stands for one, so "/F:say ""hi""" yields /F:say "hi"; an
        // unclosed token runs to the end of the text.
        if (text[at] == '"') {
            ++at;
            while (at < text.size()) {
                if (text[at] == '"') {
                    if (at + 1 < text.size() && text[at + 1] == '"') {
                        token += '"';
                        at += 2;
                        continue;
                    }
                    ++at;
                    break;
                }
                token += text[at++];
            }
        } else {
            while (at < text.size() && text[at] != ' ') token += text[at++];
        }
        // The first matching token wins. The value is cut from the original token, so its letter
        // case is kept.
        if (token.size() >= prefix.size() && domain::to_upper_unicode(token.substr(0, prefix.size())) == prefix)
            return token.substr(prefix.size());
    }
    return {};
}

}  // namespace notes

void note_time_of_day(std::string_view note, std::int64_t base_time, std::int64_t& start, std::int64_t& end) {
    const std::string text = notes::resolve_note_times(note, base_time);
    const std::string_view t = text;
    std::int64_t ms = 0;
    if (t.size() > 4 && t.starts_with("BREAK")) {
        if (t.size() <= 7) return;
        // Byte 7 lies past "BREAK h", so the hours and minutes are adjacent digits and the seconds
        // are supplied as "00".
        const std::string_view p = domain::trim_white_space_start(t.substr(7));
        if (p.size() >= 4 && packed_pieces(p, {0, 2}, "00", ms)) start = end = ms;
        return;
    }
    if (t.size() > 10 && t.starts_with("CLOCKEVENTS")) {
        if (t.size() <= 12) return;
        const std::string_view p = domain::trim_white_space_start(t.substr(12));
        if (p.size() >= 8 && packed_pieces(p, {0, 3, 6}, "", ms)) start = end = ms;
        return;
    }
    if (t.size() > 7) {
        // Byte 8 follows STOPSET or TIMESET and their blank; for the longer ADVSPACE it is the
        // blank itself, which the trim removes.
        const std::string_view p = domain::trim_white_space_start(t.substr(8));
        if (p.size() < 8 || !packed_pieces(p, {0, 3, 6}, "", ms)) return;
        start = end = ms;
        // A second time needs 17 bytes. "10:00:10 10:05:00" gives 36,010,000 and 36,300,000;
        // without a readable second time the end stays equal to the start.
        if (p.size() >= 17 && packed_pieces(p, {9, 12, 15}, "", ms)) end = ms;
    }
}

// Looks at the shape of the parameter alone, so the relative or absolute mark plays no part in the
// answer.
SpotTiming note_timing_kind(std::string_view note) {
    std::string_view parameter = note;
    bool is_break = false;
    if (note.starts_with("ADVSPACE ") || note == "ADVSPACE") {
        parameter = note.size() > 9 ? note.substr(9) : std::string_view();
    } else if (note.starts_with("BREAK ") || note == "BREAK") {
        parameter = note.size() > 6 ? note.substr(6) : std::string_view();
        is_break = true;
    } else if (note.starts_with("CLOCKEVENTS ") || note == "CLOCKEVENTS") {
        parameter = note.size() > 12 ? note.substr(12) : std::string_view();
    }
    if (parameter.empty()) return SpotTiming::Generic;
    if (is_break) return parameter[0] == 'h' ? SpotTiming::Time : SpotTiming::Label;
    if (parameter[0] == '-') parameter.remove_prefix(1);
    // The eight-byte minimum also protects the digit test below, which reads up to byte 7. The
    // separators are not checked: -00:05:00 is a time, Sponsor is a label.
    if (domain::character_count(parameter) < 2 || parameter.size() < 8) return SpotTiming::Label;
    const auto digit = [&](std::size_t k) { return parameter[k] >= '0' && parameter[k] <= '9'; };
    return digit(0) && digit(1) && digit(3) && digit(4) && digit(6) && digit(7) ? SpotTiming::Time : SpotTiming::Label;
}

}  // namespace nuv::schedule
