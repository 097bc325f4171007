/*
 * Turns one catalog row into one line of export text, following entries read from an INI document.
 * The definition and the filters both come from sections named by export_kind_words and pass
 * through first_pairs, so a repeated key counts once in either. write_export_rows then asks
 * field_text about each entry and gets a text, an empty text or nothing, and only the last drops
 * the entry's prefix. Nothing is kept between calls, and a filter entry that cannot be used
 * becomes a message while the remaining entries are still read.
 */
#include "catalog/extdata/export_defs.hpp"

#include "catalog/elements/media_paths.hpp"
#include "catalog/extdata/row_import.hpp"
#include "db/row_values.hpp"
#include "domain/saturating.hpp"
#include "domain/text.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace nuv::catalog::extdata {

namespace export_defs {
namespace {

// The words are given by position. Four of the five are string views, so two of them swapped would
// still compile.
constexpr ExportKindWords kSongWords{"songs", "Song", "FilterSong", "Song", "Canzoni"};
constexpr ExportKindWords kClipWords{"clips", "Clip", "FilterClip", "Clip", "Clip"};

// The section's pairs in order, a key met before (ASCII case folded) left out.
std::vector<std::pair<std::string, std::string>> first_pairs(const config::IniDoc& document, std::string_view name) {
    std::vector<std::pair<std::string, std::string>> pairs;
    const config::SettingsSection* section = config::first_section(document.sections, name);
    if (!section) return pairs;
    for (const auto& [key, value] : section->pairs()) {
        // A name of its own for the key: clang's lambdas take no structured binding.
        const auto& named = key;
        // The first spelling and its value stay: "Title" followed by "TITLE" leaves only the
        // "Title" pair.
        const bool repeated = std::any_of(pairs.begin(), pairs.end(), [&](const auto& earlier) {
            return domain::equals_ascii_ci(earlier.first, named);
        });
        if (!repeated) pairs.emplace_back(key, value);
    }
    return pairs;
}

// Only the asked name is lowered, so the row's keys must be lower case already. The pointer is
// into the row. Null means that the row lacks the column, which is not the same as a column
// holding Null.
const domain::Value* find_value(const ColumnValues& row, std::string_view column) {
    const auto found = row.find(domain::ascii_lower(column));
    return found == row.end() ? nullptr : &found->second;
}

// The difference of two marks, 0 when negative; none when either is missing.
std::optional<std::string> mark_span(const ColumnValues& row, std::string_view to, std::string_view from) {
    const auto end = row_integer(row, to);
    const auto start = row_integer(row, from);
    // A Null mark counts as missing too. Marks 185000 and 1500 give "183500"; an end of 1000 with
    // a start of 1500 gives "0".
    if (!end || !start) return std::nullopt;
    return std::to_string(std::max<std::int64_t>(0, domain::sat_sub(*end, *start)));
}

// The field text of one definition entry; none when the entry is dropped.
std::optional<std::string> field_text(const ColumnValues& row, std::string_view key, const SourceFolders& folders) {
    const std::string lower = domain::ascii_lower(key);
    if (lower == "image" || lower == "filename" || lower == "fileaudio" || lower == "radiofileaudio") {
        const domain::Value* file = find_value(row, lower);
        // Only a missing column drops the entry. A Null file goes on as an empty text, so its
        // prefix is written.
        if (!file) return std::nullopt;
        const domain::Value* source = find_value(row, "source");
        // Folders are keyed by text, so an integer source 3 is looked up as "3". A missing or Null
        // source looks up the empty text. With no folder found, the file's text is written
        // unresolved.
        const auto folder = folders.find(source ? export_text(*source) : std::string());
        if (folder == folders.end()) return export_text(*file);
        return resolve_root_path(export_text(*file), folder->second);
    }
    if (lower == "runtime") return mark_span(row, "markout", "markin");
    if (lower == "runtimeintro") return mark_span(row, "intro", "markin");
    if (lower == "validmonths") {
        const auto months = row_integer(row, lower);
        if (!months) return std::nullopt;
        // Bit 0 is skipped: the twelve characters stand for bits 1 to 12, so 6 gives
        // "110000000000".
        return bit_string(*months, 12, 1);
    }
    // The name has 16 characters plus one for its suffix. The suffix itself is not tested here;
    // the row must have the column, or the entry is dropped.
    if (lower.size() == 17 && lower.starts_with("validhoursweekly")) {
        const auto hours = row_integer(row, lower);
        if (!hours) return std::nullopt;
        // Unlike the months, these bits start at 0: 5 gives "101" and then 21 zeros.
        return bit_string(*hours, 24, 0);
    }
    // A missing ordinary column gives an empty text and not nullopt, since write_export_rows would
    // take nullopt as the order to leave out the prefix.
    const domain::Value* value = find_value(row, lower);
    return value ? export_text(*value) : std::string();
}

}  // namespace

}  // namespace export_defs

const ExportKindWords& export_kind_words(ExportKind kind) {
    return kind == ExportKind::Song ? export_defs::kSongWords : export_defs::kClipWords;
}

ExportDefinition read_export_definition(const config::IniDoc& document, ExportKind kind) {
    ExportDefinition definition;
    // The pairs are a temporary that lives until the loop ends, so their strings can be moved out.
    for (auto& [key, prefix] : export_defs::first_pairs(document, export_kind_words(kind).section))
        definition.push_back({std::move(key), std::move(prefix)});
    return definition;
}

ExportFilters read_export_filters(const config::IniDoc& document, ExportKind kind,
                                  std::span<const TableColumn> columns, const domain::DateTime& now) {
    const std::string_view section = export_kind_words(kind).filter_section;
    ExportFilters result;
    // The entry names only tell entries apart, but they must differ: "A=Category,Pop" and
    // "B=Category,Rock" give two values, while a second "A" would be left out by first_pairs.
    for (const auto& [key, value] : export_defs::first_pairs(document, section)) {
        // Only the first comma separates, so a value may hold more of them: "Title,One, two" gives
        // the value "One, two".
        const std::size_t comma = value.find(',');
        if (comma == std::string::npos) {
            result.messages.push_back(
                fmt::format("[{}] {}={}: manca la virgola tra colonna e valore", section, key, value));
            continue;
        }
        const std::string_view name = std::string_view(value).substr(0, comma);
        const auto column = std::find_if(columns.begin(), columns.end(), [&](const TableColumn& candidate) {
            return domain::equals_ascii_ci(candidate.name, name);
        });
        if (column == columns.end()) {
            result.messages.push_back(fmt::format("[{}] {}: la tabella non ha la colonna {}", section, key, name));
            continue;
        }
        auto converted = convert_value(column->kind, std::string_view(value).substr(comma + 1), now);
        if (!converted) {
            result.messages.push_back(fmt::format("[{}] {}: {}", section, key, converted.error()));
            continue;
        }
        // The exact comparison is enough because filters store the table's spelling, whatever case
        // the entry used.
        auto filter = std::find_if(result.filters.begin(), result.filters.end(),
                                   [&](const ExportFilter& existing) { return existing.column == column->name; });
        // Inserting may move the vector's elements, so the iterator is taken again from insert
        // before it is used.
        if (filter == result.filters.end()) filter = result.filters.insert(filter, ExportFilter{column->name, {}});
        filter->values.push_back(std::move(converted).value());
    }
    return result;
}

std::string write_export_rows(const ColumnValues& row, const ExportDefinition& definition,
                              const SourceFolders& source_folders) {
    std::string line;
    for (const ExportEntry& entry : definition) {
        const std::optional<std::string> text = export_defs::field_text(row, entry.key, source_folders);
        if (!text) continue;
        // Any separator has to be part of a prefix: prefixes "T:" and " Y:" with the texts "Hello"
        // and "1999" give "T:Hello Y:1999".
        line.append(entry.prefix).append(*text);
    }
    return line;
}

std::string export_text(const domain::Value& value) {
    using Kind = domain::Value::Kind;
    // Each case reads the value through the accessor of its own kind, which is why the results are
    // dereferenced without a test. The return after the switch serves a kind that no case names.
    switch (value.kind()) {
    case Kind::Null: return {};
    case Kind::Bool: return *value.if_bool() ? "True" : "False";
    case Kind::Int: return std::to_string(*value.if_int());
    case Kind::Float: {
        std::string text = domain::format_f64(*value.if_float());
        // The comma is put in after formatting, so 1.5 becomes "1,5".
        std::replace(text.begin(), text.end(), '.', ',');
        return text;
    }
    case Kind::DateTime: return domain::format_date_time(*value.if_date_time());
    case Kind::Text: return *value.if_text();
    }
    return {};
}

std::optional<std::int64_t> row_integer(const ColumnValues& row, std::string_view column) {
    const domain::Value* value = export_defs::find_value(row, column);
    if (!value || value->is_null()) return std::nullopt;
    return value->as_i64();
}

// The lowest bit is written first, the reverse of the usual binary notation. The number is made
// unsigned so that a negative one is read as its plain bit pattern: -1 gives only "1" up to bit
// 63.
std::string bit_string(std::int64_t number, unsigned count, unsigned first_bit) {
    const auto bits = static_cast<std::uint64_t>(number);
    std::string text;
    for (unsigned n = 0; n < count; ++n) {
        const unsigned bit = first_bit + n;
        // The range test must come before the shift, because shifting a 64-bit number by 64 or
        // more is undefined. Bits past 63 are written as "0".
        text += bit < 64 && ((bits >> bit) & 1) != 0 ? '1' : '0';
    }
    return text;
}

std::string export_time_key(std::string_view acronym) { return acronym.empty() ? "CMN" : std::string(acronym); }

std::optional<domain::DateTime> parse_export_time(std::string_view text) {
    return db::parse_sql_datetime(domain::trim_white_space(text));
}

}  // namespace nuv::catalog::extdata
