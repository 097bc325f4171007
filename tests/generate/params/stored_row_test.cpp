// The same columns read from many rows: rows of two flat tables in turn, whose columns lie at
// other positions, rows kept as maps, and a column a table lacks, each read as by name.
#include "generate/params/stored_row.hpp"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nuv::generate {
namespace {

std::shared_ptr<catalog::ElementTable> table_of(std::vector<std::string> keys,
                                                const std::vector<std::vector<std::string>>& rows) {
    auto table = std::make_shared<catalog::ElementTable>(std::move(keys));
    for (const auto& texts : rows) table->add_row([&](std::size_t k, std::string& out) { out += texts[k]; });
    return table;
}

TEST(ColumnReader, ReadsEachRowAsByName) {
    const auto songs = table_of({"artist", "id", "title"}, {{"Mina", "1", "Volare"}, {"Lucio", "2", "Emozioni"}});
    // Other positions, and no artist.
    const auto clips = table_of({"duration", "id", "note", "title"}, {{"9", "7", "", "Spot"}});
    const std::vector<StoredRow> rows = {
        StoredRow(catalog::ElementRow(songs, 0)), StoredRow(catalog::ElementRow(clips, 0)),
        StoredRow(catalog::ElementRow(songs, 1)), StoredRow{{"title", "Mappa"}, {"id", "5"}},
        StoredRow(),                              StoredRow(catalog::ElementRow()),
    };
    const std::array<std::string_view, 3> names = {"title", "artist", "id"};
    ColumnReader<3> reader(names);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto texts = reader.read(rows[i]);
        for (std::size_t c = 0; c < names.size(); ++c) EXPECT_EQ(texts[c], rows[i].find(names[c])) << i << " " << names[c];
    }
    EXPECT_EQ(reader.read(rows[2])[0], "Emozioni");
    EXPECT_EQ(reader.read(rows[1])[1], std::nullopt);
}

}  // namespace
}  // namespace nuv::generate
