// What the undo history of a row document holds: snapshots that share the rows an edit left
// alone, undo and redo that still give back every step exactly, the bytes the history counts
// (shared parts once) and the bound past which its oldest steps go. Rows are named by letters
// so that an order reads as a word.
#include "schedule/editing/row_list.hpp"
#include "schedule/editing/undo_history.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace nuv::schedule::editing::undo_history_test {
namespace {

// A row with a text of its own and a part shared with the rows copied from it.
struct Row {
    RowId row_id = 0;
    std::string name;
    bool flag = false;
    std::shared_ptr<const std::string> part;

    friend bool operator==(const Row&, const Row&) = default;
};

RowMeasure measure(const Row& row) {
    RowMeasure measured{text_bytes(row.name), row.part.get(), row.part ? row.part->size() : 0};
    return measured;
}

// Names long enough to live on the heap, so that a copy of a row is a copy of its text.
std::string name_of(std::size_t n) { return "riga numero " + std::to_string(n) + " del documento"; }

RowList<Row> document_of(std::size_t size) {
    const auto part = std::make_shared<const std::string>(1000, 'p');
    std::vector<Row> rows;
    for (std::size_t n = 0; n < size; ++n) rows.push_back({0, name_of(n), false, part});
    RowList<Row> list(RowDocument::Day);
    list.replace_all(std::move(rows));
    return list;
}

using Edit = std::function<void(RowList<Row>&)>;

const Edit kFlipThird = [](RowList<Row>& list) { list.flip(list[2].row_id, &Row::flag); };
const Edit kInsertAtTop = [](RowList<Row>& list) { (void)list.insert(0, {{0, name_of(9'000), false, nullptr}}).value(); };
const Edit kRemoveFifth = [](RowList<Row>& list) { list.remove(std::vector<RowId>{list[4].row_id}); };
const Edit kMoveFirstTwoToTheEnd = [](RowList<Row>& list) {
    list.move(std::vector<RowId>{list[0].row_id, list[1].row_id}, list.size());
};
const Edit kRenameLast = [](RowList<Row>& list) {
    Row row = list[list.size() - 1];
    row.name += " (rinominata)";
    list.replace(row.row_id, row);
};
const Edit kPasteTwoAtTheMiddle = [](RowList<Row>& list) {
    const std::vector<Row> copied = list.copy(std::vector<RowId>{list[0].row_id, list[1].row_id});
    (void)list.paste(list.size() / 2, copied, [](const Row&) { return true; }, [](Row&) {}).value();
};
const Edit kFlipEveryRow = [](RowList<Row>& list) {
    for (Row& row : list.mutable_rows()) row.flag = !row.flag;
};

// The edits of a document that take the history through every kind of change; each is pushed
// as a step, and undo and redo give back every step as it was, one step or several at a time.
TEST(UndoHistory, UndoAndRedoGiveBackEveryStepExactly) {
    const std::vector<Edit> edits = {kFlipThird,           kInsertAtTop, kRemoveFifth, kMoveFirstTwoToTheEnd,
                                     kRenameLast,          kPasteTwoAtTheMiddle, kFlipEveryRow, kFlipThird};
    RowList<Row> list = document_of(200);
    UndoHistory<Row> history(31, kMaxUndoBytes, measure);
    std::vector<std::vector<Row>> steps = {list.rows()};
    history.push("", list.rows());
    for (std::size_t n = 0; n < edits.size(); ++n) {
        edits[n](list);
        history.push("modifica " + std::to_string(n), list.rows());
        steps.push_back(list.rows());
    }
    const std::int64_t last = static_cast<std::int64_t>(edits.size());
    const struct {
        std::int64_t steps;
        std::int64_t lands_on;
    } moves[] = {{1, last - 1}, {1, last - 2}, {3, last - 5}, {-2, last - 3}, {last - 3, 0},
                 {-1, 1},       {-(last - 1), last}, {2, last - 2}, {-2, last}};
    for (const auto& move : moves) {
        const auto rows = history.undo(move.steps);
        ASSERT_TRUE(rows) << move.steps;
        EXPECT_EQ(history.position(), static_cast<std::size_t>(move.lands_on)) << move.steps;
        EXPECT_TRUE(*rows == steps[static_cast<std::size_t>(move.lands_on)]) << "step " << move.lands_on;
    }
}

// Small edits of a document near the bound of rows hold its rows once and only the rows each
// step changed; the kinds of edit that change no row (a removal, a move) keep none. An edit
// that changes every row costs a whole copy, as it must.
TEST(UndoHistory, SmallEditsOfALargeDocumentKeepOnlyTheRowsTheyChanged) {
    const struct {
        const char* why;
        Edit edit;
        std::size_t rows_a_step;  // the new rows each step keeps
    } cases[] = {
        {"a flag flipped", kFlipThird, 1},
        {"a row inserted at the top", kInsertAtTop, 1},
        {"a row removed", kRemoveFifth, 0},
        {"two rows moved", kMoveFirstTwoToTheEnd, 0},
        {"a row replaced", kRenameLast, 1},
        {"two rows pasted", kPasteTwoAtTheMiddle, 2},
    };
    constexpr std::size_t kRows = kMaxRows - 100;
    constexpr std::size_t kSteps = 30;
    for (const auto& c : cases) {
        RowList<Row> list = document_of(kRows);
        UndoHistory<Row> history(31, kMaxUndoBytes, measure);
        history.push("", list.rows());
        const std::size_t loaded = history.held_bytes();
        for (std::size_t n = 0; n < kSteps; ++n) {
            c.edit(list);
            history.push("modifica", list.rows());
        }
        EXPECT_EQ(history.kept_rows(), kRows + kSteps * c.rows_a_step) << c.why;
        // A step holds its list of rows, a pointer each, and the rows it changed: a small part
        // of a copy even of these small rows.
        EXPECT_LT((history.held_bytes() - loaded) / kSteps, loaded / 4) << c.why;
        EXPECT_EQ(history.dropped_for_memory(), 0u) << c.why;
    }

    RowList<Row> list = document_of(1'000);
    UndoHistory<Row> history(31, kMaxUndoBytes, measure);
    history.push("", list.rows());
    kFlipEveryRow(list);
    history.push("inverti", list.rows());
    EXPECT_EQ(history.kept_rows(), 2'000u) << "every row changed: every row is kept again";
}

// The bytes a history counts: each row's record and text, and a part that many rows share
// once, gone with the last snapshot that holds a row holding it.
TEST(UndoHistory, CountsEachRowsTextAndEachSharedPartOnce) {
    const auto part = std::make_shared<const std::string>(5'000, 'p');
    const auto rows_of = [&](std::size_t text, bool shared, bool flag) {
        std::vector<Row> rows;
        for (RowId id = 1; id <= 10; ++id) rows.push_back({id, std::string(text, 't'), flag, shared ? part : nullptr});
        return rows;
    };
    const auto held = [&](const std::vector<std::vector<Row>>& snapshots) {
        UndoHistory<Row> history(2, kMaxUndoBytes, measure);
        for (const std::vector<Row>& rows : snapshots) history.push("", rows);
        return history.held_bytes();
    };
    const std::size_t bare = held({rows_of(0, false, false)});
    EXPECT_EQ(held({rows_of(100, false, false)}) - bare, 10 * 101u) << "each row's text, with its terminator";
    EXPECT_EQ(held({rows_of(0, true, false)}) - bare, 5'000u) << "the part ten rows share, once";
    EXPECT_EQ(held({rows_of(0, true, false), rows_of(0, true, false)}) - held({rows_of(0, true, false)}),
              10 * sizeof(std::shared_ptr<const void>))
        << "a step that changed nothing holds its list of rows alone";
    EXPECT_EQ(held({rows_of(0, true, false), rows_of(0, false, true), rows_of(0, false, false)}),
              held({rows_of(0, false, true), rows_of(0, false, false)}))
        << "the oldest snapshot went past the limit of 2, and the part with it";
}

// A history past its bytes drops its oldest steps, tells how many, and keeps the one that
// matches the rows however large; what it keeps still undoes exactly.
TEST(UndoHistory, PastItsBytesTheOldestStepsGo) {
    RowList<Row> list = document_of(100);
    UndoHistory<Row> probe(31, kMaxUndoBytes, measure);
    probe.push("", list.rows());
    const std::size_t a_copy = probe.held_bytes();

    // Room for two copies of the document besides the one that matches it.
    UndoHistory<Row> history(31, 2 * a_copy + a_copy / 2, measure);
    std::vector<std::vector<Row>> steps;
    const struct {
        const char* why;
        std::size_t count;  // after the push
        std::size_t dropped;
    } pushes[] = {
        {"loaded", 1, 0},
        {"every row changed", 2, 0},
        {"and again", 3, 0},
        {"a third time: the loaded state goes", 3, 1},
        {"a small edit fits", 4, 0},
    };
    for (std::size_t n = 0; n < std::size(pushes); ++n) {
        if (n == 4)
            kFlipThird(list);
        else if (n > 0)
            kFlipEveryRow(list);
        history.push("modifica " + std::to_string(n), list.rows());
        if (n == 1) history.mark_saved();
        steps.push_back(list.rows());
        EXPECT_EQ(history.count(), pushes[n].count) << pushes[n].why;
        EXPECT_EQ(history.dropped_for_memory(), pushes[n].dropped) << pushes[n].why;
        EXPECT_LE(history.step_bytes(), history.max_bytes()) << pushes[n].why;
    }
    EXPECT_EQ(history.undo_labels(), (std::vector<std::string>{"modifica 4", "modifica 3", "modifica 2"}));
    const auto oldest = history.undo(3);
    ASSERT_TRUE(oldest);
    EXPECT_TRUE(*oldest == steps[1]);
    EXPECT_TRUE(history.at_saved()) << "the saved mark moved down with the step dropped before it";
    EXPECT_FALSE(history.undo(1));

    UndoHistory<Row> tiny(31, 1, measure);
    tiny.push("", list.rows());
    kFlipThird(list);
    tiny.push("modifica", list.rows());
    EXPECT_EQ(tiny.count(), 1u) << "the snapshot that matches the rows stays, alone past the bound";
    EXPECT_EQ(tiny.dropped_for_memory(), 1u);
    EXPECT_EQ(tiny.step_bytes(), 0u);
    EXPECT_TRUE(tiny.undo_labels().empty());
}

TEST(UndoHistory, TheUserIsToldHowManyStepsWent) {
    EXPECT_EQ(undo_steps_dropped(1),
              "lista di annullamento piena (al più 16 MiB): tolto il passo più vecchio, che non si può più annullare");
    EXPECT_EQ(undo_steps_dropped(3), "lista di annullamento piena (al più 16 MiB): tolti i 3 passi più vecchi, che non "
                                     "si possono più annullare");
}

}  // namespace
}  // namespace nuv::schedule::editing::undo_history_test
