/*
 * Gathers the trimmed texts found under three fixed keys into one flat list, keeping duplicates
 * and not recording which record or key a name came from.
 */
#include "catalog/media_files.hpp"

#include "domain/text.hpp"

#include <array>
#include <string_view>

namespace nuv::catalog {

std::vector<std::string> media_file_names(std::span<const FieldMap> records) {
    static constexpr std::array<std::string_view, 3> kKeys = {"filename", "fileaudio", "radiofileaudio"};
    std::vector<std::string> names;
    for (const FieldMap& record : records) {
        for (std::string_view key : kKeys) {
            const auto value = record.find(key);
            if (value != record.end()) names.emplace_back(domain::trim_white_space(value->second.to_text()));
        }
    }
    return names;
}

}  // namespace nuv::catalog
