// Arbitrary bytes as a station's odd rows: note texts through every note reader and the form
// reader and writer, the colour and LIKE matches, and a list of timing items with the start
// times computed over it. Besides the sanitizers (UndefinedBehaviorSanitizer catches a
// wrapped sum of marks), it checks what every caller relies on: no reader fails, a note
// written from its form reads and writes again as the same text, and no row plays a negative
// length.

#include "protocol/edits/note_form.hpp"
#include "schedule/colours/vb_like.hpp"
#include "schedule/dayexport/sql_like.hpp"
#include "schedule/notes/note_description.hpp"
#include "schedule/notes/note_fields.hpp"
#include "schedule/notes/note_form_reader.hpp"
#include "schedule/notes/note_text.hpp"
#include "schedule/timing/start_times.hpp"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace nuv::schedule;

// Takes numbers and texts off the front of the input; empty input reads as zeros.
struct Reader {
    std::string_view rest;

    std::int64_t number() {
        std::int64_t n = 0;
        const std::size_t k = rest.size() < sizeof n ? rest.size() : sizeof n;
        std::memcpy(&n, rest.data(), k);
        rest.remove_prefix(k);
        return n;
    }
    // A small number for lengths and marks, now and then one at the limits.
    std::int64_t mark() {
        const std::int64_t n = number();
        return (n & 7) == 0 ? n : n % 4'000'000;
    }
    std::string text() {
        const std::size_t end = rest.find('\n');
        std::string piece(rest.substr(0, end));
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        return piece;
    }
};

void notes_of(const std::string& note, std::int64_t base) {
    (void)notes::resolve_note_times(note, base);
    std::int64_t start = -1, end = -1;
    note_time_of_day(note, base, start, end);
    (void)note_timing_kind(note);
    (void)notes::note_switch_value(note, "/S");
    (void)notes::describe_note(note, note, base % 200'000'000, std::nullopt, [](std::string_view t) { return std::string(t); });

    // Written from its form, a note reads again as the same text once the writer has
    // normalised it. (Not on the first round: a description whose text, trimmed, starts with
    // a kind word is that kind to every reader, the playout's too.)
    const auto round = [](const std::string& text, std::int64_t length) {
        return notes::note_text_from_form(macros::note_form_from_text(text, text, length, "Cat"), false, true);
    };
    const auto first = round(note, base % 100'000'000);
    if (!first) return;
    const auto second = round(first->text, first->length);
    if (!second) return;
    const auto third = round(second->text, second->length);
    if (!third || third->text != second->text) {
        std::fprintf(stderr, "note [%s] wrote [%s] then [%s]\n", first->text.c_str(), second->text.c_str(),
                     third ? third->text.c_str() : third.error().c_str());
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Reader in{std::string_view(reinterpret_cast<const char*>(data), size)};
    const std::int64_t base = in.number();
    const std::string note = in.text();
    notes_of(note, base);

    const std::string pattern = in.text();
    (void)vb_like(note, pattern);
    (void)dayexport::sql_like_ignore_case(note, pattern);

    std::vector<TimingItem> items;
    while (!in.rest.empty() && items.size() < 64) {
        TimingItem item;
        const std::int64_t kind = in.number();
        item.table_element = (kind & 3) == 0 ? "NOTE" : "ch1_songs";
        if (item.table_element == "NOTE") item.note = in.text();
        item.duration = in.mark();
        item.mark_in = in.mark();
        item.mark_out = in.mark();
        item.intro = in.mark();
        item.outtro = in.mark();
        item.refrain_in = in.mark();
        item.short_mark_out = in.mark();
        item.base_time = in.mark();
        item.ignore_mark = kind >> 2 & 3;
        item.execution_mode = static_cast<std::uint8_t>(kind >> 4 & 15) % 10;
        item.excluded = (kind >> 8 & 1) != 0;
        item.adjustable = (kind >> 9 & 1) != 0;
        item.suspended = (kind >> 10 & 1) != 0;
        item.chain = (kind >> 11 & 1) != 0;
        items.push_back(item);
    }
    const TimeCorrection correction{base & 7, (base & 8) != 0};
    runtime::compute_start_times(correction, items, 0, base % 100'000'000 < 0 ? 0 : base % 100'000'000);
    for (const TimingItem& item : items)
        if (item.on_air_duration < 0) std::abort();
    return 0;
}
