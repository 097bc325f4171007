#pragma once
// SettingsDoc: the settings documents that this system shares with the station's desktop
// program (configuration files, language files, saved grid views, device-manager lists and
// many exchange files): an XML file of exactly three levels, a document element, its
// sections and their keys, whose text is the value.
//
// The reading and writing rules are what keeps the files exchangeable in both directions,
// so both are fixed to the byte: what the desktop program writes reads here, and what is
// written here reads there. Section names and keys compare with ASCII letters folded;
// every lookup takes the first match in list order, so of several sections of one name
// only the first is ever searched.
//
// The engine's file code knows `load` and `save` as read_settings_file and
// write_settings_file.

#include "config/config_error.hpp"
#include "domain/result.hpp"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nuv::config {

// One section: named (key, value) pairs in file order. Also the section of an INI document,
// where one key may occur several times.
struct SettingsSection {
    std::string name;
    std::vector<std::pair<std::string, std::string>> pairs;

    // The value of the first pair whose key matches; nullptr when none does.
    const std::string* find(std::string_view key) const;
    // The value of the first pair whose key matches, as stored (not trimmed); else fallback.
    std::string_view get(std::string_view key, std::string_view fallback) const;
    // The same as an owned copy, with the empty text as the fallback.
    std::string value(std::string_view key) const;
    // Replaces the value of the first pair whose key matches (the key keeps its stored
    // letter case); else appends the pair.
    void set(std::string_view key, std::string value);

    friend bool operator==(const SettingsSection&, const SettingsSection&) = default;
};

// The first of the sections whose name matches; nullptr when none does.
const SettingsSection* first_section(const std::vector<SettingsSection>& sections, std::string_view name);

struct SettingsDoc {
    std::string root = "Settings";
    std::vector<SettingsSection> sections;

    // The value of key `key` in the first section named `section`; fallback when there is
    // no such section or that first section lacks the key.
    std::string_view get(std::string_view section, std::string_view key, std::string_view fallback) const;
    // The first section named `name`, appended empty when there is none.
    SettingsSection& section_or_add(std::string_view name);

    // Reads a document. Bytes that are not UTF-8 as a whole are read as ISO-8859-1; a file
    // cut short keeps what was complete; a key is stored only when its text holds more than
    // white space. Only malformed XML fails (ConfigError::Xml).
    static Result<SettingsDoc, ConfigError> from_xml(std::string_view bytes);
    // The document in the desktop program's form: UTF-8 byte-order mark, XML declaration,
    // three spaces of indentation per level, CR LF line breaks, no break at the end. Pairs
    // with an empty value are left out; values escape '&', '<' and '>' only.
    std::string to_xml() const;

    // The document of a file; a missing file is an empty "Settings" document, a file of
    // more than kMaxFileBytes is refused (ConfigError::TooLarge).
    static Result<SettingsDoc, ConfigError> load(const std::filesystem::path& path);
    // Writes the document atomically (see files.hpp). A document that could not be read back
    // is refused with ConfigError::Xml before anything is written (see check_writable).
    Result<void, ConfigError> save(const std::filesystem::path& path) const;
    // Whether to_xml gives a file that XML readers load again: every written name is a
    // plain element name and no written value holds a control character other than TAB,
    // LF and CR.
    Result<void, ConfigError> check_writable() const;

    // The largest settings file read: the desktop program's documents are some kilobytes,
    // the largest lists a few megabytes.
    static constexpr std::uint64_t kMaxFileBytes = 64 * 1024 * 1024;

    friend bool operator==(const SettingsDoc&, const SettingsDoc&) = default;
};

}  // namespace nuv::config
