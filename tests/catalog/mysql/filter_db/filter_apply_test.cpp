// Applying a filter being edited against the harness's MariaDB: its count equals the server's
// own count of the same selection, values of every shape select exactly their rows, hidden
// rows never count, and the preview's first rows by title.

#include "catalog/server_catalog.hpp"
#include "db/db_test_support.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <string>
#include <vector>

namespace filter_apply_test {

using namespace nuv::catalog;
using namespace std::string_literals;

// Group names that a literal spliced without care would break or turn into another one.
const std::vector<std::string> kCorpus = {
    "l'Amour",  "back\\slash", "trailing\\",    "\\'",        "''",       "50%",      "%",
    "a_b",      "_",           "x\0y"s,         "\0"s,        "è日本",    "Ünïcødé",  "\";DROP TABLE x;--",
    "';DROP TABLE x;--", "\\';DROP TABLE zn_songs;--", "a\nb",  "tab\there", " padded ", "",
};

// The rows are picked so that each rule changes a count. Song 3 has a NULL Hide and counts as
// visible, song 5 has Hide 1 and does not, song 6 belongs to the common channel, and song 7 to
// WEB, which has no row in zn_channel. That leaves six visible songs over all channels. Filter 22
// consists of a condition on filter 20, so naming 22 in another filter would nest filters too
// deeply.
constexpr const char* kData = R"(
INSERT INTO zn_channel (ID, Acronym, Name, Type, UseCommonChannel, RefChannel_Songs) VALUES
  (1, 'RAD', 'Radio', 0, 0, NULL), (2, 'TV', 'Televisione', 2, 1, 'RAD');
INSERT INTO zn_songs (ID, Channel, Code, Title, Artist, Category, GroupName, Year, Props, Hide) VALUES
  (1, 'RAD', 'C1', 'Albachiara', 'Vasco', 'Rock', 'Italiani', 1979, '3,5', 0),
  (2, 'RAD', 'C2', 'Bella', 'Jova', 'Pop', 'Italiani', 1985, '3', 0),
  (3, 'RAD', 'C3', 'Caruso', 'Dalla', 'Pop', 'Italiani', 1986, '5,3,12', NULL),
  (4, 'RAD', 'C4', 'Donna', 'Mina', 'Jazz', 'Classici', 1988, '', 0),
  (5, 'RAD', 'C5', 'Estate', 'Bruno', 'Rock', 'Classici', 1983, '13', 1),
  (6, '', 'C6', 'Felicita', 'Al Bano', 'Pop', 'Comuni', 1982, '5', 0),
  (7, 'WEB', 'C7', 'Gloria', 'Tozzi', 'Rock', 'Italiani', 1984, NULL, 0);
INSERT INTO zn_filters (ID, Channel, Description, Table_Element) VALUES
  (20, 'RAD', 'Pop', 'zn_songs'), (21, 'RAD', 'Classici', 'zn_songs'), (22, 'RAD', 'Di filtri', 'zn_songs');
INSERT INTO zn_filters_detail (IDFilter, Element, ValueFrom, ValueTo, Exclude) VALUES
  (20, 'CATEGORY', 'Pop', '', 0), (21, 'GROUPNAME', 'Classici', '', 0), (22, 'FILTER', '20', '', 0);
)";

class FilterApplyTest : public nuv::testing::CatalogSuite<FilterApplyTest> {
protected:
    static void SetUpTestSuite() { open_suite("cat_filter_apply", kData); }

    // Yields -1 when the query fails or gives NULL. COUNT(*) cannot return that, so a failed query
    // also fails the comparison that uses it. The checks are EXPECT because an ASSERT cannot
    // return from a function that has a result.
    static std::int64_t count(std::string_view sql, std::span<const nuv::db::Param> params = {}) {
        auto conn = catalog_->backend().pool().acquire();
        EXPECT_TRUE(conn.has_value());
        auto value = (*conn)->query_i64(sql, params);
        EXPECT_TRUE(value.has_value()) << sql << ": " << value.error().message();
        return value ? value->value_or(-1) : -1;
    }
    // With preview 0 only the count and the column names are of interest; the counts test checks
    // that no rows come back.
    static CatalogResult<FilterPreview> apply(std::vector<FilterDetail> details, std::string channel = "ALL",
                                              std::uint64_t preview = 0, std::string table = "songs") {
        return catalog_->filters().apply_filter(channel, table, details, preview);
    }
};

// An empty `to` means one value, a filled one a range: ("YEAR", "1980", "1989") selects both end
// years too. With `exclude` the condition takes its rows away from the selection.
FilterDetail detail(std::string element, std::string from, std::string to = "", bool exclude = false) {
    return {std::move(element), std::move(from), std::move(to), exclude};
}

// Each value goes through apply_filter once as a condition and once excluded, and both counts are
// compared with a query that binds the same value. A value added to kCorpus must not compare equal
// to another one, or to a group in kData, under the column's collation, or the i + 1 check fails.
TEST_F(FilterApplyTest, ValuesOfEveryShapeSelectExactlyTheirRows) {
    // Value i is the group of i + 1 visible songs and one hidden one, so that selecting
    // another value, or none, gives another count.
    struct Cleanup {
        // The tests of the suite share one database, and the others expect six visible songs. A
        // destructor removes the rows even when an ASSERT leaves the test early.
        ~Cleanup() { schema_->run("DELETE FROM zn_songs WHERE Category='Corpus'"); }
    } cleanup;
    {
        auto conn = catalog_->backend().pool().acquire();
        ASSERT_TRUE(conn.has_value());
        // Row n = 0 is the hidden one. For i = 2 the loop writes four rows, n = 0 to 3, of which
        // three are visible.
        for (std::size_t i = 0; i < kCorpus.size(); ++i)
            for (std::size_t n = 0; n <= i + 1; ++n)
                NUV_EXPECT_OK((*conn)->execute(
                    "INSERT INTO zn_songs (Channel, Title, GroupName, Category, Hide) VALUES ('RAD', ?, ?, 'Corpus', ?)",
                    {fmt::format("corpus {}", i), kCorpus[i], n == 0 ? 1 : 0}));
    }
    for (std::size_t i = 0; i < kCorpus.size(); ++i) {
        const std::string& value = kCorpus[i];
        SCOPED_TRACE(fmt::format("value {}", i));
        const std::vector<nuv::db::Param> bound = {value};
        const std::int64_t expected =
            count("SELECT COUNT(*) FROM zn_songs WHERE GroupName=? AND NOT IFNULL(Hide,0)", bound);
        // Checks the reference query before it is used as one. '%' is value 6 and must give 7;
        // taken as a pattern it would match far more.
        EXPECT_EQ(expected, static_cast<std::int64_t>(i + 1));
        NUV_ASSERT_OK(const FilterPreview preview, apply({detail("GROUPNAME", value)}));
        EXPECT_EQ(preview.count, expected);
        // Excluded, the value leaves every other visible song.
        NUV_ASSERT_OK(const FilterPreview others, apply({detail("GROUPNAME", value, "", true)}));
        // In SQL a NULL group would satisfy neither IN nor NOT IN and drop out of this reference;
        // every song here has a group.
        EXPECT_EQ(others.count,
                  count("SELECT COUNT(*) FROM zn_songs WHERE NOT (GroupName IN (?)) AND NOT IFNULL(Hide,0)", bound));
    }
    // The 20 values add 2 + 3 + ... + 21 = 230 rows, hidden ones included, to the seven of kData,
    // so 237 are expected here.
    EXPECT_GT(count("SELECT COUNT(*) FROM zn_songs"), 200);  // nothing was dropped
}

// Expected numbers are checked twice, first against the handwritten WHERE and then against
// apply_filter, so a failure tells whether the case or the filter is wrong.
TEST_F(FilterApplyTest, CountsEqualTheServersCountOfTheSameSelection) {
    struct Case {
        std::vector<FilterDetail> details;
        std::string channel;
        const char* where;  // written by hand: the selection the details mean
        std::int64_t expected;
    };
    // Values of one field are alternatives, different fields must all hold, and exclusions are
    // taken off. In the YEAR case songs 2, 3, 6 and 7 remain: song 1 is from 1979 and song 4 is
    // Jazz. A PROPS value such as '3, 5' asks for rows holding both numbers in any order, hence
    // songs 1 and 3 but not song 2 with '3' alone. The filter '21.7' is read as 21.
    const std::vector<Case> cases = {
        {{}, "ALL", "NOT IFNULL(Hide,0)", 6},
        {{}, "RAD", "Channel='RAD' AND NOT IFNULL(Hide,0)", 4},
        {{}, "TV", "Channel IN ('RAD','') AND NOT IFNULL(Hide,0)", 5},  // RAD's songs and the common ones
        {{detail("CATEGORY", "Rock"), detail("CATEGORY", "Pop"), detail("CATEGORY", "Jazz", "", true),
          detail("YEAR", "1980", "1989")},
         "ALL", "Category IN ('Rock','Pop') AND Year BETWEEN 1980 AND 1989 AND NOT IFNULL(Hide,0)", 4},
        {{detail("PROPS", "3, 5")}, "ALL", "Props IN ('3,5','5,3,12') AND NOT IFNULL(Hide,0)", 2},
        {{detail("PROPS", "12"), detail("PROPS", "5")}, "ALL", "Props IN ('3,5','5,3,12','5') AND NOT IFNULL(Hide,0)", 3},
        {{detail("GROUPNAME", "Italiani"), detail("CATEGORY", "Pop", "", true)}, "RAD",
         "Channel='RAD' AND GroupName='Italiani' AND Category<>'Pop' AND NOT IFNULL(Hide,0)", 1},
        // Filters of filters: 20 (Pop) or 21 (Classici); 99 no longer exists.
        {{detail("FILTER", "20"), detail("filter", "99"), detail("Filter", "21.7")}, "ALL",
         "(Category='Pop' OR GroupName='Classici') AND NOT IFNULL(Hide,0)", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        EXPECT_EQ(count(fmt::format("SELECT COUNT(*) FROM zn_songs WHERE {}", c.where)), c.expected);
        NUV_ASSERT_OK(const FilterPreview preview, apply(c.details, c.channel));
        EXPECT_EQ(preview.count, c.expected);
        EXPECT_TRUE(preview.rows.empty());
        EXPECT_EQ(preview.columns,
                  (std::vector<std::string>{"ID", "Code", "Title", "Artist", "Category", "GroupName", "Year"}));
    }
}

TEST_F(FilterApplyTest, ThePreviewHoldsTheFirstRowsByTitle) {
    // TV takes its songs from RAD and adds the common ones, so Pop gives songs 2, 3 and 6. The
    // limit of 2 cuts the rows but not the count.
    NUV_ASSERT_OK(const FilterPreview preview, apply({detail("CATEGORY", "Pop")}, "TV", 2));
    EXPECT_EQ(preview.count, 3);
    EXPECT_EQ(preview.rows, (std::vector<std::vector<std::string>>{{"2", "C2", "Bella", "Jova", "Pop", "Italiani", "1985"},
                                                                   {"3", "C3", "Caruso", "Dalla", "Pop", "Italiani", "1986"}}));
    NUV_ASSERT_OK(const FilterPreview all, apply({detail("CATEGORY", "Pop")}, "TV", 100));
    EXPECT_EQ(all.rows.size(), 3u);
    // Index 2 is Title in the column order checked above. The common song sorts in among RAD's by
    // title alone.
    EXPECT_EQ(all.rows.back()[2], "Felicita");
    // Only the columns the table has.
    schema_->run("INSERT INTO zn_mediaconversion (ID, Name) VALUES (1, 'mp3')");
    // This table has no Title to sort by, and its Name is not among the preview's columns, so ID
    // alone remains.
    NUV_ASSERT_OK(const FilterPreview bare, apply({}, "ALL", 10, "mediaconversion"));
    EXPECT_EQ(bare.count, 1);
    EXPECT_EQ(bare.columns, std::vector<std::string>{"ID"});
    EXPECT_EQ(bare.rows, std::vector<std::vector<std::string>>{{"1"}});
}

TEST_F(FilterApplyTest, RefusalsCarryTheirTexts) {
    struct Case {
        std::vector<FilterDetail> details;
        std::string channel, table;
        std::string message;
    };
    // The messages are compared whole. The part after the colon in the STRING5 case is the
    // server's own wording, so it depends on the server the harness runs.
    const std::vector<Case> cases = {
        {{}, "ALL", "nope", "tabella nope sconosciuta"},
        {{}, "XYZ", "songs", "database: canale XYZ non trovato"},
        {{detail("GENRE", "x")}, "ALL", "songs", "campo GENRE sconosciuto"},
        {{detail("FILTER", "22")}, "ALL", "songs", "un filtro di filtri non può contenere altri filtri di filtri"},
        // The table lacks the column: the server refuses the condition.
        {{detail("STRING5", "x")}, "ALL", "mediaconversion",
         "la condizione non si può applicare: Unknown column 'STRING5' in 'WHERE'"},
        // A character the table's character set cannot hold, refused as a bound value would be.
        {{detail("GROUPNAME", "\xF0\x9F\x8E\xB5")}, "ALL", "songs",
         "la condizione non si può applicare: Il testo contiene caratteri che il database non può confrontare né "
         "salvare"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const auto refused = apply(c.details, c.channel, 5, c.table);
        ASSERT_FALSE(refused.has_value());
        EXPECT_EQ(refused.error().message(), c.message);
    }
}

}  // namespace filter_apply_test
