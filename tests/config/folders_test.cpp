/*
 * Checks how the computer's name, the shared folder and the configuration file paths are worked
 * out. The name cases change the process environment through a scoped object that puts the old
 * values back, so no case leaks into the next. The shared folder cases each start from a new
 * temporary folder, and the path test compares joined paths alone.
 */
#include "config/folders.hpp"

#include "temp_folder.hpp"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <optional>
#include <string>
#include <vector>

namespace folders_test {

using nuv::config::Folders;
using nuv::testing::TempFolder;

// Sets (or, with none, removes) environment variables for one test and restores them.
class ScopedEnvironment {
public:
    void set(const char* name, std::optional<std::string> value) {
        const char* old = ::getenv(name);
        // The old value is copied before the change, because the pointer from getenv may no longer
        // hold it once setenv or unsetenv has run.
        saved_.push_back({name, old != nullptr ? std::optional<std::string>(old) : std::nullopt});
        apply(name, value);
    }
    ~ScopedEnvironment() {
        // Newest first: if one name was set twice, the value saved first is applied last, so the
        // variable ends as it began.
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) apply(it->first, it->second);
    }

private:
    static void apply(const char* name, const std::optional<std::string>& value) {
        if (value) ::setenv(name, value->c_str(), 1);
        else ::unsetenv(name);
    }
    // The names are held as pointers, not copies, so their text must outlive this object; the
    // tests pass literals.
    std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

TEST(Folders, ComputerNameComesFromTheEnvironment) {
    struct Case {
        std::optional<std::string> computername;
        std::optional<std::string> hostname;
        std::string expected;
    };
    // An empty COMPUTERNAME still counts as set and gives an empty name; an unset one falls
    // through to HOSTNAME, then to localhost.
    const std::vector<Case> cases = {
        {"STUDIO1", "studio1.local", "STUDIO1"},
        {std::nullopt, "studio1.local", "studio1.local"},
        {"", "studio1.local", ""},
        {std::nullopt, std::nullopt, "localhost"},
        // A value that is not UTF-8 counts as unset.
        {"PC\xff", "host", "host"},
        {"PC\xff", std::nullopt, "localhost"},
    };
    for (const auto& c : cases) {
        ScopedEnvironment environment;
        environment.set("COMPUTERNAME", c.computername);
        environment.set("HOSTNAME", c.hostname);
        EXPECT_EQ(nuv::config::computer_name(), c.expected);
    }
}

TEST(Folders, SharedFolderComesFromTheCommonConfiguration) {
    struct Case {
        std::optional<std::string> file;
        std::optional<std::string> expected;
    };
    // Tag names match in either case and the text is trimmed, blank text giving none. The first
    // sharedfolder decides: in the fourth case it has no folder element, so /srv/second is not
    // used. A mismatched end tag gives none, like a missing file.
    const std::vector<Case> cases = {
        {"<Settings><sharedfolder><folder>/srv/shared</folder></sharedfolder></Settings>", "/srv/shared"},
        {"<Settings><SHAREDFOLDER><Folder>  /srv/shared  </Folder></SHAREDFOLDER></Settings>", "/srv/shared"},
        {"<Settings><sharedfolder><folder>   </folder></sharedfolder></Settings>", std::nullopt},
        {"<Settings><sharedfolder><other>x</other></sharedfolder>"
         "<sharedfolder><folder>/srv/second</folder></sharedfolder></Settings>",
         std::nullopt},
        {"<Settings><sharedfolder><folder>/srv/x</folder></sharedfolder></Other>", std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        TempFolder root;
        if (c.file) root.write("Common_Configuration.xml", *c.file);
        EXPECT_EQ(nuv::config::shared_folder_from_common(root.path()), c.expected) << c.file.value_or("(no file)");
    }
}

TEST(Folders, ConfigurationFilePaths) {
    // The language file lies beneath the first folder, the other three paths beneath the second.
    const Folders folders{"/var/lib/corvessa", "/srv/shared", "STUDIO1"};
    EXPECT_EQ(nuv::config::main_config_path(folders), "/srv/shared/Config/Zentaro_Configuration.xml");
    EXPECT_EQ(nuv::config::computer_config_path(folders),
              "/srv/shared/Config/Computer/STUDIO1/Zentaro_Configuration.xml");
    EXPECT_EQ(nuv::config::language_file_path(folders, "English"),
              "/var/lib/corvessa/Language/Velmo Zentaro/English.xml");
    EXPECT_EQ(nuv::config::language_selector_path(folders), "/srv/shared/Config/Language/Velmo Zentaro.xml");
}

}  // namespace folders_test
