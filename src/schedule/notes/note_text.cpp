/*
 * Checks a note form and writes it as the text to be stored. note_text_from_form first asks
 * note_kind_offered whether the kind is allowed, then calls the build overload for it, which
 * checks its fields before composing the text. A failed check returns a message for the user
 * instead of a note. The layouts written here must stay in step with the readers that take the
 * text apart by word and position.
 */
#include "schedule/notes/note_text.hpp"

#include "catalog/tables/row_readers.hpp"
#include "domain/saturating.hpp"
#include "domain/text.hpp"
#include "protocol/edits/note_form.hpp"
#include "schedule/notes/note_kinds.hpp"
#include "schedule/notes/signed_hms.hpp"

#include <fmt/format.h>

namespace nuv::schedule {

using catalog::time_of_day_hhmmss;

namespace {

using protocol::NoteForm;
using protocol::Spot;

using catalog::day_ms;

// The note word of each form; the form's kind must be offered where the note is made.
constexpr std::string_view word_of(const NoteForm::Description&) { return ""; }
// Each form type needs an overload here and one of build, or the visit does not compile. The words
// must equal those in the table of note kinds, since an unknown word is refused as not offered.
constexpr std::string_view word_of(const NoteForm::StopSet&) { return "STOPSET"; }
constexpr std::string_view word_of(const NoteForm::TimeSet&) { return "TIMESET"; }
constexpr std::string_view word_of(const NoteForm::TimeSignal&) { return "TIMESIGNAL"; }
constexpr std::string_view word_of(const NoteForm::AdvSpace&) { return "ADVSPACE"; }
constexpr std::string_view word_of(const NoteForm::Break&) { return "BREAK"; }
constexpr std::string_view word_of(const NoteForm::WaitUser&) { return "WAITUSER"; }
constexpr std::string_view word_of(const NoteForm::VoiceOver&) { return "VOICEOVER"; }
constexpr std::string_view word_of(const NoteForm::BlockBegin&) { return "BLOCKBEGIN"; }
constexpr std::string_view word_of(const NoteForm::BlockEnd&) { return "BLOCKEND"; }
constexpr std::string_view word_of(const NoteForm::Announce&) { return "ANNOUNCE"; }
constexpr std::string_view word_of(const NoteForm::ClockEvents&) { return "CLOCKEVENTS"; }

const char* mark(bool relative) { return relative ? "R" : "A"; }

std::string format_message(std::string_view label) { return fmt::format("{}: il formato deve essere HH:MM:SS", label); }
std::string negative_message(std::string_view label) { return fmt::format("{}: non può essere negativo", label); }

// Both limits are excluded: 23:59:59 passes with either sign, 24:00:00 with neither.
bool within_day(std::int64_t time) { return time > -day_ms && time < day_ms; }

// A quoted announce switch: the text's own quotation marks doubled so that the reader of
// switches gives them back.
std::string quoted_switch(std::string_view key, std::string_view value) {
    // The marks enclose the key as well as the value, because the reader recognises a quoted token
    // by its first character. The value say "hi" under /F becomes "/F:say ""hi""".
    std::string token = std::string(key) + ":" + std::string(value);
    domain::replace_all(token, "\"", "\"\"");
    return " \"" + token + "\"";
}

using Built = Result<NoteText, std::string>;

// For notes that carry neither a category nor a length.
NoteText text_only(std::string text) { return NoteText{std::move(text), {}, 0}; }

// The spot's text after the kind word: nothing for a generic spot.
std::optional<std::string> check_spot(const Spot& spot, std::int64_t length) {
    // The length is checked for every spot, the time just for a timed one; a generic spot or a
    // label has nothing more to verify.
    if (auto error = check_length_field(length)) return error;
    if (const auto* time = std::get_if<Spot::Time>(&spot.form)) return check_time_field("Ora", time->time, time->relative);
    return std::nullopt;
}

Built build(const NoteForm::Description& form) {
    if (auto error = check_length_field(form.length)) return fail(std::move(*error));
    return NoteText{std::string(domain::trim_white_space(form.text)), {}, form.length};
}

// The order of the checks decides which message appears. Range and order are tested before the
// sign: an absolute note from -10 seconds to 5 minutes passes the first three checks and is then
// refused because its start is negative.
Built build(const NoteForm::StopSet& form) {
    if (!within_day(form.start)) return fail(format_message("Inizio"));
    // Passing true tests the range alone, leaving a negative end to the later check with the
    // form's real mark.
    if (auto error = check_time_field("Fine", form.end, true)) return fail(std::move(*error));
    // Equal times are allowed, so a stop set may have no duration.
    if (form.start > form.end) return fail(std::string("Inizio: non può essere dopo la fine"));
    if (auto error = check_time_field("Inizio", form.start, form.relative)) return fail(std::move(*error));
    if (auto error = check_time_field("Fine", form.end, form.relative)) return fail(std::move(*error));
    // A negative mode would be written as "M-1", which no reader takes for a mode.
    if (form.correction && (*form.correction < 0 || *form.correction >= 6))
        return fail(std::string("modo di correzione non valido"));
    std::string text = fmt::format("STOPSET {} {} {}", format_signed_hms(form.start), format_signed_hms(form.end),
                                   mark(form.relative));
    // Without a mode nothing is appended, and the form reader then leaves the correction unset.
    if (form.correction) text += fmt::format(" M{}", *form.correction);
    return text_only(std::move(text));
}

Built build(const NoteForm::TimeSet& form) {
    if (auto error = check_time_field("Ora", form.time, form.relative)) return fail(std::move(*error));
    return text_only(fmt::format("TIMESET {} {}", format_signed_hms(form.time), mark(form.relative)));
}

// The category travels beside the text, not in it, so the form reader has to be given it
// separately.
Built build(const NoteForm::TimeSignal& form) { return NoteText{"TIMESIGNAL", form.category, 0}; }

Built build(const NoteForm::AdvSpace& form) {
    if (auto error = check_spot(form.spot, form.length)) return fail(std::move(*error));
    // A generic spot leaves the word alone, which the form reader turns back into a generic spot.
    std::string text = "ADVSPACE";
    if (const auto* time = std::get_if<Spot::Time>(&form.spot.form))
        text += fmt::format(" {} {}", format_signed_hms(time->time), mark(time->relative));
    else if (const auto* label = std::get_if<Spot::Label>(&form.spot.form))
        text += " " + label->text;
    return NoteText{std::move(text), {}, form.length};
}

Built build(const NoteForm::Break& form) {
    if (auto error = check_spot(form.spot, form.length)) return fail(std::move(*error));
    std::string text = "BREAK";
    if (const auto* time = std::get_if<Spot::Time>(&form.spot.form)) {
        // Breaks are placed to the minute: the seconds are dropped.
        const std::int64_t minutes = domain::sat_abs(time->time) / 60'000;
        // The sign is written separately from the absolute value, as -15 minutes would otherwise
        // lose it in the hours: -900,000 gives 15 minutes, then 0 and 15, and the text h-0015.
        text = fmt::format("{} h{}{:02}{:02} {}", text, time->time < 0 ? "-" : "", minutes / 60, minutes % 60,
                           mark(time->relative));
    } else if (const auto* label = std::get_if<Spot::Label>(&form.spot.form)) {
        // The l keeps a label that begins with h from being read back as a time.
        text += " l" + label->text;
    }
    return NoteText{std::move(text), {}, form.length};
}

Built build(const NoteForm::WaitUser&) { return text_only("WAITUSER"); }

Built build(const NoteForm::VoiceOver& form) { return text_only("VOICEOVER " + form.text); }

Built block(std::string_view word, std::string_view name) {
    const std::string_view trimmed = domain::trim_white_space(name);
    // A name made of blanks counts as missing too.
    if (trimmed.empty()) return fail(std::string("Nome del blocco: campo obbligatorio"));
    return text_only(std::string(word) + " " + std::string(trimmed));
}
Built build(const NoteForm::BlockBegin& form) { return block(word_of(form), form.text); }
Built build(const NoteForm::BlockEnd& form) { return block(word_of(form), form.text); }

Built build(const NoteForm::Announce& form) {
    // The step and skip switches are written in every case, so the reader never meets an empty
    // parameter and does not put in its default field. Empty texts are left out and read back as
    // empty.
    std::string text = fmt::format("ANNOUNCE /S:{} /K:{}", form.step < 1 ? 1 : form.step, form.skip ? "1" : "0");
    if (!form.field.empty()) text += quoted_switch("/F", form.field);
    // A refrain announces the song itself: filters and a description have no meaning there.
    if (!domain::equals_ascii_ci(form.field, "song-refrain")) {
        if (!form.description.empty()) text += quoted_switch("/D", form.description);
        if (!form.group.empty()) text += quoted_switch("/G", form.group);
        if (!form.category.empty()) text += quoted_switch("/C", form.category);
    }
    return text_only(std::move(text));
}

// A negative time gets one of two messages: -600,000 is a valid time with the wrong sign, while
// -86,400,000 is outside the day and is reported as a format error.
Built build(const NoteForm::ClockEvents& form) {
    // Clock events take a time of day even when relative: no negative offset.
    if (form.time < 0) return fail(within_day(form.time) ? negative_message("Ora") : format_message("Ora"));
    if (form.time >= day_ms) return fail(format_message("Ora"));
    if (auto error = check_length_field(form.length)) return fail(std::move(*error));
    return NoteText{fmt::format("CLOCKEVENTS {} {}", time_of_day_hhmmss(form.time), mark(form.relative)), {},
                    form.length};
}

}  // namespace

// Returns nothing when the time is acceptable. From 0 up to a day, the day itself excluded, both
// marks pass; -00:10:00 passes when relative and gets the negative message when absolute; a full
// day or more in either direction is a format error.
std::optional<std::string> check_time_field(std::string_view label, std::int64_t time, bool relative) {
    if (time >= 0 && time < day_ms) return std::nullopt;
    if (time < 0 && time > -day_ms) {
        if (relative) return std::nullopt;
        return negative_message(label);
    }
    return format_message(label);
}

// A length is treated as an absolute time: zero is allowed, a negative value or a whole day is
// not.
std::optional<std::string> check_length_field(std::int64_t length) { return check_time_field("Lunghezza", length, false); }

namespace notes {

Result<NoteText, std::string> note_text_from_form(const protocol::NoteForm& form, bool schedule, bool voice_over) {
    return std::visit(
        [&](const auto& kind) -> Built {
            // Asked before any field is checked, so a block begin sent for the daily schedule is
            // refused for its kind even when its name is empty.
            if (!note_kind_offered(word_of(kind), schedule, voice_over))
                return fail(std::string("questo tipo di nota non si usa qui"));
            return build(kind);
        },
        form.form);
}

}  // namespace notes

}  // namespace nuv::schedule
