#pragma once
// Folders: the three names that program start settles before anything else is read. The
// root folder holds what is installed with the programs (language files, the desktop
// program's default views), the shared folder what every computer of the station shares
// (configuration, data, exchange files), and the computer name selects this computer's own
// configuration inside the shared folder. The file names are the desktop program's, so
// both programs find the same files.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace nuv::config {

struct Folders {
    std::string root;      // --root, else "/var/lib/corvessa"
    std::string shared;    // --shared, else shared_folder_from_common(root)
    std::string computer;  // --computer, else computer_name()
};

// COMPUTERNAME, else HOSTNAME, else "localhost". A variable counts when it is set and its
// value is UTF-8 text; a variable set to the empty text gives the empty name.
std::string computer_name();

// The folder named by section "sharedfolder", key "folder" of {root}/Common_Configuration.xml,
// trimmed; none when it is empty or the file is missing or unreadable.
std::optional<std::string> shared_folder_from_common(const std::filesystem::path& root);

// {shared}/Config/Zentaro_Configuration.xml: the installation's configuration.
std::filesystem::path main_config_path(const Folders& folders);
// {shared}/Config/Computer/{computer}/Zentaro_Configuration.xml: this computer's own
// settings, also the index of its last-used grid views.
std::filesystem::path computer_config_path(const Folders& folders);
// {root}/Language/Velmo Zentaro/{language}.xml: the installed texts of a language.
std::filesystem::path language_file_path(const Folders& folders, std::string_view language);
// {shared}/Config/Language/Velmo Zentaro.xml: the station's overrides of those texts.
std::filesystem::path language_selector_path(const Folders& folders);

}  // namespace nuv::config
