#include "schedule/formats/fixed_width_text.hpp"

#include "domain/text.hpp"

#include <string_view>

namespace nuv::schedule {

std::string fixed_width_text(std::string text, std::size_t width) {
    // Walk at most `width` characters: where the walk stops is the cut, and how many it
    // found tells the filling.
    std::size_t characters = 0;
    std::size_t end = 0;
    while (end < text.size() && characters < width) {
        const std::size_t length = domain::utf8_sequence_length(std::string_view(text).substr(end));
        end += length == 0 ? 1 : length;
        ++characters;
    }
    if (end < text.size()) {
        text.resize(end);
        return text;
    }
    // The whole text is shorter than `width` characters or just as long.
    const std::size_t fill_to = width % 65536;
    if (characters < fill_to) text.append(fill_to - characters, ' ');
    return text;
}

}  // namespace nuv::schedule
