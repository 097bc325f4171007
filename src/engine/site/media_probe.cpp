/*
 * Turns the output of ffprobe or ffmpeg into one MediaProbe record. Both probe_media overloads
 * reduce their file to a program argument, plus a descriptor for an open file, and meet in
 * media_probe::probe, which picks the program, runs it and hands its output to parse_ffprobe_json
 * or parse_ffmpeg_banner. The two readers share the number, ratio and frame rate helpers, so that
 * both outputs end in the same units. No state is kept between calls. A single value that is
 * absent or malformed becomes 0 or stays unset; it does not fail the probe.
 */
#include "engine/site/media_probe.hpp"

#include "catalog/import/aspect_ratio.hpp"
#include "domain/text.hpp"
#include "engine/site/process_runner.hpp"
#include "protocol/json/json_reader.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace nuv::engine::media {

namespace {

using domain::JsonValue;

// Holds for either program; run_program kills a child that is still running when it has passed.
constexpr std::chrono::seconds kProbeLimit{60};

// The result is a view into the caller's characters and must not outlive them.
std::string_view trim(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

// Bytes outside A to Z, those of multi-byte UTF-8 characters included, stay as they are, so tag
// keys compare the same under every locale.
std::string ascii_lower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

// A decimal floating-point number and nothing else (an optional leading '+').
std::optional<double> parse_float(std::string_view text) {
    // from_chars takes no leading '+', so one is removed here; the next line refuses a second one.
    if (text.starts_with('+')) text.remove_prefix(1);
    if (text.empty() || text.front() == '+') return std::nullopt;
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end pointer must reach the end of the text, or "25abc" would pass as 25; a number out of
    // range is refused through the error.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<std::int64_t> parse_i64(std::string_view text) {
    if (text.starts_with('+')) text.remove_prefix(1);
    if (text.empty() || text.front() == '+') return std::nullopt;
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Milliseconds of a number of seconds, rounded half away from zero and saturated; 0 for NaN.
std::int64_t seconds_to_ms(double seconds) {
    const double ms = std::round(seconds * 1000.0);
    // from_chars also reads the text "nan", and converting a NaN to an integer is undefined.
    if (std::isnan(ms)) return 0;
    // The literal is 2^63, one more than the largest int64. A double of that size or above,
    // infinity included, must not reach the cast below, whose result would be undefined.
    if (ms >= 9.2233720368547758e18) return std::numeric_limits<std::int64_t>::max();
    if (ms <= -9.2233720368547758e18) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(ms);
}

double truncated_fps(double rate) {
    if (!std::isfinite(rate) || rate <= 0) return 0;
    // Cuts to three decimals instead of rounding: 30000/1001 gives 29970.03, hence 29.97. The
    // small addend keeps a product that floating-point error left just under a whole number from
    // losing a full thousandth.
    return std::floor(rate * 1000.0 + 0.000001) / 1000.0;
}

// Null in gives null out, so lookups can be nested without checks between them. The first member
// of that name wins, and the pointer is into the document, which must outlive it.
const JsonValue* member(const JsonValue* object, std::string_view name) {
    if (object == nullptr || object->if_object() == nullptr) return nullptr;
    for (const auto& item : *object->if_object())
        if (item.name == name) return &item.value;
    return nullptr;
}

const std::string* string_member(const JsonValue* object, std::string_view name) {
    const JsonValue* value = member(object, name);
    return value ? value->if_string() : nullptr;
}

std::optional<std::int64_t> i64_member(const JsonValue* object, std::string_view name) {
    const JsonValue* value = member(object, name);
    if (value == nullptr) return std::nullopt;
    if (const auto* negative = value->if_negative()) return *negative;
    // An unsigned number above the int64 maximum gives none; the cast would turn it negative.
    if (const auto* non_negative = value->if_unsigned();
        non_negative && *non_negative <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        return static_cast<std::int64_t>(*non_negative);
    return std::nullopt;
}

VideoInfo video_from_stream(const JsonValue& stream) {
    VideoInfo video;
    video.width = i64_member(&stream, "width").value_or(0);
    video.height = i64_member(&stream, "height").value_or(0);
    const std::string* display = string_member(&stream, "display_aspect_ratio");
    // A display ratio such as "0:1" is refused by parse_ratio and so counts as absent, which leads
    // to the calculation below.
    std::optional<double> ratio = display ? parse_ratio(*display) : std::nullopt;
    if (!ratio) {
        const std::string* sample_text = string_member(&stream, "sample_aspect_ratio");
        // Without a usable sample ratio the pixels count as square. Example: 720x576 with a sample
        // ratio of 64:45 gives 64/45 * 720/576 = 1.778, which is 16:9.
        const double sample = (sample_text ? parse_ratio(*sample_text) : std::nullopt).value_or(1.0);
        ratio = video.height < 1 ? 0.0
                                 : sample * static_cast<double>(video.width) / static_cast<double>(video.height);
    }
    std::optional<double> rate;
    // The average rate is preferred. "0/0" is refused by parse_ratio, and the loop then goes on to
    // r_frame_rate.
    for (const char* name : {"avg_frame_rate", "r_frame_rate"}) {
        if (const std::string* text = string_member(&stream, name)) rate = parse_ratio(*text);
        if (rate) break;
    }
    if (const std::string* order = string_member(&stream, "field_order")) {
        // The second letter decides: it names the field displayed first, the first letter the one
        // coded first. So "bt" counts with "tt" and "tb" with "bb". video_from_banner must give
        // the same numbers.
        if (*order == "tt" || *order == "bt") video.field_order = 1;
        else if (*order == "bb" || *order == "tb") video.field_order = 2;
        else if (*order == "progressive") video.field_order = 3;
    }
    video.aspect = catalog::import::aspect_ratio_label(*ratio);
    video.fps = truncated_fps(rate.value_or(0));
    return video;
}

// Cuts `text` at any of the characters of `separators`, dropping empty pieces.
std::vector<std::string_view> tokens(std::string_view text, std::string_view separators) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    // Runs one step past the last character, so that the piece after the last separator is added
    // too.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || separators.find(text[i]) != std::string_view::npos) {
            if (i > start) pieces.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    return pieces;
}

// Takes the text between the first two of the marks ( : [ as the stream's number: "0:1(und):
// Audio:" gives 1, and so does "0:1[0x2]". Text without a mark or without a whole number there
// gives 0.
std::uint64_t banner_stream_index(std::string_view after_hash) {
    const std::size_t first = after_hash.find_first_of("(:[");
    if (first == std::string_view::npos) return 0;
    std::size_t second = after_hash.find_first_of("(:[", first + 1);
    if (second == std::string_view::npos) second = after_hash.size();
    std::string_view digits = after_hash.substr(first + 1, second - first - 1);
    if (digits.starts_with('+')) digits.remove_prefix(1);
    std::uint64_t index = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) return 0;
    return index;
}

VideoInfo video_from_banner(std::string_view rest) {
    VideoInfo video;
    for (std::string_view token : tokens(rest, " ,[]")) {
        const std::size_t x = token.find('x');
        // At least two characters are needed on each side of the 'x', which passes over codec tags
        // such as "0x31637661". A word like "libx264" gets past this test but fails as a number
        // below.
        if (x == std::string_view::npos || x < 2 || token.size() - x - 1 < 2) continue;
        const auto width = parse_i64(token.substr(0, x));
        const auto height = parse_i64(token.substr(x + 1));
        if (width && height) {
            video.width = *width;
            video.height = *height;
            break;
        }
    }
    std::optional<double> ratio;
    if (const std::size_t dar = rest.find("DAR "); dar != std::string_view::npos) {
        std::string_view text = rest.substr(dar + 4);
        // Without an end mark find_first_of gives npos, and min then keeps the whole rest. "DAR
        // 16:9]" leaves "16:9".
        text = text.substr(0, std::min(text.size(), text.find_first_of(" ,]")));
        ratio = parse_ratio(text);
    }
    // The height test avoids a division by zero when no frame size was found.
    if (!ratio) ratio = video.height < 1 ? 0.0 : static_cast<double>(video.width) / static_cast<double>(video.height);
    double rate = 0;
    // Cut at commas only, because the number and its unit are separated by a space: " 25 fps" must
    // stay one piece.
    for (std::string_view piece : tokens(rest, ",")) {
        piece = trim(piece);
        if (piece.size() > 3 && piece.ends_with(" fps")) {
            // ffmpeg prints this rate already rounded to two decimals, so 24000/1001 is 23.98 here
            // but 23.976 when read from ffprobe's JSON.
            rate = parse_float(trim(piece.substr(0, piece.size() - 4))).value_or(0);
            break;
        }
    }
    // The "(swapped)" phrases name the field coded first while the other is displayed first, so
    // top coded first gives 2, as "tb" does in video_from_stream.
    if (rest.find("top coded first (swapped)") != std::string_view::npos) video.field_order = 2;
    else if (rest.find("bottom coded first (swapped)") != std::string_view::npos) video.field_order = 1;
    else if (rest.find("top first") != std::string_view::npos) video.field_order = 1;
    else if (rest.find("bottom first") != std::string_view::npos) video.field_order = 2;
    else if (rest.find("progressive") != std::string_view::npos) video.field_order = 3;
    video.aspect = catalog::import::aspect_ratio_label(*ratio);
    video.fps = truncated_fps(rate);
    return video;
}

}  // namespace

std::optional<double> parse_ratio(std::string_view text) {
    const std::size_t split = text.find_first_of(":/");
    if (split == std::string_view::npos) return std::nullopt;
    const auto first = parse_float(trim(text.substr(0, split)));
    const auto second = parse_float(trim(text.substr(split + 1)));
    // Written as !(x > 0) so that a NaN is refused along with zero and negative numbers; "0/0"
    // therefore never reaches the division.
    if (!first || !second || !(*first > 0) || !(*second > 0)) return std::nullopt;
    return *first / *second;
}

std::optional<std::int64_t> parse_duration_text(std::string_view text) {
    const std::vector<std::string_view> pieces = [&] {
        std::vector<std::string_view> all;
        text = trim(text);
        std::size_t start = 0;
        for (std::size_t i = 0; i <= text.size(); ++i) {
            if (i == text.size() || text[i] == ':') {
                // Empty pieces are kept, unlike in tokens(): in "1::2" the empty minutes must fail
                // as a number and not let the seconds move into their place.
                all.push_back(text.substr(start, i - start));
                start = i + 1;
            }
        }
        return all;
    }();
    // ffmpeg's "N/A" for an unknown duration is a single piece and ends here.
    if (pieces.size() < 3) return std::nullopt;
    double parts[3];
    for (std::size_t i = 0; i < 3; ++i) {
        const auto number = parse_float(pieces[i]);
        if (!number) return std::nullopt;
        parts[i] = *number;
    }
    // "00:03:25.47" gives 0 + 180 + 25.47 = 205.47 seconds, that is 205470 ms.
    return seconds_to_ms(parts[0] * 3600 + parts[1] * 60 + parts[2]);
}

void merge_tags(Tags& tags, const JsonValue* value) {
    if (value == nullptr || value->if_object() == nullptr) return;
    std::vector<const domain::JsonMember*> members;
    for (const auto& item : *value->if_object()) members.push_back(&item);
    // The order decides which spelling survives the lower-casing: 'T' sorts before 't', so "TITLE"
    // wins over "title". Members of equal name keep the document's order, so the first one wins.
    std::stable_sort(members.begin(), members.end(),
                     [](const domain::JsonMember* a, const domain::JsonMember* b) { return a->name < b->name; });
    for (const domain::JsonMember* item : members) {
        const std::string* text = item->value.if_string();
        if (text == nullptr) continue;
        std::string key = ascii_lower(item->name);
        const bool known = std::any_of(tags.begin(), tags.end(), [&](const auto& tag) { return tag.first == key; });
        if (!known) tags.emplace_back(std::move(key), *text);
    }
}

MediaProbe parse_ffprobe_json(const JsonValue& document) {
    MediaProbe probe;
    const JsonValue* format = member(&document, "format");
    // Set for ffprobe's still picture formats ("image2", "png_pipe"), whose picture is reported as
    // a video stream but must not become the record's video.
    bool still = false;
    if (const std::string* names = string_member(format, "format_name"))
        for (std::string_view name : tokens(*names, ","))
            still = still || name == "image2" || name.ends_with("_pipe");
    if (const std::string* duration = string_member(format, "duration"))
        if (auto seconds = parse_float(*duration)) probe.duration_ms = seconds_to_ms(*seconds);
    // Merged before the streams' tags, because merge_tags keeps the key that came first: the
    // container's title wins over an audio stream's.
    merge_tags(probe.tags, member(format, "tags"));

    const JsonValue* streams = member(&document, "streams");
    if (streams && streams->if_array()) {
        for (const JsonValue& stream : *streams->if_array()) {
            const std::string* type = string_member(&stream, "codec_type");
            if (type == nullptr) continue;
            ++probe.streams;
            if (*type == "audio") {
                probe.has_audio = true;
                merge_tags(probe.tags, member(&stream, "tags"));
            } else if (*type == "video") {
                const JsonValue* index_value = member(&stream, "index");
                const std::uint64_t index = index_value && index_value->if_unsigned() ? *index_value->if_unsigned() : 0;
                const JsonValue* attached = member(member(&stream, "disposition"), "attached_pic");
                // An embedded cover is also reported as a video stream; this flag keeps it out of
                // the video properties. The first cover wins, and an index that is absent counts
                // as 0.
                if (attached && attached->if_unsigned() && *attached->if_unsigned() == 1) {
                    if (!probe.cover_stream) probe.cover_stream = index;
                } else if (!still && !probe.video) {
                    probe.video = video_from_stream(stream);
                }
            }
        }
    }
    probe.has_cover = probe.cover_stream.has_value();
    return probe;
}

// Reads the banner line by line, telling the container's tags from other lines by their
// indentation. A "Metadata:" heading two blanks deep opens the tag block, lines four deep belong
// to it, and a stream's own heading, which stands deeper, does not open it.
MediaProbe parse_ffmpeg_banner(std::string_view text) {
    MediaProbe probe;
    bool in_metadata = false;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        if (line.ends_with('\r')) line.remove_suffix(1);
        std::size_t indent = 0;
        while (indent < line.size() && (line[indent] == ' ' || line[indent] == '\t')) ++indent;
        const std::string_view proper = trim(line);

        if (indent == 2 && proper == "Metadata:") {
            in_metadata = true;
            continue;
        }
        if (indent == 4 && in_metadata) {
            const std::size_t colon = proper.find(':');
            if (colon == std::string_view::npos) continue;
            std::string key = ascii_lower(trim(proper.substr(0, colon)));
            const bool known =
                std::any_of(probe.tags.begin(), probe.tags.end(), [&](const auto& tag) { return tag.first == key; });
            // Cut at the first colon, so a value such as "12:30" keeps its own. The first tag of a
            // key wins, in printed order, where merge_tags goes by sorted keys.
            if (!known) probe.tags.emplace_back(std::move(key), std::string(trim(proper.substr(colon + 1))));
            continue;
        }
        // Any other line closes the block; otherwise a stream line four blanks deep would be taken
        // for a tag.
        in_metadata = false;
        if (proper.starts_with("Duration:")) {
            std::string_view duration = proper.substr(9);
            // The line goes on with the start time and bit rate after a comma. An unreadable
            // duration such as "N/A" becomes 0.
            duration = duration.substr(0, std::min(duration.size(), duration.find(',')));
            probe.duration_ms = parse_duration_text(duration).value_or(0);
        } else if (proper.starts_with("Stream #")) {
            ++probe.streams;
            const std::uint64_t index = banner_stream_index(proper.substr(8));
            if (proper.find(": Audio:") != std::string_view::npos) {
                probe.has_audio = true;
            } else if (const std::size_t video = proper.find(": Video:"); video != std::string_view::npos) {
                const std::string_view rest = proper.substr(video + 8);
                if (rest.find("(attached pic)") != std::string_view::npos) {
                    if (!probe.cover_stream) probe.cover_stream = index;
                } else if (!probe.video) {
                    probe.video = video_from_banner(rest);
                }
            }
        }
    }
    // Does after the loop what `still` does in the JSON reader: the picture of a still format was
    // read as a video and is dropped again. The stream count and a cover stay.
    if (text.find("Input #0, image2") != std::string_view::npos || text.find("_pipe,") != std::string_view::npos)
        probe.video.reset();
    probe.has_cover = probe.cover_stream.has_value();
    return probe;
}

bool is_regular_file_path(const std::string& path) {
    // A failing stat, for a missing file or a folder that may not be searched, counts as not
    // regular.
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

namespace media_probe {
namespace {

// The probe of `argument` (a file as the programs take it), the program's standard input
// `input_fd` when not negative.
std::optional<MediaProbe> probe(const MediaTools& tools, const std::string& argument, int input_fd,
                                const std::atomic<bool>* cancel) {
    ProgramOptions options;
    options.limit = kProbeLimit;
    options.cancel = cancel;
    // With a negative descriptor run_program opens /dev/null as the program's input, so it cannot
    // read the server's own.
    options.input_fd = input_fd;
    if (tools.ffprobe) {
        const ProgramRun run = run_program({*tools.ffprobe, "-v", "error", "-print_format", "json", "-show_format",
                                            "-show_streams", argument},
                                           options);
        if (!run.succeeded()) return std::nullopt;
        auto document = protocol::parse_json(run.out);
        if (!document) return std::nullopt;
        return parse_ffprobe_json(*document);
    }
    if (tools.ffmpeg) {
        const ProgramRun run = run_program({*tools.ffmpeg, "-hide_banner", "-i", argument}, options);
        // The exit status is not looked at: ffmpeg given an input but no output ends with an error
        // even after printing a complete banner.
        if (!run.started || run.timed_out || run.too_much) return std::nullopt;
        // ffmpeg writes its banner to the standard error. Tags can hold any bytes, so the text is
        // made valid UTF-8 before they are taken from it.
        const std::string banner = domain::to_valid_utf8(run.err);
        // Without this line ffmpeg did not open the file as media, and an empty record would look
        // like a successful probe.
        if (banner.find("Input #") == std::string::npos) return std::nullopt;
        return parse_ffmpeg_banner(banner);
    }
    return std::nullopt;
}

}  // namespace

}  // namespace media_probe

std::optional<MediaProbe> probe_media(const MediaTools& tools, const std::string& file,
                                      const std::atomic<bool>* cancel) {
    if (!is_regular_file_path(file)) return std::nullopt;
    return media_probe::probe(tools, ffmpeg_file_argument(file), -1, cancel);
}

std::optional<MediaProbe> probe_media(const MediaTools& tools, const config::OpenedFile& file,
                                      const std::atomic<bool>* cancel) {
    // The descriptor becomes the child's standard input, which /dev/fd/0 then names. It must stay
    // open until the call returns.
    return media_probe::probe(tools, ffmpeg_file_argument("/dev/fd/0"), file.fd(), cancel);
}

}  // namespace nuv::engine::media
