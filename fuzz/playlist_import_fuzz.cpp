// Arbitrary bytes as an automation playlist file, read by the reader of each of the six import
// kinds into a small day, with a catalog in memory that finds every code it is asked for (or
// fails when the input says so). Besides the sanitizers, it checks what the schedule import
// relies on: a failed lookup or a refused import leaves the day exactly as given; no import
// leaves the day more rows than the bound on a day's rows (taken small from the input's last
// byte, so that short inputs reach it: 1 to 128 rows) unless the day had more already; the rows
// the day kept keep their row ids and keys, new rows come without them; and a COMPLETE import
// loses no row it read (the day gains every built row that no locked hour cancelled).

#include "domain/text.hpp"
#include "schedule/plimport/import_entries.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace nuv;
using namespace nuv::schedule;
using namespace nuv::schedule::plimport;
using nuv::catalog::DailyRow;

constexpr std::int64_t kHour = 3'600'000;

// The engine hands the readers valid UTF-8 files unchanged and reads any other as ISO-8859-1.
std::string decoded(std::string_view bytes) {
    if (domain::is_valid_utf8(bytes)) return std::string(bytes);
    std::string out;
    for (const char c : bytes) domain::append_utf8(static_cast<unsigned char>(c), out);
    return out;
}

catalog::RowMap element(std::string_view key, std::string_view category, int n) {
    return {{"id", std::to_string(n)},       {"code", std::string(key)}, {"title", std::string(key)},
            {"category", std::string(category)}, {"track", "1"},         {"duration", "180000"}};
}

PlaylistElementLookup lookup(bool fail) {
    PlaylistElementLookup out;
    out.find_by_keys = [fail](std::string_view, const ElementKeyLists& keys,
                              bool) -> catalog::CatalogResult<std::vector<catalog::RowMap>> {
        if (fail) return Failure{catalog::CatalogError::database("gone")};
        std::vector<catalog::RowMap> rows;
        int n = 1;
        for (const auto* list : {&keys.codes, &keys.code_tracks, &keys.titles})
            for (const std::string& key : *list) rows.push_back(element(key, "ROCK", n++));
        return rows;
    };
    out.rows_in_category = [fail](std::string_view,
                                  std::string_view category) -> catalog::CatalogResult<std::vector<catalog::RowMap>> {
        if (fail) return Failure{catalog::CatalogError::database("gone")};
        return std::vector<catalog::RowMap>{element("C1", category, 1), element("C2", category, 2)};
    };
    return out;
}

DailyRow day_row(std::int64_t clock, std::string title, std::uint64_t row_id, bool by_user) {
    DailyRow row;
    row.table_element = "NOTE";
    row.title = std::move(title);
    row.clock_begin_hour = clock;
    row.row_id = row_id;
    row.key = "k" + std::to_string(row_id);
    row.modified_by_user = by_user;
    return row;
}

[[noreturn]] void fail_with(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::uint8_t flags = data[0];
    const std::string text = decoded(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));

    PlaylistImportOptions options;
    options.kind = static_cast<PlaylistImportKind>(flags % 6);
    options.stopset = (flags & 0x08) != 0;
    options.timeset = (flags & 0x10) != 0;
    options.stopset_from = -300'000;
    options.stopset_to = 30'000;
    options.max_rows = 1 + data[size - 1] % 128;
    const bool add = (flags & 0x20) != 0;
    const bool lookup_fails = (flags & 0x40) != 0;
    const std::int64_t allowed[] = {10 * kHour};
    const std::span<const std::int64_t> allowed_hours =
        (flags & 0x80) != 0 ? std::span<const std::int64_t>(allowed) : std::span<const std::int64_t>();

    const std::vector<DailyRow> given = {
        day_row(9 * kHour, "nine", 1, false),          day_row(10 * kHour, "*EXTERNAL SONG*", 2, true),
        day_row(10 * kHour, "*EXTERNAL CLIP*", 3, false), day_row(11 * kHour, "*EXTERNAL SONG*", 4, false),
        day_row(12 * kHour, "noon", 5, true),
    };
    std::vector<DailyRow> day = given;
    const PlaylistImportTables tables{"zn_songs", "zn_clips", "Missing"};
    const auto report = import_playlist(text, options, tables, lookup(lookup_fails), day, allowed_hours, add);
    if (!report.has_value()) {
        if (day != given) fail_with("a failed import changed the day");
        return 0;
    }
    if (day.size() > std::max(options.max_rows, given.size())) fail_with("an import passed the bound on a day's rows");
    std::uint64_t new_rows = 0;
    for (const DailyRow& row : day) {
        if (row.row_id == 0) {
            if (!row.key.empty()) fail_with("a new row came with a key");
            ++new_rows;
        } else if (row.key != "k" + std::to_string(row.row_id)) {
            fail_with("a kept row lost its key");
        }
    }
    if (options.kind == PlaylistImportKind::Complete) {
        const PlaylistImportReport& r = report.value();
        if (r.rows_cancelled > r.rows_imported || r.rows_imported > r.rows_read) fail_with("COMPLETE counts disagree");
        if (new_rows != r.rows_imported - r.rows_cancelled) fail_with("a COMPLETE import lost rows it read");
        if (!r.changed && day != given) fail_with("an unchanged COMPLETE import changed the day");
    }
    return 0;
}
