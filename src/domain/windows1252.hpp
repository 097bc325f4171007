#pragma once
// Windows-1252, the code page of the files the station's older programs exchange with this
// server (the engine log, the external-data files, the text exports of tables), and the
// reading of such text files whatever their encoding. One table serves both directions: the
// windows-1252 index of the WHATWG Encoding Standard, where the bytes 0x80 to 0x9F carry 27
// typographic characters and the five bytes that the index leaves undefined stand for the
// control characters of the same number.

#include <string>
#include <string_view>

namespace nuv::domain {

// The byte of one character: ASCII and U+00A0..U+00FF as themselves, the 27 characters of
// 0x80..0x9F as their bytes, U+0081, U+008D, U+008F, U+0090 and U+009D as theirs; "?" for
// every other character (the other C1 controls included).
char windows_1252_byte(char32_t c);

// UTF-8 text as one byte per character through windows_1252_byte; a byte that starts no
// well-formed character counts as one character without a byte of its own ("?"). Never fails.
std::string encode_windows_1252(std::string_view text);

// The character of one byte: 0x80..0x9F by the index, every other byte the character of the
// same number.
char32_t windows_1252_character(unsigned char byte);

// Every byte as its Windows-1252 character, in UTF-8.
std::string decode_windows_1252(std::string_view bytes);

// Bytes as UTF-16 in the given byte order, in UTF-8: an odd last byte is ignored, an unpaired
// surrogate becomes U+FFFD and the unit after an unpaired high surrogate is read afresh. A
// byte-order mark is not removed here.
std::string decode_utf16(std::string_view bytes, bool little_endian);

// A text file written by another program, in UTF-8, by its first bytes: after EF BB BF the
// rest as UTF-8 (ill-formed parts as U+FFFD); after FF FE or FE FF the rest as UTF-16 of that
// byte order; otherwise the bytes themselves when they are well-formed UTF-8, else
// Windows-1252. Never fails.
std::string decode_text_file(std::string_view bytes);

}  // namespace nuv::domain
