#include "catalog/send/send_rules.hpp"

#include "db/vbcompat.hpp"
#include "domain/text.hpp"
#include "domain/value.hpp"

#include <fmt/format.h>

#include <limits>
#include <unordered_set>
#include <utility>

namespace nuv::catalog::send {

namespace send_rules {
namespace {

// A key that is equal for texts equal with ASCII case folded.
std::string folded(std::string_view text) { return domain::ascii_lower(text); }

// The candidates a code steps through never go past this counter: the last one is taken
// even when it is in use.
constexpr std::int64_t kLastCounter = 100'000'000'000;

}  // namespace

}  // namespace send_rules

using namespace send_rules;

std::string unique_name(std::string_view name, std::span<const std::string> names) {
    // A set of the names in use: a list searched for every candidate costs names² when
    // many "(n)" forms are taken.
    std::unordered_set<std::string> taken;
    taken.reserve(names.size());
    for (const std::string& used : names) taken.insert(folded(used));
    if (!taken.contains(folded(name))) return std::string(name);
    // At most names.size() candidates are in use, so one of the first names.size() + 1 is
    // free.
    for (std::uint64_t n = 1;; ++n) {
        std::string candidate = fmt::format("{} ({})", name, n);
        if (!taken.contains(folded(candidate))) return candidate;
    }
}

bool is_numeric_code(std::string_view code) {
    // The lenient reading takes a comma for the point; this one does not.
    const std::string_view trimmed = domain::trim_white_space(code);
    if (trimmed.empty() || trimmed.find(',') != std::string_view::npos) return false;
    return domain::parse_f64_lenient(trimmed).has_value();
}

std::string code_prefix(std::string_view code) {
    const std::size_t dash = code.rfind('-');
    if (dash == std::string_view::npos || dash == 0 || dash + 1 == code.size()) return std::string(code);
    if (!is_numeric_code(code.substr(dash + 1))) return std::string(code);
    return std::string(code.substr(0, dash));
}

std::string next_free_code(std::string_view code, std::uint64_t code_mode, std::span<const std::string> codes_in_use) {
    if (codes_in_use.empty()) return std::string(code);
    const bool numeric = code_mode == 0 && is_numeric_code(code);
    std::int64_t counter = numeric ? db::vbcompat::truncated_val(code) : -1;
    const std::string base = code_prefix(code);
    const std::unordered_set<std::string_view> taken(codes_in_use.begin(), codes_in_use.end());
    for (;;) {
        // A numeric code at the top of the range has no next number: its candidates end there.
        if (counter == std::numeric_limits<std::int64_t>::max()) return std::to_string(counter);
        ++counter;
        std::string candidate;
        if (counter == 0) candidate = std::string(code);
        else if (base.size() < code.size()) candidate = fmt::format("{}-{}", base, counter);
        else if (numeric) candidate = std::to_string(counter);
        else candidate = fmt::format("{}-{}", code, counter);
        if (!taken.contains(candidate) || counter >= kLastCounter) return candidate;
    }
}

std::string metadata_image_name(std::string_view media_path, std::string_view image_name, std::string_view base) {
    const std::size_t folder_end = media_path.find_last_of("\\/");
    const std::string_view folder =
        folder_end == std::string_view::npos ? std::string_view() : media_path.substr(0, folder_end + 1);
    const std::size_t name_start = image_name.find_last_of("\\/");
    const std::string_view last =
        name_start == std::string_view::npos ? image_name : image_name.substr(name_start + 1);
    const std::size_t dot = last.rfind('.');
    const std::string_view extension = dot == std::string_view::npos ? std::string_view() : last.substr(dot);
    return fmt::format("{}Metadata\\{}{}", folder, base, extension);
}

}  // namespace nuv::catalog::send
