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

using Pairs = std::initializer_list<std::array<std::string_view, 3>>;

// The document of the file with the pairs set (other sections and keys as they were), and the
// defaults set where the file has no such key yet: a setting the station starts with, which
// the general-settings form may change for good.
StationResult<void> update(const fs::path& file, Pairs pairs, Pairs defaults = {}) {
    config::SettingsDoc doc = NUV_TRY(config::SettingsDoc::load(file));
    for (const auto& [section, key, value] : pairs) doc.section_or_add(section).set(key, std::string(value));
    for (const auto& [section, key, value] : defaults) {
        config::SettingsSection& found = doc.section_or_add(section);
        if (!found.find(key)) found.set(key, std::string(value));
    }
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
                                                       {"code", "charsnumber", "6"}},
                                              // The generation's log of every slot, kept a month:
                                              // the day's rows say why they were chosen.
                                              {{"root", "sched_logcreationdays", "31"}}));
    // It holds the database's password: its owner's alone (a rewrite keeps the bits).
    std::error_code closed;
    fs::permissions(config::main_config_path(folders), fs::perms::owner_read | fs::perms::owner_write,
                    fs::perm_options::replace, closed);
    if (closed)
        return fail(StationError(
            fmt::format("{} non protetto: {}", config::main_config_path(folders).string(), closed.message())));
    // The computer's notices to the station's devices stay on this machine, whatever its
    // network.
    NUV_TRY(update(config::computer_config_path(folders),
                   {{"root", "SELECTEDLANGUAGE", kLanguage}, {"general", "BroadcastAddress", "127.0.0.1"}}));
    return write_language_file(config::language_file_path(folders, kLanguage));
}

}  // namespace nuv::tools::station
