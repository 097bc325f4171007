// The partial files a backup or a safety dump leaves in the backup folder when the server is
// stopped in the middle of it: removed at the engine's start, each with a line in the engine
// log, and nothing else of the folder (the backups, another schema's files, names the writer
// never gives, a link and what it leads to, a folder).
#include "config/open_folder.hpp"
#include "engine/database/backup_restore.hpp"
#include "engine/site/engine_log.hpp"
#include "engine_test_support.hpp"
#include "temp_folder.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

namespace partial_backups_test {

namespace fs = std::filesystem;
using nuv::testing::TempFolder;

TEST(PartialBackups, TheWritersTemporaryNamesOfTheBackupsAreKnown) {
    const fs::path backup = "/shared/Data/Database/Backup/prod.sql";
    const fs::path safety = "/shared/Data/Database/Backup/prod.prima-del-ripristino.sql";
    const std::string long_name(250, 'n');
    struct Case {
        std::string name;
        fs::path target;
        bool temporary;
    };
    const Case cases[] = {
        {"prod.sql.0123456789abcdef.tmp", backup, true},
        {"prod.prima-del-ripristino.sql.fedcba9876543210.tmp", safety, true},
        {"prod.prima-del-ripristino.sql.fedcba9876543210.tmp", backup, false},
        {"prod.sql.0123456789ABCDEF.tmp", backup, false},
        {"prod.sql.0123456789abcdeg.tmp", backup, false},
        {"prod.sql.0123456789abcde.tmp", backup, false},
        {"prod.sql.0123456789abcdef.tmp.x", backup, false},
        {"xprod.sql.0123456789abcdef.tmp", backup, false},
        {"prod.sql", backup, false},
        // A name too long for the suffix is cut as the writer cuts it.
        {std::string(234, 'n') + ".0123456789abcdef.tmp", "/b/" + long_name + ".sql", true},
    };
    for (const Case& c : cases) EXPECT_EQ(nuv::engine::is_temporary_of(c.name, c.target), c.temporary) << c.name;
}

TEST(PartialBackups, TheEnginesStartRemovesThemAndNothingElse) {
    TempFolder folder;
    const fs::path shared = folder / "shared";
    const fs::path backups = shared / "Data" / "Database" / "Backup";
    const std::set<std::string> kept = {"prod.sql",
                                        "prod.prima-del-ripristino.sql",
                                        "prod.prima-del-ripristino.2024-01-01_10-00-00.sql",
                                        "mySqlDumpPath.cfg",
                                        "other.sql.0123456789abcdef.tmp",
                                        "prod.sql.0123456789ABCDEF.tmp",
                                        "prod.sql.1111111111111111.tmp",
                                        "prod.sql.2222222222222222.tmp"};
    for (const std::string& name : kept) folder.write(fs::path("shared/Data/Database/Backup") / name, "keep");
    const fs::path outside = folder.write("outside.sql", "fuori");
    fs::remove(backups / "prod.sql.1111111111111111.tmp");
    fs::create_symlink(outside, backups / "prod.sql.1111111111111111.tmp");
    fs::remove(backups / "prod.sql.2222222222222222.tmp");
    fs::create_directories(backups / "prod.sql.2222222222222222.tmp");
    const std::set<std::string> partial = {"prod.sql.0123456789abcdef.tmp", "prod.prima-del-ripristino.sql.fedcba9876543210.tmp"};
    for (const std::string& name : partial) folder.write(fs::path("shared/Data/Database/Backup") / name, "-- a dump cut short");

    nuv::engine::Site site{shared, "regia", std::nullopt, "0123456789ABCDEF0123456789ABCDEF"};
    site.db_settings = nuv::db::DbSettings{};
    site.db_settings->schema = "prod";
    nuv::testing::TestEngine engine({}, site);

    std::set<std::string> left;
    for (const auto& entry : fs::directory_iterator(backups)) left.insert(entry.path().filename().string());
    EXPECT_EQ(left, kept);
    EXPECT_EQ(TempFolder::read(outside), "fuori");
    const nuv::domain::DateTime today = nuv::domain::local_now();
    const std::string log =
        nuv::engine::read_text_utf8_or_cp1252(
            *nuv::config::OpenFolder::open_root(shared),
            fmt::format("Log/Application/Zentaro/{:04}/regia/{:04}{:02}{:02}.txt", today.year, today.year, today.month, today.day))
            .value_or("");
    for (const std::string& name : partial)
        EXPECT_NE(log.find(fmt::format("Partial file {} of an interrupted backup was removed", (backups / name).string())),
                  std::string::npos)
            << log;
}

// Whether the backup folder is there is asked beneath the shared folder: a station without
// one hears nothing, and a link planted as Data/Database is reported as the folder not read,
// whether what it points to is there or not.
TEST(PartialBackups, ALinkOnTheWayIsReportedWhereverItPoints) {
    const struct {
        std::string why;
        std::string target;  // beneath the temporary folder; none for no Data/Database at all
        bool reported;
    } cases[] = {
        {"no backup folder", "", false},
        {"a link to nothing", "nowhere", true},
        {"a link to a folder", "elsewhere", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        TempFolder folder;
        const fs::path shared = folder / "shared";
        fs::create_directories(shared / "Data");
        fs::create_directories(folder / "elsewhere" / "Backup");
        if (!c.target.empty()) fs::create_directory_symlink(folder / c.target, shared / "Data" / "Database");

        nuv::engine::Site site{shared, "regia", std::nullopt, "0123456789ABCDEF0123456789ABCDEF"};
        site.db_settings = nuv::db::DbSettings{};
        site.db_settings->schema = "prod";
        nuv::testing::TestEngine engine({}, site);

        const nuv::domain::DateTime today = nuv::domain::local_now();
        const std::string log =
            nuv::engine::read_text_utf8_or_cp1252(
                *nuv::config::OpenFolder::open_root(shared),
                fmt::format("Log/Application/Zentaro/{:04}/regia/{:04}{:02}{:02}.txt", today.year, today.year, today.month, today.day))
                .value_or("");
        EXPECT_EQ(log.find("Backup folder " + (shared / "Data" / "Database" / "Backup").string() + " was not read: ") !=
                      std::string::npos,
                  c.reported)
            << log;
    }
}

}  // namespace partial_backups_test
