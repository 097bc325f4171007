#include "schedule/formats/element_fields.hpp"

#include "catalog/tables/row_readers.hpp"
#include "catalog/tables/row_table.hpp"
#include "catalog/tables/table_traits.hpp"
#include "domain/text.hpp"

#include <charconv>
#include <cstdint>
#include <string>
#include <system_error>

namespace nuv::schedule::exports {

using catalog::row_int;
using catalog::row_text;

namespace element_fields {
namespace {

// Which of the two rows a key reads.
enum class From : std::uint8_t {
    Media,     // the row with the file and its timing (the segment of a program)
    Parent,    // the row with the descriptive fields (the program of a segment)
    Validity,  // the media row of an element, the parent of a segment
};

// How a key's value is made.
enum class Rule : std::uint8_t {
    AsIs,
    ZeroEmpty,       // "0" becomes empty
    UserMark,        // the row's own mark once the user changed it, else the column; "0" empty
    Flag,            // "1" when the column read as an integer is not 0, else empty
    Segment,         // the media row's "segment", in segment mode only
    FileName,        // the override when given and not empty, else the column
    DateModified,    // the column, when set, for the tables whose rows carry a modification date
    Numbered,        // the column and the key followed by 1 ... `count`, as is
    Copyright,       // "copyr1" ... "copyr10", see copyright()
    TimeExtension,   // zero empty, only when asked for
    ValidityRange,   // "from to" of the parent's validity dates
    FrameRate,       // the text when it is a number other than 0, else empty
};

struct FieldKey {
    std::string_view key;
    From from;
    Rule rule;
    std::string_view column = {};  // the key itself when empty
    int count = 0;                 // Numbered: how many keys
};

// The keys in the order the playout system's reader expects them.
constexpr FieldKey field_keys[] = {
    {"channel", From::Parent, Rule::AsIs},
    {"segment", From::Media, Rule::Segment},
    {"filename", From::Media, Rule::FileName},
    {"fileaudio", From::Media, Rule::AsIs},
    {"radiofileaudio", From::Media, Rule::AsIs},
    {"image", From::Media, Rule::AsIs},
    {"markin", From::Media, Rule::UserMark},
    {"markout", From::Media, Rule::UserMark},
    {"duration", From::Media, Rule::ZeroEmpty},
    {"mixin", From::Parent, Rule::UserMark},
    {"mixout", From::Parent, Rule::UserMark},
    {"artist", From::Parent, Rule::AsIs},
    {"title", From::Media, Rule::AsIs},
    {"intro", From::Media, Rule::UserMark},
    {"outtro", From::Parent, Rule::UserMark},
    {"refrainin", From::Parent, Rule::UserMark},
    {"refrainout", From::Parent, Rule::UserMark},
    {"fadeinoffset", From::Parent, Rule::UserMark},
    {"fadeoutoffset", From::Parent, Rule::UserMark},
    {"cropl", From::Parent, Rule::ZeroEmpty},
    {"cropt", From::Parent, Rule::ZeroEmpty},
    {"cropr", From::Parent, Rule::ZeroEmpty},
    {"cropb", From::Parent, Rule::ZeroEmpty},
    {"volume", From::Media, Rule::UserMark},
    {"source", From::Parent, Rule::AsIs},
    {"category", From::Parent, Rule::AsIs},
    {"groupname", From::Parent, Rule::AsIs},
    {"note", From::Parent, Rule::AsIs},
    {"forcefield", From::Media, Rule::AsIs},
    {"keepaspect", From::Media, Rule::AsIs},
    {"ignoremark", From::Media, Rule::ZeroEmpty},
    {"mediaexist", From::Media, Rule::Flag},
    {"ignored_unimportant_rules", From::Media, Rule::Flag, "ignoredunimportantrules"},
    {"default_automation", From::Media, Rule::ZeroEmpty, "id_automationdefault"},
    {"months", From::Validity, Rule::AsIs, "validmonths"},
    {"hours", From::Validity, Rule::Numbered, "validhoursweekly", 7},
    {"datemodified", From::Parent, Rule::DateModified, "modifydate"},
    {"executionmode", From::Media, Rule::UserMark},
    {"audiochannel", From::Media, Rule::AsIs},
    {"audioprofile", From::Media, Rule::ZeroEmpty},
    {"copyr", From::Media, Rule::Copyright},
    {"string", From::Parent, Rule::Numbered, "string", 20},
    {"timeextension", From::Media, Rule::TimeExtension},
    {"album", From::Parent, Rule::AsIs},
    {"label", From::Parent, Rule::AsIs},
    {"composer", From::Parent, Rule::AsIs},
    {"year", From::Parent, Rule::AsIs},
    {"code", From::Parent, Rule::AsIs},
    {"track", From::Parent, Rule::ZeroEmpty},
    {"soundcode", From::Parent, Rule::AsIs},
    {"country", From::Parent, Rule::AsIs},
    {"bpm", From::Parent, Rule::ZeroEmpty},
    {"layer", From::Parent, Rule::ZeroEmpty},
    {"mood", From::Parent, Rule::ZeroEmpty},
    {"voice", From::Parent, Rule::AsIs},
    {"energy", From::Parent, Rule::ZeroEmpty},
    {"texturein", From::Parent, Rule::ZeroEmpty},
    {"textureout", From::Parent, Rule::ZeroEmpty},
    {"content", From::Media, Rule::AsIs},
    {"validityrange", From::Parent, Rule::ValidityRange},
    {"videofps", From::Media, Rule::FrameRate},
    {"videoaspectratio", From::Media, Rule::AsIs},
    {"videowidth", From::Media, Rule::ZeroEmpty},
    {"videoheight", From::Media, Rule::ZeroEmpty},
    {"shortmarkfadeinoffset", From::Parent, Rule::UserMark},
    {"shortmarkfadeoutoffset", From::Parent, Rule::UserMark},
    {"shortmarkmixin", From::Parent, Rule::UserMark},
    {"shortmarkmixout", From::Parent, Rule::UserMark},
    {"refrainfadeinoffset", From::Parent, Rule::UserMark},
    {"refrainfadeoutoffset", From::Parent, Rule::UserMark},
    {"refrainmixin", From::Parent, Rule::UserMark},
    {"refrainmixout", From::Parent, Rule::UserMark},
};

std::string zero_empty(std::string text) { return text == "0" ? std::string() : text; }

std::int64_t own_mark(const catalog::MarkFields& marks, std::string_view column) {
    for (const catalog::MarkColumn& mark : catalog::mark_columns)
        if (mark.column == column) return marks.*mark.member;
    return 0;
}

// The tables whose rows the playout shows with their catalog modification date.
bool carries_modification_date(const catalog::RowTable& table) {
    return table.table() && catalog::has_media_file(*table.table());
}

// The n-th copyright text (n from 1): the media row's; a segment's empty one (or a "0" among
// the numeric 2 to 4) is its parent's, and what is still missing the show's, when there is one.
std::string copyright(int n, const catalog::RowMap& parent, const catalog::RowMap& media, ElementFieldMode mode,
                      const catalog::RowMap* show) {
    const std::string column = "copyr" + std::to_string(n);
    const bool numeric = n >= 2 && n <= 4;
    const auto unset = [&](const std::string& value) { return value.empty() || (numeric && value == "0"); };
    std::string value = row_text(media, column);
    if (mode == ElementFieldMode::Segment && unset(value)) value = row_text(parent, column);
    if (show != nullptr && unset(value)) value = row_text(*show, column);
    if (numeric && value == "0") return {};
    return value;
}

std::string validity_range(const catalog::RowMap& parent) {
    std::string from = row_text(parent, "validityfrom");
    std::string to = row_text(parent, "validityto");
    if (from.empty() && to.empty()) return {};
    return (from.empty() ? "19900101" : from) + " " + (to.empty() ? "20801231" : to);
}

// A decimal number with an optional sign, fraction and exponent, or the words for infinity
// and not-a-number in any letter case; the playout takes the rate only when it is not 0. A
// number too large or too small for a double is not 0 either.
bool is_nonzero_number(std::string_view text) {
    text = domain::trim_white_space(text);
    // from_chars takes a "-" but no "+"; one sign only.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && (text.front() == '-' || text.front() == '+')) return false;
    }
    if (text.empty()) return false;
    // from_chars reads hexadecimal digits only when asked for them, so this is decimal.
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (end != text.data() + text.size()) return false;
    if (error == std::errc::result_out_of_range) return true;
    return error == std::errc() && value != 0;
}

}  // namespace
}  // namespace element_fields

void write_element_fields(config::SettingsSection& section, std::string_view table, const catalog::RowMap& parent,
                          const catalog::RowMap& media, ElementFieldMode mode, const catalog::MarkFields& marks,
                          bool marks_by_user, const ElementFieldExtras& extras) {
    // Named one by one: the folder compiles as one unit, where other files have helpers of
    // the same names.
    using element_fields::copyright;
    using element_fields::FieldKey;
    using element_fields::From;
    using element_fields::is_nonzero_number;
    using element_fields::own_mark;
    using element_fields::Rule;
    using element_fields::zero_empty;
    using element_fields::carries_modification_date;
    using element_fields::validity_range;
    const bool segment = mode == ElementFieldMode::Segment;
    for (const FieldKey& field : element_fields::field_keys) {
        const catalog::RowMap& row =
            field.from == From::Parent || (field.from == From::Validity && segment) ? parent : media;
        const std::string_view column = field.column.empty() ? field.key : field.column;
        switch (field.rule) {
        case Rule::AsIs:
            section.set(field.key, row_text(row, column));
            break;
        case Rule::ZeroEmpty:
            section.set(field.key, zero_empty(row_text(row, column)));
            break;
        case Rule::UserMark:
            section.set(field.key, zero_empty(marks_by_user ? std::to_string(own_mark(marks, column))
                                                            : row_text(row, column)));
            break;
        case Rule::Flag:
            section.set(field.key, row_int(row, column) != 0 ? "1" : "");
            break;
        case Rule::Segment:
            if (segment) section.set(field.key, row_text(row, column));
            break;
        case Rule::FileName:
            section.set(field.key, extras.file_name && !extras.file_name->empty() ? std::string(*extras.file_name)
                                                                                  : row_text(row, column));
            break;
        case Rule::DateModified:
            if (std::string date = row_text(row, column); !date.empty() && carries_modification_date(table))
                section.set(field.key, std::move(date));
            break;
        case Rule::Numbered:
            for (int n = 1; n <= field.count; ++n)
                section.set(std::string(field.key) + std::to_string(n),
                            row_text(row, std::string(column) + std::to_string(n)));
            break;
        case Rule::Copyright:
            for (int n = 1; n <= 10; ++n)
                section.set(std::string(field.key) + std::to_string(n), copyright(n, parent, media, mode, extras.show));
            break;
        case Rule::TimeExtension:
            if (extras.time_extension) section.set(field.key, zero_empty(row_text(row, column)));
            break;
        case Rule::ValidityRange:
            section.set(field.key, validity_range(row));
            break;
        case Rule::FrameRate: {
            std::string rate = row_text(row, column);
            section.set(field.key, is_nonzero_number(rate) ? std::move(rate) : std::string());
            break;
        }
        }
    }
}

}  // namespace nuv::schedule::exports
