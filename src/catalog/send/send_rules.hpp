#pragma once
// How a sent element's copy is named in its target channel: its name, its code and its
// image's name. Pure functions of texts. What a send does with each table (its targets,
// detail tables, copy mode) is the table's row of the table of tables (a TableRef's `send`).

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace nuv::catalog::send {

// The name itself when no name in use equals it (ASCII case folded), else the first free
// "{name} ({n})" for n = 1, 2, ...; "Jazz" against "jazz" and "JAZZ (1)" gives "Jazz (2)".
// The answer comes within (names in use + 1) candidates.
std::string unique_name(std::string_view name, std::span<const std::string> names);

// Whether a code counts as a number for the code of a copy: trimmed, it is not empty and
// reads as a number (sign, digits, point, exponent; inf and nan too; a comma is no point).
bool is_numeric_code(std::string_view code);

// The code without its numeric ending: the part before the last "-" when that "-" is
// neither first nor last and the rest, trimmed, reads as a number ("AB-12" → "AB",
// "A-B-7" → "A-B"); otherwise the whole code ("AB-x", "-12", "AB-").
std::string code_prefix(std::string_view code);

// The code of a copy, free among the target's codes in use (exact comparison): a code in
// no use is kept; a numeric code (with mode 0) counts up from its value + 1 ("120" against
// 120 and 121 gives "122"); a text code gets "-1", "-2"... in place of a numeric ending it
// has ("AB-3" against AB-3 gives "AB-1"). The answer comes within (codes in use + 1)
// candidates.
std::string next_free_code(std::string_view code, std::uint64_t code_mode, std::span<const std::string> codes_in_use);

// The name a copied image gets beside the copy's media file: the media file's folder (up to
// its last "\" or "/"), "Metadata\", the base and the image's extension (from the last "."
// of its last path component). D:\Media\song.mp3, METADATA\77.jpg, 4F2A →
// D:\Media\Metadata\4F2A.jpg.
std::string metadata_image_name(std::string_view media_path, std::string_view image_name, std::string_view base);

}  // namespace nuv::catalog::send
