#include "catalog/split/add_xml.hpp"

#include "catalog/split/split_artist.hpp"
#include "domain/text.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace nuv::catalog::split {

namespace add_xml {
namespace {

// The characters that may begin an XML name (XML 1.0, fifth edition), ":" left out: a
// prefixed name is not a plain section name.
bool is_xml_name_start(char32_t c) {
    return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || c == U'_' || (c >= 0xC0 && c <= 0xD6) ||
           (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) || (c >= 0x370 && c <= 0x37D) ||
           (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) || (c >= 0x2070 && c <= 0x218F) ||
           (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFDCF) ||
           (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}

// The characters that may follow in an XML name.
bool is_xml_name_char(char32_t c) {
    return is_xml_name_start(c) || c == U'-' || c == U'.' || (c >= U'0' && c <= U'9') || c == 0xB7 ||
           (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

// The text after the last ":" of a text, the whole text without one.
std::string_view after_last_colon(std::string_view text) {
    const std::size_t colon = text.rfind(':');
    return colon == std::string_view::npos ? text : text.substr(colon + 1);
}

void set_number(config::SettingsSection& section, std::string_view key, std::size_t n, std::int64_t value) {
    section.set(fmt::format("{}{}", key, n), fmt::format("{}", value));
}

}  // namespace

}  // namespace add_xml

bool split_clip_before(const SplitClip& a, const SplitClip& b) {
    // std::string_view compares its bytes as unsigned values, as the playout's order wants.
    const std::string_view label_a = add_xml::after_last_colon(a.artist);
    const std::string_view label_b = add_xml::after_last_colon(b.artist);
    if (label_a != label_b) return label_a < label_b;
    constexpr std::size_t kPrefix = std::string_view("#SPLIT:").size();
    const std::string_view rest_a = std::string_view(a.artist).substr(std::min(kPrefix, a.artist.size()));
    const std::string_view rest_b = std::string_view(b.artist).substr(std::min(kPrefix, b.artist.size()));
    return rest_a < rest_b;
}

bool is_valid_add_label(std::string_view label) {
    if (label.empty() || !domain::is_valid_utf8(label) ||
        domain::equals_ascii_ci(label.substr(0, std::min<std::size_t>(3, label.size())), "xml"))
        return false;
    const std::u32string characters = domain::utf8_characters(label);
    for (std::size_t at = 0; at < characters.size(); ++at) {
        const char32_t c = characters[at];
        const bool allowed = at == 0 ? (domain::is_alphabetic(c) || c == U'_') && add_xml::is_xml_name_start(c)
                                     : (domain::is_alphabetic(c) || domain::is_numeric(c) || c == U'-' ||
                                        c == U'.' || c == U'_') &&
                                           add_xml::is_xml_name_char(c);
        if (!allowed) return false;
    }
    return true;
}

AddXmlExport export_add_xml(const std::vector<SplitClip>& clips) {
    // Views into the clips' own Artist texts, which stay where they are.
    std::vector<std::pair<const SplitClip*, SplitArtist>> placed;
    for (const SplitClip& clip : clips)
        if (const auto split = parse_split_artist(clip.artist)) placed.emplace_back(&clip, *split);
    std::stable_sort(placed.begin(), placed.end(),
                     [](const auto& a, const auto& b) { return split_clip_before(*a.first, *b.first); });

    AddXmlExport add;
    // A clip's number is one more than the "code" keys of its section. Only this function
    // fills the document and each clip sets exactly one key beginning with "code", so the
    // clips counted per section (by its position) are that number without a scan of the keys.
    std::vector<std::size_t> clips_in_section;
    for (const auto& [clip_of, split] : placed) {
        const SplitClip& clip = *clip_of;
        if (!is_valid_add_label(split.label)) {
            if (std::find(add.invalid_labels.begin(), add.invalid_labels.end(), split.label) == add.invalid_labels.end())
                add.invalid_labels.emplace_back(split.label);
            continue;
        }
        config::SettingsSection& section = add.document.section_or_add(split.label);
        const auto position = static_cast<std::size_t>(&section - add.document.sections().data());
        if (position == clips_in_section.size()) clips_in_section.push_back(0);
        const std::size_t n = ++clips_in_section[position];

        section.set(fmt::format("code{}", n), clip.code);
        section.set(fmt::format("area{}", n), std::string(split.area));
        if (!clip.file.empty()) section.set(fmt::format("file{}", n), clip.file);
        section.set(fmt::format("title{}", n), clip.title);
        add_xml::set_number(section, "markin", n, clip.mark_in);
        add_xml::set_number(section, "markout", n, clip.mark_out);
        add_xml::set_number(section, "IgnoreMark", n, clip.ignore_mark);
        add_xml::set_number(section, "forcefield", n, clip.force_field);
        add_xml::set_number(section, "volume", n, clip.volume);
        if (!clip.audio_channel.empty()) section.set(fmt::format("audiochannel{}", n), clip.audio_channel);
        const std::pair<std::string_view, std::int64_t> crops[] = {
            {"cropl", clip.crop_left}, {"cropr", clip.crop_right}, {"cropb", clip.crop_bottom}, {"cropt", clip.crop_top}};
        for (const auto& [key, value] : crops)
            if (value != 0) add_xml::set_number(section, key, n, value);
    }
    return add;
}

}  // namespace nuv::catalog::split
