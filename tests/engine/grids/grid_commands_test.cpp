// The grid commands on catalogs without a database: opening, windows of rows and ids, views
// in memory and in files, the export, the refusals of delete and image, shared rows, and
// the tick's closing of idle grids.

#include "engine/core/change_events.hpp"
#include "engine/core/open_grids.hpp"
#include "engine/host/tick.hpp"
#include "engine_test_support.hpp"
#include "temp_folder.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <memory>

namespace {

using nuv::domain::Value;
using nuv::engine::Clock;
using nuv::grid::Column;
using nuv::grid::DataType;
using nuv::testing::TestCatalog;
using nuv::testing::TestEngine;

// Rows have ids 1 to count, a length of 180000 and source 1. Row 1 has a cover of two spaces,
// which stands for a record without an image; row n has "cover<n>.jpg".
nuv::catalog::memory::MemoryTable songs(int count) {
    nuv::catalog::memory::MemoryTable table;
    table.info = {"songs", "Canzoni", "Libreria"};
    Column length("Length", "Durata", DataType::Integer);
    length.kind = nuv::grid::ColumnKind::Time;
    Column image("Cover", "Copertina", DataType::Text);
    image.kind = nuv::grid::ColumnKind::Image;
    table.data.schema = nuv::grid::Schema::with_columns({Column("ID", "ID", DataType::Integer),
                                                         Column("Title", "Titolo", DataType::Text), length, image,
                                                         Column("Source", "Sorgente", DataType::Integer)});
    // Titles start at "Brano 1001" so that the numbers keep four digits for the counts used here:
    // sorting by title then gives the same order as sorting by id.
    for (int i = 1; i <= count; ++i)
        table.data.rows.push_back({{Value::integer(i), Value::text("Brano " + std::to_string(1000 + i)),
                                    Value::integer(180'000), Value::text(i == 1 ? "  " : "cover" + std::to_string(i) + ".jpg"),
                                    Value::integer(1)}});
    return table;
}

// The table is entered twice, in the list of tables and with its rows. No stamp is set, so a test
// that needs one adds it to the state.
TestCatalog::State with_songs(int count) {
    TestCatalog::State state;
    state.tables = {{"songs", "Canzoni", "Libreria"}};
    state.data = {songs(count)};
    return state;
}

// Follows one grid from opening to closing. The steps build on each other: the query changes which
// rows the later windows see, until an empty query resets it.
TEST(GridCommands, OpenQueryRowsAndIds) {
    TestEngine engine(with_songs(2500));
    const std::string opened = engine.run(R"({"cmd": "open_grid", "table": "songs"})");
    EXPECT_NE(opened.find(R"("grid":1,"table":"songs")"), std::string::npos) << opened.substr(0, 200);
    EXPECT_NE(opened.find(R"("total":2500)"), std::string::npos);
    EXPECT_NE(engine.run(R"({"cmd": "open_grid", "table": "songs"})").find(R"("grid":2,)"), std::string::npos);

    // The total counts the table's rows and the count those left by the filter. Selected ids come
    // back as positions in the filtered list: of the three sent, one is still listed, at position
    // 0, and the others are dropped without an error.
    EXPECT_EQ(engine.run(R"({"cmd": "query", "grid": 1, "query": {"sort": [{"column": "ID", "descending": true}],)"
                         R"( "filter": "12"}, "seek": "1240", "selected": [1212, 12, 99999]})"),
              R"({"Ok":{"type":"queried","total":2500,"count":1,"outside":0,"seek":0,"selected":[0]}})");
    // At most 2000 rows per window; an offset past the end gives none, also near 2^64.
    std::string window = engine.run(R"(["rows", 1, 0, 5000])");
    EXPECT_NE(window.find(R"("offset":0)"), std::string::npos);
    // An empty query takes away both filter and sort, so the windows below run over all 2500 rows
    // in the table's order.
    engine.run(R"({"cmd": "query", "grid": 1, "query": {}})");
    window = engine.run(R"(["rows", 1, 0, 5000])");
    // Rows are counted by their opening braces: the reply has two of its own, around "Ok" and
    // around its value, and one for each row.
    EXPECT_EQ(std::count(window.begin(), window.end(), '{') - 2, 2000);
    // The reply gives the offset it really used, cut back to the 2500 rows of the list, not the
    // 2600 asked for.
    EXPECT_EQ(engine.run(R"(["rows", 1, 2600, 10])"), R"({"Ok":{"type":"rows","offset":2500,"rows":[]}})");
    // Offset and count are both 2^64 - 1, so adding them before cutting them to the list's length
    // would wrap around.
    EXPECT_EQ(engine.run(R"(["rows", 1, 18446744073709551615, 18446744073709551615])"),
              R"({"Ok":{"type":"rows","offset":2500,"rows":[]}})");
    // Offset 1 is the second row. "cells" holds the values as stored and "text" what the grid
    // shows: a length of 180000 milliseconds is written "3:00,000".
    EXPECT_EQ(engine.run(R"(["rows", 1, 1, 1])"),
              R"({"Ok":{"type":"rows","offset":1,"rows":[{"id":2,"cells":[2,"Brano 1002",180000,"cover2.jpg",1],)"
              R"("text":["2","Brano 1002","3:00,000","cover2.jpg","1"]}]}})");
    // Without a third number the ids run to the end of the list: positions 2497 to 2499 hold ids
    // 2498 to 2500.
    EXPECT_EQ(engine.run(R"(["ids", 1, 2497])"), R"({"Ok":{"type":"ids","ids":[2498,2499,2500]}})");
    // The third number is the position to stop before, not a count: from 5 to 3 there is nothing.
    EXPECT_EQ(engine.run(R"(["ids", 1, 5, 3])"), R"({"Ok":{"type":"ids","ids":[]}})");
    // An end past the list is cut to 2500, which leaves positions 2498 and 2499.
    EXPECT_EQ(engine.run(R"(["ids", 1, 2498, 18446744073709551615])"), R"({"Ok":{"type":"ids","ids":[2499,2500]}})");
    EXPECT_EQ(engine.run(R"({"cmd": "close_grid", "grid": 1})"), R"({"Ok":{"type":"done"}})");
    EXPECT_EQ(engine.run(R"(["rows", 1, 0, 1])"), R"({"Err":{"type":"unknown_grid","grid":1}})");
}

// Each request fails for a different reason, and the reason given shows which check answered.
TEST(GridCommands, OpeningRefusals) {
    TestCatalog::State state = with_songs(3);
    state.rights.users = {{"anna", "p", "M"}};
    // The value 1 on the songs right refuses the opening itself; with 2, as in the delete test
    // below, the grid opens for reading.
    state.rights.rights = {{"anna", "", "MENU-DB-SONGS", 1}};
    TestEngine engine(state);
    const std::string anna = engine.login("anna", "p");
    EXPECT_EQ(engine.run(R"({"cmd": "open_grid", "table": "songs"})", anna),
              R"({"Err":{"type":"invalid","reason":"tabella songs non permessa"}})");
    // The catalog has no clips table here, yet the answer is about the suffix: the suffix is
    // refused before the missing table is noticed.
    EXPECT_EQ(engine.run(R"({"cmd": "open_grid", "table": "clips", "suffix": "../x"})", anna),
              R"({"Err":{"type":"invalid","reason":"suffisso di vista non valido: ../x"}})");
    // CLOCK is a table of nested rows, so its parent must be an open Clock; clips has no parent at
    // all and is refused for that instead.
    EXPECT_EQ(engine.run(R"({"cmd": "open_grid", "table": "CLOCK", "parent": 4})", anna),
              R"x({"Err":{"type":"invalid","reason":"Clock non aperto (chiuso o scaduto)"}})x");
    EXPECT_EQ(engine.run(R"({"cmd": "open_grid", "table": "clips", "parent": 4})", anna),
              R"({"Err":{"type":"invalid","reason":"la tabella clips non ha righe nidificate"}})");
    // A name that is no table gives no right to a user.
    EXPECT_EQ(engine.run(R"({"cmd": "open_grid", "table": "nothing"})", anna),
              R"({"Err":{"type":"invalid","reason":"tabella nothing non permessa"}})");
    // A refused opening uses up no grid number: the next grid would still be 1.
    EXPECT_EQ(engine.engine().next_grid_id, 1u);
}

TEST(GridCommands, GridsOfOneTableShareTheirRows) {
    TestCatalog::State state = with_songs(10);
    // With a stamp on the table, the engine can tell whether rows it has already read are still
    // current.
    state.stamps["songs"] = {2024, 3, 1, 10, 0, 0, 0};
    TestEngine engine(state);
    const std::string a = engine.run(R"({"cmd": "set_channel", "channel": "RDX"})").substr(47, 32);
    engine.run(R"({"cmd": "open_grid", "table": "songs"})");
    engine.run(R"({"cmd": "open_grid", "table": "songs"})");
    auto& grids = engine.engine().open_grids;
    // The grids hold pointers to their rows, so equality here means one shared copy in memory and
    // not just equal contents.
    EXPECT_EQ(grids.at(1).data, grids.at(2).data);
    EXPECT_EQ(engine.catalog().state().table_reads, 1);
    // Each keeps its own query.
    engine.run(R"({"cmd": "query", "grid": 2, "query": {"filter": "1001", "sort": [{"column": "Title"}]}})");
    // Filter and sort live in each grid's own order, beside the shared rows: grid 1 still lists 10
    // rows while grid 2 lists the one titled "Brano 1001".
    EXPECT_EQ(grids.at(1).order.size(), 10u);
    EXPECT_EQ(grids.at(2).order.size(), 1u);

    // The stamp moves: the tick reloads both grids with one read and sends one notice.
    engine.catalog().change([](TestCatalog::State& s) {
        // Stamp and rows move together, as they would after a change made by another program. The
        // stamp is what tells the tick to read again.
        s.stamps["songs"] = {2024, 3, 1, 10, 5, 0, 0};
        s.data = {songs(12)};
    });
    // The engine's clock is a plain value set by hand, so time passes without waiting.
    engine.engine().now += std::chrono::seconds(11);
    const auto events = nuv::engine::tick(engine.engine());
    EXPECT_EQ(nuv::testing::changed_tables(events), std::vector<std::string>{"songs"});
    EXPECT_EQ(engine.catalog().state().table_reads, 2);
    EXPECT_EQ(grids.at(1).data, grids.at(2).data);
    EXPECT_EQ(grids.at(1).order.size(), 12u);
    // Grid 2 keeps its filter over the new rows: "Brano 1011" and "Brano 1012" do not match
    // "1001", so it still lists one row while grid 1 grows to 12.
    EXPECT_EQ(grids.at(2).order.size(), 1u);
    (void)a;
}

// A change notice does not read the table inside the request that made it (a save answers
// at once); the grids are read again before anything else is served.
TEST(GridCommands, AChangeNoticeReloadsTheGridsAfterItsRequest) {
    // This table has no stamp, so the notice alone tells the engine that the rows have changed.
    TestEngine engine(with_songs(10));
    engine.run(R"({"cmd": "open_grid", "table": "songs"})");
    engine.run(R"({"cmd": "open_grid", "table": "songs"})");
    EXPECT_EQ(engine.catalog().state().table_reads, 1);
    engine.catalog().change([](TestCatalog::State& s) { s.data = {songs(12)}; });

    nuv::engine::notify_table_changed(engine.engine(), "songs");
    nuv::engine::notify_table_changed(engine.engine(), "songs");
    EXPECT_EQ(engine.catalog().state().table_reads, 1);
    // Two notices leave each grid in the list once, so repeated saves do not pile up reloads.
    EXPECT_EQ(engine.engine().grids_to_reload, (std::vector<std::uint64_t>{1, 2}));

    // The next request finds both grids read again, once.
    EXPECT_NE(engine.run(R"(["rows", 2, 0, 20])").find("Brano 1011"), std::string::npos);
    // One read at the opening and one for the reload, although two grids and two notices were
    // waiting.
    EXPECT_EQ(engine.catalog().state().table_reads, 2);
    EXPECT_EQ(engine.engine().open_grids.at(1).data, engine.engine().open_grids.at(2).data);
    EXPECT_TRUE(engine.engine().grids_to_reload.empty());
}

// Every oversized or repeated input must be refused with its exact reason and leave the grid, the
// catalog and the views as they were.
TEST(GridCommands, RequestsPastTheirBoundsAreRefusedBeforeWork) {
    TestCatalog::State state = with_songs(3);
    state.rights.users = {{"anna", "p", "M"}};
    TestEngine engine(state);
    const std::string anna = engine.login("anna", "p");
    engine.run(R"({"cmd": "open_grid", "table": "songs"})", anna);
    // Gives the grid a sort and a filter of its own, so that a refused query which had replaced or
    // cleared them would show in the comparison at the end.
    engine.run(R"({"cmd": "query", "grid": 1, "query": {"sort": [{"column": "Title"}], "filter": "Brano"}})", anna);
    // A copy, not a reference: the commands below act on the stored grid, and a reference would
    // compare it with itself.
    const nuv::engine::OpenGrid before = engine.engine().open_grids.at(1);

    const auto repeated = [](std::size_t count, const std::string& item) {
        std::string list;
        for (std::size_t i = 0; i < count; ++i) list += (i ? "," : "") + item;
        return list;
    };
    std::string many_ids;
    for (int i = 0; i < 100'000; ++i) many_ids += (i ? "," : "") + std::to_string(i);
    // One character over the limit of 1000, the shortest text that must be refused.
    const std::string long_text(1001, 'x');
    // The same column in two spellings: names are compared without regard to case, so this counts
    // as a repetition.
    const std::string view = R"({"columns": [{"name": "Title", "display_index": 0, "width": 0, "visible": true},)"
                             R"( {"name": "TITLE", "display_index": 1, "width": 0, "visible": true}]})";
    struct Case {
        std::string command;
        std::string refused;
    };
    // The first case also repeats its column, but is refused for the number of keys: 30000 against
    // 5 columns. Lists of ids are measured against the grid's 3 rows, so four different ids are
    // already too many.
    const std::vector<Case> cases = {
        {R"({"cmd": "query", "grid": 1, "query": {"sort": [)" + repeated(30'000, R"({"column": "Title"})") + "]}}",
         "ordinamento non valido: 30000 chiavi per 5 colonne"},
        {R"({"cmd": "query", "grid": 1, "query": {"sort": [{"column": "Title"}, {"column": "title", "descending": true}]}})",
         "ordinamento non valido: colonna title ripetuta"},
        {R"({"cmd": "query", "grid": 1, "query": {"filter": ")" + long_text + R"("}})",
         "filtro troppo lungo: 1001 caratteri, al massimo 1000"},
        {R"({"cmd": "query", "grid": 1, "query": {"search": ")" + long_text + R"("}})",
         "ricerca troppo lunga: 1001 caratteri, al massimo 1000"},
        {R"({"cmd": "query", "grid": 1, "query": {}, "seek": ")" + long_text + R"("})",
         "testo da cercare troppo lungo: 1001 caratteri, al massimo 1000"},
        {R"({"cmd": "query", "grid": 1, "query": {"keep_ids": [1, 2, 3, 4]}})",
         "troppi id: più delle 3 righe della griglia"},
        {R"({"cmd": "query", "grid": 1, "query": {}, "selected": [)" + many_ids + "]}",
         "troppi id: più delle 3 righe della griglia"},
        {R"({"cmd": "delete", "grid": 1, "ids": [)" + many_ids + "]}", "troppi id: più delle 3 righe della griglia"},
        {R"({"cmd": "export", "grid": 1, "ids": [1, 2, 3, 4], "view": {}})", "troppi id: più delle 3 righe della griglia"},
        {R"({"cmd": "export", "grid": 1, "view": )" + view + "}", "vista non valida: colonna TITLE ripetuta"},
        {R"({"cmd": "save_view", "grid": 1, "name": "Mia", "view": )" + view + "}",
         "vista non valida: colonna TITLE ripetuta"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(engine.run(c.command, anna), R"({"Err":{"type":"invalid","reason":")" + c.refused + R"("}})")
            << c.command.substr(0, 80);
    // Read again from the map after the refusals, to be compared with the copy taken before them.
    const nuv::engine::OpenGrid& after = engine.engine().open_grids.at(1);
    EXPECT_EQ(after.query, before.query);
    EXPECT_EQ(after.order, before.order);
    // The delete command was among the refused ones; nothing of it may have reached the catalog.
    EXPECT_TRUE(engine.catalog().state().deletions.empty());
    EXPECT_TRUE(engine.engine().memory_views.empty());

    // Repeated ids are one id each: a selection of every row twice is a selection.
    EXPECT_EQ(engine.run(R"({"cmd": "query", "grid": 1, "query": {}, "selected": [3, 2, 1, 1, 2, 3]})", anna),
              R"({"Ok":{"type":"queried","total":3,"count":3,"outside":0,"selected":[0,1,2]}})");
}

// Without files to write to, views live in the engine's memory. One is saved, loaded and deleted,
// and each answer to a save or a delete carries the new list of names.
TEST(GridCommands, ViewsKeptInMemory) {
    TestEngine engine(with_songs(3));
    engine.run(R"({"cmd": "open_grid", "table": "songs"})");
    // The column is written "title" and has width 0; both come back changed when the view is
    // loaded.
    const std::string view = R"({"sort": [{"column": "title", "descending": true}], "columns": [{"name": "title", "display_index": 0, "width": 0, "visible": true}]})";
    EXPECT_EQ(engine.run(R"({"cmd": "save_view", "grid": 1, "name": " ", "view": )" + view + "}"),
              R"({"Err":{"type":"invalid","reason":"nome di vista non valido:  "}})");
    // A colon is refused in a name even though this view would be kept in memory and not in a
    // file.
    EXPECT_EQ(engine.run(R"({"cmd": "save_view", "grid": 1, "name": "a:b", "view": )" + view + "}"),
              R"({"Err":{"type":"invalid","reason":"nome di vista non valido: a:b"}})");
    EXPECT_NE(engine.run(R"({"cmd": "save_view", "grid": 1, "name": "Mia", "view": )" + view + "}")
                  .find(R"("views":["Mia"])"),
              std::string::npos);
    // The loaded view spells the column as the table does, "Title", and has a width of 100 in
    // place of the 0 that was saved.
    const std::string loaded = engine.run(R"({"cmd": "load_view", "grid": 1, "name": "Mia"})");
    EXPECT_NE(loaded.find(R"({"name":"Title","display_index":0,"width":100,"visible":true})"), std::string::npos)
        << loaded;
    EXPECT_EQ(engine.run(R"({"cmd": "load_view", "grid": 1, "name": "Altra"})"),
              R"({"Err":{"type":"invalid","reason":"vista Altra non trovata"}})");
    EXPECT_NE(engine.run(R"({"cmd": "delete_view", "grid": 1, "name": "Mia"})").find(R"("views":[])"),
              std::string::npos);
}

// Rows 3 and 4 are altered before the engine starts, so that each row of the table stands for a
// different case of the image command.
TEST(GridCommands, ExportAndImageRefusals) {
    TestCatalog::State state = with_songs(4);
    // Source 1 is the one the rows carry; its folder is the base for their relative cover paths.
    state.source_folders[1] = "/srv/media";
    state.data[0].data.rows[2].cells[3] = Value::text("/etc/passwd.jpg");  // a record's absolute path elsewhere
    state.data[0].data.rows[3].cells[4] = Value::null();                    // a record without a source
    state.data[0].data.rows[3].cells[3] = Value::text("/etc/cover.jpg");
    TestEngine engine(state);
    engine.run(R"({"cmd": "open_grid", "table": "songs"})");
    const std::string view = R"({"columns": [{"name": "Title", "display_index": 0, "width": 0, "visible": true}]})";
    // When none of the selected ids is left, the export is an error and not a file with only a
    // header.
    EXPECT_EQ(engine.run(R"({"cmd": "export", "grid": 1, "ids": [77], "view": )" + view + "}"),
              R"({"Err":{"type":"invalid","reason":"le righe selezionate non sono più nell'elenco"}})");
    // The text starts with the UTF-8 byte order mark, its header is the column's caption and not
    // its name, and lines end in CR LF, seen here as JSON escapes.
    const std::string csv = engine.run(R"({"cmd": "export", "grid": 1, "ids": [2], "view": )" + view + "}");
    EXPECT_NE(csv.find("\"text\":\"\xEF\xBB\xBFTitolo\\r\\nBrano 1002\\r\\n\""), std::string::npos) << csv;

    EXPECT_EQ(engine.run(R"({"cmd": "image", "grid": 1, "id": 2, "column": "Title"})"),
              R"({"Err":{"type":"invalid","reason":"Title non è una colonna immagine"}})");
    EXPECT_EQ(engine.run(R"({"cmd": "image", "grid": 1, "id": 9, "column": "Cover"})"),
              R"({"Err":{"type":"invalid","reason":"riga non trovata"}})");
    // "cover" finds the column Cover, so the refusal comes from the row: its path is only spaces
    // and counts as none.
    EXPECT_EQ(engine.run(R"({"cmd": "image", "grid": 1, "id": 1, "column": "cover"})"),
              R"({"Err":{"type":"invalid","reason":"nessuna immagine"}})");
    // A relative path is under its source's folder, joined as this computer joins paths.
    EXPECT_EQ(engine.run(R"({"cmd": "image", "grid": 1, "id": 2, "column": "Cover"})"),
              R"({"Ok":{"type":"file","path":"/srv/media/cover2.jpg"}})");
    // An absolute path outside the source's folder gets the same answer as a row without an image,
    // so the reply does not tell the two apart.
    EXPECT_EQ(engine.run(R"({"cmd": "image", "grid": 1, "id": 3, "column": "Cover"})"),
              R"({"Err":{"type":"invalid","reason":"nessuna immagine"}})");
    // Without a source there is no folder to hold the path against, and the absolute path is not
    // served on its own.
    EXPECT_EQ(engine.run(R"({"cmd": "image", "grid": 1, "id": 4, "column": "Cover"})"),
              R"({"Err":{"type":"invalid","reason":"nessuna immagine"}})");
}

// A catalog file may name its tables as no table of the station: each is found by its name
// in any ASCII case, and its grid opens, sorts, exports and answers the image command as a
// grid of a station's table does. The answer names the table as the client sent it.
TEST(GridCommands, ACatalogFilesOwnTablesOpenAsTheStationsDo) {
    // The same rows under a name that is not one of the station's tables, so any difference in the
    // answers below would come from the name alone.
    nuv::catalog::memory::MemoryTable list = songs(3);
    list.info = {"Elenco", "Elenco dei brani", "Libreria"};
    nuv::engine::StartConfig config;
    // The engine is built directly on a memory catalog here, without the test catalog and its
    // rights, stamps and source folders.
    config.catalog = std::make_unique<nuv::catalog::memory::MemoryCatalog>(
        std::vector<nuv::catalog::memory::MemoryTable>{list, songs(3)});
    nuv::engine::Engine engine(std::move(config), Clock::now());
    std::vector<nuv::engine::SeqEvent> events;
    // Commands run without a session, as no user has logged in.
    const auto run = [&](const std::string& command) {
        return nuv::testing::run_command(engine, command, std::nullopt, events);
    };
    const std::string sort = R"("query": {"sort": [{"column": "Title", "descending": true}]})";
    const std::string view = R"({"columns": [{"name": "Title", "display_index": 0, "width": 0, "visible": true}]})";
    struct Case {
        std::string table;  // as sent, and as the answer names it
        std::uint64_t grid;
    };
    // "elenco" and "ELENCO" are the same table opened twice, and still get a grid number each.
    // "SONGS" takes the same path through the loop for comparison.
    for (const Case& c : {Case{"elenco", 1}, Case{"ELENCO", 2}, Case{"SONGS", 3}}) {
        const std::string opened = run(R"({"cmd": "open_grid", "table": ")" + c.table + R"("})");
        EXPECT_NE(opened.find(fmt::format(R"("grid":{},"table":"{}")", c.grid, c.table)), std::string::npos) << opened;
        EXPECT_NE(opened.find(R"("total":3)"), std::string::npos) << opened;
        // The reply has no "seek" because none was sent; the selection is listed even when empty.
        EXPECT_EQ(run(fmt::format(R"({{"cmd": "query", "grid": {}, {}}})", c.grid, sort)),
                  R"({"Ok":{"type":"queried","total":3,"count":3,"outside":0,"selected":[]}})");
        // From position 0 with no end, this is the whole list; ids 3, 2, 1 show that the
        // descending sort by title was applied.
        EXPECT_EQ(run(fmt::format(R"(["ids", {}, 0])", c.grid)), R"({"Ok":{"type":"ids","ids":[3,2,1]}})") << c.table;
        const std::string csv = run(fmt::format(R"({{"cmd": "export", "grid": {}, "ids": [2], "view": {}}})", c.grid, view));
        EXPECT_NE(csv.find("\"text\":\"\xEF\xBB\xBFTitolo\\r\\nBrano 1002\\r\\n\""), std::string::npos) << csv;
        EXPECT_EQ(run(fmt::format(R"({{"cmd": "image", "grid": {}, "id": 2, "column": "Title"}})", c.grid)),
                  R"({"Err":{"type":"invalid","reason":"Title non è una colonna immagine"}})");
        // No source folder in a catalog file: no image file, for any of its tables.
        EXPECT_EQ(run(fmt::format(R"({{"cmd": "image", "grid": {}, "id": 2, "column": "Cover"}})", c.grid)),
                  R"({"Err":{"type":"invalid","reason":"nessuna immagine"}})");
    }
    // With no user logged in, an unknown table is called unknown; a user with rights gets "non
    // permessa" for such a name, as in the opening refusals above.
    EXPECT_EQ(run(R"({"cmd": "open_grid", "table": "foto"})"),
              R"({"Err":{"type":"invalid","reason":"tabella foto sconosciuta"}})");
}

// A delete needs more than an open grid: the right to write, and the table the grid was opened on.
TEST(GridCommands, DeleteRefusesWhatItMustNotTouch) {
    TestCatalog::State state = with_songs(3);
    state.rights.users = {{"anna", "p", "M"}};
    // The value 2 lets the songs grid open but not change its rows.
    state.rights.rights = {{"anna", "", "MENU-DB-SONGS", 2}};
    TestEngine engine(state);
    const std::string anna = engine.login("anna", "p");
    engine.run(R"({"cmd": "open_grid", "table": "songs"})", anna);
    EXPECT_EQ(engine.run(R"({"cmd": "delete", "grid": 1, "ids": [1]})", anna),
              R"({"Err":{"type":"invalid","reason":"songs: sola lettura"}})");
    // Takes the table away from the open grid. The delete must still answer with a refusal and not
    // go on to use a table that is not there.
    engine.engine().open_grids.at(1).table.reset();
    EXPECT_EQ(engine.run(R"({"cmd": "delete", "grid": 1, "ids": [1]})", anna),
              R"({"Err":{"type":"invalid","reason":"songs: sola lettura"}})");
    EXPECT_TRUE(engine.catalog().state().deletions.empty());
}

// The limit is per session and not per user: both sessions belong to anna, and opening grids in
// one must not close those of the other.
TEST(GridCommands, ASessionsGridsAreBounded) {
    TestCatalog::State state = with_songs(1);
    state.rights.users = {{"anna", "p", "M"}};
    TestEngine engine(state);
    const std::string anna = engine.login("anna", "p");
    const std::string other = engine.login("anna", "p");
    // This grid gets number 1 and is the oldest of all, so it would be the first to go if sessions
    // were counted together.
    engine.run(R"({"cmd": "open_grid", "table": "songs"})", other);
    // Two openings over the limit. They take numbers from 2 on, since grid 1 belongs to the other
    // session, and push out exactly two grids.
    for (std::size_t i = 0; i < nuv::engine::kMaxGridsPerSession + 2; ++i) {
        // A second between openings gives each grid a different time of last use, so which one
        // goes first is not left to chance.
        engine.engine().now += std::chrono::seconds(1);
        engine.run(R"({"cmd": "open_grid", "table": "songs"})", anna);
        if (i == 5) engine.run(R"(["rows", 2, 0, 1])", anna);  // the first of anna's grids, used after 3 and 4
    }
    const auto& grids = engine.engine().open_grids;
    std::size_t annas = 0;
    for (const auto& [id, grid] : grids) annas += grid.session == anna;
    EXPECT_EQ(annas, nuv::engine::kMaxGridsPerSession);
    EXPECT_TRUE(grids.contains(1));  // another session's grid stays
    // Grid 2 was opened before 3 and 4 but read after them: it is the last use that counts, not
    // the age.
    EXPECT_TRUE(grids.contains(2));
    EXPECT_FALSE(grids.contains(3));  // the least recently used went first
    EXPECT_FALSE(grids.contains(4));
    // The client learns that its grid was closed from the same error as for a number that was
    // never given out.
    EXPECT_EQ(engine.run(R"(["rows", 3, 0, 1])", anna), R"({"Err":{"type":"unknown_grid","grid":3}})");
}

// Without a stamp only time can limit the sharing: openings close together use the same rows,
// later ones read again.
TEST(GridCommands, GridsOfATableWithoutAStampShareTheReadsOfAMoment) {
    TestEngine engine(with_songs(10));
    // The clock does not move in this loop, so the 30 openings fall in one moment.
    for (int i = 0; i < 30; ++i) engine.run(R"({"cmd": "open_grid", "table": "songs"})");
    auto& grids = engine.engine().open_grids;
    EXPECT_EQ(engine.catalog().state().table_reads, 1);
    EXPECT_EQ(grids.at(1).data, grids.at(30).data);
    // Later, nothing says whether the rows are the same: they are read again.
    engine.engine().now += nuv::engine::kUnstampedShareWindow;
    // A full window has passed, which is already too long to share. Grid 31 gets rows of its own
    // while the first 30 keep theirs.
    engine.run(R"({"cmd": "open_grid", "table": "songs"})");
    EXPECT_EQ(engine.catalog().state().table_reads, 2);
    // A change made here reloads every grid of the table with one read.
    engine.engine().now += std::chrono::seconds(1);
    nuv::engine::notify_table_changed(engine.engine(), "songs");
    nuv::engine::reload_changed_grids(engine.engine());
    // The third read serves all 31 grids, and so brings back to one copy the two sets of rows that
    // the late opening had left.
    EXPECT_EQ(engine.catalog().state().table_reads, 3);
    EXPECT_EQ(grids.at(1).data, grids.at(31).data);
}

// Grids opened without a session have no session whose end could close them, so a limit on their
// number and one on their idle time do it.
TEST(GridCommands, GridsWithoutASessionCloseWhenIdleOrTooMany) {
    TestEngine engine(with_songs(1));
    // Five openings over the limit, a second apart, push out grids 1 to 5.
    for (std::size_t i = 0; i < nuv::engine::kMaxSessionlessGrids + 5; ++i) {
        engine.engine().now += std::chrono::seconds(1);
        engine.run(R"({"cmd": "open_grid", "table": "songs"})");
    }
    auto& grids = engine.engine().open_grids;
    EXPECT_EQ(grids.size(), nuv::engine::kMaxSessionlessGrids);
    EXPECT_FALSE(grids.contains(5));  // the least recently used went first
    EXPECT_TRUE(grids.contains(6));
    engine.engine().now += nuv::engine::kSessionlessGridIdleLimit;
    // The number is written out, so the limit must be at least 64 for grid 69 to have been opened.
    engine.run(R"(["rows", 69, 0, 1])");  // used: stays
    // The other grids were last used when opened, so they are now past the idle limit, while grid
    // 69 has been idle for 11 seconds.
    engine.engine().now += std::chrono::seconds(11);
    // Makes the rights check due at this very tick, whatever time was set for it before.
    engine.engine().rights_due = engine.engine().now;
    nuv::engine::tick(engine.engine());
    EXPECT_EQ(grids.size(), 1u);
    EXPECT_TRUE(grids.contains(69));
}

}  // namespace
