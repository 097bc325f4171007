/*
 * Classifies, trims, splits, joins, converts and case-maps UTF-8 text. Loops over characters
 * mostly handle ASCII bytes directly and leave the rest to ICU's U8_NEXT and U8_PREV, which report
 * ill-formed bytes as a negative code point; the surrounding code then stops, replaces or counts
 * them. Trimming and splitting return views into the caller's bytes, so those bytes must outlive
 * the result. No state is shared between calls, so the order of calls does not matter.
 */
#include "domain/text.hpp"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>
#include <utility>

namespace nuv::domain {

namespace {

// The range 0x09 to 0x0D covers tab, line feed, vertical tab, form feed and carriage return.
// Callers pass only values below 0x80; a byte of a longer UTF-8 sequence has to be decoded first.
bool is_ascii_white_space(std::uint8_t c) { return c == ' ' || (c >= 0x09 && c <= 0x0D); }

}  // namespace

bool is_white_space(char32_t c) {
    // ASCII is answered without a property lookup; ICU decides the rest, such as the no-break
    // space U+00A0.
    if (c < 0x80) return is_ascii_white_space(static_cast<std::uint8_t>(c));
    return u_isUWhiteSpace(static_cast<UChar32>(c)) != 0;
}

bool is_alphabetic(char32_t c) { return u_isUAlphabetic(static_cast<UChar32>(c)) != 0; }

bool is_numeric(char32_t c) {
    return u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

std::string_view trim_white_space_start(std::string_view text) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    int32_t begin = 0;
    // begin stands at the start of a character on every pass, so the final substr never cuts a
    // sequence in half.
    while (begin < length) {
        // Most texts are numbers and names that start with an ASCII character: no decoding.
        if (bytes[begin] < 0x80) {
            if (!is_ascii_white_space(bytes[begin])) break;
            ++begin;
            continue;
        }
        // Decoding moves a copy of the position, so begin still points before the character when
        // it turns out not to be white space. Ill-formed bytes also end the loop and stay in the
        // text.
        int32_t next = begin;
        UChar32 c = 0;
        U8_NEXT(bytes, next, length, c);
        if (c < 0 || !is_white_space(static_cast<char32_t>(c))) break;
        begin = next;
    }
    return text.substr(static_cast<std::size_t>(begin));
}

std::string_view trim_white_space_end(std::string_view text) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const int32_t begin = 0;
    const auto length = static_cast<int32_t>(text.size());
    int32_t end = length;
    while (end > begin) {
        // An ASCII byte is a whole character wherever it stands.
        if (bytes[end - 1] < 0x80) {
            if (!is_ascii_white_space(bytes[end - 1])) break;
            --end;
            continue;
        }
        // U8_PREV steps back over a whole sequence. For the bytes 61 C2 A0 (an "a" and a no-break
        // space) previous goes from 3 to 1, end follows, and the "a" then stops the loop.
        int32_t previous = end;
        UChar32 c = 0;
        U8_PREV(bytes, begin, previous, c);
        if (c < 0 || !is_white_space(static_cast<char32_t>(c))) break;
        end = previous;
    }
    return text.substr(0, static_cast<std::size_t>(end));
}

std::string_view trim_white_space(std::string_view text) { return trim_white_space_end(trim_white_space_start(text)); }

std::vector<std::string_view> split_all(std::string_view text, char separator) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    for (;;) {
        // For "a,,b" the pieces are "a", "" and "b". After a trailing separator start equals the
        // text's size, where find reports npos and substr still gives a valid empty piece.
        const std::size_t found = text.find(separator, start);
        if (found == std::string_view::npos) {
            pieces.push_back(text.substr(start));
            return pieces;
        }
        pieces.push_back(text.substr(start, found - start));
        start = found + 1;
    }
}

std::string join_all(const std::vector<std::string>& pieces, std::string_view separator) {
    std::size_t size = 0;
    // Counts one separator more than is written, which is harmless for a reservation and needs no
    // special case for an empty list.
    for (const std::string& piece : pieces) size += piece.size() + separator.size();
    std::string out;
    out.reserve(size);
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (i > 0) out += separator;
        out += pieces[i];
    }
    return out;
}

std::string join_all(std::span<const std::string_view> pieces, std::string_view separator) {
    std::string out;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (i > 0) out += separator;
        out += pieces[i];
    }
    return out;
}

void replace_all(std::string& text, std::string_view from, std::string_view to) {
    // The search resumes behind the inserted text, so the loop ends even when `to` contains
    // `from`. A match formed by joining the two sides of a replacement is not found: removing "ab"
    // from "aabb" leaves "ab".
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

bool is_ascii(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool is_valid_utf8(std::string_view bytes) {
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    const auto length = static_cast<int32_t>(bytes.size());
    int32_t i = 0;
    while (i < length) {
        if (data[i] < 0x80) {
            ++i;
            continue;
        }
        UChar32 c = 0;
        // U8_NEXT advances i itself, past the whole character or the ill-formed part.
        U8_NEXT(data, i, length, c);
        if (c < 0) return false;
    }
    return true;
}

std::string to_valid_utf8(std::string_view bytes) {
    if (is_valid_utf8(bytes)) return std::string(bytes);
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    const auto length = static_cast<int32_t>(bytes.size());
    std::string out;
    // A replacement takes three bytes and may stand for a single one, so the result can outgrow
    // the input; the reservation is a starting size, not a limit.
    out.reserve(bytes.size() + 8);
    int32_t i = 0;
    while (i < length) {
        const int32_t start = i;
        UChar32 c = 0;
        U8_NEXT(data, i, length, c);
        // i has already moved past the ill-formed part, so that part gives one replacement however
        // many bytes it has. E2 82 before an "A" gives one U+FFFD here, but two in
        // utf8_characters.
        if (c < 0)
            out += "\xEF\xBF\xBD";
        else
            out.append(bytes.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
    }
    return out;
}

// The lead byte carries the top bits and each further byte six more. U+20AC takes the three-byte
// branch: 0xE0 | 0x2, 0x80 | 0x02 and 0x80 | 0x2C give E2 82 AC. Surrogates are not checked for
// here; utf16le_to_utf8 replaces lone ones before calling.
void append_utf8(char32_t c, std::string& out) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::string utf16le_to_utf8(std::string_view bytes) {
    const std::size_t units = bytes.size() / 2;
    // The low byte comes first: AC 20 reads as 0x20AC. The casts through unsigned char keep bytes
    // from 0x80 up from being sign-extended into the high bits.
    const auto unit = [&](std::size_t i) -> char32_t {
        return static_cast<char32_t>(static_cast<unsigned char>(bytes[2 * i])) |
               static_cast<char32_t>(static_cast<unsigned char>(bytes[2 * i + 1])) << 8;
    };
    std::string out;
    out.reserve(units + units / 2);
    for (std::size_t i = 0; i < units; ++i) {
        const char32_t first = unit(i);
        if (first < 0xD800 || first > 0xDFFF) {
            append_utf8(first, out);
        } else if (first <= 0xDBFF && i + 1 < units && unit(i + 1) >= 0xDC00 && unit(i + 1) <= 0xDFFF) {
            // Each half of the pair gives ten bits above 0x10000. D83D DE00 becomes 0x10000 +
            // 0xF400 + 0x200 = U+1F600. The extra ++i then skips the second half, which would
            // otherwise be read as unpaired.
            append_utf8(0x10000 + ((first - 0xD800) << 10) + (unit(i + 1) - 0xDC00), out);
            ++i;
        } else {
            // Only this unit is consumed; the next one is read afresh and may itself start a valid
            // pair.
            append_utf8(0xFFFD, out);
        }
    }
    return out;
}

std::size_t character_count(std::string_view text) {
    std::size_t count = 0;
    while (!text.empty()) {
        const std::size_t length = utf8_sequence_length(text);
        // A length of 0 means ill-formed bytes; dropping one byte keeps the loop moving and gives
        // the same count as the size of utf8_characters.
        text.remove_prefix(length == 0 ? 1 : length);
        ++count;
    }
    return count;
}

std::size_t utf8_sequence_length(std::string_view text) {
    if (text.empty()) return 0;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    // No UTF-8 character is longer than four bytes, so the cap loses nothing and the length fits
    // int32_t for a text of any size.
    const auto length = static_cast<int32_t>(std::min<std::size_t>(text.size(), 4));
    int32_t next = 0;
    UChar32 c = 0;
    U8_NEXT(bytes, next, length, c);
    return c < 0 ? 0 : static_cast<std::size_t>(next);
}

std::u32string utf8_characters(std::string_view text) {
    std::u32string out;
    // Every output character uses up at least one byte, so the byte count is an upper bound.
    out.reserve(text.size());
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<int64_t>(text.size());
    int64_t next = 0;
    while (next < length) {
        UChar32 c = 0;
        const int64_t start = next;
        U8_NEXT(bytes, next, length, c);
        if (c < 0) {
            out.push_back(0xFFFD);
            // U8_NEXT may have skipped several bytes; going back to the one after start gives each
            // its own U+FFFD.
            next = start + 1;
        } else {
            out.push_back(static_cast<char32_t>(c));
        }
    }
    return out;
}

namespace {

// The full case mapping of the whole text through ICU.
std::string mapped_case(std::string_view text, bool upper) {
    icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    // The root locale keeps language-specific rules out, such as the Turkish dotted and dotless i,
    // so results do not depend on the machine's settings.
    if (upper) unicode.toUpper(icu::Locale::getRoot());
    else unicode.toLower(icu::Locale::getRoot());
    std::string mapped;
    unicode.toUTF8String(mapped);
    return mapped;
}

}  // namespace

std::string to_lower_unicode(std::string_view text) {
    // ASCII text has no context-dependent or multi-character case mappings.
    if (is_ascii(text)) return ascii_lower(text);
    return mapped_case(text, false);
}

std::string to_upper_unicode(std::string_view text) {
    if (is_ascii(text)) return ascii_upper(text);
    return mapped_case(text, true);
}

void sort_by_lower_case(std::vector<std::string>& texts) {
    std::vector<std::pair<std::string, std::string>> keyed;
    keyed.reserve(texts.size());
    for (auto& text : texts) {
        // The key has to be made before the next line moves the text away. Each text is mapped
        // once here rather than at every comparison.
        std::string key = to_lower_unicode(text);
        keyed.emplace_back(std::move(key), std::move(text));
    }
    // Only the keys are compared; comparing whole pairs would order texts with equal keys by their
    // original spelling instead of leaving them in place.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (std::size_t i = 0; i < texts.size(); ++i) texts[i] = std::move(keyed[i].second);
}

std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = ascii_lower(c);
    return out;
}

std::string ascii_upper(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

std::strong_ordering compare_ascii_ci(std::string_view left, std::string_view right) {
    const std::size_t common = std::min(left.size(), right.size());
    for (std::size_t i = 0; i < common; ++i) {
        // Unsigned comparison puts bytes from 0x80 up after ASCII whether or not char is signed.
        // std::string orders bytes the same way, so both branches of compare_text_ci agree.
        const auto a = static_cast<unsigned char>(ascii_lower(left[i]));
        const auto b = static_cast<unsigned char>(ascii_lower(right[i]));
        if (a != b) return a <=> b;
    }
    return left.size() <=> right.size();
}

std::string counted(std::uint64_t n, std::string_view one, std::string_view many) {
    const std::string_view words = n == 1 ? one : many;
    const std::string number = std::to_string(n);
    std::string out;
    std::size_t at = 0;
    // With n = 3, "{n} righe" matches at 0, the number is written, and at = 3 leaves " righe" for
    // the final append. Words without a placeholder come out unchanged.
    for (std::size_t found; (found = words.find("{n}", at)) != std::string_view::npos; at = found + 3) {
        out.append(words.substr(at, found - at));
        out += number;
    }
    out.append(words.substr(at));
    return out;
}

}  // namespace nuv::domain
