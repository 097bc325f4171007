/*
 * Turns a stored note's text into the form variant for its kind. note_form_from_text recognises
 * the leading word, strips it with the white space after it and hands the parameter to that kind's
 * reader. Signed times go through parse_signed_hms, whose unread rest then supplies a second time
 * or the relative mark. Nothing is rejected: missing fields take defaults, and text with no known
 * word becomes a description.
 */
#include "schedule/notes/note_form_reader.hpp"

#include "catalog/tables/row_readers.hpp"
#include "domain/saturating.hpp"
#include "domain/text.hpp"
#include "protocol/edits/note_form.hpp"
#include "schedule/notes/note_fields.hpp"
#include "schedule/notes/signed_hms.hpp"

#include <algorithm>

namespace nuv::schedule {

using catalog::vb_val;
using catalog::byte_piece;

namespace {

using protocol::NoteForm;
using protocol::Spot;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The word alone, or the word and a blank: the text after it without leading white space.
bool kind_parameter(std::string_view text, std::string_view word, std::string_view& parameter) {
    // The word must be complete: BREAK alone succeeds with an empty parameter, while BREAKFAST
    // fails and can go on to the later tests.
    if (text == word) {
        parameter = {};
        return true;
    }
    if (text.size() > word.size() && text.starts_with(word) && text[word.size()] == ' ') {
        parameter = domain::trim_white_space_start(text.substr(word.size()));
        return true;
    }
    return false;
}

// Relative when the text ends, trailing white space aside, with a blank and R.
bool ends_relative(std::string_view text) { return (domain::trim_white_space(text)).ends_with(" R"); }

NoteForm stop_set(std::string_view text) {
    NoteForm::StopSet form{};
    // The mode is cut off before the mark is tested, since the mark must then be last. "00:00:10
    // 00:05:00 R M2" gives correction 2 and a relative text; a character outside 0-5 leaves the
    // correction unset.
    if (const auto m = text.find(" M"); m != std::string_view::npos) {
        if (m + 2 < text.size() && text[m + 2] >= '0' && text[m + 2] <= '5') form.correction = text[m + 2] - '0';
        text = domain::trim_white_space(text.substr(0, m));
    }
    form.relative = ends_relative(text);
    const SignedHms start = parse_signed_hms(text);
    form.start = start.time;
    const std::string_view rest = domain::trim_white_space_start(start.rest);
    // With nothing after the first time, the stop set ends where it starts.
    form.end = rest.empty() ? start.time : parse_signed_hms(rest).time;
    return {form};
}

// After one optional "-", digits at 1-2, 4-5 and 7-8: a time such as 10:00:00 (separators
// are not looked at).
bool looks_like_time(std::string_view parameter) {
    if (!parameter.empty() && parameter[0] == '-') parameter.remove_prefix(1);
    if (parameter.size() < 8) return false;
    for (const std::size_t k : {0, 1, 3, 4, 6, 7})
        if (!is_digit(parameter[k])) return false;
    return true;
}

// An empty parameter is a generic spot, a time pattern a timed one, and any other text is kept
// whole as the label.
Spot adv_space_spot(std::string_view parameter) {
    if (parameter.empty()) return {Spot::Generic{}};
    if (looks_like_time(parameter)) {
        const SignedHms time = parse_signed_hms(parameter);
        // The spot is relative when R is all that follows the time; A, no mark or other text makes
        // it absolute.
        return {Spot::Time{time.time, domain::trim_white_space(time.rest) == "R"}};
    }
    return {Spot::Label{std::string(parameter)}};
}

// h0930 A, h-0015 R: a time to the minute; anything else is a label, written after an "l".
Spot break_spot(std::string_view parameter) {
    if (parameter.empty()) return {Spot::Generic{}};
    if (parameter[0] != 'h') {
        // One l is removed, so a label that itself begins with l survives: "llunch" gives "lunch".
        // A label stored without the l is accepted too.
        if (parameter[0] == 'l') parameter.remove_prefix(1);
        return {Spot::Label{std::string(parameter)}};
    }
    std::string_view digits = parameter.substr(1);
    const bool negative = !digits.empty() && digits[0] == '-';
    if (negative) digits.remove_prefix(1);
    std::string_view piece;
    std::int64_t hours = 0, minutes = 0;
    // A piece that cannot be cut leaves its field at zero.
    if (byte_piece(digits, 0, 2, piece)) hours = vb_val(piece);
    bool relative = false;
    if (byte_piece(digits, 2, 2, piece)) {
        minutes = vb_val(piece);
        // Cutting at byte 4 cannot go past the end here, because the minutes piece has just proved
        // that four bytes exist.
        relative = domain::trim_white_space(digits.substr(4)) == "R";
    }
    const std::int64_t time = domain::sat_add(domain::sat_mul(hours, 3'600'000), domain::sat_mul(minutes, 60'000));
    // The sign is applied to the finished sum because hours of 00 could not carry it: h-0015 R
    // gives 900,000, then -900,000.
    return {Spot::Time{negative ? domain::sat_neg(time) : time, relative}};
}

// A bare ANNOUNCE gets step 1 and the field Artist. Once there is any parameter, a missing /F
// leaves the field empty instead.
NoteForm announce(std::string_view parameter) {
    NoteForm::Announce form{};
    form.step = 1;
    if (parameter.empty()) {
        form.field = "Artist";
        return {form};
    }
    // Steps below 1 are raised to 1.
    form.step = std::max<std::int64_t>(1, vb_val(notes::note_switch_value(parameter, "/S")));
    form.skip = notes::note_switch_value(parameter, "/K") == "1";
    form.field = notes::note_switch_value(parameter, "/F");
    form.description = notes::note_switch_value(parameter, "/D");
    form.group = notes::note_switch_value(parameter, "/G");
    form.category = notes::note_switch_value(parameter, "/C");
    return {form};
}

}  // namespace

bool starts_with_blockbegin(std::string_view text) { return text.starts_with("BLOCKBEGIN "); }

std::string text_after(std::string_view text, std::size_t position) {
    std::string_view boundary;
    // A zero-length piece is requested purely to test the position; this also keeps substr from
    // throwing when the position is beyond the end.
    if (!byte_piece(text, position, 0, boundary)) return {};
    return std::string(domain::trim_white_space_start(text.substr(position)));
}

namespace macros {

protocol::NoteForm note_form_from_text(std::string_view note, std::string_view title, std::int64_t length,
                                       std::string_view category) {
    // Just an empty note falls back to the title; a note of blanks is still read as the note.
    const std::string_view text = note.empty() ? title : note;
    std::string_view parameter;
    if (text.starts_with("STOPSET ")) return stop_set(domain::trim_white_space_start(text.substr(7)));
    if (text.starts_with("TIMESET ")) {
        parameter = domain::trim_white_space_start(text.substr(7));
        return {NoteForm::TimeSet{parse_signed_hms(parameter).time, ends_relative(parameter)}};
    }
    // The time is held at zero or above, matching the writer, which refuses negative times for
    // clock events.
    if (kind_parameter(text, "CLOCKEVENTS", parameter))
        return {NoteForm::ClockEvents{std::max<std::int64_t>(0, parse_signed_hms(parameter).time),
                                      ends_relative(parameter), length}};
    if (kind_parameter(text, "ADVSPACE", parameter)) return {NoteForm::AdvSpace{adv_space_spot(parameter), length}};
    if (kind_parameter(text, "BREAK", parameter)) return {NoteForm::Break{break_spot(parameter), length}};
    if (text.size() >= 10 && text.starts_with("TIMESIGNAL")) return {NoteForm::TimeSignal{std::string(category)}};
    if (text.starts_with("VOICEOVER"))
        return {NoteForm::VoiceOver{std::string(domain::trim_white_space_start(text.substr(9)))}};
    if (text.starts_with("WAITUSER")) return {NoteForm::WaitUser{}};
    // A bare BLOCKBEGIN has no blank after it, so it falls through to the description, whereas
    // BLOCKEND needs no blank.
    if (starts_with_blockbegin(text)) return {NoteForm::BlockBegin{text_after(text, 10)}};
    if (text.starts_with("BLOCKEND")) return {NoteForm::BlockEnd{text_after(text, 8)}};
    if (text.starts_with("ANNOUNCE")) return announce(text_after(text, 8));
    return {NoteForm::Description{std::string(text), length}};
}

}  // namespace macros

}  // namespace nuv::schedule
