// Arbitrary text and pattern (split at the first NUL byte) through the grids' wildcard
// matcher. Besides the sanitizers, it checks the answer against the plain dynamic-programming
// match of the two lower-cased texts as sequences of code points.

#include "domain/text.hpp"
#include "grid/grid_query.hpp"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The code points of valid UTF-8 (what to_lower_unicode gives).
std::u32string code_points(std::string_view text) {
    std::u32string out;
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t length = nuv::domain::utf8_sequence_length(text.substr(i));
        if (length == 0) std::abort();  // the lower-cased text must be valid UTF-8
        const auto byte = [&](std::size_t k) { return static_cast<char32_t>(static_cast<unsigned char>(text[i + k])); };
        char32_t c = length == 1 ? byte(0) : length == 2 ? byte(0) & 0x1F : length == 3 ? byte(0) & 0x0F : byte(0) & 0x07;
        for (std::size_t k = 1; k < length; ++k) c = c << 6 | (byte(k) & 0x3F);
        out.push_back(c);
        i += length;
    }
    return out;
}

bool reference_match(const std::u32string& text, const std::u32string& pattern) {
    // matched[j]: the text read so far matches the first j characters of the pattern.
    std::vector<bool> matched(pattern.size() + 1, false);
    matched[0] = true;
    for (std::size_t j = 1; j <= pattern.size() && pattern[j - 1] == U'*'; ++j) matched[j] = true;
    for (const char32_t c : text) {
        std::vector<bool> next(pattern.size() + 1, false);
        for (std::size_t j = 1; j <= pattern.size(); ++j) {
            if (pattern[j - 1] == U'*') next[j] = next[j - 1] || matched[j];
            else next[j] = matched[j - 1] && pattern[j - 1] == c;
        }
        matched = std::move(next);
    }
    return matched[pattern.size()];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 4096) return 0;  // the reference is quadratic
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t split = input.find('\0');
    const std::string_view text = input.substr(0, split);
    const std::string_view pattern = split == std::string_view::npos ? std::string_view() : input.substr(split + 1);
    const bool matched = nuv::grid::wildcard_match(text, pattern);
    const bool expected = reference_match(code_points(nuv::domain::to_lower_unicode(text)),
                                          code_points(nuv::domain::to_lower_unicode(pattern)));
    if (matched != expected) std::abort();
    return 0;
}
