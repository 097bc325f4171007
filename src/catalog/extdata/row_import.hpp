#pragma once
// One record of the external-data import turned into column values through its completed
// field map (expand_now): each entry finds its text (a literal, or the record's field with
// the archive's own conversions: months and hours masks, times in seconds, the insertion
// date, the national and hidden flags), a song's artist list, the translation of incoming
// values by the definition file's "Song Category"-like sections, and the conversion of a text
// to a typed value by the column's kind. Problems become messages; nothing fails.

#include "catalog/elements/element_records.hpp"
#include "catalog/extdata/external_records.hpp"
#include "catalog/extdata/field_maps.hpp"
#include "config/ini_doc.hpp"
#include "domain/date_time.hpp"
#include "domain/result.hpp"
#include "domain/value.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nuv::catalog::extdata {

// The values of one record: at most one per column (named as the table spells it), the
// messages of the fields that did not convert, and a song's artists after the first when the
// map fills an artist column.
struct ExternalRowValues {
    std::vector<FieldValue> values;
    std::vector<std::string> messages;
    std::optional<std::vector<std::string>> artists;

    friend bool operator==(const ExternalRowValues&, const ExternalRowValues&) = default;
};

// The record's values through the map. A field the record lacks leaves its column alone; a
// column the table lacks is dropped; `artist_columns` are the names under which a song map
// fills the artist list ("songs_artist" and its SQL name). `now` is the import's start time.
ExternalRowValues import_rows(bool clip, const config::IniDoc* document, std::string_view record, const FieldMap& map,
                              std::span<const TableColumn> columns, std::span<const std::string> artist_columns,
                              const domain::DateTime& now);

// The text as a value of a column of that kind; a date-time that reads in none of the
// accepted forms fails with "{text} non è una data". "now" (any case) is `now`.
Result<domain::Value, std::string> convert_value(ColumnKind kind, std::string_view text, const domain::DateTime& now);

// A mask of the archive ("AAXXA…": A or 1 for a set bit, X or anything else clear): character
// i sets bit first_bit + i; only the first `length` characters count, and the ones a shorter
// text lacks count as set.
std::uint64_t read_mask(std::string_view text, std::size_t length, unsigned first_bit);

}  // namespace nuv::catalog::extdata
