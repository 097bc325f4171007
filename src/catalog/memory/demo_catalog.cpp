/*
 * Builds an in-memory catalog of two tables, songs and commercials, from constant word lists and
 * arithmetic. The entry point checks the requested number, then hands one generator by reference
 * to every song it builds, so each song goes on in the number sequence where the previous one
 * stopped. Commercials draw nothing: their cells follow from the id by remainders. Cells belong to
 * columns by position alone, so a column added, removed or moved in a schema function needs the
 * same change in the function that builds the rows.
 */
#include "catalog/memory/demo_catalog.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <string_view>

namespace nuv::catalog::memory {

namespace {

using grid::Align;
using grid::ColumnKind;
using grid::DataType;
using domain::Value;

// Draws pick a word by remainder of the array size, so adding, removing or reordering words
// changes the generated titles and file names.
constexpr std::array<std::string_view, 16> kTitleWords = {"Notte", "Mare", "Cuore",  "Strada",  "Estate", "Vento",
                                                          "Luna",  "Amore", "Tempo", "Cielo",   "Sogno",  "Città",
                                                          "Fuoco", "Pioggia", "Domani", "Anima"};
constexpr std::array<std::string_view, 12> kArtists = {
    "Marco Bellini", "Giulia Ferri", "I Girasoli",  "Luca Moretti", "Sara Conti",   "Orchestra Aurora",
    "Paolo Riva",    "Elena Marchi", "Nove Lune",   "Davide Sala",  "Chiara Valli", "Tommaso Greco"};
constexpr std::array<std::string_view, 4> kCustomers = {"Pasticceria Rossi", "Auto Bianchi", "Ottica Verdi",
                                                        "Banca Locale"};
// Milliseconds, as the Length column expects: 15, 20 and 30 seconds.
constexpr std::array<std::int64_t, 3> kSpotLengths = {15000, 20000, 30000};
// The earliest possible LastPlay; song() adds whole minutes to it.
constexpr domain::DateTime kBaseTime{2026, 1, 1, 0, 0, 0, 0};

// A 64-bit linear congruential generator; each draw advances the state and yields its top
// 31 bits.
class Generator {
public:
    std::uint64_t draw() {
        // Unsigned arithmetic wraps modulo 2^64, which is the generator's modulus, so the overflow
        // is intended.
        state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
        // The low bits of such a generator repeat after short periods, the lowest one simply
        // alternating, and the remainders taken by song() would expose that. The shift drops the
        // lower 33 bits, leaving 0 to 2147483647.
        return state_ >> 33;
    }

private:
    std::uint64_t state_ = 42;
};

// Sets the fields that the constructor does not take. Callers needing more adjust the returned
// column, as length_column does with its format.
grid::Column column(std::string name, std::string caption, ColumnKind kind, DataType type, std::uint32_t width,
                    Align align = Align::Left) {
    grid::Column column(std::move(name), std::move(caption), type);
    column.kind = kind;
    column.width = width;
    column.align = align;
    return column;
}

// A duration in milliseconds, leading zeros left out.
grid::Column length_column(std::string name, std::string caption, std::uint32_t width) {
    grid::Column length = column(std::move(name), std::move(caption), ColumnKind::Time, DataType::Integer, width,
                                 Align::Right);
    length.length = domain::LengthStyle{domain::LengthFormat::Millisecond, true};
    return length;
}

grid::Schema songs_schema() {
    // The items pair the stored integer with the caption to show. Songs store only 1 or 2, so the
    // blank entry for 0 matches no generated row.
    grid::Column national = column("National", "Nazionalità", ColumnKind::ComboBox, DataType::Integer, 90);
    national.items = {{Value::integer(0), "", std::nullopt},
                      {Value::integer(1), "Italiana", std::nullopt},
                      {Value::integer(2), "Straniera", std::nullopt}};
    return grid::Schema::with_columns({
        column("ID", "ID", ColumnKind::Normal, DataType::Integer, 60),
        column("Title", "Titolo", ColumnKind::Normal, DataType::Text, 220),
        column("Artist", "Artista", ColumnKind::Normal, DataType::Text, 180),
        column("Year", "Anno", ColumnKind::Normal, DataType::Integer, 70),
        column("Bpm", "Bpm", ColumnKind::Normal, DataType::Integer, 50),
        std::move(national),
        length_column("Length", "Durata", 80),
        length_column("Intro", "Intro", 70),
        length_column("MarkIn", "Mark in", 70),
        length_column("MarkOut", "Mark out", 70),
        column("Enabled", "Abilitata", ColumnKind::CheckBox, DataType::Bool, 70),
        column("LastPlay", "Ultima messa in onda", ColumnKind::Date, DataType::DateTime, 140),
        column("FileName", "File", ColumnKind::Normal, DataType::Text, 260),
    });
}

// Six columns, in the order of the cells in commercial(). The validity columns pass through
// as_date because their values are all midnights, whereas LastPlay in the songs carries a time of
// day.
grid::Schema commercials_schema() {
    return grid::Schema::with_columns({
        column("ID", "ID", ColumnKind::Normal, DataType::Integer, 60),
        column("Title", "Titolo", ColumnKind::Normal, DataType::Text, 240),
        column("Customer", "Cliente", ColumnKind::Normal, DataType::Text, 180),
        length_column("Length", "Durata", 80),
        column("ValidityFrom", "Valido dal", ColumnKind::Date, DataType::DateTime, 100).as_date(),
        column("ValidityTo", "Valido al", ColumnKind::Date, DataType::DateTime, 100).as_date(),
    });
}

// The draws of one song, in their order.
grid::Row song(std::int64_t id, Generator& generator) {
    const std::string_view artist = kArtists[generator.draw() % kArtists.size()];
    // Drawn in a statement of its own: two draws among the arguments of one call could run in
    // either order, and the title would then depend on the compiler. The second word may equal the
    // first.
    const std::string_view first_word = kTitleWords[generator.draw() % kTitleWords.size()];
    std::string title = fmt::format("{} {}", first_word, kTitleWords[generator.draw() % kTitleWords.size()]);
    // 150000 to 299999 ms, so from two and a half minutes to just under five.
    const auto length = static_cast<std::int64_t>(150000 + generator.draw() % 150000);
    // Remainder and product group from the left: a draw of 5 gives 5 % 3 * 500 = 1000. The results
    // are 0, 500 or 1000 ms.
    const auto mark_in = static_cast<std::int64_t>(generator.draw() % 3 * 500);
    Value last_play;
    // About one song in five keeps the default Value and skips the second draw. A song therefore
    // uses 12 or 13 draws, and song n cannot be built without generating those before it.
    if (generator.draw() % 5 != 0)
        last_play = Value::date_time(
            domain::add_seconds(kBaseTime, static_cast<std::int64_t>(generator.draw() % 400000) * 60));
    const auto year = static_cast<std::int64_t>(1960 + generator.draw() % 66);
    const auto bpm = static_cast<std::int64_t>(70 + generator.draw() % 80);
    const auto national = static_cast<std::int64_t>(1 + generator.draw() % 2);
    const auto intro = static_cast<std::int64_t>(generator.draw() % 20000);
    // Up to 3 seconds before the end. With a length of at least 150000 the result is at least
    // 147000, well past the largest mark in.
    const auto mark_out = length - static_cast<std::int64_t>(generator.draw() % 4 * 1000);
    const bool enabled = generator.draw() % 10 != 0;
    // Must come before the row is filled, because the title is moved away there.
    std::string file_name = fmt::format("\\\\server\\music\\{} - {}.mp3", artist, title);
    // Moved into place one by one: an initializer list would copy the texts.
    grid::Row row;
    // Matches the 13 columns of songs_schema, in the same order.
    row.cells.reserve(13);
    for (Value& cell : std::array<Value, 13>{Value::integer(id), Value::text(std::move(title)),
                                             Value::text(std::string(artist)), Value::integer(year),
                                             Value::integer(bpm), Value::integer(national), Value::integer(length),
                                             Value::integer(intro), Value::integer(mark_in), Value::integer(mark_out),
                                             Value::boolean(enabled), std::move(last_play),
                                             Value::text(std::move(file_name))})
        row.cells.push_back(std::move(cell));
    return row;
}

// The id must not be negative, since it is cast to an unsigned index. Id 1 gives "Spot 01" for
// Auto Bianchi, 20000 ms, valid from 1 February 2026; id 12 wraps round to January.
grid::Row commercial(std::int64_t id) {
    // Every fifth commercial has no end date. The others end on the last day of the year, after
    // any start date the months below can give.
    const Value valid_to = id % 5 == 0 ? Value::null() : Value::date_time({2026, 12, 31, 0, 0, 0, 0});
    return grid::Row{{Value::integer(id), Value::text(fmt::format("Spot {:02}", id)),
                      Value::text(std::string(kCustomers[static_cast<std::size_t>(id) % kCustomers.size()])),
                      Value::integer(kSpotLengths[static_cast<std::size_t>(id) % kSpotLengths.size()]),
                      Value::date_time({2026, static_cast<std::uint8_t>(id % 12 + 1), 1, 0, 0, 0, 0}), valid_to}};
}

}  // namespace

// The limit is tested first, before any memory is reserved.
CatalogResult<MemoryCatalog> build_demo_catalog(std::int64_t songs) {
    if (songs > kMaxDemoSongs)
        return fail(CatalogError::composed(
            fmt::format("troppe canzoni per la dimostrazione: {} (al massimo {})", songs, kMaxDemoSongs)));
    // The data dates from the day every demonstration date counts from, and never changes:
    // its stamp lets the grids of a table share one copy of its rows.
    const domain::DateTime made{2026, 1, 1, 0, 0, 0, 0};
    MemoryTable song_table{{"songs", "Canzoni", "Libreria"}, {songs_schema(), {}}, made};
    Generator generator;
    // A negative number is raised to 0 here, as its cast to size_t would ask for an enormous
    // reservation. The loop below then runs no turn and the table keeps its schema without rows.
    song_table.data.rows.reserve(static_cast<std::size_t>(std::max<std::int64_t>(songs, 0)));
    for (std::int64_t id = 1; id <= songs; ++id) song_table.data.rows.push_back(song(id, generator));

    constexpr std::int64_t kCommercials = 40;
    MemoryTable commercial_table{{"commercials", "Commercial", "Libreria"}, {commercials_schema(), {}}, made};
    commercial_table.data.rows.reserve(kCommercials);
    for (std::int64_t id = 1; id <= kCommercials; ++id) commercial_table.data.rows.push_back(commercial(id));

    // Filled by moves, since a braced list would copy the song rows.
    std::vector<MemoryTable> tables;
    tables.push_back(std::move(song_table));
    tables.push_back(std::move(commercial_table));
    return MemoryCatalog(std::move(tables));
}

}  // namespace nuv::catalog::memory
