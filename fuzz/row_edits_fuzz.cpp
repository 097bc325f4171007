// Arbitrary bytes as a user's edits of an open row document, the way the editors make them:
// inserts of one row or thousands, copies and pastes of any selection (its duplicate at its
// end among them), substitutes, deletes, moves, stop sets and time sets, undo and redo, each
// change followed by its undo snapshot. Either a channel's day or a clock is edited. Besides
// the sanitizers, it checks what the bound of a document's rows promises: no edit leaves the
// document past the bound unless it already was and did not grow, and an edit refused for the
// bound answers the document's text and leaves the rows, the id counter, the undo steps, the
// modified mark and the key counter as they were.

#include "schedule/clock/clock_row_edits.hpp"
#include "schedule/daily/daily_edits.hpp"
#include "schedule/daily/daily_model.hpp"
#include "schedule/editing/row_bound.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace nuv::schedule;
using editing::kMaxRows;
using editing::RowId;
using nuv::catalog::DailyRow;

// Takes numbers off the front of the input; an exhausted input reads as zeros.
struct Reader {
    std::span<const std::uint8_t> rest;

    std::uint8_t byte() {
        if (rest.empty()) return 0;
        const std::uint8_t b = rest.front();
        rest = rest.subspan(1);
        return b;
    }
    std::size_t word() { return static_cast<std::size_t>(byte()) | static_cast<std::size_t>(byte()) << 8; }
    // A count of rows: mostly a few, now and then thousands, so that a few edits reach the bound.
    std::size_t count() {
        const std::uint8_t kind = byte();
        return (kind & 3) == 0 ? word() % (kMaxRows + 2) : kind >> 2;
    }
};

[[noreturn]] void broken(const char* what, std::size_t before, std::size_t after) {
    std::fprintf(stderr, "%s: %zu rows before, %zu after\n", what, before, after);
    std::abort();
}

// The ids of the rows from position `first`, `count` of them at most.
template <class Row>
std::vector<RowId> ids_from(const editing::RowList<Row>& rows, std::size_t first, std::size_t count) {
    std::vector<RowId> ids;
    for (std::size_t i = first; i < rows.size() && ids.size() < count; ++i) ids.push_back(rows[i].row_id);
    return ids;
}

// Folds bytes into a 64-bit FNV-1a hash.
struct Fold {
    std::uint64_t hash = 14695981039346656037ULL;
    void add(std::string_view bytes) {
        for (const char c : bytes) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
        hash = (hash ^ 0xFF) * 1099511628211ULL;  // ends the piece
    }
    void add(std::uint64_t number) { add(std::string_view(reinterpret_cast<const char*>(&number), sizeof number)); }
};

// What a refused edit must leave as it was, folded: the rows (their ids, keys and what they
// hold), the id and key counters, the modified mark and the undo steps. A copy of a day near
// the bound at every step would cost more than the edits.
struct DayState {
    std::size_t size;
    std::uint64_t hash;

    explicit DayState(const DailyPlaylist& day) : size(day.rows.size()), hash(fold(day)) {}

    static std::uint64_t fold(const DailyPlaylist& day) {
        Fold f;
        for (const DailyRow& row : day.rows.rows()) {
            f.add(row.row_id);
            f.add(row.key);
            f.add(row.table_element);
            f.add(row.channel);
            f.add(static_cast<std::uint64_t>(row.id_element));
            f.add(static_cast<std::uint64_t>(row.clock_begin_hour));
            f.add(static_cast<std::uint64_t>(row.run_time));
        }
        f.add(day.rows.next_row_id());
        f.add(day.key_counter);
        f.add(std::uint64_t{day.modified});
        const daily::UndoLabels labels = daily::undo_labels(day);
        f.add(labels.undo.size());
        f.add(labels.redo.size());
        return f.hash;
    }
    bool same(const DailyPlaylist& day) const { return day.rows.size() == size && fold(day) == hash; }
};

DailyRow day_row(std::uint8_t kind) {
    DailyRow row;
    if (kind & 1) {
        row.table_element = "NOTE";
        row.title = row.note = "Saluti";
        row.marks.markout = 5000;
    } else {
        row.table_element = "RDX_songs";
        row.channel = kind & 2 ? "RDX" : "RDY";  // another channel's row goes into no paste
        row.id_element = kind;
        row.marks.markout = 180'000;
    }
    return row;
}

// Checks one edit's answer against the day as it was before it.
template <class T>
void check_day(const editing::Bounded<T>& answer, const DayState& before, const DailyPlaylist& day) {
    const std::size_t was = before.size;
    if (!answer) {
        if (answer.error() != editing::too_many_rows(editing::RowDocument::Day)) broken("another refusal", was, day.rows.size());
        if (!before.same(day)) broken("a refused edit changed the day", was, day.rows.size());
        return;
    }
    if (day.rows.size() > std::max(was, kMaxRows)) broken("an edit passed the bound", was, day.rows.size());
}

void edit_day(Reader& in) {
    DailyPlaylist day = daily::new_day(nuv::domain::Date{2024, 1, 8}, "RDX", 0, 0, false);
    std::vector<DailyRow> first(in.count() % 64);
    for (std::size_t i = 0; i < first.size(); ++i) first[i] = day_row(static_cast<std::uint8_t>(i));
    daily::replace_all_rows(day, std::move(first));
    std::vector<DailyRow> clipboard;
    std::string clipboard_channel = "RDX";

    for (int step = 0; step < 32 && !in.rest.empty(); ++step) {
        const std::uint8_t op = in.byte();
        const std::size_t size = day.rows.size();
        const std::size_t at = size == 0 ? 0 : in.word() % (size + 1);
        const DayState before(day);
        bool changed = false;
        switch (op % 11) {
        case 0: {  // insert
            const std::size_t count = in.count();
            std::vector<DailyRow> rows(count, day_row(in.byte()));
            const auto answer = daily::insert_rows(day, at, std::move(rows));
            check_day(answer, before, day);
            changed = answer && !answer->empty();
            break;
        }
        case 1:  // copy
        case 2: {  // duplicate: a copy pasted right after the copied rows
            const std::size_t count = in.count();
            clipboard = daily::copy_rows(day, ids_from(day.rows, at, count));
            clipboard_channel = in.byte() & 1 ? "RDX" : "rdy";
            if (op % 11 == 1 || clipboard.empty()) break;
            const auto answer = daily::paste_rows(day, clipboard, clipboard_channel, std::min(at + count, size));
            check_day(answer, before, day);
            changed = answer && !answer->empty();
            break;
        }
        case 3: {  // paste
            const auto answer = daily::paste_rows(day, clipboard, clipboard_channel, at);
            check_day(answer, before, day);
            changed = answer && !answer->empty();
            break;
        }
        case 4: {  // substitute
            const auto answer = daily::substitute_rows(day, ids_from(day.rows, at, in.count()), clipboard, clipboard_channel);
            check_day(answer, before, day);
            changed = answer && !answer->empty();
            break;
        }
        case 5: {  // delete, as a cut does
            changed = !daily::delete_rows(day, ids_from(day.rows, at, in.count())).empty();
            if (day.rows.size() > size) broken("a delete added rows", size, day.rows.size());
            break;
        }
        case 6: {  // move
            const std::vector<RowId> ids = ids_from(day.rows, at, in.count());
            changed = daily::move_rows(day, ids, size == 0 ? 0 : in.word() % (size + 1));
            if (day.rows.size() != size) broken("a move changed the count", size, day.rows.size());
            break;
        }
        case 7: {  // undo and redo: back to a state the day had
            const auto steps = static_cast<std::int64_t>(static_cast<std::int8_t>(in.byte()) % 4);
            daily::undo(day, steps);
            if (day.rows.size() > kMaxRows && day.rows.size() > size) broken("an undo passed the bound", size, day.rows.size());
            break;
        }
        case 8: {  // a stop set before a row
            if (size == 0) break;
            const auto answer = daily::insert_stopset(day, day.rows[at % size].row_id);
            check_day(answer, before, day);
            changed = answer && answer->has_value();
            break;
        }
        case 9: {  // the day made to start at a time
            const auto answer = daily::align_day(day, static_cast<std::int64_t>(in.word()) * 1000);
            check_day(answer, before, day);
            changed = answer && answer->has_value();
            break;
        }
        default: {  // a note
            std::vector<DailyRow> note(1, day_row(1));
            const auto answer = daily::insert_rows(day, at, std::move(note));
            check_day(answer, before, day);
            changed = answer.has_value();
            break;
        }
        }
        if (changed) daily::push_undo(day, "edit");
    }
}

ClockElement clock_row(std::uint8_t kind) {
    ClockElement row;
    row.table_element = kind & 1 ? "NOTE" : "RDX_songs";
    row.id_element = kind;
    return row;
}

// The rows of a clock and its id counter, folded.
std::uint64_t fold(const ClockRows& clock) {
    Fold f;
    for (const ClockElement& row : clock.rows.rows()) {
        f.add(row.row_id);
        f.add(row.table_element);
        f.add(row.channel);
        f.add(static_cast<std::uint64_t>(row.id_element));
        f.add(static_cast<std::uint64_t>(row.id));
    }
    f.add(clock.rows.next_row_id());
    return f.hash;
}

// Checks one edit of a clock: bounded, and a refused one leaves the rows and the counter.
template <class T>
void check_clock(const editing::Bounded<T>& answer, std::size_t was, std::uint64_t before, const ClockRows& clock) {
    if (!answer) {
        if (answer.error() != editing::too_many_rows(editing::RowDocument::Clock))
            broken("another refusal", was, clock.rows.size());
        if (clock.rows.size() != was || fold(clock) != before) broken("a refused edit changed the clock", was, clock.rows.size());
        return;
    }
    if (clock.rows.size() > std::max(was, kMaxRows)) broken("an edit passed the bound", was, clock.rows.size());
}

void edit_clock(Reader& in) {
    ClockRows clock;
    std::vector<ClockElement> clipboard;
    for (int step = 0; step < 64 && !in.rest.empty(); ++step) {
        const std::uint8_t op = in.byte();
        const std::size_t size = clock.rows.size();
        const std::size_t at = size == 0 ? 0 : in.word() % (size + 1);
        const std::uint64_t before = fold(clock);
        switch (op % 5) {
        case 0: {
            const std::size_t count = in.count();
            check_clock(clock::insert_rows(clock, at, std::vector<ClockElement>(count, clock_row(in.byte()))), size, before,
                        clock);
            break;
        }
        case 1: clipboard = clock::copy_rows(clock, ids_from(clock.rows, at, in.count())); break;
        case 2: check_clock(clock::paste_rows(clock, clipboard, at, "RDX"), size, before, clock); break;
        case 3:
            check_clock(clock::substitute_rows(clock, ids_from(clock.rows, at, in.count()), clipboard, "RDX"), size, before,
                        clock);
            break;
        default: clock::delete_rows(clock, ids_from(clock.rows, at, in.count())); break;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Reader in{std::span(data, size)};
    if (in.byte() & 1)
        edit_clock(in);
    else
        edit_day(in);
    return 0;
}
