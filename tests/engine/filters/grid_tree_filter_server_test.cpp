// The filter tree beside a grid on the MySQL catalog of the harness's MariaDB: the tree with
// the picks in force, picks that narrow the rows and stay through reloads, and the picks
// refused without changing the grid.

#include "engine/core/change_events.hpp"
#include "engine_on_database.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>
#include <vector>

namespace grid_tree_filter_server_test {

using namespace nuv;
using nlohmann::json;
using nuv::testing::invalid;
using nuv::testing::parsed;

// Songs 1 to 5 are Rock, 6 and 7 Pop; filter 43 selects Rock.
constexpr const char* kData = R"(
INSERT INTO zn_channel (ID, Acronym, Name, Type, LengthFormat) VALUES (1, 'RDX', 'Radio X', 0, 0);
INSERT INTO zn_users (User, Pwd, UserType) VALUES ('anna', 'a', 'M');
INSERT INTO zn_filters (ID, Channel, Description, Table_Element) VALUES (43, 'RDX', 'Rock', 'zn_songs');
INSERT INTO zn_filters_detail (IDFilter, Element, ValueFrom) VALUES (43, 'GROUPNAME', 'Rock');
INSERT INTO zn_songs (ID, Channel, Code, Title, GroupName) SELECT seq, 'RDX', CONCAT('S', seq), CONCAT('Canzone ', seq),
  IF(seq <= 5, 'Rock', 'Pop') FROM seq_1_to_7;
)";

class GridTreeFilter : public nuv::testing::EngineOnDatabase {
protected:
    void SetUp() override { start("engine_grid_tree", kData); }

    std::string set_picks(std::uint64_t grid, std::string_view picks, const std::string& session) {
        return run(fmt::format(R"({{"cmd": "set_tree_filter", "grid": {}, "picks": {}}})", grid, picks), session);
    }
    json tree(std::uint64_t grid, const std::string& session) {
        return parsed(run(fmt::format(R"({{"cmd": "filter_tree", "grid": {}}})", grid), session));
    }
    // The ids of the grid's rows in its order.
    std::vector<std::int64_t> shown(std::uint64_t grid) {
        const engine::OpenGrid& open = engine_->open_grids.at(grid);
        const std::size_t id_column = *open.data->column_index("ID");
        std::vector<std::int64_t> ids;
        for (const std::uint32_t row : open.order) ids.push_back(*open.data->rows[row].cells[id_column].as_i64());
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    using Ids = std::vector<std::int64_t>;
};

TEST_F(GridTreeFilter, PicksNarrowTheRowsAndStayThroughReloads) {
    const std::string anna = login("anna", "RDX");
    const std::uint64_t songs = grid("songs", anna);

    // A grid without picks: the tree and no picks.
    json first = tree(songs, anna)["Ok"];
    ASSERT_EQ(first.value("type", ""), "filter_tree") << first.dump();
    EXPECT_EQ(first["picks"], json::array());
    ASSERT_FALSE(first["branches"].empty());
    EXPECT_EQ(first["branches"][0], json::parse(R"({"kind": "filter", "caption": "Filtri", "nodes": [{"key": "43", "text": "Rock"}]})"));

    const std::string rock = R"([{"kind": "group", "key": "Rock"}])";
    EXPECT_EQ(set_picks(songs, rock, anna), R"({"Ok":{"type":"done"}})");
    EXPECT_EQ(shown(songs), (Ids{1, 2, 3, 4, 5}));
    EXPECT_EQ(tree(songs, anna)["Ok"]["picks"], json::parse(rock));

    // A change of the songs reloads the grid, and the picks select among the new rows.
    schema_->run("INSERT INTO zn_songs (ID, Channel, Code, Title, GroupName) VALUES (8, 'RDX', 'S8', 'Nuova', 'Rock'),"
                 " (9, 'RDX', 'S9', 'Altra', 'Pop')");
    engine::notify_table_changed(*engine_, "songs");
    engine::reload_changed_grids(*engine_);
    EXPECT_EQ(shown(songs), (Ids{1, 2, 3, 4, 5, 8}));

    // Refused picks leave the grid's picks and rows as they were.
    struct Refusal {
        std::string picks, error;
    };
    std::string many = "[";
    for (int i = 0; i < 1001; ++i) many += std::string(i ? "," : "") + R"({"kind": "group", "key": "Pop"})";
    many += "]";
    const std::vector<Refusal> refusals = {
        {R"([{"kind": "filter", "key": "x1"}])", "filtro x1 non valido"},
        {R"([{"kind": "group", "key": "Pop"}, {"kind": "filter", "key": "999999999999999999999"}])",
         "filtro 999999999999999999999 non valido"},
        {many, "troppe scelte nel filtro"},
    };
    for (const Refusal& refusal : refusals) {
        SCOPED_TRACE(refusal.error);
        EXPECT_EQ(parsed(set_picks(songs, refusal.picks, anna)), parsed(invalid(refusal.error)));
        EXPECT_EQ(shown(songs), (Ids{1, 2, 3, 4, 5, 8}));
        EXPECT_EQ(tree(songs, anna)["Ok"]["picks"], json::parse(rock));
    }
    // Too many picks are refused before the catalog is asked.
    const std::int64_t before_many = statements();
    EXPECT_EQ(parsed(set_picks(songs, many, anna)), parsed(invalid("troppe scelte nel filtro")));
    EXPECT_EQ(statements(), before_many);

    // Picks that select nothing show no row; a filter pick selects what the filter does.
    EXPECT_EQ(set_picks(songs, R"([{"kind": "group", "key": "Nessuno"}])", anna), R"({"Ok":{"type":"done"}})");
    EXPECT_EQ(shown(songs), Ids{});
    EXPECT_EQ(set_picks(songs, R"([{"kind": "filter", "key": "43"}, {"kind": "group", "key": "Pop"}])", anna),
              R"({"Ok":{"type":"done"}})");
    EXPECT_EQ(shown(songs), (Ids{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(set_picks(songs, R"([{"kind": "filter", "key": "43"}])", anna), R"({"Ok":{"type":"done"}})");
    EXPECT_EQ(shown(songs), (Ids{1, 2, 3, 4, 5, 8}));

    // No picks: every row again, and the catalog is not asked.
    const std::int64_t before = statements();
    EXPECT_EQ(set_picks(songs, "[]", anna), R"({"Ok":{"type":"done"}})");
    EXPECT_EQ(statements(), before);
    EXPECT_EQ(shown(songs), (Ids{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(tree(songs, anna)["Ok"]["picks"], json::array());
}

TEST_F(GridTreeFilter, AReloadThatCannotApplyThePicksKeepsTheIdsOfBefore) {
    const std::string anna = login("anna", "RDX");
    const std::uint64_t songs = grid("songs", anna);
    EXPECT_EQ(set_picks(songs, R"([{"kind": "filter", "key": "43"}])", anna), R"({"Ok":{"type":"done"}})");
    // The filter's condition now names a column the songs lack: the reload shows the new
    // rows, narrowed by the ids the picks gave before.
    schema_->run("UPDATE zn_filters_detail SET Element='YEAR' WHERE IDFilter=43;"
                 "ALTER TABLE zn_songs CHANGE `Year` YearAway int(11) DEFAULT NULL;"
                 "INSERT INTO zn_songs (ID, Channel, Code, Title, GroupName) VALUES (8, 'RDX', 'S8', 'Nuova', 'Rock')");
    engine::notify_table_changed(*engine_, "songs");
    engine::reload_changed_grids(*engine_);
    schema_->run("ALTER TABLE zn_songs CHANGE YearAway `Year` int(11) DEFAULT NULL");
    EXPECT_EQ(engine_->open_grids.at(songs).data->rows.size(), 8u);
    EXPECT_EQ(shown(songs), (Ids{1, 2, 3, 4, 5}));
    // The tree itself is not the picks' business: a grid of another table has one of its own.
    const std::uint64_t episodes = grid("shows_episodes", anna);
    EXPECT_EQ(tree(episodes, anna)["Ok"]["branches"], json::array());
    EXPECT_EQ(parsed(set_picks(episodes, R"([{"kind": "group", "key": "Pop"}])", anna)),
              parsed(invalid("la lista shows_episodes non ha i filtri")));
}

}  // namespace grid_tree_filter_server_test
