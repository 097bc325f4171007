#include "grid/lower_case.hpp"

#include "domain/text.hpp"

#include <cstdint>
#include <cstring>

namespace nuv::grid {

namespace {

constexpr std::uint64_t kOnes = 0x0101010101010101;
constexpr std::uint64_t kHighBits = 0x8080808080808080;

// Eight ASCII bytes with A-Z lowered, all at once: a byte gets 0x20 when it lies in A-Z.
std::uint64_t lower_ascii_word(std::uint64_t word) {
    const std::uint64_t above_a = word + kOnes * (0x80 - 'A');      // high bit set from 'A' on
    const std::uint64_t above_z = word + kOnes * (0x80 - 'Z' - 1);  // high bit set past 'Z'
    const std::uint64_t upper = (above_a ^ above_z) & kHighBits;
    return word | (upper >> 2);
}

}  // namespace

// Of the characters up to U+00FF only A-Z and U+00C0 to U+00DE (but U+00D7, the
// multiplication sign) have a lower-case form of their own, 0x20 further on: in UTF-8 the
// second byte of C3 80..C3 9E grows by 0x20. Each character keeps its length.
bool lower_latin1_in_place(char* text, std::size_t size) {
    std::size_t i = 0;
    while (i < size) {
        if (i + 8 <= size) {
            std::uint64_t word = 0;
            std::memcpy(&word, text + i, 8);
            if ((word & kHighBits) == 0) {
                word = lower_ascii_word(word);
                std::memcpy(text + i, &word, 8);
                i += 8;
                continue;
            }
        }
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x80) {
            if (byte >= 'A' && byte <= 'Z') text[i] = static_cast<char>(byte + 0x20);
            ++i;
            continue;
        }
        const auto next = i + 1 < size ? static_cast<unsigned char>(text[i + 1]) : 0u;
        if ((byte != 0xC2 && byte != 0xC3) || next < 0x80 || next > 0xBF) return false;
        if (byte == 0xC3 && next <= 0x9E && next != 0x97) text[i + 1] = static_cast<char>(next + 0x20);
        i += 2;
    }
    return true;
}

std::string lower_case_unicode(std::string_view text) { return domain::to_lower_unicode(text); }

}  // namespace nuv::grid
