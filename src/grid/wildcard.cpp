#include "grid/wildcard.hpp"

#include "domain/text.hpp"
#include "grid/grid_query.hpp"

#include <cstring>

namespace nuv::grid {

namespace {

// The first place of `needle` in `text` from `from` on; npos when there is none. memmem
// runs in linear time whatever the bytes.
std::size_t find_piece(std::string_view text, std::size_t from, std::string_view needle) {
    if (needle.empty()) return from;
    const void* found = memmem(text.data() + from, text.size() - from, needle.data(), needle.size());
    if (found == nullptr) return std::string_view::npos;
    return static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
}

}  // namespace

WildcardPattern::WildcardPattern(std::string_view pattern) {
    // Lower-case the whole pattern first, as the text is: the mapping of a character may
    // depend on its neighbours (a final sigma), and '*' maps to itself.
    const std::string lowered = domain::to_lower_unicode(pattern);
    for (std::string_view piece : domain::split_all(lowered, '*')) {
        pieces_.emplace_back(piece);
        fixed_length_ += piece.size();
    }
}

bool WildcardPattern::matches(std::string_view text, std::string& scratch) const {
    if (domain::is_ascii(text)) {
        scratch.resize(text.size());
        for (std::size_t i = 0; i < text.size(); ++i) scratch[i] = domain::ascii_lower(text[i]);
    } else {
        scratch = domain::to_lower_unicode(text);
    }
    return matches_lowered(scratch);
}

// Both sides are valid UTF-8 once lowered (invalid bytes become U+FFFD), and a piece of
// whole characters can only be found at a character boundary, so matching bytes is matching
// characters.
bool WildcardPattern::matches_lowered(std::string_view text) const {
    if (pieces_.size() == 1) return text == pieces_.front();
    if (text.size() < fixed_length_) return false;
    const std::string& first = pieces_.front();
    const std::string& last = pieces_.back();
    if (!text.starts_with(first) || !text.ends_with(last)) return false;
    // The middle pieces must fit between the first and the last without overlapping them.
    const std::string_view middle = text.substr(0, text.size() - last.size());
    std::size_t at = first.size();
    for (std::size_t i = 1; i + 1 < pieces_.size(); ++i) {
        const std::size_t found = find_piece(middle, at, pieces_[i]);
        if (found == std::string_view::npos) return false;
        at = found + pieces_[i].size();
    }
    return true;
}

bool wildcard_match(std::string_view text, std::string_view pattern) {
    std::string scratch;
    return WildcardPattern(pattern).matches(text, scratch);
}

}  // namespace nuv::grid
