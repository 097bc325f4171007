#pragma once
// A small pull reader of XML events, written for the settings documents that this system
// shares with the desktop program. It reads what that program writes and what older or
// damaged copies of those files hold, which general XML libraries treat differently:
//
// - an empty-element tag is one event of its own, not a start and an end;
// - text is reported raw and untrimmed; entity references are resolved only when the
//   caller asks (`append_unescaped`), so an unknown entity matters only where it is read;
// - an end tag must repeat the full name of the open element (prefix included), white
//   space may follow the name;
// - elements still open at the end of the input are not an error (a file cut short keeps
//   what was complete), but input ending inside a tag, comment, CDATA section, processing
//   instruction or document type declaration is;
// - comments, processing instructions, the XML declaration and a document type declaration
//   are skipped; attributes are handed over raw, without being validated.
//
// The reader works on UTF-8 text; deciding the encoding of a file is the caller's job.
// Errors are ConfigError::Xml with an Italian description and the line of the problem.

#include "config/config_error.hpp"
#include "domain/result.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nuv::config {

struct XmlEvent {
    enum class Kind : std::uint8_t { Start, Empty, End, Text, CData, EndOfInput };

    Kind kind;
    // The element name (Start, Empty, End), the raw text (Text) or the content (CData).
    std::string_view data;
    // The number of open elements around the event: for Start before it opens, for End
    // after it closes.
    std::size_t depth;
    // Start and Empty: the rest of the tag after the name, raw and unchecked (the
    // attributes, for readers that want them); empty for the other kinds.
    std::string_view attributes;
};

class XmlEventReader {
public:
    explicit XmlEventReader(std::string_view text) : text_(text) {}

    ConfigResult<XmlEvent> next();

    // Appends the text of a Text event with the predefined entities (lt, gt, amp, apos,
    // quot) and decimal or hexadecimal character references replaced. Any other entity,
    // an '&' without a following ';' and a reference to no character are errors.
    ConfigResult<void> append_unescaped(std::string_view raw, std::string& out) const;

private:
    // An Xml error describing the problem found at `offset`, with its line number.
    ConfigError error_at(std::size_t offset, std::string_view description) const;
    // Position of `terminator` at or after `from`, or an error naming the construct
    // when the input ends first.
    ConfigResult<std::size_t> find_end(std::size_t from, std::string_view terminator,
                                              std::size_t start, std::string_view construct) const;
    ConfigResult<XmlEvent> read_end_tag(std::size_t start);
    ConfigResult<XmlEvent> read_start_tag(std::size_t start);
    ConfigResult<void> skip_doctype(std::size_t start);

    std::string_view text_;
    std::size_t position_ = 0;
    std::vector<std::string_view> open_;  // names of the open elements, innermost last
};

// The attributes of a Start or Empty event that have the form name="value" or name='value',
// in order, values raw (unescape them with append_unescaped); malformed ones are passed over.
std::vector<std::pair<std::string_view, std::string_view>> raw_attributes(std::string_view attributes);

}  // namespace nuv::config
