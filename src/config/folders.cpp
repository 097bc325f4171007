/*
 * Turns the settled folder names into the paths of configuration and language files, and supplies
 * the fallbacks for the computer name and shared folder; the path functions only join text and
 * never look at the disk.
 */
#include "config/folders.hpp"

#include "config/settings_doc.hpp"
#include "domain/text.hpp"

#include <cstdlib>

namespace nuv::config {

namespace {

constexpr std::string_view kConfigFileName = "Zentaro_Configuration.xml";
constexpr std::string_view kLanguageProduct = "Velmo Zentaro";

// Copies the value, since the buffer getenv returns may change with a later change to the
// environment.
std::optional<std::string> environment_text(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || !domain::is_valid_utf8(value)) return std::nullopt;
    return std::string(value);
}

}  // namespace

std::string computer_name() {
    if (auto name = environment_text("COMPUTERNAME")) return *name;
    if (auto name = environment_text("HOSTNAME")) return *name;
    return "localhost";
}

std::optional<std::string> shared_folder_from_common(const std::filesystem::path& root) {
    const auto doc = SettingsDoc::load(root / "Common_Configuration.xml");
    if (!doc) return std::nullopt;
    // A value of white space alone trims to empty and so counts as none.
    const std::string_view folder = domain::trim_white_space(doc->get("sharedfolder", "folder", {}));
    if (folder.empty()) return std::nullopt;
    return std::string(folder);
}

std::filesystem::path main_config_path(const Folders& folders) {
    return std::filesystem::path(folders.shared) / "Config" / kConfigFileName;
}

std::filesystem::path computer_config_path(const Folders& folders) {
    // An empty computer name adds no folder level, giving
    // Config/Computer/Zentaro_Configuration.xml.
    return std::filesystem::path(folders.shared) / "Config" / "Computer" / folders.computer / kConfigFileName;
}

std::filesystem::path language_file_path(const Folders& folders, std::string_view language) {
    // The ending is appended as text, so "a.b" gives "a.b.xml"; replace_extension would lose the
    // "b".
    return std::filesystem::path(folders.root) / "Language" / kLanguageProduct / (std::string(language) + ".xml");
}

std::filesystem::path language_selector_path(const Folders& folders) {
    return std::filesystem::path(folders.shared) / "Config" / "Language" / (std::string(kLanguageProduct) + ".xml");
}

}  // namespace nuv::config
