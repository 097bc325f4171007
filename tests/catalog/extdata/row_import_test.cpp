// One record of the external-data import turned into column values: the archive's
// conversions of its fields, the artists of a song, translations through the definition
// file, and the conversion of texts by the column's kind.

#include "catalog/extdata/row_import.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace row_import_test {

using namespace nuv::catalog::extdata;
using nuv::catalog::FieldValue;
using nuv::config::IniDoc;
using nuv::domain::DateTime;
using nuv::domain::Value;

// The current time is passed in instead of read from a clock, so "#now" and "NoW" have one exact
// expected value. The hour, minute and second are all non-zero, so a conversion that dropped the
// time of day would show.
const DateTime kNow{2024, 3, 5, 14, 7, 9, 0};

// Lookup ignores case and the result takes the spelling found here: an entry for "creationdate"
// yields a value named "CreationDate", although its message keeps the entry's own spelling. A
// mapped name absent from this list yields neither a value nor a message.
const std::vector<TableColumn> kColumns{
    {"Title", ColumnKind::Text},         {"Year", ColumnKind::Integer},         {"MarkIn", ColumnKind::Integer},
    {"ValidMonths", ColumnKind::Integer}, {"ValidHoursWeekly1", ColumnKind::Integer},
    {"CreationDate", ColumnKind::DateTime}, {"National", ColumnKind::Boolean}, {"Country", ColumnKind::Text},
    {"Hide", ColumnKind::Boolean},       {"Category", ColumnKind::Text},        {"Bpm", ColumnKind::Float}};
// A song's entry for one of these names fills the artists instead of the column values. The names
// are matched without regard to case.
const std::vector<std::string> kArtistColumns{"songs_artist", "zn_songs_artist"};

// The values of a one-entry map (column from source) on the record, for a song or a clip.
ExternalRowValues one(bool clip, std::string record, std::string column, std::string source,
                      const IniDoc* document = nullptr) {
    // The strings are by-value parameters, so moving them leaves the caller's case intact for its
    // failure messages. Without a document no translation can take place.
    return import_rows(clip, document, record, FieldMap{{std::move(column), std::move(source)}}, kColumns,
                       kArtistColumns, kNow);
}

// Each record holds its fields as [NAME]text, and each case converts one of them. Values, messages
// and artists are all compared, so an unwanted extra result fails as well as a wrong one.
TEST(ExternalRowImport, TheArchiveConversions) {
    struct Case {
        // The same field can read differently for the two kinds: MESE gives the month mask 126 for
        // a song, but for a clip the letters are read as a plain number and give 0.
        bool clip;
        // A second field may change how the first one reads. With ORARIO "AX" and POSIZ 1, only
        // bit 1 is cleared, which gives 0xFFFFFD; with POSIZ 16777216, which is bit 24 alone, the
        // result is 0.
        std::string record;
        // The target column takes part in the conversion. ITALIANA "False" becomes the boolean
        // false in National and the text S in Country, whereas Title receives the field's text as
        // it stands.
        std::string column;
        // A source is a field name in any case, a literal after "#", or empty. For Year, "#1999"
        // gives 1999 and an empty source gives 0, while a name the record lacks gives no value.
        std::string source;
        // An empty list means that the column is not touched, which is different from setting it
        // to 0 or to null.
        std::vector<FieldValue> values;
        // DATAINS takes only two-digit day and month with slashes here: both 2023-12-25 and
        // 1/1/2023 set the column to null and add a message.
        std::vector<std::string> messages;
    };
    const DateTime christmas{2023, 12, 25, 0, 0, 0, 0};
    // The mark fields are seconds turned into milliseconds, with a comma or a point and the excess
    // digits cut off: 12,5 gives 12500, ",25" gives 250 and 3.14159 gives 3141. CODICEAUTO hides
    // the record only when it is exactly one asterisk.
    const std::vector<Case> cases = {
        {false, "[MESE]AAAAAAXXXXXX", "ValidMonths", "MESE", {{"ValidMonths", Value::integer(126)}}, {}},
        {true, "[MESE]AAAAAAXXXXXX", "ValidMonths", "MESE", {{"ValidMonths", Value::integer(0)}}, {}},
        {false, "[MESE]", "ValidMonths", "mese", {{"ValidMonths", Value::integer(0)}}, {}},
        // Hours: all 24 bits without POSIZ; none when POSIZ is at least 2 with bit 24 set.
        {false, "[ORARIO]", "ValidHoursWeekly1", "ORARIO", {{"ValidHoursWeekly1", Value::integer(0xFFFFFF)}}, {}},
        {false, "[ORARIO]AX[POSIZ]16777216", "ValidHoursWeekly1", "ORARIO",
         {{"ValidHoursWeekly1", Value::integer(0)}}, {}},
        {false, "[ORARIO]AX[POSIZ]1", "ValidHoursWeekly1", "ORARIO",
         {{"ValidHoursWeekly1", Value::integer(0xFFFFFD)}}, {}},
        {false, "[ATTACCO]12,5", "MarkIn", "ATTACCO", {{"MarkIn", Value::integer(12500)}}, {}},
        {false, "[ATTACCO]3.14159", "MarkIn", "ATTACCO", {{"MarkIn", Value::integer(3141)}}, {}},
        {true, "[STACCO]7", "MarkIn", "STACCO", {{"MarkIn", Value::integer(7000)}}, {}},
        {false, "[INTRO],25", "MarkIn", "INTRO", {{"MarkIn", Value::integer(250)}}, {}},
        {false, "[DURATA]", "MarkIn", "DURATA", {{"MarkIn", Value::integer(0)}}, {}},
        {false, "[DATAINS]25/12/2023", "CreationDate", "DATAINS", {{"CreationDate", Value::date_time(christmas)}},
         {}},
        {false, "[DATAINS]2023-12-25", "CreationDate", "DATAINS", {{"CreationDate", Value::null()}},
         {"CreationDate: 2023-12-25 non è una data"}},
        {false, "[DATAINS]1/1/2023", "creationdate", "DATAINS", {{"CreationDate", Value::null()}},
         {"creationdate: 1/1/2023 non è una data"}},
        {false, "[ITALIANA]False", "National", "ITALIANA", {{"National", Value::boolean(false)}}, {}},
        {false, "[ITALIANA]False", "Country", "ITALIANA", {{"Country", Value::text("S")}}, {}},
        {false, "[ITALIANA]Vero", "National", "ITALIANA", {{"National", Value::boolean(true)}}, {}},
        {false, "[ITALIANA]", "Country", "ITALIANA", {{"Country", Value::text("I")}}, {}},
        {false, "[ITALIANA]falso", "Title", "ITALIANA", {{"Title", Value::text("falso")}}, {}},
        {false, "[CODICEAUTO]*", "Hide", "CODICEAUTO", {{"Hide", Value::boolean(true)}}, {}},
        {false, "[CODICEAUTO]**", "Hide", "CODICEAUTO", {{"Hide", Value::boolean(false)}}, {}},
        // A missing field leaves the column alone; a literal and an empty source set it.
        {false, "[CANZONE]x", "Year", "ANNO", {}, {}},
        {false, "[CANZONE]x", "Year", "#1999", {{"Year", Value::integer(1999)}}, {}},
        {false, "[CANZONE]x", "Year", "", {{"Year", Value::integer(0)}}, {}},
        {false, "[CANZONE]x", "NoSuchColumn", "CANZONE", {}, {}},
        {false, "[ANNO]2001", "YEAR", "anno", {{"Year", Value::integer(2001)}}, {}},
        {false, "[BPM]120,5", "Bpm", "BPM", {{"Bpm", Value::real(120.5)}}, {}},
    };
    for (const Case& c : cases) {
        const ExternalRowValues row = one(c.clip, c.record, c.column, c.source);
        EXPECT_EQ(row.values, c.values) << c.record << " " << c.column;
        EXPECT_EQ(row.messages, c.messages) << c.record << " " << c.column;
        // No value, rather than an empty list, tells that no artist column was mapped.
        EXPECT_EQ(row.artists, std::nullopt) << c.record;
    }
}

// The text is split at semicolons and its first name is left out of the list. "Rossi" alone
// therefore gives a list that is present but empty, and "Rossi;" gives a list with one empty name.
TEST(ExternalRowImport, ArtistsOfASong) {
    using Artists = std::optional<std::vector<std::string>>;
    struct Case {
        std::string text;
        Artists artists;
    };
    const Case cases[] = {
        {"Rossi;Bianchi;Verdi", Artists{{"Bianchi", "Verdi"}}},
        {"Rossi", Artists{std::vector<std::string>{}}},
        {"Rossi;", Artists{{""}}},
    };
    for (const Case& c : cases) {
        const ExternalRowValues row = one(false, "[AUTORE]" + c.text, "Songs_Artist", "AUTORE");
        EXPECT_EQ(row.artists, c.artists) << c.text;
        EXPECT_TRUE(row.values.empty()) << c.text;
    }
    EXPECT_EQ(one(false, "[AUTORE]A;B", "zn_songs_artist", "AUTORE").artists, (Artists{{"B"}}));
    // A clip has no artists: the column is just not one of its table's.
    EXPECT_EQ(one(true, "[AUTORE]A;B", "songs_artist", "AUTORE").artists, std::nullopt);
}

// Entries are taken in map order and the first successful conversion wins. ANNO "abc" converts to
// 0, which counts as success, so the later "#1999" for the same column is ignored.
TEST(ExternalRowImport, FirstValueOfAColumnAndTranslations) {
    // The section depends on song or clip, and the key is found without regard to case: "pop"
    // finds POP. Only Category is translated here; Title, fed from the same field, keeps "pop".
    const IniDoc document = IniDoc::parse("[Song Category]\nPOP=Pop music\nROCK=\n[Clip Category]\nPOP=Clip pop\n");
    const FieldMap map{{"Year", "ANNO"}, {"Year", "#1999"}, {"Category", "GENERE_"}, {"Title", "GENERE_"}};
    const ExternalRowValues row =
        import_rows(false, &document, "[ANNO]abc[GENERE_]pop", map, kColumns, kArtistColumns, kNow);
    EXPECT_EQ(row.values, (std::vector<FieldValue>{{"Year", Value::integer(0)},
                                                   {"Category", Value::text("Pop music")},
                                                   {"Title", Value::text("pop")}}));
    // ROCK has an entry with an empty translation, so the record's own text is kept instead of
    // being blanked.
    EXPECT_EQ(one(false, "[GENERE_]ROCK", "Category", "GENERE_", &document).values,
              (std::vector<FieldValue>{{"Category", Value::text("ROCK")}}));
    EXPECT_EQ(one(true, "[GENERE_]POP", "Category", "GENERE_", &document).values,
              (std::vector<FieldValue>{{"Category", Value::text("Clip pop")}}));
    // A value that does not convert leaves the column to a later entry.
    const ExternalRowValues dates = import_rows(false, nullptr, "[D]ieri", {{"CreationDate", "D"}, {"CreationDate", "#now"}},
                                                kColumns, kArtistColumns, kNow);
    EXPECT_EQ(dates.values, (std::vector<FieldValue>{{"CreationDate", Value::date_time(kNow)}}));
    // The message of the failed entry stays even though the later entry filled the column.
    EXPECT_EQ(dates.messages, (std::vector<std::string>{"CreationDate: ieri non è una data"}));
}

TEST(ExternalRowImport, TextsByTheColumnsKind) {
    struct Case {
        ColumnKind kind;
        std::string text;
        Value value;
    };
    // Numbers are trimmed, cut toward zero and held at the 64-bit limit, and a text that is no
    // number gives 0. A boolean is true for "true" in any case or for a non-zero number, so "yes"
    // is false. A blank date is a successful null, not an error.
    const Case cases[] = {
        {ColumnKind::Integer, " 12 ", Value::integer(12)},
        {ColumnKind::Integer, "3.9", Value::integer(3)},
        {ColumnKind::Integer, "-3.9", Value::integer(-3)},
        {ColumnKind::Integer, "abc", Value::integer(0)},
        {ColumnKind::Integer, "", Value::integer(0)},
        {ColumnKind::Integer, "1e30", Value::integer(INT64_MAX)},
        {ColumnKind::Float, "2,5", Value::real(2.5)},
        {ColumnKind::Float, "", Value::real(0)},
        {ColumnKind::Boolean, "TRUE", Value::boolean(true)},
        {ColumnKind::Boolean, "-1", Value::boolean(true)},
        {ColumnKind::Boolean, "0", Value::boolean(false)},
        {ColumnKind::Boolean, "false", Value::boolean(false)},
        {ColumnKind::Boolean, "yes", Value::boolean(false)},
        {ColumnKind::Boolean, " ", Value::boolean(false)},
        {ColumnKind::DateTime, "NoW", Value::date_time(kNow)},
        {ColumnKind::DateTime, " ", Value::null()},
        {ColumnKind::DateTime, "31/01/2024", Value::date_time({2024, 1, 31, 0, 0, 0, 0})},
        {ColumnKind::DateTime, "2024-01-31T08:09:10", Value::date_time({2024, 1, 31, 8, 9, 10, 0})},
        {ColumnKind::DateTime, " 31/01/2024 08:09:10 ", Value::date_time({2024, 1, 31, 8, 9, 10, 0})},
        {ColumnKind::DateTime, "2024-01-31", Value::date_time({2024, 1, 31, 0, 0, 0, 0})},
        {ColumnKind::Text, " a ", Value::text(" a ")},
    };
    for (const Case& c : cases) {
        const auto value = convert_value(c.kind, c.text, kNow);
        ASSERT_TRUE(value) << c.text;
        EXPECT_EQ(*value, c.value) << c.text;
    }
    // In turn: a day the calendar lacks, day first with dashes, an hour past 23, and a time
    // without seconds.
    for (const char* wrong : {"2024-02-30 10:00:00", "30-01-2024", "31/01/2024 25:00:00", "2024-01-31 08:09"}) {
        const auto value = convert_value(ColumnKind::DateTime, wrong, kNow);
        ASSERT_FALSE(value) << wrong;
        EXPECT_EQ(value.error(), std::string(wrong) + " non è una data");
    }
}

TEST(ExternalRowImport, Masks) {
    // The last argument is the bit of the first letter. Six letters A from bit 1 add up to
    // 2+4+8+16+32+64 = 126, and each X leaves its bit clear.
    EXPECT_EQ(read_mask("AAAAAAXXXXXX", 12, 1), 126U);
    // An empty text sets all twelve bits, 1 to 12. The import gives 0 for an empty MESE, so the
    // two must not be taken as equal.
    EXPECT_EQ(read_mask("", 12, 1), 0x1FFEU);
    // "1" sets bit 0, while X, 0 and the lower-case a leave bits 1 to 3 clear. Positions 4 and 5
    // lie beyond the text and count as set: 1+16+32 = 0x31.
    EXPECT_EQ(read_mask("1X0a", 6, 0), 0x31U);
    EXPECT_EQ(read_mask("AAAAAAAAAAAAAAAAAAAAAAAAAAAA", 24, 0), 0xFFFFFFU);
}

}  // namespace row_import_test
