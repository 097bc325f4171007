/*
 * Merges two settings documents into one map from folded message to translation, and answers
 * lookups from that map alone. The overrides are indexed first, then the language file is walked
 * and decides which messages exist. Lookups must fold the key exactly as loading did, or nothing
 * would match.
 */
#include "config/language_table.hpp"

#include "config/settings_doc.hpp"
#include "domain/text.hpp"

namespace nuv::config {

namespace {

SettingsDoc load_or_empty(const std::filesystem::path& path) {
    auto doc = SettingsDoc::load(path);
    return doc ? std::move(doc).value() : SettingsDoc{};
}

}  // namespace

LanguageTable LanguageTable::load(const std::filesystem::path& language_file, const std::filesystem::path& overrides) {
    const SettingsDoc language = load_or_empty(language_file);
    const SettingsDoc station = load_or_empty(overrides);

    // The first overrides section of each message decides, even when its translation is
    // empty (then the language file's own translation stands).
    std::unordered_map<std::string, std::string_view> override_of;
    // The map holds views of the translations, not copies, so station must live until the table is
    // filled.
    for (const auto& section : station.sections())
        override_of.try_emplace(domain::to_lower_unicode(section.get("msg", {})), section.get("translate", {}));

    LanguageTable table;
    for (const auto& section : language.sections()) {
        std::string key = domain::to_lower_unicode(section.get("msg", {}));
        // A message already in the table stays even when its translation is empty; lookups then
        // give back the key.
        if (key.empty() || table.translations_.contains(key)) continue;
        const auto found = override_of.find(key);
        std::string_view translation =
            found != override_of.end() && !found->second.empty() ? found->second : section.get("translate", {});
        table.translations_.emplace(std::move(key), std::string(translation));
    }
    return table;
}

std::string LanguageTable::text(std::string_view key) const {
    if (translations_.empty()) return std::string(key);
    const auto found = translations_.find(domain::to_lower_unicode(key));
    if (found == translations_.end() || found->second.empty()) return std::string(key);
    return found->second;
}

}  // namespace nuv::config
