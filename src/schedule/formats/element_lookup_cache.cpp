/*
 * Answers catalog lookups for the playlist file readers in two ways. The cache keeps one entry per
 * exact code and table and hands back the entry's place, so a repeated question does not reach the
 * catalog again. FoundRows takes the rows of one lookup and searches them through hash indexes,
 * each built by its first search with the key its with_ method supplies. Both hold rows as shared
 * immutable objects.
 */
#include "schedule/formats/element_lookup_cache.hpp"

#include "catalog/tables/row_readers.hpp"
#include "domain/text.hpp"

#include <fmt/format.h>

#include <utility>

namespace nuv::schedule {
namespace element_lookup_cache {
namespace {

// Each map is moved into its own shared object, so no cell text is copied, and the order of the
// rows is kept.
std::vector<SharedRow> shared_rows(std::vector<RowMap> rows) {
    std::vector<SharedRow> shared;
    shared.reserve(rows.size());
    for (RowMap& row : rows) shared.push_back(std::make_shared<const RowMap>(std::move(row)));
    return shared;
}

// A code and a track as one key; the separator is no character of a code.
std::string code_and_track_key(std::string_view code, std::uint64_t track) {
    // Without a separator, code "A1" with track 2 and code "A" with track 12 would both give
    // "a12".
    return fmt::format("{}\n{}", domain::ascii_lower(code), track);
}

}  // namespace
}  // namespace element_lookup_cache

std::size_t cached_element_lookup(ElementLookupCache& cache, const ElementRowsLookup& lookup, std::string_view code,
                                  std::string_view second, std::string_view table) {
    // With an empty table, code "abc" and second "ABC" are searched, asked for and stored under
    // "JINGLE"; a table that is given is used unchanged.
    const std::string_view key_table = table.empty() && domain::equals_ascii_ci(code, second) ? "JINGLE" : table;
    for (std::size_t place = 0; place < cache.entries.size(); ++place) {
        const auto& entry = cache.entries[place];
        if (entry.code == code && entry.table == key_table) return place;
    }
    // The lookup runs before the entry is added, so one that throws leaves the cache as it was. An
    // empty result is stored too and is not asked for again.
    cache.entries.push_back({std::string(code), std::string(key_table),
                             element_lookup_cache::shared_rows(lookup ? lookup(code, key_table) : std::vector<RowMap>{}),
                             -1});
    // A place stays valid when a later push_back reallocates the entries, which a pointer or
    // reference would not.
    return cache.entries.size() - 1;
}

std::optional<RowMap> find_row_by_code(const std::vector<RowMap>& rows, std::string_view code) {
    for (const auto& row : rows) {
        const auto cell = row.find("code");
        const std::string_view row_code = cell == row.end() ? std::string_view() : std::string_view(cell->second);
        if (domain::equals_ascii_ci(row_code, code)) return row;
    }
    return std::nullopt;
}

FoundRows::FoundRows(std::vector<RowMap> rows) : rows_(element_lookup_cache::shared_rows(std::move(rows))) {}

// Fills the caller's index on the first call and reuses it afterwards, so a given index must
// always come with the same key function. The index is written from const methods without a lock,
// so threads must not search one object at the same time. The pointer returned refers into rows_
// and lives no longer than this object.
const SharedRow* FoundRows::first(std::optional<Index>& index,
                                  const std::function<std::optional<std::string>(const RowMap&)>& key,
                                  const std::string& wanted) const {
    if (!index) {
        index.emplace();
        index->reserve(rows_.size());
        // emplace keeps the entry already there, so among rows with equal keys the earliest wins.
        // A key of nullopt leaves the row out of this index.
        for (std::size_t at = 0; at < rows_.size(); ++at)
            if (std::optional<std::string> row_key = key(*rows_[at])) index->emplace(std::move(*row_key), at);
    }
    const auto found = index->find(wanted);
    return found == index->end() ? nullptr : &rows_[found->second];
}

const SharedRow* FoundRows::with_exact_code(std::string_view code) const {
    return first(
        exact_codes_,
        [](const RowMap& row) -> std::optional<std::string> {
            const auto cell = row.find("code");
            if (cell == row.end()) return std::nullopt;
            return cell->second;
        },
        std::string(code));
}

const SharedRow* FoundRows::with_code(std::string_view code) const {
    return first(
        codes_, [](const RowMap& row) { return domain::ascii_lower(catalog::row_text(row, "code")); },
        domain::ascii_lower(code));
}

const SharedRow* FoundRows::with_code_and_track(std::string_view code, std::uint64_t track) const {
    return first(
        codes_and_tracks_,
        [](const RowMap& row) -> std::optional<std::string> {
            const std::int64_t row_track = catalog::row_int(row, "track");
            // A negative track would turn into a huge unsigned number in the cast, -1 into
            // 18446744073709551615, and could then match a track asked for.
            if (row_track < 0) return std::nullopt;
            return element_lookup_cache::code_and_track_key(catalog::row_text(row, "code"),
                                                            static_cast<std::uint64_t>(row_track));
        },
        element_lookup_cache::code_and_track_key(code, track));
}

const SharedRow* FoundRows::with_title(std::string_view title) const {
    return first(
        titles_, [](const RowMap& row) { return domain::ascii_lower(catalog::row_text(row, "title")); },
        domain::ascii_lower(title));
}

const SharedRow* FoundRows::with_code_track(std::string_view code_track) const {
    return first(
        code_tracks_,
        [](const RowMap& row) {
            // A row with code "AB" and track 7 is indexed as "ab-7".
            return domain::ascii_lower(
                fmt::format("{}-{}", catalog::row_text(row, "code"), catalog::row_int(row, "track")));
        },
        domain::ascii_lower(code_track));
}

}  // namespace nuv::schedule
