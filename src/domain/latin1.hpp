#pragma once
// Files that other programs wrote in a single-byte code page: older installations and the
// playout automations write Latin-1 (ISO-8859-1), where every byte is the character of the
// same number. Kept out of text.hpp, which nearly every file includes.

#include "domain/text.hpp"

#include <string>
#include <string_view>

namespace nuv::domain {

// Every byte as the character of the same number, in UTF-8.
inline std::string latin1_to_utf8(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size() + bytes.size() / 4);
    for (const char c : bytes) append_utf8(static_cast<unsigned char>(c), text);
    return text;
}

// The bytes as text: unchanged when they are well-formed UTF-8, otherwise read as Latin-1.
inline std::string utf8_or_latin1(std::string_view bytes) {
    return is_valid_utf8(bytes) ? std::string(bytes) : latin1_to_utf8(bytes);
}

}  // namespace nuv::domain
