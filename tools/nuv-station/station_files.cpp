#include "station_files.hpp"

#include "config/files.hpp"
#include "config/folders.hpp"
#include "config/settings_doc.hpp"
#include "italian_captions.hpp"

#include <fmt/format.h>

#include <array>
#include <system_error>

namespace nuv::tools::station {

namespace {

namespace fs = std::filesystem;

// The document of the file with the pairs set (other sections and keys as they were).
StationResult<void> update(const fs::path& file, std::initializer_list<std::array<std::string_view, 3>> pairs) {
    config::SettingsDoc doc = NUV_TRY(config::SettingsDoc::load(file));
    for (const auto& [section, key, value] : pairs) doc.section_or_add(section).set(key, std::string(value));
    std::error_code error;
    fs::create_directories(file.parent_path(), error);
    if (error) return fail(StationError(fmt::format("cartella {} non creata: {}", file.parent_path().string(), error.message())));
    NUV_TRY(doc.save(file));
    return {};
}

StationResult<void> write_language_file(const fs::path& file) {
    config::SettingsDoc doc;
    std::size_t n = 0;
    for (const Caption& caption : italian_captions()) {
        config::SettingsSection section(fmt::format("M{}", ++n));
        section.set("msg", std::string(caption.text));
        section.set("translate", std::string(caption.italian));
        doc.add_section(std::move(section));
    }
    std::error_code error;
    fs::create_directories(file.parent_path(), error);
    if (error) return fail(StationError(fmt::format("cartella {} non creata: {}", file.parent_path().string(), error.message())));
    NUV_TRY(doc.save(file));
    return {};
}

}  // namespace

StationResult<void> write_station_files(const StationOptions& options) {
    const config::Folders folders{options.root.string(), options.shared.string(), options.computer};
    const db::DbSettings& db = options.database;
    NUV_TRY(update(options.root / "Common_Configuration.xml", {{"sharedfolder", "folder", folders.shared}}));
    const std::string port = std::to_string(db.port);
    NUV_TRY(update(config::main_config_path(folders), {{"root", "db_server", db.host},
                                                       {"root", "db_port", port},
                                                       {"root", "db_schema", db.schema},
                                                       {"root", "db_username", db.user},
                                                       {"root", "db_password", db.password},
                                                       {"root", "db_prefix", "ZN"},
                                                       {"root", "db_timeout", "10"},
                                                       {"root", "requiredfield", "Artist"},
                                                       {"code", "mode", "1"},
                                                       {"code", "charsnumber", "6"}}));
    // The computer's notices to the station's devices stay on this machine, whatever its
    // network.
    NUV_TRY(update(config::computer_config_path(folders),
                   {{"root", "SELECTEDLANGUAGE", kLanguage}, {"general", "BroadcastAddress", "127.0.0.1"}}));
    return write_language_file(config::language_file_path(folders, kLanguage));
}

}  // namespace nuv::tools::station
