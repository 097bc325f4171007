#pragma once
// LanguageTable: the desktop program's texts in the station's language. The installed
// language file and the station's overrides file are settings documents whose sections
// each hold one message: "msg" its text in the program, "translate" the text to show.
// Lookups fold letter case the Unicode way on both sides; an empty table (no language
// file) gives every key back unchanged, so field names show untranslated.

#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>

namespace nuv::config {

class LanguageTable {
public:
    LanguageTable() = default;

    // Builds the table; an unreadable or malformed file counts as empty. The first
    // language-file section of a message wins. Its translation is the one of the first
    // overrides section of that message when that one is not empty, else the language
    // file's own; overrides of messages that the language file lacks add nothing.
    static LanguageTable load(const std::filesystem::path& language_file, const std::filesystem::path& overrides);

    // The translation of a message, or the key as passed when there is none (or it is empty).
    std::string text(std::string_view key) const;

    bool empty() const { return translations_.empty(); }

private:
    std::unordered_map<std::string, std::string> translations_;  // lower-cased message -> translation
};

}  // namespace nuv::config
