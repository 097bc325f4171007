/*
 * Fills an element's fields from a probed media file, and builds the file names and the conversion
 * command that go with importing it. map_media_fields starts from the element's current values and
 * overwrites the media columns; apply_metadata_fields and media_field_names then take from such a
 * mapping what a sheet or a segment needs. set_field lowers the names it stores, while field_i64
 * and field_text look a name up as given, so callers pass those in lower case. The naming
 * functions share one idea of an extension, the one file_extension finds in the last path
 * component. No state is kept between calls.
 */
#include "catalog/import/media_fields.hpp"

#include "catalog/sheet/json_reading.hpp"
#include "catalog/tables/table_traits.hpp"
#include "domain/saturating.hpp"
#include "domain/text.hpp"

#include <fmt/format.h>

#include <array>
#include <span>

namespace nuv::catalog::import {

namespace media_fields {
namespace {

using domain::Value;

bool is_separator(char c) { return c == '\\' || c == '/'; }

bool is_alphanumeric(char32_t c) { return domain::is_alphabetic(c) || domain::is_numeric(c); }

std::string encode(std::u32string_view characters) {
    std::string out;
    for (const char32_t c : characters) domain::append_utf8(c, out);
    return out;
}

// The first tag of that name, in any ASCII case.
const std::string* first_tag(const Tags& tags, std::string_view name) {
    for (const auto& [tag, value] : tags)
        if (domain::equals_ascii_ci(tag, name)) return &value;
    return nullptr;
}

// The text cut to n characters and put in the configured case.
Value cased(std::string_view text_case, std::string_view text, std::size_t n) {
    return Value::text(apply_text_case(text_case, sheet::first_characters(text, n)));
}

// The tag values that fill the element when the name gave no artist and title.
struct TagTexts {
    // These refer to the caller's own strings. A missing or empty tag leaves its string as it was,
    // so each keeps the starting value that map_media_fields gave it.
    std::string& artist;
    std::string& title;
    std::string& album;
    std::string& sound_code;
};

// The year goes straight into result, while the texts go back to the caller, which still has to
// put them in the configured case.
void read_tags(const Tags& tags, FieldValues& result, TagTexts texts) {
    if (const auto* genre = first_tag(tags, "genre"); genre && !genre->empty())
        texts.sound_code = truncate_at_word(*genre, 50);
    if (const auto* date = first_tag(tags, "date")) {
        // The whole trimmed tag must be a number: "2019" sets Year, "2019-05-01" leaves the
        // element's earlier Year in place.
        const auto year = domain::parse_i64_exact(domain::trim_white_space(*date));
        if (year && *year >= 0 && *year <= 9999) set_field(result, "Year", Value::integer(*year));
    }
    if (const auto* artist = first_tag(tags, "artist"); artist && !artist->empty())
        texts.artist = truncate_at_word(*artist, 100);
    if (const auto* album = first_tag(tags, "album"); album && !album->empty())
        texts.album = truncate_at_word(*album, 100);
    if (const auto* title = first_tag(tags, "title"); title && !title->empty())
        texts.title = truncate_at_word(*title, 100);
}

// The text from its last extension's dot cut off.
std::string_view without_extension(std::string_view path) {
    // The extension is looked for in the last component only, so "a.b\clip" loses nothing. The
    // result is a view into path and lives no longer than it.
    return path.substr(0, path.size() - file_extension(path).size());
}

// The entries of those names that `from` has, replacing the ones of `to`.
void copy_present(const FieldValues& from, std::span<const std::string_view> names, FieldValues& to) {
    for (const std::string_view name : names) {
        const auto found = from.find(name);
        if (found != from.end()) to.insert_or_assign(std::string(name), found->second);
    }
}

// "%1" the input, "%2" the output, in one pass: a path that itself holds "%2" stays as it is.
std::string fill_placeholders(std::string_view argument, std::string_view input, std::string_view output) {
    std::string out;
    for (std::size_t i = 0; i < argument.size(); ++i) {
        // A '%' at the end or before any other character is copied as it stands, so "50%" stays
        // "50%". Only one digit is read: "%12" becomes the input followed by "2".
        if (argument[i] == '%' && i + 1 < argument.size() && (argument[i + 1] == '1' || argument[i + 1] == '2')) {
            out += argument[i + 1] == '1' ? input : output;
            ++i;
        } else {
            out += argument[i];
        }
    }
    return out;
}

}  // namespace

}  // namespace media_fields

FieldValues map_media_fields(const FieldValues& current, const MediaFieldInput& input, const MediaProbe& probe) {
    using domain::Value;
    // Starting from a copy means that each field not set below keeps the element's value.
    FieldValues result = current;
    // When the probe has no video, the element's earlier video fields stay; an unknown field order
    // likewise leaves ForceField alone.
    if (probe.video) {
        set_field(result, "VideoWidth", Value::integer(probe.video->width));
        set_field(result, "VideoHeight", Value::integer(probe.video->height));
        set_field(result, "VideoAspectRatio", Value::text(probe.video->aspect));
        set_field(result, "VideoFPS", Value::real(probe.video->fps));
        if (probe.video->field_order) set_field(result, "ForceField", Value::integer(*probe.video->field_order));
    }
    set_field(result, "Source", Value::text(input.source));
    set_field(result, "Filename", Value::text(input.stored_name));

    const std::string name = last_path_component(input.file_path);
    const std::string stem(media_fields::without_extension(name));
    // Album and sound code start from the element's own texts, so they survive a file without
    // those tags. Artist and title start empty: the old ones are always replaced, if need be by an
    // empty artist and the file's stem.
    std::string album = field_text(current, "album");
    std::string sound_code = field_text(current, "soundcode");
    std::string artist;
    std::string title;
    const TableRef table = input.table;
    // Only songs and clips take artist and title from the name. When the split succeeds the tags
    // are not read at all, so genre, date and album tags have no effect then.
    const auto pair = table == "songs" || table == "clips" ? split_artist_title(stem, input.name_format) : std::nullopt;
    if (pair) {
        artist = pair->first;
        title = pair->second;
    } else {
        // The stem is the fallback title, set before the tags are read so that a title tag can
        // replace it.
        title = stem;
        media_fields::read_tags(probe.tags, result, {artist, title, album, sound_code});
    }
    set_field(result, "Title", media_fields::cased(input.text_case, title, 100));
    set_field(result, "Artist", media_fields::cased(input.text_case, artist, 100));
    // An element without the field does not gain an empty one: the field is written when it was
    // already there or when there is a text to put in it. The same holds for the sound code below.
    if (current.contains("album") || !album.empty())
        set_field(result, "Album", media_fields::cased(input.text_case, album, 100));
    if (current.contains("soundcode") || !sound_code.empty())
        set_field(result, "SoundCode", media_fields::cased(input.text_case, sound_code, 50));

    // A file with neither sound nor video, such as a still, gets length 0 whatever duration the
    // probe reports. MarkOut is a position from the file's start and Duration what remains after
    // the mark-in: a length of 180000 with mark-in 2000 gives MarkOut 180000 and Duration 178000.
    const std::int64_t length = probe.has_audio || probe.video ? probe.duration_ms : 0;
    const std::int64_t markin = field_i64(current, "markin");
    set_field(result, "MarkOut", Value::integer(length));
    set_field(result, "Duration", Value::integer(domain::sat_sub(length, markin)));

    // All three dates take the import time, also when the element already had a creation date.
    for (const std::string_view date : {"CreationDate", "ModifyDate", "ImportDate"})
        set_field(result, date, Value::date_time(input.now));
    set_field(result, "MediaExist", Value::boolean(true));
    for (const std::string_view cleared : {"CopyR2", "CopyR3", "CopyR4", "ID_Parent"})
        set_field(result, cleared, Value::text(""));
    // An existing universal ID is kept; one made only of blanks counts as missing.
    if (domain::trim_white_space(field_text(current, "id_universal")).empty())
        set_field(result, "ID_Universal", Value::text(input.universal_id));
    // Written even without a cover, so an earlier picture does not stay attached to the new file.
    set_field(result, "Image", Value::text(input.image.value_or("")));

    if (table == "voiceover") {
        set_field(result, "ExecutionMode", Value::integer(5));
    } else if (table == "announces") {
        // Only modes 5 and 6 are changed to 1 for an announce; any other mode stays as the element
        // had it.
        const std::int64_t mode = field_i64(current, "executionmode");
        if (mode == 5 || mode == 6) set_field(result, "ExecutionMode", Value::integer(1));
    }
    return result;
}

FieldValues apply_metadata_fields(const FieldValues& mapped, const FieldValues& sheet) {
    // Starts empty, so the result holds only what is to be changed in the sheet, not a whole
    // element.
    FieldValues result;
    media_fields::copy_present(mapped, kImportedMediaColumns, result);
    // Set after the copy so that both are present and numeric even when the mapping lacks them,
    // and so that the duration agrees with the two marks: 178000 for mark-out 180000 and mark-in
    // 2000.
    const std::int64_t markin = field_i64(mapped, "markin");
    result.insert_or_assign("markin", domain::Value::integer(markin));
    result.insert_or_assign("duration", domain::Value::integer(domain::sat_sub(field_i64(mapped, "markout"), markin)));
    static constexpr std::array<std::string_view, 2> kSheetNames{"agetarget", "id_epgcategory"};
    media_fields::copy_present(sheet, kSheetNames, result);
    result.insert_or_assign("executionmode", domain::Value::integer(0));
    return result;
}

FieldValues media_field_names(const FieldValues& mapped, const std::optional<FieldValues>& base) {
    // Narrower than kImportedMediaColumns: image, intro, outtro, volume, ignoremark and mediaexist
    // are not copied, so a segment keeps its own. Age target and EPG category come from the
    // mapping here, not from a sheet.
    static constexpr std::array<std::string_view, 15> kNames{
        "title",      "filename",    "fileaudio",        "radiofileaudio", "markin",     "markout",   "duration",
        "videowidth", "videoheight", "videoaspectratio", "videofps",       "forcefield", "keepaspect", "agetarget",
        "id_epgcategory"};
    FieldValues result = base.value_or(FieldValues{});
    media_fields::copy_present(mapped, kNames, result);
    // Must follow the copy, which would otherwise carry the element's mark-in into the new
    // segment.
    if (!base) result.insert_or_assign("markin", domain::Value::integer(0));
    return result;
}

void set_field(FieldValues& values, std::string_view name, domain::Value value) {
    values.insert_or_assign(domain::ascii_lower(name), std::move(value));
}

std::int64_t field_i64(const FieldValues& values, std::string_view name) {
    const auto found = values.find(name);
    if (found == values.end()) return 0;
    const domain::Value& value = found->second;
    // A flag reads as 1 or 0, so callers need not know whether a column holds a flag or a number.
    if (const bool* flag = value.if_bool()) return *flag ? 1 : 0;
    if (const std::int64_t* number = value.if_int()) return *number;
    if (const double* real = value.if_float()) return domain::saturating_trunc(*real);
    if (const std::string* text = value.if_text())
        return domain::parse_i64_exact(domain::trim_white_space(*text)).value_or(0);
    return 0;
}

std::string field_text(const FieldValues& values, std::string_view name) {
    const auto found = values.find(name);
    return found == values.end() ? std::string() : found->second.to_text();
}

std::optional<std::pair<std::string, std::string>> split_artist_title(std::string_view stem, NameFormat format) {
    // Later dashes belong to the right part: with ArtistTitle, "A - B - C" gives artist "A" and
    // title "B - C". Only the blanks beside the dash are trimmed, and either part may be empty, as
    // the artist is in "-B".
    const auto dash = stem.find('-');
    if (format == NameFormat::Default || dash == std::string_view::npos) return std::nullopt;
    std::string left(domain::trim_white_space_end(stem.substr(0, dash)));
    std::string right(domain::trim_white_space_start(stem.substr(dash + 1)));
    if (format == NameFormat::ArtistTitle) return std::pair{std::move(left), std::move(right)};
    return std::pair{std::move(right), std::move(left)};
}

std::string truncate_at_word(std::string_view text, std::size_t n) {
    // Decoded first, so that n counts characters and a cut never falls inside a UTF-8 sequence.
    const std::u32string characters = domain::utf8_characters(text);
    if (characters.size() <= n) return std::string(text);
    const std::u32string_view all(characters);
    // characters[n] is the first one dropped. If it is no letter or digit, the word before it ends
    // exactly at the limit and can stay whole.
    if (!media_fields::is_alphanumeric(characters[n])) return media_fields::encode(all.substr(0, n));
    // Walks back to the last character that is no letter or digit and cuts before it: "hello
    // world" with n = 8 would split "world", finds the blank at 5 and gives "hello". A single word
    // longer than n has no such place and is cut at n.
    for (std::size_t k = n; k-- > 0;)
        if (!media_fields::is_alphanumeric(characters[k])) return media_fields::encode(all.substr(0, k));
    return media_fields::encode(all.substr(0, n));
}

std::string apply_text_case(std::string_view text_case, std::string_view text) {
    const std::string which = domain::ascii_upper(domain::trim_white_space(text_case));
    if (which == "LOWER") return domain::to_lower_unicode(text);
    if (which == "UPPER") return domain::to_upper_unicode(text);
    if (which != "FL-UPPER") return std::string(text);
    std::string out;
    // True at the start, so the first letter is raised too. Only white space starts a new word,
    // and the other letters are lowered: "ROCK and-roll" becomes "Rock And-roll".
    bool after_blank = true;
    for (const char32_t c : domain::utf8_characters(text)) {
        std::string one;
        domain::append_utf8(c, one);
        out += after_blank ? domain::to_upper_unicode(one) : domain::to_lower_unicode(one);
        after_blank = domain::is_white_space(c);
    }
    return out;
}

std::string file_extension(std::string_view path) {
    const std::string name = last_path_component(path);
    const auto dot = name.rfind('.');
    // A name whose only dot comes first, like ".hidden", is all stem and has no extension.
    if (dot == std::string::npos || dot == 0) return {};
    return name.substr(dot);
}

std::string last_path_component(std::string_view path) {
    const auto separator = path.find_last_of("\\/");
    return std::string(separator == std::string_view::npos ? path : path.substr(separator + 1));
}

std::string trim_separators(std::string_view subfolder) {
    std::string_view text = domain::trim_white_space(subfolder);
    while (!text.empty() && media_fields::is_separator(text.front())) text.remove_prefix(1);
    while (!text.empty() && media_fields::is_separator(text.back())) text.remove_suffix(1);
    // Nothing left means no subfolder: adding the final backslash here would make target_file_name
    // return a name that begins with a separator. Otherwise "/News/Today/" becomes "News\Today\".
    if (text.empty()) return {};
    std::string out(text);
    for (char& c : out)
        if (c == '/') c = '\\';
    return out + '\\';
}

std::string replace_extension(std::string_view path, std::string_view ext) {
    // Blanks go before dots, so " .mp3" and "mp3" both turn "a.wav" into "a.mp3".
    std::string_view extension = domain::trim_white_space(ext);
    while (extension.starts_with('.')) extension.remove_prefix(1);
    return fmt::format("{}.{}", media_fields::without_extension(path), extension);
}

std::string target_file_name(std::string_view source, std::string_view subfolder,
                             const std::optional<std::string>& new_name) {
    // A new name is taken whole, its own dots included: "Take 2.1" for "x.wav" gives "Take
    // 2.1.wav".
    const std::string name = new_name ? *new_name + file_extension(source) : last_path_component(source);
    return trim_separators(subfolder) + name;
}

std::optional<std::string> free_file_name(std::string_view path, const FileExists& exists) {
    const std::string extension = file_extension(path);
    const std::string_view stem = media_fields::without_extension(path);
    // Numbers run from 2 to 10001. The path itself is never tested; the caller asks for a numbered
    // name once it knows the plain one is taken.
    for (std::uint32_t n = 2; n < kFreeNameTries + 2; ++n) {
        std::string candidate = fmt::format("{} ({}){}", stem, n, extension);
        if (!exists(candidate)) return candidate;
    }
    return std::nullopt;
}

ConversionCommand ffmpeg_program_name(const MediaConversionRecord& profile, std::string_view input,
                                      std::string_view output, const std::optional<std::string>& ffmpeg) {
    ConversionCommand command;
    command.arguments = split_command_line(profile.argument);
    for (std::string& argument : command.arguments) argument = media_fields::fill_placeholders(argument, input, output);
    std::string program = profile.cmd;
    if (ffmpeg) {
        static constexpr std::string_view kWord = "FFMPEG.EXE";
        // Upper-casing ASCII keeps each byte's position, so an offset found in the copy is valid
        // in program.
        const std::string upper = domain::ascii_upper(program);
        // Just the first occurrence is considered. "ffmpeg.exe" is replaced, while
        // "C:\tools\ffmpeg.exe" has a separator before the word and stays.
        if (const auto at = upper.find(kWord);
            at != std::string::npos && (at == 0 || !media_fields::is_separator(program[at - 1])))
            program.replace(at, kWord.size(), *ffmpeg);
    }
    command.program = std::string(domain::trim_white_space(program));
    return command;
}

std::vector<std::string> split_command_line(std::string_view text) {
    std::vector<std::string> arguments;
    std::string current;
    bool quoted = false;
    // Remembers that a quote was seen, which lets "" yield an empty argument. Quotes may also sit
    // inside a word: a"b c"d is the single argument ab cd.
    bool present = false;
    for (const char32_t c : domain::utf8_characters(text)) {
        if (c == U'"') {
            quoted = !quoted;
            present = true;
        } else if (!quoted && domain::is_white_space(c)) {
            if (present || !current.empty()) arguments.push_back(std::move(current));
            // Needed after the move, which leaves the string in an unspecified state.
            current.clear();
            present = false;
        } else {
            domain::append_utf8(c, current);
        }
    }
    // The last argument has no blank after it to end it. An unclosed quote also ends here, with
    // everything after it in one argument.
    if (present || !current.empty()) arguments.push_back(std::move(current));
    return arguments;
}

std::optional<ImportOperation> parse_import_operation(std::string_view text) {
    const std::string word = domain::ascii_upper(domain::trim_white_space(text));
    if (word == "COPY") return ImportOperation::Copy;
    if (word == "MOVE") return ImportOperation::Move;
    if (word == "LINK") return ImportOperation::Link;
    return std::nullopt;
}

NameFormat parse_name_format(std::string_view text) {
    const std::string word = domain::ascii_upper(domain::trim_white_space(text));
    if (word == "ARTIST-TITLE") return NameFormat::ArtistTitle;
    if (word == "TITLE-ARTIST") return NameFormat::TitleArtist;
    return NameFormat::Default;
}

}  // namespace nuv::catalog::import
