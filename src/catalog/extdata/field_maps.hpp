#pragma once
// The files of the external-data import: the record files of an older archive, one song or
// clip each, written as fields "[NAME]text" one after another; the field maps of the
// definition file "ImportDAT.txt", which tell which catalog column takes which field of a
// record (or a literal "#text"), with the archive's own maps when a channel has no such
// file; the code and map prefix a clip record carries in its file name; the completion of a
// map with the columns every import sets; and the song lines of the music scheduler's
// "MMSONG.TXT". Pure text work; the files are read and decoded by the caller
// (domain::decode_text_file).

#include "catalog/elements/element_records.hpp"
#include "catalog/extdata/external_records.hpp"
#include "config/ini_doc.hpp"
#include "domain/date_time.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nuv::catalog::extdata {

// One column of a field map and where its text comes from: the empty source gives the empty
// text, "#text" the literal text, "?#?#?" (clip maps) the clip's group once expand_now has
// run, any other source the record's field of that name (ASCII case folded).
struct FieldMapEntry {
    std::string column;
    std::string source;

    friend bool operator==(const FieldMapEntry&, const FieldMapEntry&) = default;
};

// In order: of two entries for one column the first one that gives a value wins.
using FieldMap = std::vector<FieldMapEntry>;

// A map and whether the definition file gave it (a section with at least one entry).
struct ArchiveFieldMap {
    FieldMap map;
    bool from_file = false;
};

// What expand_now writes into a map for one record.
struct ExternalRowContext {
    std::string channel;       // the element's channel
    std::string code;
    std::string group;         // a clip's prefix, its GroupName
    std::string universal_id;  // the ID_UNIVERSAL of a new element
    std::int64_t track = 0;
    domain::DateTime now;      // the local time at which the import started
};

// A clip file's stem split into the prefix that may choose its own map and its code.
struct ClipCode {
    std::string prefix;
    std::string code;

    friend bool operator==(const ClipCode&, const ClipCode&) = default;
};

// One song line of the music scheduler: its code and the values of the songs' columns it
// sets, each column once, named as the table spells it.
struct MusicMasterLine {
    std::string code;
    std::vector<FieldValue> values;

    friend bool operator==(const MusicMasterLine&, const MusicMasterLine&) = default;
};

// The position just after "[NAME]" of the first occurrence of the field in the record (ASCII
// case folded); none when the record lacks it.
std::optional<std::size_t> section_start(std::string_view record, std::string_view field);

// The field's text as written, up to the "[" that opens the next field: a "]" inside the text
// lets one later "[" pass, so "[A]x]y[z[B]" gives A the text "x]y[z". Empty for an empty name,
// a missing field or a field followed at once by "[".
std::string section_text(std::string_view record, std::string_view field);

// The map of a section ("Song INS", "Clip UPD", "Promo INS"...). With a definition document:
// its first section of that name (ASCII case folded), key = column and value = source, a
// repeated column taken once, first; a missing or empty section gives an empty map. Without
// a document: the archive's defaults, the song map for "SONG INS" and "SONG UPD" (any case)
// and the clip map for every other name. A radio channel keeps the media file in Filename,
// the others in Fileaudio: `radio` decides which of the two takes the file's field.
ArchiveFieldMap archive_field_map(const config::IniDoc* document, std::string_view section, bool radio);

// The map of the section "{prefix} {operation}" when the document gives it one; none for an
// empty prefix or a section that is missing or empty (the clip kind's own map applies).
std::optional<FieldMap> prefix_field_map(const config::IniDoc* document, std::string_view prefix,
                                         std::string_view operation, bool radio);

// The source of the column's first entry in the first map, else in the second; empty when
// neither maps it.
std::string source_of(const FieldMap& first, const FieldMap& second, std::string_view column);

// A clip file's stem "PREFIX-CODE": the prefix is the text before the first "-" (none when
// there is no "-" or it comes first). With `strip` (the maps name a source for Code) the code
// is the text after that "-"; without it, and when nothing follows the "-", the whole stem.
ClipCode split_code(std::string_view stem, bool strip);

// The map completed for one record. An insert puts ID_UNIVERSAL, Track (songs), Code and
// Channel in front (the first three only when the map lacks them; Channel always, so that it
// wins) and a CreationDate ("#NOW" becomes the start time; one is appended when missing); an
// update appends ModifyDate when missing; both append ImportDate when missing. In a clip map
// a GroupName of "?#?#?" takes the group and an empty Code source the code.
FieldMap expand_now(const FieldMap& map, bool clip, bool insert, const ExternalRowContext& context);

// A line "Code=1234~Title=Hello~Year=1999": pieces split at "~", each a name and a value at
// its first "="; "Code" (any case) gives the code, the other names columns of the songs
// table whose values are converted by their kinds ("now" is `now`). Unknown columns and
// values that do not convert are dropped; the last piece of a column wins and takes its
// place. None when the line gives no code or an empty one.
std::optional<MusicMasterLine> read_musicmaster_line(std::string_view line, std::span<const TableColumn> columns,
                                                     const domain::DateTime& now);

}  // namespace nuv::catalog::extdata
