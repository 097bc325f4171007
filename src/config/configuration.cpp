/*
 * Turns two settings documents into one Configuration. load finds and parses the files, then hands
 * both documents to read, which fills the fields one by one and cannot fail. Numbers mostly pass
 * through leading_number, which accepts trailing text, and the range checks after it replace
 * values a field cannot hold.
 */
#include "config/configuration.hpp"

#include "domain/text.hpp"
#include "domain/value.hpp"

#include <sys/stat.h>

namespace nuv::config {

namespace {

std::string trimmed(std::string_view text) { return std::string(domain::trim_white_space(text)); }

// Empty pieces are dropped, so "Title,, Artist" gives "title" and "artist", and a blank text gives
// an empty list.
std::vector<std::string> lower_case_list(std::string_view text) {
    std::vector<std::string> items;
    // Each name is trimmed: "Title, Artist" names the column "artist", not " artist", which
    // no column has (the field would silently never be required).
    for (std::string_view piece : domain::split_all(text, ','))
        if (piece = domain::trim_white_space(piece); !piece.empty()) items.push_back(domain::to_lower_unicode(piece));
    return items;
}

}  // namespace

std::int64_t leading_number(std::string_view text) {
    text = domain::trim_white_space(text);
    std::size_t end = 0;
    if (end < text.size() && (text[end] == '+' || text[end] == '-')) ++end;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
    // "30 days" gives 30 and "-5x" gives -5. An empty beginning, a lone sign or an overflowing
    // number fails the exact parse and becomes 0.
    return domain::parse_i64_exact(text.substr(0, end)).value_or(0);
}

Configuration Configuration::read(const SettingsDoc& main, const SettingsDoc& computer) {
    const auto root = [&](std::string_view key, std::string_view fallback) { return main.get("root", key, fallback); };
    Configuration c;
    c.db_server = trimmed(root("db_server", ""));
    const std::int64_t port = leading_number(root("db_port", "3306"));
    // The range is checked before narrowing to 16 bits: 65536 would otherwise wrap to 0 instead of
    // giving 3306.
    c.db_port = port >= 0 && port <= 65535 ? static_cast<std::uint16_t>(port) : 3306;
    c.db_schema = trimmed(root("db_schema", ""));
    c.db_username = trimmed(root("db_username", ""));
    // Not trimmed, unlike the other connection texts, since spaces at either end may belong to the
    // password.
    c.db_password = std::string(root("db_password", ""));
    const std::int64_t timeout = leading_number(root("db_timeout", "3"));
    c.db_timeout = timeout >= 0 ? static_cast<std::uint64_t>(timeout) : 3;
    c.db_prefix = domain::to_lower_unicode(domain::trim_white_space(root("db_prefix", "")));
    c.length_unnecessaryzeroes = leading_number(root("length_unnecessaryzeroes", "0")) != 0;
    c.selected_language = trimmed(computer.get("root", "SELECTEDLANGUAGE", "English"));
    c.recyclebin_enable = domain::trim_white_space(root("recyclebin_enable", "1")) == "1";
    c.recyclebin_days = leading_number(root("recyclebin_days", "31"));
    c.fingerprinting_server = trimmed(main.get("fingerprinting", "server", ""));
    c.code_mode = leading_number(main.get("code", "mode", ""));
    const std::int64_t chars = leading_number(main.get("code", "charsnumber", ""));
    c.code_charsnumber = chars >= 1 ? chars : 0;
    c.requiredfield = lower_case_list(root("requiredfield", ""));
    c.broadcast_address = std::string(computer.get("general", "BroadcastAddress", "x.x.x.255"));
    c.voiceover_extension = trimmed(main.get("voiceover", "extension", ".wav"));
    c.string_type = trimmed(main.get("string", "type", ""));
    c.sched_importadvtodb = trimmed(root("sched_importadvtodb", ""));
    // The whole text must be a number here: "7 days" gives 0, where leading_number would give 7.
    c.sched_logcreationdays =
        domain::parse_i64_exact(domain::trim_white_space(root("sched_logcreationdays", "0"))).value_or(0);
    return c;
}

ConfigResult<std::optional<Configuration>> Configuration::load(const Folders& folders) {
    const std::filesystem::path main_path = main_config_path(folders);
    struct stat info {};
    // Checked before parsing, so that a main file that is not there comes back as no configuration
    // rather than as an error.
    if (::stat(main_path.c_str(), &info) != 0) return std::optional<Configuration>();
    const SettingsDoc main = NUV_TRY(SettingsDoc::load(main_path));
    const SettingsDoc computer = NUV_TRY(SettingsDoc::load(computer_config_path(folders)));
    return std::optional<Configuration>(read(main, computer));
}

}  // namespace nuv::config
