/*
 * Splits XML text into events that a consumer pulls one at a time with next(), without building a
 * tree. The reader moves `position_` through the text and keeps the names of the open elements in
 * `open_`, which serves to check nesting and to give each event its depth. Comments, processing
 * instructions and the DOCTYPE yield no event. Text and attributes come out raw: raw_attributes
 * splits the attributes, and append_unescaped decodes text and attribute values. A failed call
 * changes neither `position_` nor `open_`, so the reader does not move past an error.
 */
#include "config/xml_events.hpp"

#include "domain/text.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <optional>

namespace nuv::config {

namespace {

bool is_xml_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Hexadecimal digits serve both bases: 'a' has the value 10, which is refused in base 10 and
// accepted in base 16. A negative value passes through, so callers need only test for less than
// zero.
int digit_value(char c, int base) {
    const int value = domain::hex_digit(c);
    return value < base ? value : -1;
}

// The character of a reference "#65" or "#x41" (the text between '&' and ';'); none when
// the digits are missing or not digits, or name no character allowed in XML text.
std::optional<char32_t> character_reference(std::string_view reference) {
    // The caller must have seen the '#', since removing a prefix from an empty view is undefined.
    reference.remove_prefix(1);  // '#'
    int base = 10;
    if (!reference.empty() && reference.front() == 'x') {
        base = 16;
        reference.remove_prefix(1);
    }
    if (reference.empty()) return std::nullopt;
    std::uint32_t code = 0;
    for (char c : reference) {
        const int digit = digit_value(c, base);
        if (digit < 0) return std::nullopt;
        // For "x41" the digits give 4, then 4 * 16 + 1 = 65, the letter 'A'.
        code = code * static_cast<std::uint32_t>(base) + static_cast<std::uint32_t>(digit);
        // Checking after each digit keeps the sum from wrapping: `code` is at most 0x10FFFF before
        // the next step, and 16 times that plus 15 still fits in 32 bits. A check after the loop
        // could accept a long number that had wrapped round to a small one.
        if (code > 0x10FFFF) return std::nullopt;
    }
    // Surrogates are not characters and have no valid UTF-8 form, so they must not reach
    // append_utf8.
    if (code == 0 || (code >= 0xD800 && code <= 0xDFFF)) return std::nullopt;
    return static_cast<char32_t>(code);
}

// Names are matched exactly, so "LT" is not found and append_unescaped reports it as unknown.
std::optional<char> predefined_entity(std::string_view name) {
    if (name == "lt") return '<';
    if (name == "gt") return '>';
    if (name == "amp") return '&';
    if (name == "apos") return '\'';
    if (name == "quot") return '"';
    return std::nullopt;
}

// The markup declarations that begin with "<!"; input that ends inside one of these
// openings is cut short, anything else after "<!" is unknown.
constexpr std::string_view kCommentOpen = "<!--";
constexpr std::string_view kCDataOpen = "<![CDATA[";
constexpr std::string_view kDoctypeOpen = "<!DOCTYPE";

bool starts_with_ci(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && domain::equals_ascii_ci(text.substr(0, prefix.size()), prefix);
}

}  // namespace

ConfigError XmlEventReader::error_at(std::size_t offset, std::string_view description) const {
    const auto line = 1 + std::count(text_.begin(), text_.begin() + static_cast<std::ptrdiff_t>(offset), '\n');
    return ConfigError::xml(fmt::format("{} (riga {})", description, line));
}

// Gives the offset of the terminator's first character, so callers add its length to move past it.
// An error names the line of `start`, where the construct opens, because the search itself ran to
// the end of the text.
ConfigResult<std::size_t> XmlEventReader::find_end(std::size_t from, std::string_view terminator,
                                                          std::size_t start, std::string_view construct) const {
    const std::size_t found = text_.find(terminator, from);
    if (found == std::string_view::npos)
        return fail(error_at(start, fmt::format("il testo finisce dentro {}", construct)));
    return found;
}

ConfigResult<XmlEvent> XmlEventReader::next() {
    for (;;) {
        const std::size_t start = position_;
        // Elements still open are not an error here: the event carries their number, and a
        // consumer that needs a complete document must check that it is zero.
        if (start >= text_.size()) return XmlEvent{XmlEvent::Kind::EndOfInput, {}, open_.size(), {}};
        const std::string_view rest = text_.substr(start);
        if (rest.front() != '<') {
            // Without another '<' the search gives npos, which the minimum turns into the end of
            // the text.
            position_ = std::min(text_.find('<', start), text_.size());
            return XmlEvent{XmlEvent::Kind::Text, text_.substr(start, position_ - start), open_.size(), {}};
        }
        if (rest.starts_with(kCommentOpen)) {
            // The search begins after the whole opening, so the dashes of "<!-->" cannot also
            // serve as its end.
            position_ = NUV_TRY(find_end(start + kCommentOpen.size(), "-->", start, "un commento")) + 3;
            continue;
        }
        if (rest.starts_with(kCDataOpen)) {
            const std::size_t content = start + kCDataOpen.size();
            const std::size_t end = NUV_TRY(find_end(content, "]]>", start, "una sezione CDATA"));
            position_ = end + 3;
            // CDATA has a kind of its own because its content is literal: "&lt;" in it means those
            // four characters and must not go through append_unescaped.
            return XmlEvent{XmlEvent::Kind::CData, text_.substr(content, end - content), open_.size(), {}};
        }
        if (starts_with_ci(rest, kDoctypeOpen)) {
            NUV_TRY(skip_doctype(start));
            continue;
        }
        if (rest.starts_with("<!")) {
            // Here the prefix test is turned round: it asks whether all the remaining input is the
            // start of a known opening. "<!-" or "<!DOC" at the end of the text is cut short,
            // while "<!ELEMENT" is unknown.
            if (kCommentOpen.starts_with(rest) || kCDataOpen.starts_with(rest) ||
                starts_with_ci(kDoctypeOpen, rest))
                return fail(error_at(start, "il testo finisce dentro una dichiarazione"));
            return fail(error_at(start, "dichiarazione \"<!\" sconosciuta"));
        }
        if (rest.starts_with("<?")) {
            position_ = NUV_TRY(find_end(start + 2, "?>", start, "un'istruzione di elaborazione")) + 2;
            continue;
        }
        if (rest.starts_with("</")) return read_end_tag(start);
        return read_start_tag(start);
    }
}

ConfigResult<void> XmlEventReader::skip_doctype(std::size_t start) {
    // The internal subset may hold declarations of its own: count the angle brackets.
    int open = 1;
    // In "<!DOCTYPE a [<!ELEMENT a ANY>]>" the count goes from 1 to 2 at the inner '<', back to 1
    // at its '>', and reaches 0 at the last '>', where the declaration ends.
    for (std::size_t i = start + kDoctypeOpen.size(); i < text_.size(); ++i) {
        if (text_[i] == '<') {
            ++open;
        } else if (text_[i] == '>' && --open == 0) {
            position_ = i + 1;
            return {};
        }
    }
    return fail(error_at(start, "il testo finisce dentro la dichiarazione DOCTYPE"));
}

ConfigResult<XmlEvent> XmlEventReader::read_end_tag(std::size_t start) {
    const std::size_t end = NUV_TRY(find_end(start + 2, ">", start, "un tag"));
    std::string_view name = text_.substr(start + 2, end - start - 2);
    while (!name.empty() && is_xml_space(name.back())) name.remove_suffix(1);
    if (open_.empty())
        return fail(error_at(start, fmt::format("tag di chiusura </{}> senza un elemento aperto",
                                                domain::to_valid_utf8(name))));
    // Only trailing white space was dropped, so "</a >" closes <a> but "</ a>" does not. The
    // comparison is exact, letter case included.
    if (open_.back() != name)
        return fail(error_at(start, fmt::format("il tag di chiusura </{}> non chiude l'elemento <{}>",
                                                domain::to_valid_utf8(name), domain::to_valid_utf8(open_.back()))));
    open_.pop_back();
    position_ = end + 1;
    // The depth is taken after the pop, so an End event has the same depth as its Start. For
    // "<a><b/></a>" the depths are 0 for the start of a, 1 for b and 0 for the end of a.
    return XmlEvent{XmlEvent::Kind::End, name, open_.size(), {}};
}

ConfigResult<XmlEvent> XmlEventReader::read_start_tag(std::size_t start) {
    // A '>' inside a quoted attribute value does not end the tag.
    char quote = 0;
    std::size_t end = start + 1;
    for (; end < text_.size(); ++end) {
        const char c = text_[end];
        if (quote != 0) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            break;
        }
    }
    // A quote that is never closed also ends up here, since every later '>' counts as part of the
    // value.
    if (end >= text_.size()) return fail(error_at(start, "il testo finisce dentro un tag"));
    std::string_view content = text_.substr(start + 1, end - start - 1);
    // Only a '/' right before the closing '>' marks an empty element; in <a x="/"> the last
    // character is the quote.
    const bool empty_element = !content.empty() && content.back() == '/';
    if (empty_element) content.remove_suffix(1);
    const auto name_end = std::find_if(content.begin(), content.end(), is_xml_space);
    const std::string_view name = content.substr(0, static_cast<std::size_t>(name_end - content.begin()));
    if (name.empty()) return fail(error_at(start, "tag senza nome"));
    const std::string_view attributes = content.substr(name.size());
    position_ = end + 1;
    // An empty element is not pushed, as no End event follows it.
    if (empty_element) return XmlEvent{XmlEvent::Kind::Empty, name, open_.size(), attributes};
    open_.push_back(name);
    return XmlEvent{XmlEvent::Kind::Start, name, open_.size() - 1, attributes};
}

// Appends to `out` without clearing it, and on failure leaves there what was decoded before the
// bad reference. `raw` must be a slice of the reader's own text, because error offsets come from
// the distance between the two data pointers.
ConfigResult<void> XmlEventReader::append_unescaped(std::string_view raw, std::string& out) const {
    const auto offset_of = [&](std::size_t i) { return static_cast<std::size_t>(raw.data() - text_.data()) + i; };
    std::size_t i = 0;
    for (;;) {
        const std::size_t ampersand = raw.find('&', i);
        if (ampersand == std::string_view::npos) {
            out.append(raw.substr(i));
            return {};
        }
        out.append(raw.substr(i, ampersand - i));
        const std::size_t semicolon = raw.find(';', ampersand + 1);
        if (semicolon == std::string_view::npos)
            return fail(error_at(offset_of(ampersand), "'&' senza il ';' che chiude il riferimento"));
        const std::string_view reference = raw.substr(ampersand + 1, semicolon - ampersand - 1);
        if (const auto c = predefined_entity(reference)) {
            out += *c;
        } else if (!reference.empty() && reference.front() == '#') {
            const auto code = character_reference(reference);
            if (!code)
                return fail(error_at(offset_of(ampersand),
                                     fmt::format("riferimento a carattere non valido &{};",
                                                 domain::to_valid_utf8(reference.substr(0, 16)))));
            domain::append_utf8(*code, out);
        } else {
            // A ';' may lie far away from a stray '&', so only the first 32 bytes are quoted. The
            // cut can split a character, which is why the text is made valid UTF-8 after it. An
            // empty reference "&;" also ends here.
            return fail(error_at(offset_of(ampersand), fmt::format("entità sconosciuta &{};",
                                                                   domain::to_valid_utf8(reference.substr(0, 32)))));
        }
        // Decoded characters are not scanned again, so "&amp;lt;" gives the text "&lt;" and not
        // '<'.
        i = semicolon + 1;
    }
}

// Gives names with still escaped values, as views into `attributes`, in their order and with
// duplicates kept. Malformed parts are passed over without an error: a="1" b c=2 d='3' yields a
// with 1 and d with 3.
std::vector<std::pair<std::string_view, std::string_view>> raw_attributes(std::string_view attributes) {
    const auto skip_space = [](std::string_view text) {
        while (!text.empty() && is_xml_space(text.front())) text.remove_prefix(1);
        return text;
    };
    std::vector<std::pair<std::string_view, std::string_view>> found;
    std::string_view rest = skip_space(attributes);
    while (!rest.empty()) {
        std::size_t name_end = 0;
        while (name_end < rest.size() && rest[name_end] != '=' && !is_xml_space(rest[name_end])) ++name_end;
        const std::string_view name = rest.substr(0, name_end);
        rest = skip_space(rest.substr(name_end));
        // The white space after the name is already gone, so `rest` stands at the next name and
        // the loop moves on. It also allows spaces around the '='.
        if (!rest.starts_with('=')) continue;  // a name without a value
        rest = skip_space(rest.substr(1));
        if (rest.empty()) break;
        const char quote = rest.front();
        if (quote != '"' && quote != '\'') {
            // An unquoted value: pass over it.
            while (!rest.empty() && !is_xml_space(rest.front())) rest.remove_prefix(1);
            rest = skip_space(rest);
            continue;
        }
        const std::size_t close = rest.find(quote, 1);
        // A value without its closing quote ends the scan, and the pairs found so far are
        // returned.
        if (close == std::string_view::npos) break;
        found.emplace_back(name, rest.substr(1, close - 1));
        rest = skip_space(rest.substr(close + 1));
    }
    return found;
}

}  // namespace nuv::config
