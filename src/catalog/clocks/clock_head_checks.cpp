#include "catalog/clocks/clock_head_checks.hpp"

#include "domain/text.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>

namespace nuv::catalog::clocks {

namespace {

// The order in which the messages list the characters.
constexpr std::u32string_view kListed = U"\"<>|:*?\\/";
constexpr std::u32string_view kAngles = U"<>";

bool is_control(char32_t c) { return c <= 0x1F || (c >= 0x7F && c <= 0x9F); }

// Whether the text holds a listed character (but those left out) or a control character.
bool holds_forbidden(std::string_view text, std::u32string_view left_out) {
    const std::u32string characters = domain::utf8_characters(text);
    return std::any_of(characters.begin(), characters.end(), [&](char32_t c) {
        if (is_control(c)) return true;
        return kListed.find(c) != std::u32string_view::npos && left_out.find(c) == std::u32string_view::npos;
    });
}

// A name the file systems of the stations take for something else than a file of the
// folder: the folder itself, its parent, or a device (alone or before any extension, blanks
// before the dot ignored).
bool names_no_file(std::string_view name) {
    if (name == "." || name == "..") return true;
    std::string_view stem = name.substr(0, name.find('.'));
    while (!stem.empty() && stem.back() == ' ') stem.remove_suffix(1);
    static constexpr std::string_view kDevices[] = {"CON", "PRN", "AUX", "NUL"};
    if (std::any_of(std::begin(kDevices), std::end(kDevices),
                    [stem](std::string_view device) { return domain::equals_ascii_ci(stem, device); }))
        return true;
    // COM1 to COM9 and LPT1 to LPT9.
    return stem.size() == 4 && (domain::equals_ascii_ci(stem.substr(0, 3), "COM") || domain::equals_ascii_ci(stem.substr(0, 3), "LPT")) &&
           stem[3] >= '1' && stem[3] <= '9';
}

}  // namespace

// Only emptiness is judged on the trimmed name: the rest on the name as given.
std::optional<std::string> file_name_refusal(std::string_view label, std::string_view name) {
    if (domain::trim_white_space(name).empty()) return fmt::format("{}: campo obbligatorio", label);
    if (holds_forbidden(name, {})) return fmt::format("{}: non può contenere {}", label, forbidden_chars_text({}));
    if (names_no_file(name))
        return fmt::format("{}: \"{}\" non può essere il nome di un file, scegline un altro", label, name);
    return std::nullopt;
}

std::string forbidden_chars_text(std::u32string_view left_out) {
    std::string text;
    for (char32_t c : kListed) {
        if (left_out.find(c) != std::u32string_view::npos) continue;
        if (!text.empty()) text += ' ';
        domain::append_utf8(c, text);
    }
    return text;
}

std::optional<std::string> validate_clock_head(const ClockRecord& head) {
    if (auto refused = file_name_refusal("Nome", head.name)) return refused;
    if (holds_forbidden(head.replace_name, kAngles))
        return fmt::format("Nome sostitutivo: non può contenere {}", forbidden_chars_text(kAngles));
    if (domain::to_lower_unicode(head.name) == domain::to_lower_unicode(head.replace_name))
        return std::string("Nome: deve essere diverso da Nome sostitutivo");
    // Read as an unsigned count, a negative length is as far out as one of many days.
    constexpr std::uint64_t kDay = 86'400'000;
    if (static_cast<std::uint64_t>(head.duration) >= kDay)
        return std::string("Durata: il formato deve essere HH:MM:SS");
    return std::nullopt;
}

std::optional<std::string> validate_template_name(const TemplateRecord& head) {
    if (auto refused = file_name_refusal("Nome", head.name)) return refused;
    // Read as an unsigned number, a negative type is as unknown as 2.
    if (static_cast<std::uint64_t>(head.type) >= 2) return std::string("Tipo non valido");
    return std::nullopt;
}

}  // namespace nuv::catalog::clocks
