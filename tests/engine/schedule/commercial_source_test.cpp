// The advertising update's media facts: what they ask the catalog, that a catalog failure
// reaches the caller, the media files found under their source's folder only, and each
// path measured once.

#include "engine/schedule/commercial_source.hpp"

#include "asked_catalog.hpp"
#include "temp_folder.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace nuv::catalog;
using nuv::domain::Date;
using nuv::domain::DateTime;
using nuv::engine::CommercialSource;
using nuv::engine::SourcePlace;
using nuv::testing::AskedCatalog;
using nuv::testing::TempFolder;

// Gives each test its own temporary folder, probe log and fake catalog. A source built by source()
// works on these shared members, so a test can build a second one and still read every probe and
// catalog question in order.
class CommercialSourceTest : public ::testing::Test {
protected:
    CommercialSourceTest() {
        media_ = (folder_ / "media").string();
        folder_.write("media/a.mp3", "a");
        folder_.write("media/sub/b.mp3", "b");
        folder_.write("outside.mp3", "o");
        // Both links lead to things that exist, so a check that simply followed them would report
        // the file as present. The second points at the root of the temporary folder, which makes
        // linked/outside.mp3 reach a real file.
        std::filesystem::create_symlink(folder_ / "outside.mp3", folder_ / "media" / "link.mp3");
        std::filesystem::create_symlink(folder_.path(), folder_ / "media" / "linked");
    }

    CommercialSource source(std::optional<std::string> template_name = std::nullopt) {
        CommercialSource::Parts parts;
        // The media folder belongs to source 5 and is listed second, so a lookup by position or
        // one that takes the first entry would end in /nowhere. No entry has id 9, which the tests
        // use for an unknown source.
        parts.sources = {{3, 0, "Other", "/nowhere", "", "", "", {}, ""}, {5, 0, "Media", media_, "", "", "", {}, ""}};
        parts.channel = "ABC";
        parts.template_name = std::move(template_name);
        // The lambda captures the fixture, so the returned object must not outlive the test. The
        // path is logged before the existence check, so a probe of a missing file counts too.
        parts.probe = [this](const SourcePlace& place) -> std::optional<std::int64_t> {
            const std::string path = place.folder + "/" + place.relative;
            probed_.push_back(path);
            if (!std::filesystem::exists(path)) return std::nullopt;
            // The length encodes the number of the call: the first probe gives 1001, the second
            // 1002. A repeated measurement therefore shows up as a changed value.
            return 1000 + static_cast<std::int64_t>(probed_.size());
        };
        return CommercialSource(catalog_.daily_playlists(), std::move(parts));
    }

    TempFolder folder_;
    std::string media_;
    std::vector<std::string> probed_;
    AskedCatalog catalog_;
};

TEST_F(CommercialSourceTest, FilesAreFoundUnderTheirSourcesFolderOnly) {
    const CommercialSource commercials = source();
    const std::string outside = (folder_ / "outside.mp3").string();
    struct Case {
        std::string file;
        std::int64_t source;
        std::optional<std::string> path;
        bool exists;
    };
    const std::vector<Case> cases = {
        {"a.mp3", 5, media_ + "/a.mp3", true},
        {"sub\\b.mp3", 5, media_ + "/sub/b.mp3", true},         // the desktop program's separators
        {media_ + "/sub/b.mp3", 5, media_ + "/sub/b.mp3", true},  // already under the folder
        {"missing.mp3", 5, media_ + "/missing.mp3", false},
        // A link planted in the folder is no file of it, nor a folder on the way to one.
        {"link.mp3", 5, media_ + "/link.mp3", false},
        {"linked/outside.mp3", 5, media_ + "/linked/outside.mp3", false},
        {"..\\outside.mp3", 5, std::nullopt, false},
        {"sub/../../outside.mp3", 5, std::nullopt, false},
        {outside, 5, std::nullopt, false},  // another folder's file
        {outside, 9, outside, true},        // no such source: the text as stored
        {"a.mp3", 9, "a.mp3", false},
    };
    for (const Case& c : cases) {
        // A path is an answer about the text and the folder, not about the disk: missing.mp3 and
        // the links get one although media_exists denies them. Only names that leave the folder
        // get none.
        EXPECT_EQ(commercials.media_path(c.file, c.source), c.path) << c.file;
        EXPECT_EQ(commercials.media_exists(c.file, c.source), c.exists) << c.file;
    }
    EXPECT_EQ(commercials.media_path("b\xff.mp3", 5), media_ + "/b\xEF\xBF\xBD.mp3");  // invalid UTF-8 replaced
}

TEST_F(CommercialSourceTest, EachPathIsProbedOnce) {
    CommercialSource commercials = source();
    // This is probe 1, hence 1001. The repeat must return the same number, since a second probe
    // would give 1002.
    EXPECT_EQ(commercials.media_length("a.mp3", 5), 1001);
    EXPECT_EQ(commercials.media_length("a.mp3", 5), 1001);
    EXPECT_EQ(commercials.media_length("missing.mp3", 5), std::nullopt);
    EXPECT_EQ(commercials.media_length("missing.mp3", 5), std::nullopt);  // a stored "none"
    EXPECT_EQ(commercials.media_length(media_ + "/a.mp3", 5), 1001);     // the same path
    // The name resolves to no path, so the probe is not called and the log below stays at two
    // entries.
    EXPECT_EQ(commercials.media_length("..\\outside.mp3", 5), std::nullopt);
    EXPECT_EQ(probed_, (std::vector<std::string>{media_ + "/a.mp3", media_ + "/missing.mp3"}));

    // A new update measures again.
    CommercialSource next = source();
    // The log belongs to the fixture and already holds two paths, so this measurement is the third
    // call: 1000 + 3.
    EXPECT_EQ(next.media_length("a.mp3", 5), 1003);
}

TEST_F(CommercialSourceTest, WithoutAProbeNoLengthIsKnown) {
    CommercialSource::Parts parts;
    parts.sources = {{5, 0, "Media", media_, "", "", "", {}, ""}};
    CommercialSource commercials(catalog_.daily_playlists(), std::move(parts));
    EXPECT_EQ(commercials.media_length("a.mp3", 5), std::nullopt);
    // Existence is checked on the disk without the probe, so it is still known here.
    EXPECT_TRUE(commercials.media_exists("a.mp3", 5));
}

TEST_F(CommercialSourceTest, HourElementsOfTheTemplate) {
    // An absent template name and an empty one must behave alike: a successful, empty answer
    // rather than an error.
    for (const std::optional<std::string>& none : {std::optional<std::string>(), std::optional<std::string>("")}) {
        const auto elements = source(none).hour_elements(DateTime{2024, 3, 10, 14, 0, 0, 0});
        ASSERT_TRUE(elements.has_value());
        EXPECT_TRUE(elements->empty());
    }
    EXPECT_TRUE(catalog_.asked.empty());  // without a template the catalog is not asked

    const CommercialSource commercials = source("Week A");
    // 14:05:30 is 50400 + 300 + 30 = 50730 seconds, asked as 50730000; the half second is dropped.
    const auto elements = commercials.hour_elements(DateTime{2024, 3, 10, 14, 5, 30, 500'000'000});
    ASSERT_TRUE(elements.has_value());
    EXPECT_EQ(elements->size(), 1u);
    // The time in whole seconds, as ms.
    EXPECT_EQ(catalog_.asked, (std::vector<std::string>{"Week A|ABC|2024-3-10|50730000"}));

    // Set only after a successful call, so the same object is seen to pass on a later failure
    // instead of an empty list.
    catalog_.failure = CatalogError::database("server gone");
    const auto failed = commercials.hour_elements(DateTime{2024, 3, 10, 14, 0, 0, 0});
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error().message(), "database: server gone");
}

}  // namespace
