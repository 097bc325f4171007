#pragma once
// The general settings: the installation's settings kept in the shared folder's XML documents
// rather than in the database (the connection, the recycle bin, codes, required fields, the
// broadcast address...). "open_general_settings" opens them as a tab, "test_db_connection"
// tries the form's connection values on a worker before anything is saved, and the tab's
// "save_setup" writes the documents back, applies what the running engine can take at once
// and notes what waits for the next start.

#include "db/db_settings.hpp"
#include "engine/core/command_errors.hpp"
#include "protocol/commands/tool_commands.hpp"
#include "protocol/commands/unit_commands.hpp"
#include "protocol/replies/setup_outputs.hpp"
#include "protocol/replies/sheet_outputs.hpp"
#include "protocol/replies/tool_outputs.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nuv::catalog {
class TablesAndChannels;
}  // namespace nuv::catalog
namespace nuv::config {
struct ConfigError;
class SettingsDoc;
}  // namespace nuv::config

namespace nuv::engine {

struct Engine;
struct SessionContext;

// The configuration documents of one shared folder, read and written beneath it (links below
// it refused: a link planted as "Config" takes no password anywhere else).
struct GeneralFiles {
    std::filesystem::path shared;    // the shared folder
    std::filesystem::path main;      // {shared}/Config/Zentaro_Configuration.xml
    std::filesystem::path computer;  // {shared}/Config/Computer/{computer}/Zentaro_Configuration.xml
    // {root}/Common_Configuration.xml, which tells the desktop program where the shared folder
    // is; none when no root folder is known.
    std::optional<std::filesystem::path> common;

    friend bool operator==(const GeneralFiles&, const GeneralFiles&) = default;
};

GeneralFiles general_files(std::string_view shared, std::string_view computer, std::optional<std::string_view> root);

// The documents of the engine's own shared folder with a copy of that folder's text;
// invalid when the engine has none.
EngineResult<std::pair<GeneralFiles, std::string>> engine_general_files(const Engine& engine);

// Two folder texts name the same folder when they agree after dropping trailing slashes and
// backslashes and lower-casing (the desktop program's folders come from Windows).
std::string folder_key(std::string_view folder);
bool same_folder(std::string_view a, std::string_view b);

// An element code as the code generator keeps it: upper case, only A-Z and 0-9, padded on
// the left with "0" to `length` characters when shorter (never cut); empty stays empty.
std::string format_last_code(std::string_view code, std::uint64_t length);

// The invalid error of a settings document that could not be read or written ("XML: ..."
// for a malformed one).
CommandError settings_file_error_reason(const config::ConfigError& error);

// The twenty fields of the form on six pages, every text translated.
std::vector<protocol::SetupField> general_settings_form(const catalog::TablesAndChannels& texts);

// The form's values from the main and the computer documents and the catalog's last code.
protocol::FieldValueMap general_settings_values(const config::SettingsDoc& main, const config::SettingsDoc& computer,
                                                std::string_view shared_folder, std::string_view last_code);

// The settings the connection test uses, from the command and the main document: the stored
// password is sent only to the stored server, port and user; the wait is 0 to 100 seconds,
// 0 meaning 3.
db::DbSettings connection_test_settings(const protocol::command::TestDbConnection& command,
                                        const config::SettingsDoc& main);

EngineResult<protocol::SetupSheet> handle(Engine& engine, const SessionContext& context,
                                          const protocol::command::OpenGeneralSettings& command);
EngineResult<protocol::outcome::DbConnectionTested> handle(Engine& engine, const SessionContext& context,
                                                           const protocol::command::TestDbConnection& command);

// The general-settings branch of "save_setup": none when `sheet` is no general-settings tab
// of the caller, so that the setup sheets' save handles it.
std::optional<EngineResult<protocol::Saved>> save_general_settings(Engine& engine, const SessionContext& context,
                                                                   const protocol::command::SaveSetup& command);

}  // namespace nuv::engine
