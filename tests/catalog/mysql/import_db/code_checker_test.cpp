// The code checker of a table against the harness's MariaDB, used from threads other than the
// catalog's: a code free or taken in the element's channel as the save tells them apart, the
// highest ID the answer covers, and the saves that then look only above it.

#include "catalog/server_catalog.hpp"
#include "db/db_test_support.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <thread>

namespace code_checker_test {

using namespace nuv::catalog;
using import::CodeCheck;

// R1 and TV keep their own songs; song 5 is the common channel's. The highest ID is 9.
constexpr const char* kData = R"(
INSERT INTO zn_channel (ID, Acronym, Name, Type) VALUES (1, 'R1', 'Radio', 0), (2, 'TV', 'Tele', 1);
INSERT INTO zn_songs (ID, Channel, Code, Title) VALUES
  (1, 'R1', 'A1', 'Uno'), (2, 'R1', 'A2', 'Due'), (4, 'TV', 'A4', 'Quattro'), (5, '', 'C1', 'Comune'),
  (9, 'R1', NULL, 'Senza codice');
)";

// The checker's answer to one check, asked on a thread of its own as a job's worker asks.
CatalogResult<std::optional<std::int64_t>> on_worker(import::CodeChecker& checker, const CodeCheck& check) {
    std::optional<CatalogResult<std::optional<std::int64_t>>> answer;
    std::thread worker([&] { answer.emplace(checker.code_free_up_to(check)); });
    worker.join();
    return std::move(*answer);
}

class CodeCheckerTest : public nuv::testing::CatalogSuite<CodeCheckerTest> {
protected:
    static void SetUpTestSuite() { open_suite("cat_code_checker", kData); }
};

// The same rows in a schema of their own, which the saves change.
class CodeCheckedSaveTest : public nuv::testing::CatalogSuite<CodeCheckedSaveTest> {
protected:
    static void SetUpTestSuite() { open_suite("cat_code_checked_save", kData); }
};

TEST_F(CodeCheckerTest, ACodeIsFreeWhenNoOtherRowOfTheChannelHasIt) {
    auto checker = catalog_->imports().code_checker("songs");
    ASSERT_TRUE(checker) << checker.error().message();
    const struct {
        CodeCheck check;
        std::optional<std::int64_t> answer;
    } cases[] = {
        {{"songs", "R1", "A1", 0}, std::nullopt},
        // Trimmed, and compared as the table's collation compares, as the save does.
        {{"songs", "R1", " a1 ", 0}, std::nullopt},
        {{"songs", "", "C1", 0}, std::nullopt},
        // The element's own row does not count.
        {{"songs", "R1", "A1", 1}, 9},
        {{"songs", "TV", "A1", 0}, 9},
        {{"songs", "", "A1", 0}, 9},
        {{"songs", "R1", "C1", 0}, 9},
        {{"songs", "R1", "Z9", 0}, 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.check.channel + "/" + c.check.code);
        const auto answer = on_worker(**checker, c.check);
        ASSERT_TRUE(answer) << answer.error().message();
        EXPECT_EQ(*answer, c.answer);
    }
    EXPECT_EQ(on_worker(**checker, {"clips", "R1", "A1", 0}).error().message(), "tabella clips sconosciuta");
    EXPECT_EQ(catalog_->imports().code_checker("songs_artist").error().message(), "tabella songs_artist sconosciuta");
}

// The answer covers the rows up to the highest ID of its moment; a row added later is above it,
// where the save still looks. A code taken only at or below it is the checker's to refuse: the
// save trusts the answer and reads no further.
TEST_F(CodeCheckedSaveTest, TheSaveLooksForTheCodeOnlyAboveTheRowsTheCheckerCovered) {
    auto checker = catalog_->imports().code_checker("songs");
    ASSERT_TRUE(checker) << checker.error().message();
    const auto free_up_to = on_worker(**checker, {"songs", "R1", "N1", 0});
    ASSERT_TRUE(free_up_to) << free_up_to.error().message();
    ASSERT_EQ(*free_up_to, 9);
    schema_->run("INSERT INTO zn_songs (ID, Channel, Code, Title) VALUES (12, 'R1', 'N1', 'Arrivata dopo')");

    const auto save = [&](std::string code) {
        ElementSave request("songs");
        request.values = {{"Code", nuv::domain::Value::text(std::move(code))}, {"Channel", nuv::domain::Value::text("R1")}};
        request.record_channel = "R1";
        request.updater = "pc-1";
        request.channel = "R1";
        request.code_free_up_to = *free_up_to;
        request.now = nuv::domain::DateTime{2024, 3, 5, 14, 7, 9, 0};
        return catalog_->elements().save_element(request);
    };
    const auto refused = save("N1");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message(), kCodeTakenMessage);
    NUV_EXPECT_OK(save("A2"));  // row 2 is at or below 9
    NUV_EXPECT_OK(save("N2"));

    // A later check covers the rows added since.
    EXPECT_EQ(*on_worker(**checker, {"songs", "R1", "N1", 0}), std::nullopt);
    const auto later = on_worker(**checker, {"songs", "R1", "N3", 0});
    ASSERT_TRUE(later) << later.error().message();
    EXPECT_GT(later->value_or(0), 12);
}

}  // namespace code_checker_test
