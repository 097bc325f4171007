/*
 * Reads the XML companion of a media file into a table choice, a file name and a list of field
 * texts, turns such texts into typed values, and recognises a companion by its name.
 * read_metadata_xml takes the reader's events one at a time and uses nesting depth to tell the
 * root from its direct children, whose texts become the fields. It leaves those texts untyped;
 * parse_metadata_date works separately, on one name and text at a time. Reader failures and a
 * wrong or missing root come back as a message.
 */
#include "catalog/import/metadata_document.hpp"

#include "config/xml_events.hpp"
#include "domain/date.hpp"
#include "domain/text.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <optional>

namespace nuv::catalog::import {

namespace metadata_document {
namespace {

using config::XmlEvent;

// Reads a date and time laid out by a pattern of %d %m %Y %H %I %M %S %p, where a blank
// stands for any white space, none included (as the C library's readers take it), and any
// other character for itself; the whole text must fit and name a real date and time.
std::optional<domain::DateTime> read_date_time(std::string_view text, std::string_view pattern) {
    int day = 0, month = 0, year = 0, hour = 0, minute = 0, second = 0;
    std::optional<bool> afternoon;
    std::size_t at = 0;
    // Takes one to max_digits digits and moves the shared position past them, so "5/3/2024" fits
    // "%d/%m/%Y" without leading zeros.
    const auto number = [&](std::size_t max_digits) -> std::optional<int> {
        std::size_t digits = 0;
        int value = 0;
        while (digits < max_digits && at < text.size() && text[at] >= '0' && text[at] <= '9') {
            value = value * 10 + (text[at] - '0');
            ++at;
            ++digits;
        }
        if (digits == 0) return std::nullopt;
        return value;
    };
    for (std::size_t p = 0; p < pattern.size(); ++p) {
        if (pattern[p] == ' ') {
            while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
            continue;
        }
        if (pattern[p] != '%' || p + 1 == pattern.size()) {
            if (at >= text.size() || text[at] != pattern[p]) return std::nullopt;
            ++at;
            continue;
        }
        const char field = pattern[++p];
        if (field == 'p') {
            const std::string_view rest = text.substr(at);
            if (rest.size() < 2) return std::nullopt;
            const std::string marker = domain::ascii_upper(rest.substr(0, 2));
            if (marker != "AM" && marker != "PM") return std::nullopt;
            afternoon = marker == "PM";
            at += 2;
            continue;
        }
        const auto value = number(field == 'Y' ? 4 : 2);
        if (!value) return std::nullopt;
        switch (field) {
            case 'd': day = *value; break;
            case 'm': month = *value; break;
            case 'Y': year = *value; break;
            case 'H': hour = *value; break;
            case 'I':
                if (*value < 1 || *value > 12) return std::nullopt;
                hour = *value;
                break;
            case 'M': minute = *value; break;
            case 'S': second = *value; break;
            default: return std::nullopt;
        }
    }
    // Leftover text is a mismatch. This is how "10:15:30 PM" fails a pattern ending in %S and is
    // left for the one with %p.
    if (at != text.size()) return std::nullopt;
    // Done after the loop because the marker follows the hour. The remainder handles twelve: 12 AM
    // gives 0, 12 PM gives 12, 3 PM gives 15.
    if (afternoon) hour = hour % 12 + (*afternoon ? 12 : 0);
    // The ranges are checked while the values are still int, before they are narrowed to eight
    // bits below.
    if (hour > 23 || minute > 59 || second > 59 || !domain::is_valid_date(year, month, day)) return std::nullopt;
    domain::DateTime result;
    result.year = year;
    result.month = static_cast<std::uint8_t>(month);
    result.day = static_cast<std::uint8_t>(day);
    result.hour = static_cast<std::uint8_t>(hour);
    result.minute = static_cast<std::uint8_t>(minute);
    result.second = static_cast<std::uint8_t>(second);
    return result;
}

// The name after the first ':' of an element or attribute name.
std::string_view local_name(std::string_view name) {
    const std::size_t colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// The table a root's attributes choose: "songs" for a type attribute of exactly "Songs",
// "clips" for any other; none without a readable type attribute.
std::optional<TableRef> root_table(const config::XmlEventReader& reader, std::string_view attributes) {
    for (const auto& [name, raw] : config::raw_attributes(attributes)) {
        if (!domain::equals_ascii_ci(local_name(name), "type")) continue;
        std::string value;
        // A value that cannot be unescaped counts as no type rather than as an error, so the
        // document keeps the table it was created with.
        if (!reader.append_unescaped(raw, value)) return std::nullopt;
        return value == "Songs" ? TableRef("songs") : TableRef("clips");
    }
    return std::nullopt;
}

}  // namespace

}  // namespace metadata_document

Result<MetadataDocument, std::string> read_metadata_xml(std::string_view bytes) {
    using config::XmlEvent;
    // The byte order mark is dropped first, so that the reader starts at the markup.
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
    const std::string text = domain::to_valid_utf8(bytes);
    config::XmlEventReader reader(text);
    MetadataDocument document;
    // Counts open elements: 1 inside the root, 2 inside a field. Text is collected at 2 only, so
    // <a>x<b>y</b>z</a> under the root gives field a the text "xz".
    std::size_t depth = 0;
    bool root = false;
    std::string field;
    std::string buffer;
    for (;;) {
        auto event = reader.next();
        if (!event) return fail(event.error().message());
        switch (event->kind) {
            case XmlEvent::Kind::EndOfInput:
                if (!root) return fail(std::string("manca <Metadata>"));
                return document;
            case XmlEvent::Kind::Start: {
                const std::string_view name = metadata_document::local_name(event->data);
                if (depth == 0) {
                    if (!domain::equals_ascii_ci(name, "metadata"))
                        return fail(fmt::format("radice {}: serve <Metadata>", name));
                    root = true;
                    if (auto table = metadata_document::root_table(reader, event->attributes))
                        document.table = *table;
                } else if (depth == 1) {
                    // A new direct child begins, and the buffer must not keep the text of the one
                    // before it.
                    field = name;
                    buffer.clear();
                }
                ++depth;
                break;
            }
            case XmlEvent::Kind::End:
                if (depth > 0) --depth;
                // After the decrement, 1 means that a direct child of the root has just closed and
                // its text is complete.
                if (depth != 1) break;
                // The file name is kept apart from the fields, and a later one replaces it.
                // Channel, id and fields without text are dropped; repeated fields are all kept,
                // in document order.
                if (domain::equals_ascii_ci(field, "filename")) {
                    document.file_name = buffer;
                } else if (!domain::equals_ascii_ci(field, "channel") && !domain::equals_ascii_ci(field, "id") &&
                           !buffer.empty()) {
                    document.fields.emplace_back(field, buffer);
                }
                break;
            case XmlEvent::Kind::Text:
                if (depth != 2) break;
                if (auto appended = reader.append_unescaped(event->data, buffer); !appended)
                    return fail(appended.error().message());
                break;
            case XmlEvent::Kind::CData:
                // CDATA is literal, so it is added without the unescaping that ordinary text
                // needs.
                if (depth == 2) buffer += event->data;
                break;
            case XmlEvent::Kind::Empty:
                // A self-closed element has no text and no End event to match, so the depth must
                // not change.
                break;
        }
    }
}

domain::Value parse_metadata_date(std::string_view name, std::string_view text, const domain::DateTime& import_time) {
    const std::string_view trimmed = domain::trim_white_space(text);
    // A cheap test for the shape of a date with a time, so that other texts skip the patterns.
    if (trimmed.find(':') != std::string_view::npos && std::count(trimmed.begin(), trimmed.end(), '/') == 2) {
        // Order decides ambiguous dates: "03/04/2024 10:00:00" is 3 April, as day first is tried
        // first. Month first needs an AM or PM marker: "12/31/2024 1:05:00 PM" is 31 December,
        // 13:05.
        static constexpr std::array<std::string_view, 3> kPatterns{"%d/%m/%Y %H:%M:%S", "%m/%d/%Y %I:%M:%S %p",
                                                                   "%d/%m/%Y %H:%M"};
        // An import date must be readable to count, but its value gives way to the time of this
        // import.
        for (const std::string_view pattern : kPatterns)
            if (const auto read = metadata_document::read_date_time(trimmed, pattern))
                return domain::Value::date_time(domain::equals_ascii_ci(name, "importdate") ? import_time : *read);
    }
    if (domain::equals_ascii_ci(trimmed, "true")) return domain::Value::boolean(true);
    if (domain::equals_ascii_ci(trimmed, "false")) return domain::Value::boolean(false);
    // The text goes back untrimmed; trimming served only the comparisons above.
    return domain::Value::text(std::string(text));
}

bool is_metadata_companion(std::string_view media_name, std::string_view candidate) {
    const std::string media = domain::to_lower_unicode(media_name);
    const std::string lower = domain::to_lower_unicode(candidate);
    // The suffix has 8 characters, and the size test demands more than that beyond the media name,
    // so the point after the name and the suffix's point are different ones: for "clip.mp4",
    // "clip.mp4.1.velmomd" matches and "clip.mp4.velmomd" does not.
    return lower.size() > media.size() + 8 && lower.starts_with(media + ".") && lower.ends_with(".velmomd");
}

}  // namespace nuv::catalog::import
