#pragma once
// Configuration: the station's settings, read once at program start from the main
// configuration file of the shared folder and, for the language and the broadcast address,
// from the computer's own file. Lookups follow SettingsDoc::get (ASCII case folded, first
// matching section and key); an absent key reads as its default text, which then goes
// through the same reading as a stored one. Reading never fails on content.

#include "config/config_error.hpp"
#include "config/folders.hpp"
#include "config/settings_doc.hpp"
#include "domain/result.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nuv::config {

struct Configuration {
    // Database connection (main file, section root).
    std::string db_server;           // trimmed
    std::uint16_t db_port = 3306;    // leading_number; outside 0..65535 gives 3306
    std::string db_schema;           // trimmed
    std::string db_username;         // trimmed
    std::string db_password;         // as stored
    std::uint64_t db_timeout = 3;    // seconds; leading_number, negative gives 3
    std::string db_prefix;           // trimmed, lower-cased
    bool length_unnecessaryzeroes = false;
    std::string selected_language = "English";  // computer file: root/SELECTEDLANGUAGE
    bool recyclebin_enable = true;   // exactly "1" once trimmed
    std::int64_t recyclebin_days = 31;
    std::string fingerprinting_server;
    std::int64_t code_mode = 0;
    std::int64_t code_charsnumber = 0;  // below 1 gives 0
    std::vector<std::string> requiredfield;  // lower-cased names, in order
    std::string broadcast_address = "x.x.x.255";  // computer file: general/BroadcastAddress
    std::string voiceover_extension = ".wav";
    std::string string_type;
    std::string sched_importadvtodb;
    std::int64_t sched_logcreationdays = 0;  // a whole signed number, else 0

    // None when the main file does not exist (or cannot even be examined); an error when
    // it, or an existing computer file, cannot be read or is not well-formed.
    static ConfigResult<std::optional<Configuration>> load(const Folders& folders);
    // Every field from the two documents; never fails.
    static Configuration read(const SettingsDoc& main, const SettingsDoc& computer);

    friend bool operator==(const Configuration&, const Configuration&) = default;
};

// The number at the start of a text: trimmed, then the longest beginning made of an
// optional sign and decimal digits, read as a signed 64-bit number. No digits, a lone sign
// and a number outside the range all give 0.
std::int64_t leading_number(std::string_view text);

}  // namespace nuv::config
