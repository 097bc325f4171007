// The advertising lists folder on temporary folders, today fixed at 16 January 2025: which
// folders and files are read, what the multi-day lists become, where the day documents land,
// and that no list goes before what it turned into is on disk.

#include "engine/schedule/adv_files.hpp"

#include "config/open_folder.hpp"
#include "config/settings_doc.hpp"
#include "domain/text.hpp"
#include "engine_test_support.hpp"
#include "temp_folder.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace adv_files_test {

using namespace nuv;
using engine::advsched::convert_lists_folder;
using engine::advsched::ConvertedLists;
using nuv::testing::TempFolder;
namespace fs = std::filesystem;

constexpr domain::Date kToday{2025, 1, 16};
constexpr domain::Date kJan15{2025, 1, 15};
constexpr domain::Date kJan16{2025, 1, 16};

// A fixed-column spot line: number, type, day ddmmyy, break HHMM, six unread characters,
// the title in 30 columns and the code in 6.
std::string spot_line(std::string_view day, std::string_view time, std::string_view title, std::string_view code) {
    std::string line = "0001 " + std::string(day) + std::string(time) + "000030" + std::string(title);
    line.append(30 - domain::character_count(title), ' ');
    return line + std::string(code);
}

std::string multi_day_list(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text + "0002T000002\r\n";
}

// A daily list with one break at 09:30.
std::string daily_list(std::string_view code, std::string_view title) {
    return "20,\"09:30:00\"\r\n1,\"" + std::string(code) + "\",1,x,\"" + std::string(title) + "|CERT\"\r\n21\r\n";
}

// The codes of a break of a day document, code1 onwards.
std::vector<std::string> break_codes(const fs::path& document, std::string_view section) {
    const auto doc = config::SettingsDoc::load(document);
    std::vector<std::string> codes;
    if (!doc) return codes;
    const config::SettingsSection* found = doc->find_section(section);
    for (int n = 1; found != nullptr; ++n) {
        const std::string* code = found->find("code" + std::to_string(n));
        if (code == nullptr) break;
        codes.push_back(*code);
    }
    return codes;
}

// The entries of a folder that are no folders.
std::vector<std::string> files_of(const fs::path& folder) {
    const auto opened = config::OpenFolder::open_root(folder);
    if (!opened) return {"not opened"};
    return engine::advsched::folder_entries(*opened, folder, false);
}

std::string failure_texts(const ConvertedLists& converted) {
    std::string texts;
    for (const auto& failure : converted.failures) texts += failure.text + "\n";
    return texts;
}

TEST(AdvListsFolder, DayDocumentPathIsTheSameFolderHoweverItIsWritten) {
    struct Case {
        std::string folder;
        domain::Date date;
        std::string path;
    };
    const Case cases[] = {
        {"/srv/adv", kJan15, "/srv/adv/2025/20250115.xml"},
        {"/srv/adv/", kJan15, "/srv/adv/2025/20250115.xml"},
        {"\\\\srv\\adv\\", kJan15, "//srv/adv/2025/20250115.xml"},
        {"C:\\Adv", {987, 3, 5}, "C:/Adv/0987/09870305.xml"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(engine::advsched::day_document_path(c.folder, c.date).string(), c.path) << c.folder;
}

TEST(AdvListsFolder, ReadsListTextsAsUtf8OrLatin1) {
    const TempFolder folder;
    folder.write("utf8.txt", "caff\xC3\xA8");
    folder.write("sub/latin1.txt", "caff\xE8");
    const auto opened = config::OpenFolder::open_root(folder.path());
    ASSERT_TRUE(opened);
    EXPECT_EQ(engine::advsched::read_list_text(*opened, "utf8.txt"), "caff\xC3\xA8");
    EXPECT_EQ(engine::advsched::read_list_text(*opened, "sub/latin1.txt"), "caff\xC3\xA8");
    EXPECT_EQ(engine::advsched::read_list_text(*opened, "missing.txt"), std::nullopt);
    EXPECT_EQ(engine::advsched::read_list_text(*opened, "sub"), std::nullopt);
}

TEST(AdvListsFolder, ListsFoldersOrFilesSortedAsTexts) {
    const TempFolder folder;
    folder.write("b/x", "");
    folder.write("a/x", "");
    folder.write("B.txt", "");
    folder.write("a.txt", "");
    const std::string root = folder.path().string();
    const auto opened = config::OpenFolder::open_root(folder.path());
    ASSERT_TRUE(opened);
    EXPECT_EQ(engine::advsched::folder_entries(*opened, folder.path(), true),
              (std::vector<std::string>{root + "/a", root + "/b"}));
    EXPECT_EQ(engine::advsched::folder_entries(*opened, folder.path(), false),
              (std::vector<std::string>{root + "/B.txt", root + "/a.txt"}));
    EXPECT_EQ(engine::advsched::folder_entries(*opened, folder / "a", false), std::vector<std::string>{root + "/a/x"});
    EXPECT_TRUE(engine::advsched::folder_entries(*opened, folder / "missing", true).empty());
}

// Links planted in the lists folder to a folder and a file outside: each is listed as the
// name it is, never as the folder it points to, and nothing outside is listed through one.
TEST(AdvListsFolder, ListsNothingThroughALink) {
    const TempFolder folder;
    const TempFolder outside;
    outside.write("secret/x.txt", "");
    outside.write("secret.txt", "");
    folder.write("Traffico/lista.txt", "");
    fs::create_symlink(outside / "secret", folder / "Ext");
    fs::create_symlink(outside / "secret.txt", folder / "Ext.txt");
    fs::create_symlink(outside.path(), folder / "Traffico/Ext");
    const std::string root = folder.path().string();
    const auto opened = config::OpenFolder::open_root(folder.path());
    ASSERT_TRUE(opened);
    const struct {
        fs::path folder;
        bool folders;
        std::vector<std::string> listed;
    } cases[] = {
        {folder.path(), true, {root + "/Traffico"}},
        {folder.path(), false, {root + "/Ext", root + "/Ext.txt"}},
        {folder / "Ext", false, {}},
        {folder / "Ext", true, {}},
        {folder / "Traffico/Ext", true, {}},
        {folder / "Traffico/Ext/secret", false, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(engine::advsched::folder_entries(*opened, c.folder, c.folders), c.listed) << c.folder << c.folders;
}

// Folders named by a year from 2012 to 2299 (behind an optional E_ or U_) hold what the run
// and the playout write; every other folder is a source of multi-day lists.
TEST(AdvListsFolder, ScansEverySubFolderButTheYearNamedOnes) {
    struct Case {
        std::string folder;
        bool scanned;
    };
    const Case cases[] = {
        {"2025", false}, {"E_2025", false}, {"U_2025", false}, {"2025 Archivio", false}, {"2012", false},
        {"2011", true},  {"2300", true},    {"Archive", true},  {"e_2025", true},
    };
    for (const Case& c : cases) {
        const TempFolder folder;
        const fs::path list = folder.write(fs::path(c.folder) / "lista.txt",
                                           multi_day_list({spot_line("150125", "0930", "Pasta", "PAS001")}));
        const ConvertedLists converted = convert_lists_folder(folder.path().string(), kToday);
        EXPECT_EQ(fs::exists(list), !c.scanned) << c.folder;
        EXPECT_EQ(fs::exists(folder / c.folder / "E_2025" / "2025-01-15.txt"), c.scanned) << c.folder;
        EXPECT_EQ(converted.days, c.scanned ? std::vector<domain::Date>{kJan15} : std::vector<domain::Date>{})
            << c.folder;
    }
}

TEST(AdvListsFolder, ReadsDatedListsFromYesterdayOn) {
    const TempFolder folder;
    folder.write("14-01-25.txt", daily_list("OLD001", "Old"));
    folder.write("15-01-25.TXT", daily_list("NEW001", "New"));
    folder.write("16-01-25.csv", daily_list("CSV001", "Csv"));
    folder.write("Traffico/16-01-25.txt", daily_list("SRC001", "Source"));
    // A multi-day list is taken from a source folder only, never from the folder itself.
    const fs::path base_list = folder.write("lista.txt", multi_day_list({spot_line("160125", "0930", "Base", "BAS001")}));

    const ConvertedLists converted = convert_lists_folder(folder.path().string(), kToday);
    EXPECT_EQ(converted.days, (std::vector<domain::Date>{kJan15, kJan16})) << failure_texts(converted);
    EXPECT_FALSE(fs::exists(folder / "2025" / "20250114.xml"));
    EXPECT_EQ(break_codes(folder / "2025" / "20250115.xml", "h0930"), std::vector<std::string>{"NEW001"});
    EXPECT_EQ(break_codes(folder / "2025" / "20250116.xml", "h0930"), std::vector<std::string>{"SRC001"});
    // Dated lists stay where the traffic system put them.
    EXPECT_TRUE(fs::exists(folder / "14-01-25.txt"));
    EXPECT_TRUE(fs::exists(folder / "15-01-25.TXT"));
    EXPECT_TRUE(fs::exists(base_list));
    EXPECT_TRUE(converted.failures.empty()) << failure_texts(converted);
}

TEST(AdvListsFolder, CutsAMultiDayListIntoWholePerDayFiles) {
    const TempFolder folder;
    const std::string a = spot_line("150125", "0930", "Pasta", "PAS001");
    const std::string b = spot_line("150125", "1800", "Caffè", "CAF001");
    const std::string c = spot_line("160125", "0930", "Auto", "AUT001");
    const std::string old = spot_line("140125", "0930", "Ieri", "OLD001");
    // A per-day file from an earlier list of the same day is replaced, not added to.
    folder.write("Traffico/E_2025/2025-01-15.txt", spot_line("150125", "0700", "Vecchio", "VEC001") + "\r\n9999T000001");
    const fs::path list = folder.write("Traffico/settimana.txt", multi_day_list({a, old, c, b}));

    const ConvertedLists converted = convert_lists_folder(folder.path().string(), kToday);
    EXPECT_EQ(converted.days, (std::vector<domain::Date>{kJan15, kJan16})) << failure_texts(converted);
    EXPECT_FALSE(fs::exists(list));
    EXPECT_EQ(TempFolder::read(folder / "Traffico/E_2025/2025-01-15.txt"), a + "\r\n" + b + "\r\n9999T000001");
    EXPECT_EQ(TempFolder::read(folder / "Traffico/E_2025/2025-01-16.txt"), c + "\r\n9999T000001");
    // The playout's file of a day before yesterday is written too; only its document is not.
    EXPECT_EQ(TempFolder::read(folder / "Traffico/E_2025/2025-01-14.txt"), old + "\r\n9999T000001");
    EXPECT_FALSE(fs::exists(folder / "2025/20250114.xml"));
    EXPECT_EQ(break_codes(folder / "2025/20250115.xml", "h0930"), std::vector<std::string>{"PAS001"});
    EXPECT_EQ(break_codes(folder / "2025/20250115.xml", "h1800"), std::vector<std::string>{"CAF001"});
    EXPECT_EQ(break_codes(folder / "2025/20250116.xml", "h0930"), std::vector<std::string>{"AUT001"});
    // The joined files are gone once their documents are written; nothing else is left over.
    EXPECT_EQ(files_of(folder.path()), std::vector<std::string>{});
    EXPECT_TRUE(converted.failures.empty()) << failure_texts(converted);
}

// The day document cannot be written (a file stands where its year folder goes): the joined
// file of both source folders stays, and the next run makes the document from it.
TEST(AdvListsFolder, KeepsTheJoinedFileUntilItsDocumentIsWritten) {
    const TempFolder folder;
    const std::string a = spot_line("150125", "0930", "Pasta", "PAS001");
    const std::string b = spot_line("150125", "0930", "Auto", "AUT001");
    folder.write("Alfa/lista.txt", multi_day_list({a}));
    folder.write("Beta/lista.txt", multi_day_list({b}));
    folder.write("2025", "in the way");

    const ConvertedLists first = convert_lists_folder(folder.path().string(), kToday);
    EXPECT_TRUE(first.days.empty());
    ASSERT_EQ(first.failures.size(), 1u);
    EXPECT_TRUE(first.failures[0].text.starts_with("Advertising day document not written: " +
                                                   (folder / "2025/20250115.xml").string() + ": "))
        << first.failures[0].text;
    EXPECT_EQ(first.failures[0].kind, catalog::kLogKindFailure);
    const fs::path joined = folder / "Zut_FileJoin_2025-01-15.txt";
    EXPECT_EQ(TempFolder::read(joined), a + "\r\n" + b + "\r\n9999T000001");
    // Both lists are on disk in their per-day files and in the joined file: they are gone.
    EXPECT_FALSE(fs::exists(folder / "Alfa/lista.txt"));
    EXPECT_FALSE(fs::exists(folder / "Beta/lista.txt"));

    fs::remove(folder / "2025");
    const ConvertedLists second = convert_lists_folder(folder.path().string(), kToday);
    EXPECT_EQ(second.days, std::vector<domain::Date>{kJan15}) << failure_texts(second);
    EXPECT_EQ(break_codes(folder / "2025/20250115.xml", "h0930"), (std::vector<std::string>{"PAS001", "AUT001"}));
    EXPECT_FALSE(fs::exists(joined));
}

// Links planted in the lists folder point out of it: a list reached through one is neither
// listed in a linked folder, nor read, nor removed (a link in place of a list that is consumed goes itself), and the file outside
// keeps its bytes.
TEST(AdvListsFolder, NeverReadsOrRemovesAListThroughALink) {
    const std::string list = multi_day_list({spot_line("150125", "0930", "Pasta", "PAS001")});
    const struct {
        std::string why;
        std::string link;    // beneath the lists folder
        std::string target;  // beneath the outside folder
        std::string outside_file;
        std::string not_read;  // beneath the lists folder; none when nothing is listed
        bool link_kept;
    } cases[] = {
        // A linked source folder is no folder of the lists folder: nothing in it is listed.
        {"a source folder", "Traffico", "", "lista.txt", "", true},
        {"a dated list", "15-01-25.txt", "15-01-25.txt", "15-01-25.txt", "15-01-25.txt", true},
        {"a joined list", "Zut_FileJoin_2025-01-15.txt", "joined.txt", "joined.txt", "Zut_FileJoin_2025-01-15.txt", false},
    };
    for (const auto& c : cases) {
        const TempFolder folder;
        const TempFolder outside;
        const std::string bytes = c.outside_file == "15-01-25.txt" ? daily_list("PAS001", "Pasta") : list;
        outside.write(c.outside_file, bytes);
        fs::create_symlink(outside / c.target, folder / c.link);

        const ConvertedLists converted = convert_lists_folder(folder.path().string(), kToday);
        EXPECT_TRUE(converted.days.empty()) << c.why;
        const std::string not_read =
            c.not_read.empty() ? "" : "Advertising list not read: " + (folder / c.not_read).string() + "\n";
        EXPECT_EQ(failure_texts(converted), not_read) << c.why;
        EXPECT_EQ(TempFolder::read(outside / c.outside_file), bytes) << c.why;
        EXPECT_EQ(fs::is_symlink(folder / c.link), c.link_kept) << c.why;
        EXPECT_FALSE(fs::exists(folder / "2025")) << c.why;
    }
}

TEST(AdvListsFolder, KeepsAMultiDayListWhoseDayFileCannotBeWritten) {
    const TempFolder folder;
    const fs::path list = folder.write("Traffico/lista.txt", multi_day_list({spot_line("150125", "0930", "Pasta", "PAS001")}));
    folder.write("Traffico/E_2025", "a file where the folder goes");

    const ConvertedLists converted = convert_lists_folder(folder.path().string(), kToday);
    EXPECT_TRUE(converted.days.empty());
    EXPECT_TRUE(fs::exists(list));
    ASSERT_EQ(converted.failures.size(), 1u);
    EXPECT_TRUE(converted.failures[0].text.starts_with("Advertising day file not written: " +
                                                       (folder / "Traffico/E_2025/2025-01-15.txt").string() + ": "))
        << converted.failures[0].text;
}

// A link in place of the folder a day file or a day's document goes to: nothing is written
// through it, the list stays to be cut again, and the day is not reported as converted.
TEST(AdvListsFolder, NeverWritesThroughALinkedFolder) {
    const struct {
        std::string why;
        std::string link;  // beneath the lists folder, to the outside folder
        std::string not_written;
    } cases[] = {
        {"a source's year folder", "Traffico/E_2025", "Advertising day file not written: "},
        {"the documents' year folder", "2025", "Advertising day document not written: "},
    };
    for (const auto& c : cases) {
        const TempFolder folder;
        const TempFolder outside;
        const fs::path list =
            folder.write("Traffico/lista.txt", multi_day_list({spot_line("150125", "0930", "Pasta", "PAS001")}));
        fs::create_symlink(outside.path(), folder / c.link);

        const ConvertedLists converted = convert_lists_folder(folder.path().string(), kToday);
        EXPECT_TRUE(converted.days.empty()) << c.why;
        EXPECT_TRUE(fs::is_empty(outside.path())) << c.why;
        ASSERT_FALSE(converted.failures.empty()) << c.why;
        EXPECT_TRUE(converted.failures[0].text.starts_with(c.not_written)) << converted.failures[0].text;
        EXPECT_NE(converted.failures[0].text.find("è un collegamento o porta fuori dalla sua cartella"), std::string::npos)
            << converted.failures[0].text;
    }
}

// Day texts come from the list's text: one that would name another folder is refused.
TEST(AdvListsFolder, RefusesADayTextThatIsNoPlainName) {
    const TempFolder folder;
    const fs::path list = folder.write("Traffico/lista.txt", multi_day_list({spot_line("150125", "0930", "Pasta", "PAS001"),
                                                                             spot_line("15/125", "0930", "Auto", "AUT001")}));

    const ConvertedLists converted = convert_lists_folder(folder.path().string(), kToday);
    EXPECT_EQ(converted.days, std::vector<domain::Date>{kJan15});
    EXPECT_TRUE(fs::exists(list));
    ASSERT_EQ(converted.failures.size(), 1u);
    EXPECT_EQ(converted.failures[0].text, "Advertising day file not written: " + (folder / "Traffico").string() +
                                              "/E_2025/2025-/1-15.txt: not a plain name");
}

TEST(AdvListsFolder, ReadsAListAgainOnlyWhenItIsNewerThanItsDocument) {
    const TempFolder folder;
    const fs::path list = folder.write("15-01-25.txt", daily_list("PAS001", "Pasta"));
    const fs::path document = folder / "2025/20250115.xml";
    EXPECT_EQ(convert_lists_folder(folder.path().string(), kToday).days, std::vector<domain::Date>{kJan15});

    folder.write("15-01-25.txt", daily_list("AUT001", "Auto"));
    fs::last_write_time(list, fs::last_write_time(document) - std::chrono::seconds(10));
    EXPECT_TRUE(convert_lists_folder(folder.path().string(), kToday).days.empty());
    EXPECT_EQ(break_codes(document, "h0930"), std::vector<std::string>{"PAS001"});

    fs::last_write_time(list, fs::last_write_time(document) + std::chrono::seconds(10));
    EXPECT_EQ(convert_lists_folder(folder.path().string(), kToday).days, std::vector<domain::Date>{kJan15});
    EXPECT_EQ(break_codes(document, "h0930"), std::vector<std::string>{"AUT001"});
}

// A day's document that stands outside, reached through a link as its year folder or as the
// document itself, newer than the list: whether the list is read again is never decided by
// a file outside. The document is as absent, and the list's spots make it again in its place
// (through a linked year folder, that write fails, naming the link).
TEST(AdvListsFolder, NeverTakesADocumentsTimeThroughALink) {
    const struct {
        std::string why;
        std::string link;    // beneath the lists folder, to the same path beneath the outside folder
        std::vector<domain::Date> days;
        std::string failure;  // the start of the one failure, if any
    } cases[] = {
        {"the documents' year folder", "2025", {}, "Advertising day document not written: "},
        {"the document", "2025/20250115.xml", {kJan15}, ""},
    };
    for (const auto& c : cases) {
        const TempFolder folder;
        const TempFolder outside;
        const fs::path list = folder.write("15-01-25.txt", daily_list("PAS001", "Pasta"));
        const fs::path document = outside.write("2025/20250115.xml", "[h0930]\r\ncode1=OUT001\r\n");
        fs::last_write_time(list, fs::last_write_time(document) - std::chrono::seconds(10));
        fs::create_directories((folder / c.link).parent_path());
        fs::create_symlink(outside / c.link, folder / c.link);

        const ConvertedLists converted = convert_lists_folder(folder.path().string(), kToday);
        EXPECT_EQ(converted.days, c.days) << c.why << failure_texts(converted);
        if (c.failure.empty()) {
            EXPECT_TRUE(converted.failures.empty()) << c.why << failure_texts(converted);
            EXPECT_FALSE(fs::is_symlink(folder / c.link)) << c.why;
            EXPECT_EQ(break_codes(folder / "2025/20250115.xml", "h0930"), std::vector<std::string>{"PAS001"}) << c.why;
        } else {
            EXPECT_EQ(converted.failures.size(), 1u) << c.why << failure_texts(converted);
            if (!converted.failures.empty()) {
                EXPECT_TRUE(converted.failures[0].text.starts_with(c.failure)) << converted.failures[0].text;
            }
        }
        EXPECT_EQ(TempFolder::read(document), "[h0930]\r\ncode1=OUT001\r\n") << c.why;
    }
}

// A lists folder configured as a Windows share path ("\" separators) is the same folder for
// the scan and for the documents.
TEST(AdvListsFolder, FolderWrittenWithBackslashes) {
    const TempFolder folder;
    folder.write("15-01-25.txt", daily_list("PAS001", "Pasta"));
    std::string text = folder.path().string() + "/";
    std::replace(text.begin(), text.end(), '/', '\\');

    EXPECT_EQ(convert_lists_folder(text, kToday).days, std::vector<domain::Date>{kJan15});
    EXPECT_EQ(break_codes(folder / "2025/20250115.xml", "h0930"), std::vector<std::string>{"PAS001"});
    EXPECT_EQ(engine::advsched::day_document_path(text, kJan15), folder.path() / "2025/20250115.xml");
}

// The engine's run writes what failed into the engine log of the shared folder.
TEST(AdvListsFolder, EngineRunLogsEachFailure) {
    const TempFolder lists;
    const TempFolder shared;
    lists.write("Traffico/lista.txt", multi_day_list({spot_line("150125", "0930", "Pasta", "PAS001")}));
    lists.write("Traffico/E_2025", "a file where the folder goes");
    nuv::testing::TestEngine engine({}, engine::Site{shared.path(), "PC1", std::nullopt, std::string(32, '0')});

    EXPECT_TRUE(engine::advsched::convert_adv_lists(engine.engine(), lists.path().string(), kToday).empty());
    std::string log;
    for (const auto& entry : fs::recursive_directory_iterator(shared.path()))
        if (entry.is_regular_file()) log += TempFolder::read(entry.path());
    EXPECT_NE(log.find("(Type:8)Advertising day file not written: " + (lists / "Traffico/E_2025/2025-01-15.txt").string() + ": "),
              std::string::npos)
        << log;
}

}  // namespace adv_files_test
