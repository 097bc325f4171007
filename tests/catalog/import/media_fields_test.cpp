// What a probed media file puts into an element's fields, the names of the files the import
// writes and the command line of a conversion profile.

#include "catalog/import/media_fields.hpp"

#include "catalog/import/aspect_ratio.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

namespace media_fields_test {

using namespace nuv::catalog::import;
using nuv::domain::DateTime;
using nuv::domain::Value;

// A fixed moment handed to the mapping as its current time, so the dates it writes can be compared
// exactly.
const DateTime kNow{2026, 12, 14, 9, 30, 15, 0};

// Fills in what the mapping needs and leaves the file, the name format and the text case to the
// caller. Further members, such as the image, are set on the result by the test that needs them.
MediaFieldInput input(nuv::catalog::TableRef table, std::string file, NameFormat format = NameFormat::Default,
                      std::string text_case = "") {
    MediaFieldInput in(table);
    in.file_path = std::move(file);
    // Differs from file_path on purpose of the checks below: the title comes from the source
    // file's name, while the filename field takes this stored name.
    in.stored_name = "a\\b\\S1.mp3";
    in.source = "4";
    in.text_case = std::move(text_case);
    in.universal_id = "NEWID";
    in.now = kNow;
    in.name_format = format;
    return in;
}

// A probe with sound and no picture. The sound flag matters, because a duration counts only for a
// file that has sound or a picture.
MediaProbe audio(Tags tags = {}, std::int64_t duration = 3000) {
    MediaProbe probe;
    probe.duration_ms = duration;
    probe.has_audio = true;
    probe.tags = std::move(tags);
    return probe;
}

std::string text_of(const FieldValues& values, const std::string& name) {
    const auto found = values.find(name);
    return found == values.end() ? "<none>" : found->second.to_text();
}

TEST(MediaFields, ArtistAndTitleFromTheFileNameOrItsTags) {
    // Every tag value differs from the parts of the file name, so each result shows which of the
    // two sources it came from.
    const Tags tags{{"title", "Tag title"}, {"artist", "Tag artist"}, {"genre", "Pop"}, {"date", "1998"}};
    struct Case {
        nuv::catalog::TableRef table;
        NameFormat format;
        const char* artist;
        const char* title;
        const char* year;
        const char* sound_code;
    } cases[] = {
        // The name gives both: the tags are not read at all, not even genre and date.
        {"songs", NameFormat::ArtistTitle, "Rossi", "Sole mio", "<none>", "<none>"},
        {"songs", NameFormat::TitleArtist, "Sole mio", "Rossi", "<none>", "<none>"},
        {"clips", NameFormat::ArtistTitle, "Rossi", "Sole mio", "<none>", "<none>"},
        // Other tables and DEFAULT read the tags.
        {"commercials", NameFormat::ArtistTitle, "Tag artist", "Tag title", "1998", "Pop"},
        {"songs", NameFormat::Default, "Tag artist", "Tag title", "1998", "Pop"},
    };
    for (const Case& c : cases) {
        // The folder in front, written with backslashes, has to be removed before the name is
        // divided at its hyphen, or it would end up in the artist.
        const auto mapped = map_media_fields({}, input(c.table, "C:\\in\\Rossi - Sole mio.mp3", c.format), audio(tags));
        EXPECT_EQ(text_of(mapped, "artist"), c.artist) << c.table;
        EXPECT_EQ(text_of(mapped, "title"), c.title) << c.table;
        EXPECT_EQ(text_of(mapped, "year"), c.year) << c.table;
        EXPECT_EQ(text_of(mapped, "soundcode"), c.sound_code) << c.table;
    }
    // Without tags the whole stem is the title and the artist stays empty.
    const auto bare = map_media_fields({}, input("commercials", "/in/Rossi - Sole mio.mp3"), audio());
    EXPECT_EQ(text_of(bare, "title"), "Rossi - Sole mio");
    // Artist is written as an empty text, while album, checked next, is not written at all.
    EXPECT_EQ(text_of(bare, "artist"), "");
    EXPECT_EQ(text_of(bare, "album"), "<none>");
}

TEST(MediaFields, YearOnlyFromAWholeNumberUpTo9999) {
    // Outer blanks are allowed, but the rest must be digits alone, so a full date gives no year.
    // 12345 is over the limit, and the twenty nines do not fit in 64 bits, so they must be refused
    // without overflowing. Zero is accepted.
    const std::pair<const char*, const char*> cases[] = {
        {" 1998 ", "1998"}, {"1998-05-01", "<none>"}, {"-5", "<none>"}, {"12345", "<none>"},
        {"0", "0"},         {"+", "<none>"},          {"", "<none>"},   {"99999999999999999999", "<none>"},
    };
    for (const auto& [date, year] : cases) {
        // The tag name is in upper case here and in lower case elsewhere: tag names match in any
        // case.
        const auto mapped = map_media_fields({}, input("songs", "x.mp3"), audio({{"DATE", date}}));
        EXPECT_EQ(text_of(mapped, "year"), year) << date;
    }
    // The first tag of a name decides.
    const auto first = map_media_fields({}, input("songs", "x.mp3"), audio({{"Date", "x"}, {"date", "2001"}}));
    // The first tag is not a number, and the usable 2001 behind it is not tried in its place.
    EXPECT_EQ(text_of(first, "year"), "<none>");
}

TEST(MediaFields, TextCaseAndLengths) {
    // The case setting is itself trimmed and read in any case. Each word gets a capital and its
    // other letters become small, so MIO turns into Mio, and the double blank is kept.
    const auto flupper = map_media_fields({}, input("songs", "il MIO  sole.mp3", NameFormat::Default, " fl-upper "),
                                          audio());
    EXPECT_EQ(text_of(flupper, "title"), "Il Mio  Sole");
    // Upper case can lengthen a text, as ß becomes SS. A setting that is not known leaves the text
    // as it was.
    const std::pair<const char*, const char*> cases[] = {
        {"LOWER", "il mio straße"}, {"upper", "IL MIO STRASSE"}, {"other", "il MIO straße"}};
    for (const auto& [text_case, title] : cases) {
        const auto mapped = map_media_fields({}, input("songs", "il MIO straße.mp3", NameFormat::Default, text_case),
                                             audio());
        EXPECT_EQ(text_of(mapped, "title"), title) << text_case;
    }
    // A genre longer than 50 characters is cut before the word that would be split.
    const std::string genre = std::string(45, 'a') + " bcdefghij";
    const auto cut = map_media_fields({}, input("songs", "x.mp3"), audio({{"genre", genre}}));
    EXPECT_EQ(text_of(cut, "soundcode"), std::string(45, 'a'));
    // The current album and sound code are kept (and put in case) when no tag replaces them.
    const FieldValues current{{"album", Value::text("disco")}, {"soundcode", Value::text("rock")}};
    const auto kept = map_media_fields(current, input("songs", "x.mp3", NameFormat::Default, "UPPER"), audio());
    EXPECT_EQ(text_of(kept, "album"), "DISCO");
    EXPECT_EQ(text_of(kept, "soundcode"), "ROCK");
}

TEST(MediaFields, LengthDatesIdentifiersAndModes) {
    // Stored values that need care: a mark-in held as text with blanks, which still reads as 500,
    // an identifier made of blanks, which counts as none, and an execution mode that announces do
    // not keep.
    FieldValues current{{"markin", Value::text(" 500 ")}, {"id_universal", Value::text("   ")},
                        {"executionmode", Value::integer(6)}, {"channel", Value::text("RAD")}};
    auto in = input("announces", "x.mp3");
    in.image = "a\\b\\Metadata\\0123.jpg";
    const auto mapped = map_media_fields(current, in, audio({}, 3000));
    EXPECT_EQ(text_of(mapped, "markout"), "3000");
    // The duration is the mark-out less the mark-in: 3000 - 500 = 2500.
    EXPECT_EQ(text_of(mapped, "duration"), "2500");
    EXPECT_EQ(mapped.at("importdate"), Value::date_time(kNow));
    EXPECT_EQ(mapped.at("creationdate"), Value::date_time(kNow));
    EXPECT_EQ(mapped.at("mediaexist"), Value::boolean(true));
    EXPECT_EQ(text_of(mapped, "id_universal"), "NEWID");
    EXPECT_EQ(text_of(mapped, "id_parent"), "");
    EXPECT_EQ(text_of(mapped, "image"), "a\\b\\Metadata\\0123.jpg");
    EXPECT_EQ(text_of(mapped, "filename"), "a\\b\\S1.mp3");
    EXPECT_EQ(text_of(mapped, "source"), "4");
    EXPECT_EQ(text_of(mapped, "channel"), "RAD");
    // For announces a stored 6 becomes 1, while the 3 tried further down is kept. For voiceover
    // the same 3 becomes 5.
    EXPECT_EQ(text_of(mapped, "executionmode"), "1");
    EXPECT_EQ(text_of(mapped, "videowidth"), "<none>");

    // A file with neither sound nor picture has no length.
    MediaProbe silent;
    // The probe reports 9000 ms, but with neither stream the mark-out is 0. The mark-in of 500
    // still applies, so the duration comes out as 0 - 500 = -500.
    silent.duration_ms = 9000;
    const auto empty = map_media_fields(current, input("songs", "x.mp3"), silent);
    EXPECT_EQ(text_of(empty, "markout"), "0");
    EXPECT_EQ(text_of(empty, "duration"), "-500");
    EXPECT_EQ(text_of(empty, "image"), "");

    // An identifier that is already there wins over the new one offered in the input.
    current["id_universal"] = Value::text("OLD");
    current["executionmode"] = Value::integer(3);
    EXPECT_EQ(text_of(map_media_fields(current, input("announces", "x.mp3"), audio()), "id_universal"), "OLD");
    EXPECT_EQ(text_of(map_media_fields(current, input("announces", "x.mp3"), audio()), "executionmode"), "3");
    EXPECT_EQ(text_of(map_media_fields(current, input("voiceover", "x.mp3"), audio()), "executionmode"), "5");
}

TEST(MediaFields, VideoColumnsOnlyFromAVideo) {
    MediaProbe probe = audio();
    // The last member is the field order, left unknown here, so the forcefield already stored must
    // survive.
    probe.video = VideoInfo{1920, 1080, "16:9", 25.0, std::nullopt};
    const auto mapped = map_media_fields({{"forcefield", Value::integer(2)}}, input("clips", "v.mp4"), probe);
    // Comparing values and not their texts also checks the kind: the width is an integer, the
    // ratio a text and the frame rate a real number.
    EXPECT_EQ(mapped.at("videowidth"), Value::integer(1920));
    EXPECT_EQ(mapped.at("videoaspectratio"), Value::text("16:9"));
    EXPECT_EQ(mapped.at("videofps"), Value::real(25.0));
    EXPECT_EQ(mapped.at("forcefield"), Value::integer(2));  // an unknown field order leaves it
    probe.video->field_order = 3;
    probe.has_audio = false;
    const auto progressive = map_media_fields({}, input("clips", "v.mp4"), probe);
    EXPECT_EQ(progressive.at("forcefield"), Value::integer(3));
    EXPECT_EQ(text_of(progressive, "markout"), "3000");  // a picture without sound has its length
}

TEST(MediaFields, SheetAndSegmentValues) {
    // A mark-in of 200 in a file of 1000 ms gives the duration of 800 that the sheet and both
    // segments below are checked against.
    auto mapped = map_media_fields({{"markin", Value::integer(200)}}, input("programs", "x.mp3"), audio({}, 1000));
    const FieldValues sheet{{"agetarget", Value::integer(14)}, {"title", Value::text("old")}};
    // The media's values win over the sheet's: the title "old" becomes "x". What the media does
    // not supply, such as agetarget, is kept. The sheet has no execution mode and the result holds
    // 0, whereas a missing id_epgcategory is not added.
    const auto sheet_values = apply_metadata_fields(mapped, sheet);
    EXPECT_EQ(text_of(sheet_values, "duration"), "800");
    EXPECT_EQ(text_of(sheet_values, "agetarget"), "14");
    EXPECT_EQ(text_of(sheet_values, "id_epgcategory"), "<none>");
    EXPECT_EQ(text_of(sheet_values, "executionmode"), "0");
    EXPECT_EQ(text_of(sheet_values, "artist"), "<none>");  // not a sheet's media column
    EXPECT_EQ(text_of(sheet_values, "title"), "x");

    // Without an existing segment the mark-in starts at 0, not at the 200 of the mapped fields,
    // while the duration stays 800.
    const auto new_segment = media_field_names(mapped, std::nullopt);
    EXPECT_EQ(text_of(new_segment, "markin"), "0");
    EXPECT_EQ(text_of(new_segment, "duration"), "800");
    EXPECT_EQ(text_of(new_segment, "importdate"), "<none>");
    // With an existing segment the mapped mark-in of 200 is used, and the segment's own fields,
    // such as its number, are kept.
    const auto segment = media_field_names(mapped, FieldValues{{"segment", Value::integer(2)}});
    EXPECT_EQ(text_of(segment, "markin"), "200");
    EXPECT_EQ(text_of(segment, "segment"), "2");
}

TEST(MediaFields, IntegerAndTextReadings) {
    // Real numbers lose their fraction towards zero, so -2.9 gives -2 and not -3. One too large
    // for 64 bits stops at the largest integer, as converting it directly would be undefined in
    // C++. NaN, dates, unreadable text and missing fields all read as 0, so a caller cannot tell
    // these from a stored zero.
    const FieldValues values{{"b", Value::boolean(true)},
                             {"f", Value::real(-2.9)},
                             {"big", Value::real(1e300)},
                             {"nan", Value::real(std::nan(""))},
                             {"t", Value::text(" +42 ")},
                             {"bad", Value::text("4 2")},
                             {"d", Value::date_time(kNow)}};
    const std::pair<const char*, std::int64_t> cases[] = {
        {"b", 1}, {"f", -2}, {"big", std::numeric_limits<std::int64_t>::max()}, {"nan", 0}, {"t", 42},
        {"bad", 0}, {"d", 0}, {"missing", 0}};
    for (const auto& [name, expected] : cases) EXPECT_EQ(field_i64(values, name), expected) << name;
    EXPECT_EQ(field_text(values, "missing"), "");
    FieldValues set;
    set_field(set, "ID_Universal", Value::text("x"));
    // A name given in mixed case has to be found under its lower-case spelling, the one the
    // mapping's lookups use.
    EXPECT_EQ(set.count("id_universal"), 1U);
}

TEST(MediaFields, WordsArtistTitleAndTables) {
    EXPECT_EQ(truncate_at_word("abc def", 10), "abc def");
    EXPECT_EQ(truncate_at_word("abc def", 4), "abc");  // "d" would be cut: the blank before it goes too
    EXPECT_EQ(truncate_at_word("abc def", 3), "abc");   // the 4th character is a blank
    EXPECT_EQ(truncate_at_word("abcdef", 3), "abc");    // one word throughout
    // Four characters reach the first letter of the second word, so the cut goes back to the blank
    // and leaves the first word.
    EXPECT_EQ(truncate_at_word("èè èèè", 4), "èè");
    // The first hyphen divides, and later ones stay in the second part. The pair holds the artist
    // first whatever the format.
    EXPECT_EQ(split_artist_title("A-B-C", NameFormat::ArtistTitle), (std::pair<std::string, std::string>{"A", "B-C"}));
    // The blanks around the hyphen are dropped, and those at the outer ends stay. As the title
    // comes first in this format, the right-hand part is returned as the artist.
    EXPECT_EQ(split_artist_title(" x -  y ", NameFormat::TitleArtist),
              (std::pair<std::string, std::string>{"y ", " x"}));
    EXPECT_EQ(split_artist_title("A - B", NameFormat::Default), std::nullopt);
    EXPECT_EQ(split_artist_title("AB", NameFormat::ArtistTitle), std::nullopt);
}

TEST(MediaFields, PathsAndNames) {
    // Both kinds of slash end a folder, so the dot in "a.b" is not taken for an extension. The
    // last dot of the name counts, except when it is the first character, and a final dot alone is
    // an extension of its own.
    const std::pair<const char*, const char*> extensions[] = {
        {"C:\\a.b\\file", ""}, {"x/y.tar.gz", ".gz"}, {".hidden", ""}, {"name.", "."}, {"a\\b/c.MP3", ".MP3"}};
    for (const auto& [path, extension] : extensions) EXPECT_EQ(file_extension(path), extension) << path;
    EXPECT_EQ(last_path_component("a\\b/c.mp3"), "c.mp3");
    EXPECT_EQ(last_path_component("a\\"), "");
    // The result can be put straight in front of a file name: no slash at the start, one backslash
    // at the end, and nothing at all when no folder is left.
    EXPECT_EQ(trim_separators(" /a/b/ "), "a\\b\\");
    EXPECT_EQ(trim_separators(" \\/ "), "");
    EXPECT_EQ(replace_extension("a\\song.wav", " .mp3"), "a\\song.mp3");
    // A missing dot is added to the new extension. The dot in the folder is not cut at, so the
    // extension is appended to a name that had none.
    EXPECT_EQ(replace_extension("a.b\\song", "mp3"), "a.b\\song.mp3");
    EXPECT_EQ(target_file_name("/in/Song.mp3", "a/b", std::nullopt), "a\\b\\Song.mp3");
    // A given name replaces the file's own but takes over its extension. An empty folder adds no
    // separator.
    EXPECT_EQ(target_file_name("/in/Song.mp3", "", std::string("S1")), "S1.mp3");
}

TEST(MediaFields, FreeNamesAreNumberedAndBounded) {
    const std::set<std::string> taken{"a\\x (2).mp3"};
    const auto exists = [&](const std::string& name) { return taken.contains(name); };
    // Numbering starts at 2, and the plain name is not returned although it is free in this set. A
    // caller that would accept the plain name must try it first.
    EXPECT_EQ(free_file_name("a\\x.mp3", exists), "a\\x (3).mp3");
    std::uint32_t asked = 0;
    // Reports every name as taken and counts the questions, to show that the search ends with no
    // name after kFreeNameTries attempts.
    const auto full = [&](const std::string&) {
        ++asked;
        return true;
    };
    EXPECT_EQ(free_file_name("x.mp3", full), std::nullopt);
    EXPECT_EQ(asked, kFreeNameTries);
}

TEST(MediaFields, ConversionCommandSplitsBeforeItPlacesThePaths) {
    MediaConversionRecord profile;
    // The bare program name is recognised despite blanks and capitals and is replaced by the
    // configured path. A command with a folder of its own is left alone, and so is the bare name
    // when no path is configured.
    profile.cmd = " ffmpeg.EXE ";
    // The first placeholder is quoted and the second is not, yet both must end up as exactly one
    // argument.
    profile.argument = R"(-i "%1" -b:a 128k %2)";
    const std::string ffmpeg = "/usr/bin/ffmpeg";
    // A path with blanks and a quote stays one argument, and an option in a name stays a name.
    const auto command = ffmpeg_program_name(profile, R"(/in/a b "c.wav)", "/out/-y %1.mp3", ffmpeg);
    EXPECT_EQ(command.program, "/usr/bin/ffmpeg");
    EXPECT_EQ(command.arguments,
              (std::vector<std::string>{"-i", R"(/in/a b "c.wav)", "-b:a", "128k", "/out/-y %1.mp3"}));

    profile.cmd = "C:\\Tools\\ffmpeg.exe";
    EXPECT_EQ(ffmpeg_program_name(profile, "i", "o", ffmpeg).program, "C:\\Tools\\ffmpeg.exe");
    profile.cmd = "ffmpeg.exe";
    EXPECT_EQ(ffmpeg_program_name(profile, "i", "o", std::nullopt).program, "ffmpeg.exe");

    using Texts = std::vector<std::string>;
    // A run of blanks separates once. Quotes group without ending the argument, so "b c"d becomes
    // "b cd", and an empty pair still gives an empty argument.
    EXPECT_EQ(split_command_line(R"(a  "b c"d "" e)"), (Texts{"a", "b cd", "", "e"}));
    EXPECT_EQ(split_command_line(""), Texts{});
    // A quote left open runs to the end of the line and is not an error.
    EXPECT_EQ(split_command_line(R"(x "unclosed y)"), (Texts{"x", "unclosed y"}));
}

TEST(MediaFields, AspectRatioLabels) {
    // A ratio close to a known one takes its label: 1.009 is still 1:1, but 1.01 is not. 16:9 is
    // about 1.7778, so 1.77 matches and 1.76 does not. Others are written against 1 without
    // trailing zeros, as in 2:1. Zero, negative, infinite and NaN ratios give an empty label.
    const std::pair<double, const char*> cases[] = {
        {1.7778, "16:9"}, {1.77, "16:9"}, {1.76, "1.76:1"}, {1.009, "1:1"}, {1.01, "1.01:1"}, {2.35, "2.35:1"},
        {2.0, "2:1"},     {0.0, ""},      {-1.5, ""},       {std::nan(""), ""}, {INFINITY, ""}};
    for (const auto& [ratio, label] : cases) EXPECT_EQ(aspect_ratio_label(ratio), label) << ratio;
}

TEST(MediaFields, SavedOperationAndNameFormat) {
    // Both settings are trimmed and read in any case, and the whole text has to match. They differ
    // on unknown text: the operation reports that it has none, while the name format falls back to
    // Default.
    EXPECT_EQ(parse_import_operation(" move "), ImportOperation::Move);
    EXPECT_EQ(parse_import_operation("LINK"), ImportOperation::Link);
    EXPECT_EQ(parse_import_operation("copy it"), std::nullopt);
    EXPECT_EQ(parse_import_operation(""), std::nullopt);
    EXPECT_EQ(parse_name_format(" artist-title"), NameFormat::ArtistTitle);
    EXPECT_EQ(parse_name_format("Title-Artist"), NameFormat::TitleArtist);
    EXPECT_EQ(parse_name_format("artist title"), NameFormat::Default);
}

}  // namespace media_fields_test
