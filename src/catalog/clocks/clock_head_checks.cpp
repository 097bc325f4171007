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

// Only emptiness is judged on the trimmed name: the characters on the name as given.
std::optional<std::string> name_refusal(std::string_view name) {
    if (domain::trim_white_space(name).empty()) return std::string("Nome: campo obbligatorio");
    if (holds_forbidden(name, {})) return fmt::format("Nome: non può contenere {}", forbidden_chars_text({}));
    return std::nullopt;
}

}  // namespace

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
    if (auto refused = name_refusal(head.name)) return refused;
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
    if (auto refused = name_refusal(head.name)) return refused;
    // Read as an unsigned number, a negative type is as unknown as 2.
    if (static_cast<std::uint64_t>(head.type) >= 2) return std::string("Tipo non valido");
    return std::nullopt;
}

}  // namespace nuv::catalog::clocks
