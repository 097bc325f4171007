/*
 * Shortens a long message by walking its UTF-8 sequences and noting where the 99th ends, but cuts
 * only once a 101st turns up.
 */
#include "schedule/notes/message_title.hpp"

#include "domain/text.hpp"

#include <algorithm>
#include <cstddef>

namespace nuv::schedule::notes {

std::string message_title(std::string_view text) {
    constexpr std::size_t kKept = 100;
    std::size_t characters = 0;
    std::size_t after_99 = 0;  // the byte length of the first 99 characters
    for (std::size_t at = 0; at < text.size();) {
        // Advancing by at least one byte keeps a malformed byte from stalling the loop.
        at += std::max<std::size_t>(1, domain::utf8_sequence_length(text.substr(at)));
        ++characters;
        if (characters == kKept - 1) after_99 = at;
        if (characters > kKept) return std::string(text.substr(0, after_99));
    }
    return std::string(text);
}

}  // namespace nuv::schedule::notes
