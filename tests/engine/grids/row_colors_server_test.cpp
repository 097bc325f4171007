// The colours of grid rows on the MySQL catalog of the harness's MariaDB: the songs grid takes
// the colour rules of its rows' categories, the colour table shows each rule in its own
// colours, other tables get none, and the rules are read again after 5 seconds at most (the
// engine's time set by hand, no sleeping) or at once when the colour table changes.

#include "engine/core/change_events.hpp"
#include "engine_on_database.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <map>
#include <string>

namespace {

using nlohmann::json;
using nuv::testing::parsed;
using namespace std::chrono_literals;

// Songs are white on black, rock songs blue on green (colours are 0xRRGGBB numbers as text).
constexpr const char* kData = R"(
INSERT INTO zn_channel (ID, Acronym, Name, Type, LengthFormat) VALUES (1, 'RDX', 'Radio X', 0, 0);
INSERT INTO zn_users (User, Pwd, UserType) VALUES ('anna', 'a', 'M');
INSERT INTO zn_songs (ID, Channel, Code, Title, Category, GroupName) VALUES
  (5, 'RDX', 'S5', 'Cinque', 'ROCK', ''), (6, 'RDX', 'S6', 'Sei', 'POP', ''), (7, 'RDX', 'S7', 'Sette', 'rock', '');
INSERT INTO zn_colors (ID, TableName, GroupName, Category, BackColor, ForeColor, Channel) VALUES
  (1, 'songs', '', '', '16777215', '0', ''), (2, 'songs', '', 'ROCK', '255', '65280', '');
INSERT INTO zn_clock_list (ID, Channel, Name) VALUES (1, 'RDX', 'Mattino');
)";

class RowColorsOnDatabase : public nuv::testing::EngineOnDatabase {
protected:
    void SetUp() override { start("engine_row_colors", kData); }

    // Each row's id with "back/fore", or "-" for a row without colours.
    std::map<std::int64_t, std::string> colours(std::uint64_t grid, const std::string& session) {
        const json rows = parsed(run(fmt::format(R"(["rows", {}, 0, 100])", grid), session))["Ok"]["rows"];
        std::map<std::int64_t, std::string> found;
        for (const json& row : rows)
            found[row["id"].get<std::int64_t>()] =
                row.contains("back") ? row.value("back", "") + "/" + row.value("fore", "") : "-";
        return found;
    }
};

TEST_F(RowColorsOnDatabase, SongsTakeTheirRuleAndTheRulesAreReadAgainWithinFiveSeconds) {
    const std::string anna = login("anna");
    const std::uint64_t songs = grid("Songs", anna);  // a table's name in any letter case
    engine_->now = nuv::engine::Clock::time_point{} + 1h;
    const std::map<std::int64_t, std::string> before{{5, "#0000ff/#00ff00"}, {6, "#ffffff/#000000"},
                                                     {7, "#0000ff/#00ff00"}};
    EXPECT_EQ(colours(songs, anna), before);

    // Another program changes a rule: the cache answers for a while, never longer than 5 s.
    schema_->run("UPDATE zn_colors SET BackColor = '16711680' WHERE ID = 2");
    engine_->now += 4999ms;
    EXPECT_EQ(colours(songs, anna), before);
    engine_->now += 1ms;
    const std::map<std::int64_t, std::string> after{{5, "#ff0000/#00ff00"}, {6, "#ffffff/#000000"},
                                                    {7, "#ff0000/#00ff00"}};
    EXPECT_EQ(colours(songs, anna), after);

    // A change of the colour table through this server shows at once.
    schema_->run("UPDATE zn_colors SET ForeColor = '255' WHERE ID = 1");
    nuv::engine::notify_table_changed(*engine_, "colors");
    EXPECT_EQ(colours(songs, anna)[6], "#ffffff/#0000ff");
}

TEST_F(RowColorsOnDatabase, TheColourTableShowsItsOwnColoursAndOtherTablesNone) {
    const std::string anna = login("anna");
    EXPECT_EQ(colours(grid("colors", anna), anna),
              (std::map<std::int64_t, std::string>{{1, "#ffffff/#000000"}, {2, "#0000ff/#00ff00"}}));
    EXPECT_EQ(colours(grid("clock_list", anna), anna), (std::map<std::int64_t, std::string>{{1, "-"}}));
}

}  // namespace
