// Replies byte for byte in both forms: the HTTP endpoint's text (declaration order, "type"
// first) and the WebSocket's tree (members sorted by name at every depth), for the unit
// outcome, the errors and the members each record writes or leaves out.

#include "reply_goldens.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace reply_writer_test {

using namespace nuv::protocol;
using namespace nuv::protocol::testing;
using nuv::domain::Value;

// An outcome goes under "Ok" and an error made with nuv::fail under "Err". An invalid request
// explains itself in "reason", an internal error in "message". The quotes around X are plain
// characters in the C++ string, so the backslashes in the raw golden are the escapes the writer
// must add.
TEST(ReplyWriter, DoneAndErrors) {
    expect_goldens({
        {"done", outcome::Done{}, R"({"Ok":{"type":"done"}})"},
        {"login required", nuv::fail(CommandError::login_required()), R"({"Err":{"type":"login_required"}})"},
        {"unknown grid", nuv::fail(CommandError::unknown_grid(7)), R"({"Err":{"type":"unknown_grid","grid":7}})"},
        {"invalid", nuv::fail(CommandError::invalid("canale \"X\" non trovato")),
         R"({"Err":{"type":"invalid","reason":"canale \"X\" non trovato"}})"},
        {"internal", nuv::fail(CommandError::internal("motore: errore")),
         R"({"Err":{"type":"internal","message":"motore: errore"}})"},
    });
}

// Whether an empty value is written depends on the record: rights_sent drops empty notes,
// dev_saved writes them as []. In a media edit presence decides, not size: an empty segment list
// gives "segments":[], an absent one gives nothing.
TEST(ReplyWriter, MemberKinds) {
    // A NaN id becomes null and keeps its place, so NaN and -5 give [null,-5]. The media edit's
    // values are given as title, artist but expected as artist, title in the text form too,
    // because values held by name are sorted in both forms. A clock's begin_hour counts
    // milliseconds, not hours: 3600000 is one hour into the day and 7200000 two.
    expect_goldens({
        {"csv", outcome::Csv{"a.csv", "x;y\n"}, R"({"Ok":{"type":"csv","file_name":"a.csv","text":"x;y\n"}})"},
        {"ids", outcome::Ids{{Value::real(std::numeric_limits<double>::quiet_NaN()), Value::integer(-5)}},
         R"({"Ok":{"type":"ids","ids":[null,-5]}})"},
        {"no ids", outcome::Ids{}, R"({"Ok":{"type":"ids","ids":[]}})"},
        {"play file without ffmpeg", outcome::PlayFile{"/m/a.mp3", std::nullopt},
         R"({"Ok":{"type":"play_file","path":"/m/a.mp3"}})"},
        {"rights sent without notes", outcome::RightsSent{1, 2, {}},
         R"({"Ok":{"type":"rights_sent","added":1,"changed":2}})"},
        {"dev saved without notes", outcome::DevSaved{"T1", {}}, R"({"Ok":{"type":"dev_saved","id":"T1","notes":[]}})"},
        {"media edit, nothing but running", outcome::MediaEdit{false, {}, std::nullopt, {}},
         R"({"Ok":{"type":"media_edit","running":false}})"},
        {"media edit values by name", outcome::MediaEdit{true, {{"title", JsonValue::string("T")}, {"artist", JsonValue::string("A")}}, std::vector<JsonValue>{}, {}},
         R"({"Ok":{"type":"media_edit","running":true,"values":{"artist":"A","title":"T"},"segments":[]}})"},
        {"option items", outcome::RightsSendOptions{{{JsonValue::integer(std::int64_t{1}), "mario", std::nullopt}}, {{JsonValue::string("RDX"), "Radio", 0}}},
         R"({"Ok":{"type":"rights_send_options","users":[{"code":1,"text":"mario"}],"channels":[{"code":"RDX","text":"Radio","source_type":0}]}})"},
        {"schedule clocks", outcome::ScheduleClocks{{{0, std::nullopt, ""}, {3'600'000, 4, ""}, {7'200'000, 5, "Notte"}}},
         R"({"Ok":{"type":"schedule_clocks","clocks":[{"begin_hour":0},{"begin_hour":3600000,"clock":4},{"begin_hour":7200000,"clock":5,"name":"Notte"}]}})"},
        {"archive lists, one writer under two names", outcome::ArchiveLists{{{-1, "P"}}, {}},
         R"({"Ok":{"type":"archive_lists","properties":[{"id":-1,"text":"P"}],"filters":[]}})"},
    });
}

TEST(ReplyWriter, GridRecords) {
    // Beyond name, caption and data type, the golden spells out the column's defaults, such as
    // width 100, visible, left-aligned and sortable, so a changed default in the grid code shows
    // up here.
    nuv::grid::Column plain("Title", "Titolo", nuv::grid::DataType::Text);
    GridOpened opened{1, "songs", {plain}, "ID", {}, {}, 0, true};
    Queried queried{10, 4, 1, std::nullopt, {}};
    RowOut inside{Value::integer(1), {Value::text("a")}, {"a"}, false, std::nullopt, std::nullopt};
    // Absent values differ by record: the top folder drops its missing second member, but a
    // session without user writes "user":null. A directory has no size and drops it, while the
    // empty file writes "size":0. Ids keep their own type, the number 2 and the text "K" in the
    // same reply.
    expect_goldens({
        {"grid opened: a plain column, a view without heights", opened,
         R"({"Ok":{"type":"grid_opened","grid":1,"table":"songs","columns":[{"name":"Title","caption":"Titolo","kind":"normal","data_type":"text","width":100,"visible":true,"in_layout":true,"align":"left","editable":false,"sortable":true}],"id":"ID","view":{"sort":[],"columns":[]},"views":[],"total":0,"advertising":true}})"},
        {"queried without seek", queried, R"({"Ok":{"type":"queried","total":10,"count":4,"outside":1,"selected":[]}})"},
        {"a row inside the filter, without colours", Rows{0, {inside}},
         R"({"Ok":{"type":"rows","offset":0,"rows":[{"id":1,"cells":["a"],"text":["a"]}]}})"},
        {"deleted without notes", Deleted{{Value::integer(2)}, {{Value::text("K"), "Azzurro", "in uso"}}, {}},
         R"({"Ok":{"type":"deleted","deleted":[2],"not_deleted":[{"id":"K","text":"Azzurro","reason":"in uso"}]}})"},
        {"top folder", FolderList{"/", std::nullopt, {{"srv", "/srv", true, std::nullopt}, {"a", "/a", false, 0}}, false},
         R"({"Ok":{"type":"folder","path":"/","entries":[{"name":"srv","path":"/srv","dir":true},{"name":"a","path":"/a","dir":false,"size":0}],"truncated":false}})"},
        {"session without user", SessionInfo{"ab", std::nullopt, "M", "RDX", {{"songs", "Brani", "Libreria"}}, {}, {{"RDX", "Radio"}}},
         R"({"Ok":{"type":"session","session":"ab","user":null,"user_type":"M","channel":"RDX","tables":[{"name":"songs","caption":"Brani","group":"Libreria"}],"read_only":[],"channels":[{"acronym":"RDX","name":"Radio"}]}})"},
    });
}

TEST(ReplyWriter, ViewHeights) {
    nuv::grid::View view;
    // Presence decides, not the value: 0 is a height that was set and must be written. Left unset,
    // the member is dropped, as the view in GridRecords shows.
    view.row_height = 0;
    expect_goldens({
        {"a row height of 0 is written", outcome::View{view, {}},
         R"({"Ok":{"type":"view","view":{"sort":[],"row_height":0,"columns":[]},"views":[]}})"},
    });
}

TEST(ReplyWriter, SheetRecords) {
    Sheet minimal;
    minimal.sheet = 1;
    minimal.table = "jingles";
    minimal.length_example = "00:00:05,000";
    Sheet many = minimal;
    // Several elements do not fill id, which stays null. Their ids form a list after
    // length_example, left out when empty, as in the minimal sheet.
    many.ids = {Value::integer(1), Value::integer(2), Value::integer(3)};
    // Given as origin, archive but expected as archive, origin in the text form too: an object
    // keyed by data is sorted by name in both forms, while a record's fixed members keep their
    // declared order.
    many.options = {{OptionSource::Origin, {}}, {OptionSource::Archive, {}}};
    Saved only_removed;
    only_removed.id = Value::integer(5);
    // With one count set, playlists holds that member alone. With none set, as in the next Saved
    // case, the whole object is left out instead of being written as {}.
    only_removed.playlists.removed_rows = 4;
    expect_goldens({
        {"a new element's sheet without lists", minimal,
         R"({"Ok":{"type":"sheet","sheet":1,"table":"jingles","id":null,"tabs":[],"fields":[],"values":{},"options":{},"choices":{},"properties":[],"read_only":false,"length_example":"00:00:05,000"}})"},
        {"three elements at once, option lists by name", many,
         R"({"Ok":{"type":"sheet","sheet":1,"table":"jingles","id":null,"tabs":[],"fields":[],"values":{},"options":{"archive":[],"origin":[]},"choices":{},"properties":[],"read_only":false,"length_example":"00:00:05,000","ids":[1,2,3]}})"},
        {"saved with only removed rows", only_removed,
         R"({"Ok":{"type":"saved","id":5,"inserted":false,"playlists":{"removed_rows":4}}})"},
        {"saved without playlists", Saved{Value::integer(6), false, true, {}, {}},
         R"({"Ok":{"type":"saved","id":6,"inserted":false,"unchanged":true}})"},
        {"packet saved without notes", PacketSaved{3, {}}, R"({"Ok":{"type":"packet_saved","id":3,"notes":[]}})"},
        {"artist packet not stored yet", ArtistPacketOut{{std::nullopt, "", "Mina", {}}, {}, true},
         R"({"Ok":{"type":"artist_packet","packet":{"id":null,"channel":"","artist":"Mina","values":[]},"choices":[],"read_only":true}})"},
        {"pick elements without segments", outcome::Elements{{{1, "C", "T", "A", 5000, "00:00:05", std::nullopt}}},
         R"({"Ok":{"type":"elements","items":[{"id":1,"code":"C","title":"T","artist":"A","duration":5000,"length":"00:00:05"}]}})"},
    });
}

TEST(ReplyWriter, Fields) {
    Sheet sheet;
    // The first and third fields have false flags and no group, and drop all three members; the
    // second writes them. Inside a kind the rule differs: stereo is written though false, and min
    // though 0.
    sheet.fields = {
        {"a", "A", {FieldKind::Int{0, 100}}, SheetTabKind::Data, false, false, FieldShow::Always, std::nullopt},
        {"b", "B", {FieldKind::Volume{false}}, SheetTabKind::Mark, true, true, FieldShow::Live, "G"},
        {"c", "C", {FieldKind::Select{OptionSource::Archive}}, SheetTabKind::CommercialScheduling, false, false,
         FieldShow::Files, std::nullopt},
    };
    // Sorting reaches into the nested kind, where max moves before min and type goes last. Both
    // fragments close the array, so they also show that no further field follows.
    expect_holds(
        sheet,
        R"("fields":[{"name":"a","caption":"A","kind":{"type":"int","min":0,"max":100},"tab":"data","show":"always"},)"
        R"({"name":"b","caption":"B","kind":{"type":"volume","stereo":false},"tab":"mark","read_only":true,"required":true,"show":"live","group":"G"},)"
        R"({"name":"c","caption":"C","kind":{"type":"select","options":"archive"},"tab":"commercial_scheduling","show":"files"}])",
        R"("fields":[{"caption":"A","kind":{"max":100,"min":0,"type":"int"},"name":"a","show":"always","tab":"data"},)"
        R"({"caption":"B","group":"G","kind":{"stereo":false,"type":"volume"},"name":"b","read_only":true,"required":true,"show":"live","tab":"mark"},)"
        R"({"caption":"C","kind":{"options":"archive","type":"select"},"name":"c","show":"files","tab":"commercial_scheduling"}])");
}

TEST(ReplyWriter, History) {
    // The single cell is empty but must still be written, as {}, so that the row has as many cells
    // as the one column announced. The row's empty text is left out.
    HistoryOut history{"T", "E", true, 1, false, {{{2024, 3, 8}, "", true, {HistoryCellOut{}}}}};
    expect_goldens({
        {"a day without passages", history,
         R"({"Ok":{"type":"history","title":"T","element_title":"E","applicable":true,"columns":1,"show_hours":false,"rows":[{"date":"2024-03-08","empty":true,"cells":[{}]}]}})"},
    });
}

TEST(ReplyWriter, RuleAndFilterRecords) {
    RuleSheet rule;
    rule.sheet = 2;
    rule.rule.description = "R";
    // A default detail writes its zeros, false and empty texts in full. The rule's important is
    // true in the golden although nothing here sets it: that is its default.
    rule.rule.details = {nuv::catalog::RuleDetail{}};
    // The lower bound is 1 and the upper one absent, so min is written and max is not. Writing an
    // absent bound as 0 would turn it into a real limit.
    rule.fields = {{"YEAR", "Anno", nuv::catalog::filters::RuleFieldKind::Range, 1, std::nullopt, {}}};
    FilterCountOut count{5, {"Titolo"}, {}, {}};
    // A node without children drops that member, so G and H are a key and a text alone. Empty
    // branches and picks are written as [].
    FilterTreeOut tree{{{TreePickKind::Filter, "Filtri", {{"1", "F", {{"2", "G", {}}, {"3", "H", {}}}}}}}, {}};
    expect_goldens({
        {"a new rule: every detail member, a field with only a lower bound", rule,
         R"({"Ok":{"type":"rule_sheet","sheet":2,"id":null,"rule":{"channel":"","description":"R","from":"","important":true,"details":[{"rule_type":0,"fieldname":"","value":"","undefined":false,"value_min":0,"value_max":0,"distance":0,"max_number":0,"distance_type":0,"selection_mode":0,"max_days":0,"apply_to":0}]},"types":[],"fields":[{"code":"YEAR","caption":"Anno","kind":"range","min":1,"types":[]}],"templates":[],"filters":[],"read_only":false}})"},
        {"a count without preview and without split", count,
         R"({"Ok":{"type":"filter_count","count":5,"columns":["Titolo"],"rows":[]}})"},
        {"a node with two leaves", tree,
         R"({"Ok":{"type":"filter_tree","branches":[{"kind":"filter","caption":"Filtri","nodes":[{"key":"1","text":"F","children":[{"key":"2","text":"G"},{"key":"3","text":"H"}]}]}],"picks":[]}})"},
        {"an empty tree", FilterTreeOut{}, R"({"Ok":{"type":"filter_tree","branches":[],"picks":[]}})"},
        {"a selection without filters", outcome::FilterSelections{{{"S", {}}}},
         R"({"Ok":{"type":"filter_selections","selections":[{"name":"S","filters":[]}]}})"},
    });
}

TEST(ReplyWriter, ElementDefs) {
    FilterSheet sheet;
    // The kind and its bounds lie in the element itself, not in a nested object as with the
    // sheet's fields in the Fields test. Bounds of 0 are written, while a list or properties
    // element has none and writes its kind alone.
    sheet.elements = {{"Y", "Anno", {ElementKind::Range{0, 0}}}, {"L", "Lista", {ElementKind::List{}}},
                      {"P", "Proprietà", {ElementKind::Properties{}}}};
    expect_holds(
        sheet,
        R"("elements":[{"code":"Y","caption":"Anno","kind":"range","min":0,"max":0},{"code":"L","caption":"Lista","kind":"list"},{"code":"P","caption":"Proprietà","kind":"properties"}])",
        R"("elements":[{"caption":"Anno","code":"Y","kind":"range","max":0,"min":0},{"caption":"Lista","code":"L","kind":"list"},{"caption":"Proprietà","code":"P","kind":"properties"}])");
}

TEST(ReplyWriter, SetupSheets) {
    SetupField texts;
    texts.name = "N";
    texts.caption = "Nome";
    texts.kind = "text";
    // The absent id is written as null, but the empty example length and the absent lock holder
    // are left out. The sheet writes its read_only though false; the field drops its own.
    SetupSheet general{3, std::nullopt, "general_settings", "Setup", {texts}, {}, "", false, std::nullopt};
    SetupField full = texts;
    // Unlike the int kind in the Fields test, a setup field writes max before min in the text form
    // too.
    full.max = 10;
    full.min = -1;
    full.files_only = true;
    full.options = {{JsonValue::integer(std::int64_t{1}), "Uno", std::nullopt}};
    // The condition is written as a two-item array, ["Kind",["A","B"]], so its order is the same
    // in both forms.
    full.shown_when = FieldCondition{"Kind", {"A", "B"}};
    // Given as b, a and expected as a, b in the text form too. The empty list of a is kept as [].
    full.suggest = {{"b", {"x"}}, {"a", {}}};
    // The null is an entry of the list, not a missing value, so K must give [null,true].
    full.options_of = {{"K", {JsonValue::null(), JsonValue::boolean(true)}}};
    full.read_only = true;
    SetupSheet record{4, 9, "users", "Modify User", {full}, {{"N", JsonValue::string("x")}}, "00:03:35,400", true, "PC-2"};
    expect_goldens({
        {"general settings: a field with only its texts", general,
         R"({"Ok":{"type":"setup_sheet","sheet":3,"id":null,"table":"general_settings","title":"Setup","fields":[{"name":"N","caption":"Nome","kind":"text"}],"values":{},"read_only":false}})"},
        {"a record: max before min, pairs, maps by name", record,
         R"({"Ok":{"type":"setup_sheet","sheet":4,"id":9,"table":"users","title":"Modify User","fields":[{"name":"N","caption":"Nome","kind":"text","max":10,"min":-1,"files_only":true,"options":[{"code":1,"text":"Uno"}],"shown_when":["Kind",["A","B"]],"suggest":{"a":[],"b":["x"]},"read_only":true,"options_of":{"K":[null,true]}}],"values":{"N":"x"},"length_example":"00:03:35,400","read_only":true,"locked_by":"PC-2"}})"},
    });
}

// These functions write one named member into an object that the caller has open, not a whole
// reply. The test therefore opens and closes the object itself, with a new writer for each form,
// and spells out both texts.
TEST(ReplyWriter, ChannelAndTableLists) {
    const std::vector<ChannelInfo> channels{{"RDX", "Radio"}};
    const std::vector<nuv::catalog::TableInfo> tables{{"songs", "Brani", "Libreria"}};
    for (const OutputForm form : {OutputForm::Text, OutputForm::Tree}) {
        JsonWriter writer(form);
        writer.begin_object();
        write_channel_infos(writer, "channels", channels);
        write_table_infos(writer, "tables", tables);
        writer.end_object();
        // The channels come out alike in both forms, since acronym already sorts before name. In
        // the tables, name moves from first to last.
        EXPECT_EQ(writer.text(), form == OutputForm::Text
                                     ? R"({"channels":[{"acronym":"RDX","name":"Radio"}],"tables":[{"name":"songs","caption":"Brani","group":"Libreria"}]})"
                                     : R"({"channels":[{"acronym":"RDX","name":"Radio"}],"tables":[{"caption":"Brani","group":"Libreria","name":"songs"}]})");
    }
}

}  // namespace reply_writer_test
