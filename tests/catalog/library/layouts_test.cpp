// The layout library: the compiled-in document's contents, the refusal of defective
// documents, caption templates and fixed choices.

#include "catalog/library/layouts.hpp"

#include <gtest/gtest.h>

#include <map>

namespace {

using namespace nuv::catalog::library;
using nuv::domain::Value;

// Marks each word that went through the callback, so a test can see which parts of a caption were
// handed over and which were copied as they stand.
std::string bracketed(std::string_view word) { return "[" + std::string(word) + "]"; }

// Compares names exactly, case included, and returns the first match. The pointer leads into the
// caller's vector and lives no longer than that vector. The tests below dereference it at once, so
// the names they ask for have to exist in the compiled-in document.
const SpecColumn* find(const std::vector<SpecColumn>& columns, std::string_view name) {
    for (const auto& column : columns)
        if (column.name == name) return &column;
    return nullptr;
}

// Checks the compiled-in document table by table and then by its totals, so a column that moves
// between the visible and the invisible list is noticed even where the sum stays the same.
TEST(LayoutLibrary, HoldsEveryTableWithItsColumnCounts) {
    // Each pair holds the number of entries in columns first and in invisible second. A column
    // added to the document needs its row changed here and the matching total at the end of the
    // test as well.
    const std::map<std::string, std::pair<std::size_t, std::size_t>> expected = {
        {"songs", {58, 0}},          {"clips", {56, 1}},
        {"dcp", {49, 41}},           {"voiceover", {38, 7}},
        {"announces", {36, 57}},     {"commercials", {57, 1}},
        {"programs", {44, 1}},       {"shows", {20, 1}},
        {"automation", {5, 1}},      {"filters", {7, 0}},
        {"rules", {4, 0}},           {"compositions", {9, 0}},
        {"manual_playlist", {6, 0}}, {"recyclebin", {5, 0}},
        {"artist_packet", {5, 1}},   {"song_packet", {7, 1}},
        {"source", {8, 0}},          {"origin", {2, 0}},
        {"nationality", {2, 0}},     {"programdetails", {8, 0}},
        {"content_type", {5, 0}},    {"properties", {4, 0}},
        {"mediaconversion", {7, 0}}, {"epg_category", {3, 0}},
        {"channel", {11, 0}},        {"shows_episodes", {31, 0}},
        {"shows_episodes_segment", {20, 0}}, {"programs_segment", {25, 0}},
        {"clock_list", {9, 0}},      {"template", {8, 0}},
        {"settings_graphic", {5, 0}}, {"settings_mix", {6, 0}},
        {"colors", {7, 1}},          {"users", {3, 0}},
        {"userrights", {5, 0}},
    };
    const LayoutMap& layouts = load_layouts();
    // Together with the name check in the loop this proves the two sets of tables equal: there are
    // as many loaded tables as rows here, and each loaded name has a row.
    ASSERT_EQ(layouts.size(), 35u);
    std::size_t columns = 0, invisible = 0;
    for (const auto& [name, spec] : layouts) {
        // This has to stop the test, because expected.at below throws for a name that has no row.
        ASSERT_TRUE(expected.contains(name)) << name;
        EXPECT_EQ(spec.columns.size(), expected.at(name).first) << name;
        EXPECT_EQ(spec.invisible.size(), expected.at(name).second) << name;
        columns += spec.columns.size();
        invisible += spec.invisible.size();
        for (const auto& column : spec.invisible) {
            EXPECT_FALSE(column.visible) << name << " " << column.name;
            // Entries of the invisible list stay out of the layout, except in the colors table,
            // whose single invisible entry is CHANNEL.
            EXPECT_EQ(column.in_layout, name == "colors") << name << " " << column.name;
        }
    }
    EXPECT_EQ(columns, 575u);
    EXPECT_EQ(invisible, 113u);
}

// A table is found by its whole name. The singular "song" is no match for "songs", and an unknown
// or empty name gives a null pointer instead of an error.
TEST(LayoutLibrary, FindsTablesIgnoringAsciiCase) {
    EXPECT_NE(table_spec("songs"), nullptr);
    EXPECT_EQ(table_spec("song"), nullptr);
    EXPECT_EQ(table_spec(""), nullptr);
    EXPECT_EQ(table_spec("blocks"), nullptr);  // only a choice of the colors table
}

// Walks all loaded tables, so a new time column or a new lookup in any of them has to agree with
// the rules checked here.
TEST(LayoutLibrary, OnlyClockLengthsHideMilliseconds) {
    for (const auto& [name, spec] : load_layouts()) {
        // Both lists go through the same checks, since the rules hold for hidden columns as much
        // as for shown ones.
        for (const auto* list : {&spec.columns, &spec.invisible}) {
            for (const auto& column : *list) {
                if (column.kind == SpecKind::Time)
                    EXPECT_EQ(column.without_ms, name == "clock_list" && column.name == "DURATION")
                        << name << " " << column.name;
                else
                    EXPECT_FALSE(column.without_ms);
                // The comparison works in both directions: these three columns must have a lookup
                // wherever they occur, and a column with another name must have none.
                EXPECT_EQ(column.lookup.has_value(),
                          column.name == "COPYR2" || column.name == "COPYR3" || column.name == "COPYR4");
            }
        }
    }
}

TEST(LayoutLibrary, EntriesAsTheTablesDescribeThem) {
    const TableSpec& episodes = *table_spec("shows_episodes");
    // The kind is taken from the document and not derived from the name: this date column is a
    // normal one, and so is the DURATION of the episodes below, while the DURATION of clock_list
    // is a time.
    EXPECT_EQ(find(episodes.columns, "MODIFYDATE")->kind, SpecKind::Normal);
    EXPECT_EQ(find(episodes.columns, "MODIFYDATE")->align, SpecAlign::Center);
    const SpecColumn& duration = *find(episodes.columns, "DURATION");
    EXPECT_EQ(duration.kind, SpecKind::Normal);
    EXPECT_EQ(duration.width, 140u);
    EXPECT_FALSE(duration.in_layout);

    const SpecColumn& clock = *find(table_spec("clock_list")->columns, "DURATION");
    // Comparing the whole struct covers the members that are not named one by one elsewhere. The
    // last two initializers are the empty items and lookup.
    EXPECT_EQ(clock, (SpecColumn{"DURATION", "{Length}", SpecKind::Time, 120, true, SpecAlign::Center, true, true, {}, {}}));
    EXPECT_EQ(*find(table_spec("recyclebin")->columns, "DATETIMEUTC"),
              (SpecColumn{"DATETIMEUTC", "{Date} / {Time}", SpecKind::Date, 160, true, SpecAlign::Left, true, false, {}, {}}));
    EXPECT_EQ(find(table_spec("songs")->columns, "COPYR2")->lookup, SpecLookup::ProgramDetails);
    EXPECT_EQ(find(table_spec("colors")->invisible, "CHANNEL")->in_layout, true);
    EXPECT_EQ(find(table_spec("dcp")->invisible, "SHORTMARKIN")->kind, SpecKind::Time);

    // Collects the codes in their stored order, so the comparisons below check the order of the
    // choices as well as their values.
    const auto codes = [](const SpecColumn& column) {
        std::vector<SpecCode> codes;
        for (const auto& item : column.items) codes.push_back(item.code);
        return codes;
    };
    const SpecColumn& mode = *find(table_spec("songs")->columns, "EXECUTIONMODE");
    // The choices keep the order of the document and are not sorted by code: 4 stands before 3, so
    // index 3 in the next check is the choice with code 4.
    EXPECT_EQ(codes(mode), (std::vector<SpecCode>{0, 1, 2, 4, 3, 5, 6, 7, 8, 9}));
    EXPECT_EQ(mode.items[3].caption, "{Liner : Begin or Intro without overwrite}");
    EXPECT_EQ(codes(*find(table_spec("channel")->columns, "TYPE")), (std::vector<SpecCode>{0, 2, 1, 3}));
    EXPECT_EQ(find(table_spec("colors")->columns, "TABLENAME")->items.size(), 30u);
    const SpecColumn& operation = *find(table_spec("userrights")->columns, "OPERATION");
    // Stops the test on a wrong count, because the next check reads the item at index 24.
    ASSERT_EQ(operation.items.size(), 53u);
    // A code can be text as well as a number, and one caption may hold several words in braces
    // with plain text between them.
    EXPECT_EQ(operation.items[24], (SpecItem{"MENU-SCHEDULE-DAILY-EXPORT", "{Schedule} : {Scheduler} - {Export}"}));
    EXPECT_EQ(find(table_spec("template")->columns, "type")->items[1], (SpecItem{1, ""}));
    // An empty text is a code of its own, distinct from the number 0. The angle brackets stand
    // outside the braces and so are not part of the word.
    EXPECT_EQ(find(table_spec("rules")->columns, "FROM")->items[0], (SpecItem{"", "<{All}>"}));
}

TEST(LayoutLibrary, DefectiveDocumentsAreRefused) {
    // The members of one complete column without the surrounding braces, so that a case can append
    // a single further member and be defective for that reason alone.
    const std::string column =
        R"("name": "A", "caption": "{A}", "kind": "normal", "width": 10, "visible": true, "align": "left", "in_layout": true)";
    // Wraps the members into a document with one table, t, that has one column and an empty
    // invisible list.
    const auto table = [](const std::string& column_members) {
        return R"({"t": {"columns": [{)" + column_members + R"(}], "invisible": []}})";
    };
    // A good document first, with a member nobody knows and a null lookup.
    const auto good = parse_layouts(table(column + R"(, "extra": [1], "lookup": null)"));
    ASSERT_TRUE(good.has_value()) << good.error().message();
    // A null lookup counts as no lookup. The text "genre" in the same place is refused below.
    EXPECT_EQ(good->at("t").columns.at(0).lookup, std::nullopt);

    // The cases cover text that is no document, a wrong top level, missing and repeated members,
    // unknown words, wrong types and numbers out of range. The width 4294967296 is 2 to the power
    // of 32, one more than an unsigned 32-bit number can hold.
    const std::vector<std::string> defective = {
        "",
        "[]",
        R"({"t": {"columns": []}})",
        R"({"t": {"columns": [], "invisible": []}} x)",
        table(R"("name": "A", "caption": "{A}", "kind": "normal", "width": 10, "visible": true, "align": "left")"),
        table(column + R"(, "name": "B")"),
        table(column + R"(, "lookup": "genre")"),
        table(R"("name": "A", "caption": "{A}", "kind": "list", "width": 10, "visible": true, "align": "left", "in_layout": true)"),
        table(R"("name": "A", "caption": "{A}", "kind": "normal", "width": 4294967296, "visible": true, "align": "left", "in_layout": true)"),
        table(R"("name": "A", "caption": "{A}", "kind": "normal", "width": -1, "visible": true, "align": "left", "in_layout": true)"),
        table(R"("name": "A", "caption": "{A}", "kind": "normal", "width": 10, "visible": 1, "align": "left", "in_layout": true)"),
        table(R"("name": "A", "caption": "{A}", "kind": "normal", "width": 10, "visible": true, "align": "middle", "in_layout": true)"),
        table(column + R"(, "items": [{"code": 1}])"),
        table(column + R"(, "items": "modes")"),
        table(column + R"(, "without_ms": "no")"),
    };
    for (const auto& document : defective) {
        const auto parsed = parse_layouts(document);
        // Has to stop the test, since the error read on the next line exists only after a failed
        // parse.
        ASSERT_FALSE(parsed.has_value()) << document;
        EXPECT_TRUE(parsed.error().message().starts_with("library.json")) << parsed.error().message();
    }
    EXPECT_EQ(parse_layouts(table(column + R"(, "name": "B")")).error().message(),
              "library.json: member `name` given twice");
    // The message counts columns from 1: the faulty column has index 0 and is reported as "columns
    // 1".
    EXPECT_EQ(parse_layouts(table(column + R"(, "lookup": "genre")")).error().message(),
              "library.json: t, columns 1: `lookup` is not one of origin, nationality, program_details");
}

// A word runs from an opening brace to the next closing one and is replaced by what the callback
// returns. In "{a{b}" the word is "a{b", because a second opening brace does not start a new one.
// A brace without a partner is copied unchanged, and "{}" still calls the callback, with an empty
// word.
TEST(LayoutLibrary, CaptionTemplates) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Plain", "Plain"},
        {"{Hours} {Monday}", "[Hours] [Monday]"},
        {"{Last play} 1", "[Last play] 1"},
        {"<{All}>", "<[All]>"},
        {"{}", "[]"},
        {"ab{cd", "ab{cd"},
        {"a}b", "a}b"},
        {"{a{b}", "[a{b]"},
        {"{x}y{z", "[x]y{z"},
    };
    for (const auto& [caption, expanded] : cases) EXPECT_EQ(expand_caption(caption, bracketed), expanded) << caption;
}

// Whole numbers become integer codes and strings become text codes. A string that starts with "@"
// is a table name: the sign is dropped and the given prefix is put in front with an underscore, so
// "@songs" with "abc" becomes "abc_songs".
TEST(LayoutLibrary, FixedChoicesAsGridItems) {
    const auto parsed = parse_layouts(R"({"t": {"invisible": [], "columns": [{"name": "A", "caption": "", "kind": "normal",
        "width": 1, "visible": true, "align": "left", "in_layout": true, "items": [
        {"code": 2, "caption": "{Two}"}, {"code": "M", "caption": "M"}, {"code": "", "caption": ""},
        {"code": "@songs", "caption": "{Songs}"}, {"code": 1.5, "caption": ""}, {"code": true, "caption": ""},
        {"code": 18446744073709551615, "caption": ""}, {"code": -3, "caption": ""}, {"code": [1], "caption": ""}]}]}})");
    ASSERT_TRUE(parsed.has_value()) << parsed.error().message();
    const SpecColumn& column = parsed->at("t").columns.at(0);
    // Codes that are neither text nor a signed 64-bit integer become null: the fraction, the
    // boolean, the array, and 18446744073709551615, which is too large. Such items stay in the
    // list, so nine choices give nine grid items in the same order.
    const std::vector<nuv::grid::ValueItem> expected = {
        {Value::integer(2), "[Two]", std::nullopt}, {Value::text("M"), "M", std::nullopt},
        {Value::text(""), "", std::nullopt},        {Value::text("abc_songs"), "[Songs]", std::nullopt},
        {Value::null(), "", std::nullopt},          {Value::null(), "", std::nullopt},
        {Value::null(), "", std::nullopt},          {Value::integer(-3), "", std::nullopt},
        {Value::null(), "", std::nullopt},
    };
    EXPECT_EQ(column_items(column, "abc", bracketed), expected);
    // With an empty prefix the underscore is left out too.
    EXPECT_EQ(column_items(column, "", bracketed)[3].code, Value::text("songs"));

    // A default-constructed column has no fixed choices and gives an empty list.
    SpecColumn plain;
    EXPECT_TRUE(column_items(plain, "abc", bracketed).empty());
}

}  // namespace
