// The in-memory catalog: its real answers from the stored tables and every fixed answer.

#include "catalog/memory/memory_catalog.hpp"
#include "db/db_settings.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace nuv::catalog;
using memory::MemoryCatalog;
using memory::MemoryTable;
using nuv::domain::DateTime;
using nuv::domain::Value;
using nuv::grid::Column;
using nuv::grid::DataType;
using nuv::grid::Row;
using nuv::grid::Schema;

// Builds a table from bare column names. Each name doubles as its caption and every column is
// declared integer, whatever its cells hold. Rows are taken as given, so a test can store rows
// shorter than the schema, which the catalog file reader would refuse.
MemoryTable table(std::string name, std::vector<std::string> columns, std::vector<Row> rows,
                  std::optional<DateTime> updated = std::nullopt) {
    std::vector<Column> schema;
    for (auto& column : columns) schema.emplace_back(column, column, DataType::Integer);
    return {{std::move(name), "Didascalia", "Libreria"}, {Schema::with_columns(std::move(schema)), std::move(rows)},
            updated};
}

// The order matters, because tests reach into stored_tables() by index: songs is 0 and
// programs_segment is 3. A new table belongs at the end, and the expected count of six has to
// follow.
MemoryCatalog small_catalog() {
    std::vector<MemoryTable> tables;
    // The second row has one cell under two columns, to show that reading neither pads nor drops
    // it.
    tables.push_back(table("songs", {"ID", "Title"}, {{{Value::integer(2), Value::text("b")}}, {{Value::integer(1)}}},
                           DateTime{2025, 3, 1, 8, 0, 0, 0}));
    tables.push_back(table("SONGS", {"ID"}, {}));  // the same table in another case: never found
    // No program rows are stored, yet the segments of program 7 can be read: the parent row itself
    // is not looked up.
    tables.push_back(table("programs", {"ID", "Title"}, {}));
    // Each row tries another kind of link cell against parent 7: the integer, the number as text
    // with spaces around it, null, a date, another number, no cell at all, text that only begins
    // with the number, and the integer once more after the misses.
    tables.push_back(table("programs_segment", {"ID", "id_element"},
                           {
                               {{Value::integer(10), Value::integer(7)}},
                               {{Value::integer(11), Value::text(" 7 ")}},
                               {{Value::integer(12), Value::null()}},
                               {{Value::integer(13), Value::date_time({2025, 1, 1, 0, 0, 0, 0})}},
                               {{Value::integer(14), Value::integer(8)}},
                               {{Value::integer(15)}},
                               {{Value::integer(16), Value::text("7a")}},
                               {{Value::integer(17), Value::integer(7)}},
                           }));
    tables.push_back(table("shows", {"ID"}, {}));
    tables.push_back(table("shows_episodes", {"ID", "Title"}, {}));  // no link column
    // One user and one right, enough to show that both lists are handed through.
    return MemoryCatalog(std::move(tables), {{"anna", "x", "M"}}, {{"anna", "", "MENU-DB", 1}});
}

TEST(MemoryCatalog, TablesAndTheirRows) {
    MemoryCatalog catalog = small_catalog();
    ASSERT_EQ(catalog.tables().tables().size(), 6u);
    EXPECT_EQ(catalog.tables().tables()[0], (TableInfo{"songs", "Didascalia", "Libreria"}));

    // The channel does not narrow the answer: a real channel, "ALL" and an empty name give the
    // same rows.
    for (const char* channel : {"ALL", "RAD", ""}) {
        auto songs = catalog.tables().read_table("songs", channel);
        ASSERT_TRUE(songs.has_value());
        EXPECT_EQ(*songs, *catalog.stored_tables()[0].data) << channel;  // every row, stored order, short rows kept
    }
    auto missing = catalog.tables().read_table("clips", "ALL");
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().message(), "tabella clips sconosciuta");

    EXPECT_EQ(catalog.tables().last_update("songs", "RAD"), (DateTime{2025, 3, 1, 8, 0, 0, 0}));
    // A stored table without an update time and an unknown table both answer nullopt, so a caller
    // cannot tell them apart here; read_table is the call that reports an unknown name.
    EXPECT_EQ(catalog.tables().last_update("programs", "RAD"), std::nullopt);
    EXPECT_EQ(catalog.tables().last_update("clips", "RAD"), std::nullopt);

    auto rights = catalog.users().users_and_rights();
    ASSERT_TRUE(rights.has_value());
    ASSERT_EQ(rights->users.size(), 1u);
    EXPECT_EQ(rights->users[0].user, "anna");
    ASSERT_EQ(rights->rights.size(), 1u);
    EXPECT_EQ(rights->rights[0].level, 1);
}

// A table the catalog holds under a name no table of the station has is the catalog's own:
// found in any ASCII case (the first of its name), never by TableRef::named.
TEST(MemoryCatalog, ItsOwnTablesAreFoundByName) {
    std::vector<MemoryTable> tables;
    // Only this first table has a row and an update time, so the checks below reveal which of the
    // two was picked.
    tables.push_back(table("Elenco", {"ID"}, {{{Value::integer(1)}}}, DateTime{2025, 3, 1, 8, 0, 0, 0}));
    tables.push_back(table("ELENCO", {"ID"}, {}));
    MemoryCatalog catalog(std::move(tables));
    // TableRef::named knows just the station's tables, so a name of the catalog's own has to be
    // resolved through the catalog's table_named.
    EXPECT_FALSE(TableRef::named("elenco").has_value());
    for (const char* name : {"elenco", "ELENCO", "eLeNcO"}) {
        const std::optional<TableRef> found = catalog.tables().table_named(name);
        ASSERT_TRUE(found.has_value()) << name;
        // The reference carries the name in lower case, whichever spelling was asked for and
        // whichever is stored. Reading through it must therefore ignore case again to reach
        // "Elenco".
        EXPECT_EQ(found->name(), "elenco");
        auto rows = catalog.tables().read_table(*found, "ALL");
        ASSERT_TRUE(rows.has_value()) << name;
        EXPECT_EQ(rows->rows.size(), 1u) << name;
        EXPECT_EQ(catalog.tables().last_update(*found, "RAD"), (DateTime{2025, 3, 1, 8, 0, 0, 0})) << name;
    }
    // A station table resolves even though this catalog does not hold it. Getting a reference is
    // thus no proof that the table can be read.
    EXPECT_EQ(catalog.tables().table_named("SONGS"), std::optional<TableRef>(TableRef("songs")));
    EXPECT_FALSE(catalog.tables().table_named("elenchi").has_value());
}

// A detail read finds the detail table that belongs to the parent, then keeps the rows whose link
// column matches the parent's id. For programs that is programs_segment and its id_element column.
TEST(MemoryCatalog, DetailRowsOfAParent) {
    MemoryCatalog catalog = small_catalog();
    auto segments = catalog.tables().read_detail_table("programs", 7, "ALL");
    ASSERT_TRUE(segments.has_value());
    // The detail table's schema comes back whole, link column included.
    EXPECT_EQ(segments->schema, catalog.stored_tables()[3].data->schema);
    std::vector<std::int64_t> ids;
    for (const Row& row : segments->rows) ids.push_back(*row.cells[0].if_int());
    // Stored order is kept: 10 and 17 match as integers and 11 as text once its spaces are
    // trimmed. Row 15 has no link cell and is passed over without an error, and "7a" in row 16
    // does not count as 7.
    EXPECT_EQ(ids, (std::vector<std::int64_t>{10, 11, 17}));

    struct Refusal {
        TableRef parent;
        std::string text;
    };
    // The text names the table at which the lookup stopped: the parent itself when it has no
    // detail relation, otherwise the detail table that is absent or cannot be linked.
    const std::vector<Refusal> refused = {
        {"clips", "tabella clips sconosciuta"},                    // no detail relation
        {"shows", "tabella shows_episodes sconosciuta"},           // the detail table lacks its link column
        {"shows_episodes", "tabella shows_episodes_segment sconosciuta"},  // no detail table
    };
    for (const auto& [parent, text] : refused) {
        auto detail = catalog.tables().read_detail_table(parent, 7, "ALL");
        ASSERT_FALSE(detail.has_value()) << parent;
        EXPECT_EQ(detail.error().message(), text);
    }
}

// Every fixed answer: nothing stored is looked at, and changes fail with the read-only text.
TEST(MemoryCatalog, FixedAnswers) {
    MemoryCatalog catalog = small_catalog();
    // The calls go through the base interface, as they would from code that does not know which
    // kind of catalog it holds.
    Catalog& any = catalog;
    EXPECT_TRUE(any.tables().channel_choices().empty());
    EXPECT_EQ(any.tables().current_channel(), "");
    // No channel resolves, "RAD" included, in keeping with the empty list of choices above.
    EXPECT_EQ(any.tables().resolve_channel("RAD"), std::nullopt);
    EXPECT_EQ(any.tables().source_path(1), std::nullopt);
    // Translation and table naming hand the text back unchanged, so callers get something to show
    // even with no dictionary behind them.
    EXPECT_EQ(any.tables().translate("Clock"), "Clock");
    EXPECT_EQ(any.tables().table_name("Songs"), "Songs");
    EXPECT_FALSE(any.tables().table_uses_file("songs", "a.mp3"));
    auto filter = any.filters().read_filter(1);
    ASSERT_TRUE(filter.has_value());
    // Two layers: the read succeeded, and the optional inside it says there is no such filter.
    // Reporting a failure instead would look like a database error to the caller.
    EXPECT_EQ(*filter, std::nullopt);
    EXPECT_EQ(any.tables().database_name(), "");
    // These two return nothing; the test only requires that they can be called, with the answers
    // after them unaffected.
    any.tables().reload_channels();
    any.tables().set_length_zeroes(true);
    EXPECT_EQ(any.tables().ref_channel("RAD", "songs"), std::nullopt);
    // No element rows, sources or templates: empty answers, not failures.
    EXPECT_EQ(any.daily_playlists().find_by_keys("RAD", "songs", ElementKeys{{"A1"}, {}, {}}, true).value(), std::vector<RowMap>());
    EXPECT_EQ(any.daily_playlists().rows_in_category("RAD", "songs", "ROCK").value(), std::vector<RowMap>());
    EXPECT_EQ(any.daily_playlists().sources().value(), std::vector<SourceRecord>());
    EXPECT_EQ(any.daily_playlists().colors().value(), std::vector<ColorRecord>());
    // No clocks: nothing found, empty lists, plain timing settings.
    EXPECT_EQ(any.clocks().read_clock(1).value(), std::nullopt);
    // As with the filter, a missing record is a success holding nullopt, while lists further down
    // are successes holding an empty container.
    EXPECT_EQ(any.clocks().read_clock_full(1).value(), std::nullopt);
    EXPECT_EQ(any.clocks().read_show_clock(1).value(), std::nullopt);
    EXPECT_EQ(any.compositions_and_playlists().read_composition(1).value(), std::nullopt);
    EXPECT_EQ(any.compositions_and_playlists().read_manual_playlist(1).value(), std::nullopt);
    EXPECT_EQ(any.compositions_and_playlists().find_manual_playlist("RAD", "#FILL LIST#").value(), std::nullopt);
    const std::vector<std::int64_t> programs = {1};
    EXPECT_EQ(any.compositions_and_playlists().segments_of(programs).value(), std::vector<RowMap>());
    // Compared with a default-built value, so each list inside the choices has to be empty, not
    // just one of them.
    EXPECT_EQ(any.clocks().clock_choices("RAD").value(), ClockChoices{});
    EXPECT_TRUE(any.clocks().clock_users(std::nullopt, "RAD")->empty());  // the users are there, their clocks are not
    EXPECT_EQ(any.clocks().time_signal_length("ORA").value(), 0);
    EXPECT_EQ(any.clocks().time_correction("RAD"), ChannelTimeCorrection{});
    EXPECT_EQ(any.daily_playlists().template_hour_elements("Week", "RAD", {2024, 3, 10}, 0).value(), std::vector<TemplateHourElement>());

    // Ids 1 and 2 are both really stored in songs, so the row count checked afterwards would show
    // a deletion that went through in spite of the refusal.
    auto deleted = any.elements().delete_elements(DeleteRequest{"songs", {1, 2}, "PC1", {}});
    ASSERT_FALSE(deleted.has_value());
    EXPECT_EQ(deleted.error().message(), "database: questo catalogo non modifica (solo il database)");
    EXPECT_EQ(any.tables().read_table("songs", "ALL")->rows.size(), 2u);  // nothing changed

    // Elements: locks are granted (nothing here changes), sheets neither read nor written.
    EXPECT_EQ(any.elements().lock_record("songs", 1, "PC1").value(), LockOutcome(LockAcquired{}));
    // PC2 is granted the lock PC1 has just taken: no holder is remembered, so a lock from this
    // catalog does not keep two stations apart.
    EXPECT_EQ(any.elements().lock_record("songs", 1, "PC2").value(), LockOutcome(LockAcquired{}));
    EXPECT_EQ(any.elements().lock_key("Tag_Routing", "PC1").value(), LockOutcome(LockAcquired{}));
    any.elements().unlock_record("songs", 1, "PC1");
    any.elements().unlock_key("Tag_Routing", "PC1");
    any.elements().release_locks("PC1");
    // Reading the last code succeeds with an empty text, but setting it is refused below with a
    // text of its own instead of the general read-only one.
    EXPECT_EQ(any.elements().last_code().value(), "");
    const std::string read_only = "database: questo catalogo non modifica (solo il database)";
    // The save names row 1, which exists in songs, so the refusal is not due to an unknown id.
    ElementSave save("songs");
    save.id = 1;
    // All the calls run while this array is being built; the loop only compares their results.
    // Taking error() presumes that a call failed, so an operation that begins to succeed has to
    // leave this list.
    const struct {
        const char* operation;
        CatalogError error;
        std::string text;
    } refusals[] = {
        {"read_element", any.elements().read_element("songs", 1, "ALL").error(), read_only},
        {"new_element", any.elements().new_element(NewElementRequest{"songs", "ALL", "PC1", 0, 0, {}, {}}).error(), read_only},
        {"save_element", any.elements().save_element(save).error(), read_only},
        {"set_last_code", any.elements().set_last_code("00012", "PC1").error(), "database: ultimo codice non disponibile"},
    };
    for (const auto& refusal : refusals) {
        // The kind is checked as well as the text, because code may branch on the Database
        // alternative without reading the message.
        EXPECT_TRUE(std::holds_alternative<CatalogError::Database>(refusal.error.kind())) << refusal.operation;
        EXPECT_EQ(refusal.error.message(), refusal.text) << refusal.operation;
    }
}

// The sheets' lists, pickers, split clips, automations, sources, packets and the commercial
// schedule: empty answers; packets, which live in the database only, and every change
// refused with the read-only text.
TEST(MemoryCatalog, ListsAreEmptyAndChangesRefused) {
    MemoryCatalog catalog = small_catalog();
    Catalog& any = catalog;
    // The layout passed is empty as well; the answer is a default-built set of choices, not a
    // failure.
    EXPECT_EQ(any.elements().sheet_choices("songs", "ALL", sheet::SheetLayout{}), SheetChoices{});
    EXPECT_EQ(any.elements().field_values("colors", "ALL"), FieldValueLists{});
    EXPECT_TRUE(any.elements().pick_elements("songs", "ALL", "a", 10)->empty());
    EXPECT_TRUE(any.elements().search_songs("ALL", "a", 10)->empty());
    EXPECT_TRUE(any.elements().split_clips("RAD")->empty());
    EXPECT_TRUE(any.elements().automations()->empty());
    EXPECT_EQ(*any.elements().channel_automations("RAD"), ChannelAutomations{});
    // This one returns its list directly, with no result around it, hence the dot where its
    // neighbours use an arrow.
    EXPECT_TRUE(any.elements().media_sources().empty());
    // The outer star opens the successful result; the nullopt inside says that the day has no
    // schedule.
    EXPECT_EQ(*any.elements().commercial_schedule("RAD", nuv::domain::Date{2024, 5, 10}), std::nullopt);
    EXPECT_TRUE(any.elements().artist_names("ALL")->empty());

    const std::string read_only = "database: questo catalogo non modifica (solo il database)";
    const std::int64_t ids[] = {1};
    // The table is filled in so that the request names a real target and the refusal can only come
    // from the catalog being read-only.
    SetupRecord setup;
    setup.table = "users";
    // Not just changes are listed. Packets, peer channels, date columns, existing code tracks,
    // changed rows and the code checker are reads, yet they fail too instead of answering empty:
    // an empty answer would pass for a real "nothing found".
    const struct {
        const char* operation;
        CatalogError error;
    } refusals[] = {
        {"song_packet", any.elements().song_packet(1, "ALL").error()},
        {"read_artist_packet", any.elements().read_artist_packet(1, "ALL").error()},
        {"edit_elements", any.elements().edit_elements(ElementsEdit("songs")).error()},
        {"save_song_packet", any.elements().save_song_packet(1, "RAD", ids, "PC1").error()},
        {"save_artist_packet", any.elements().save_artist_packet(ArtistPacket{}, "RAD", "PC1").error()},
        {"delete_packets", any.elements().delete_packets("song_packet", ids, "RAD", "PC1").error()},
        {"save_setup_record", any.setup().save_setup_record(setup).error()},
        {"peer_channels", any.clocks().peer_channels("RAD").error()},
        {"save_clock", any.clocks().save_clock(ClockRecord{}, "PC1", {}, {}).error()},
        {"save_clock_elements", any.clocks().save_clock_elements("RAD", {}, "PC1", 1, {}, ClockKind::Clock).error()},
        {"copy_clock", any.clocks().copy_clock(1, "RAD", "PC1", {}).error()},
        {"save_composition", any.compositions_and_playlists().save_composition(CompositionSave{}).error()},
        {"save_manual_playlist", any.compositions_and_playlists().save_manual_playlist(ManualPlaylistSave{}).error()},
        {"date_columns", any.imports().date_columns("songs").error()},
        {"existing_code_tracks", any.imports().existing_code_tracks("songs", {}, "RAD").error()},
        {"write_external_rows", any.imports().write_external_rows(extdata::ExternalRowWrite("songs")).error()},
        {"rows_changed_since", any.imports().rows_changed_since("songs", "RAD", {}, {}).error()},
        {"rows_changed_since_page", any.imports().rows_changed_since_page("songs", "RAD", {}, {}, 0, 10).error()},
        {"code_checker", any.imports().code_checker("songs").error()},
    };
    // The import path is a plain string, so "none" can only be expressed as empty text.
    EXPECT_EQ(any.imports().data_import_path("RAD"), "");
    for (const auto& refusal : refusals) EXPECT_EQ(refusal.error.message(), read_only) << refusal.operation;
}

// The schedule's settings, notices, blocks and carried edits: nothing stored to answer from;
// the export mark and the removal of a notice need the database.
TEST(MemoryCatalog, ScheduleSettingsNoticesAndMarks) {
    MemoryCatalog catalog = small_catalog();
    Catalog& any = catalog;
    const nuv::domain::Date day{2024, 3, 5};
    // Missing settings come back as nullopt rather than as defaults, which leaves the choice of a
    // fallback to the caller.
    EXPECT_EQ(any.daily_playlists().playlist_settings("RAD"), std::nullopt);
    EXPECT_EQ(any.daily_playlists().adv_import_settings("RAD"), std::nullopt);
    EXPECT_EQ(any.daily_playlists().playlist_import_settings("RAD"), std::nullopt);
    EXPECT_TRUE(any.daily_playlists().alternatives(std::vector<std::string>{"RAD"})->empty());
    EXPECT_EQ(any.daily_playlists().calendar_events("RAD", day), std::nullopt);
    EXPECT_EQ(any.daily_playlists().find_command("REFRESH_IMPORT_ADV", "RAD", day), std::nullopt);
    EXPECT_TRUE(any.daily_playlists().block_begin_notes("RAD")->empty());
    EXPECT_TRUE(any.daily_playlists().playlist_blocks("RAD", day)->empty());
    const std::int64_t ids[] = {1};
    // Unlike the changes refused below, marking media as present or absent reports success,
    // although this catalog stores nothing for it. Callers may run it as a routine step without
    // handling a failure.
    EXPECT_TRUE(any.daily_playlists().set_media_exist("songs", ids, ids).has_value());
    // One edited row goes in and the list that comes back is empty: the edit was carried nowhere,
    // and that counts as success.
    EXPECT_TRUE(any.daily_playlists().propagate_playlist_edit("RAD", day, std::vector<DailyRow>(1), "PC1")->empty());
    EXPECT_EQ(any.daily_playlists().default_source("songs", "RAD"), std::nullopt);
    const std::string read_only = "database: questo catalogo non modifica (solo il database)";
    // Removing a command and marking a playlist as exported are refused, since a success would
    // tell the caller that something had been recorded.
    EXPECT_EQ(any.daily_playlists().delete_command(1).error().message(), read_only);
    EXPECT_EQ(any.daily_playlists().set_playlist_exported("RAD", day, {}).error().message(), read_only);
}

// A restore with no database behind the catalog: no server to load a backup into or swap
// tables on, and at start no scratch schema left to drop (so no line in the engine log).
TEST(MemoryCatalog, RestoresHaveNoServer) {
    MemoryCatalog catalog = small_catalog();
    // The cast selects the interface's schema_swap, as in the tests above. The object comes back
    // in a shared pointer, so it can be held apart from the catalog reference.
    const std::shared_ptr<SchemaSwap> restore = static_cast<Catalog&>(catalog).schema_swap();
    // Default settings are enough, because the answers below are fixed and do not depend on
    // reaching a server.
    const nuv::db::DbSettings settings;
    const std::string read_only = "database: questo catalogo non modifica (solo il database)";
    EXPECT_EQ(restore->server_version(settings).error().message(), read_only);
    EXPECT_EQ(restore->create_scratch_schema(settings, "radio", "radio_ripristino_0a1b2c3d").error().message(), read_only);
    // Both table lists are filled, so the refusal cannot be put down to having nothing to swap.
    EXPECT_EQ(restore->swap_tables(settings, "radio", "radio_ripristino_0a1b2c3d", {"zn_songs"}, {"zn_songs"})
                  .error()
                  .message(),
              read_only);
    // The clean-up is the exception among the four operations: it succeeds with an empty list,
    // while the three that need a server return the read-only text.
    EXPECT_TRUE(restore->drop_left_scratch_schemas(settings)->empty());
}

}  // namespace
