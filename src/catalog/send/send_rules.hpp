#pragma once
// What moves with an element sent to another channel, and how its copy is named there:
// which tables an element of a table may go to, what each table is called in the send's
// texts, which column names a record, which detail tables travel with it, and the copy's
// execution mode, code, name and image name. Pure functions of table names and texts.
//
// Table names are the bare catalog names (songs, clips, ...), compared byte for byte: only
// the lower-case spellings match, so callers pass lower-case names. An unknown table gives
// the empty text, none, an empty list, false, or the mode unchanged: nothing here fails.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace nuv::catalog::send {

// A detail table whose rows belong to a sent record: the rows whose `column` holds the
// record's ID travel with it when it goes to the same table of another channel.
struct SendRule {
    std::string_view table;   // without prefix
    std::string_view column;  // holds the owning record's ID

    friend bool operator==(const SendRule&, const SendRule&) = default;
};

// The Italian name of the table in the send's option lists and notes ("Canzoni", "Voice
// over"...); empty for tables that cannot be sent.
std::string_view table_display_name(std::string_view table);

// The column that holds a record's name: Description for rules, filters and compositions,
// Name for automation; none for the others, whose callers use Title.
std::optional<std::string_view> name_column_of_table(std::string_view table);

// The tables an element of the table may be copied into, the table itself first; none for a
// table that cannot be sent. The five media tables take each other's elements.
std::optional<std::span<const std::string_view>> compatible_tables(std::string_view table);

// The detail tables that travel with a record of the table, in the order they are copied.
std::span<const SendRule> rules_for_table(std::string_view table);

// Whether the table's records may own timeline events (every table but rules, shows,
// filters and compositions).
bool has_events(std::string_view table);
// Whether a copy into the table may take its media file into the target channel's media
// source (songs, clips, voiceover, dcp).
bool has_media_file(std::string_view table);
// Whether copies in the table keep the link to their source record (ID_Parent), by which
// the copies already sent are found.
bool keeps_copy_links(std::string_view table);

// The execution mode a copy gets in the target table from its source's mode: songs and
// commercials play plainly (0), a voice-over plays over what runs (5, or 6 when it was),
// an announce never plays over (1 in place of 5 or 6); other tables keep the mode.
std::int64_t execution_mode_for_table(std::string_view target_table, std::int64_t mode);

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
