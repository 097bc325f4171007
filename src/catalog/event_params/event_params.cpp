/*
 * Converts the parameter text of a timeline event to an EventParams and back. The text has one
 * "<Tag>value</Tag>" per line, and the event type decides which tags count. parse_params offers
 * each line to read_tag_line, accepts_tag and read_tag in turn; a line that none of them claims
 * stays as free text. build_params writes the fields first and puts the free text after them. The
 * name lists and required_field_message serve the choice and the checking of the same fields.
 */
#include "catalog/event_params/event_params.hpp"

#include "db/vbcompat.hpp"
#include "domain/text.hpp"

#include <algorithm>
#include <fmt/format.h>

namespace nuv::catalog::event_params {

namespace {

using db::vbcompat::clng;

constexpr std::string_view kSmsList = "SMS-LIST";
constexpr std::string_view kSmsListFolder = "SMS-LIST-FOLDER";
constexpr std::string_view kGainType = "CL_VOLUME GAIN";
// The rectangle limit holds for both signs and is applied on reading and on writing. The limits
// for size, rows and variables below are applied on reading alone.
constexpr std::int64_t kRectLimit = 2000;
constexpr std::int64_t kSizeLimit = 20000;
constexpr std::int64_t kRowsLimit = 100;
constexpr std::size_t kMaxVars = 50;

// The tags each event type reads, blank-separated and lower case; other types read none.
struct AcceptedTags {
    std::string_view event_type;
    std::string_view tags;
};

// A tag missing from its type's row is kept as free text even if read_tag has a branch for it. A
// new tag therefore needs both an entry here and a branch there.
constexpr AcceptedTags kAcceptedTags[] = {
    {"1", "element file folder rows length lengthargument item itemargument scenetype scenerectsource "
          "scenerecttarget var"},
    {"2", "element scale size scenetype scenerectsource scenerecttarget var"},
    {"4", "scale size"},
    {"CL_SCENE", "scenenr"},
    {"CL_LOOP FILE", "file streamnr"},
    {"CL_LOOP MANUAL PLAYLIST", "file streamnr"},
    {"CL_LOOP DEFAULT", "streamnr"},
    {"CL_VOLUME GAIN", "streamnr gain"},
    {"CL_DEVMGRITEM", "devmgritem"},
    {"CL_CUSTOM COMMAND", "cmd"},
    {"CL_AUTOMATION ABORT", "id"},
    {"CL_AUTOMATION EXECUTE", "id"},
};

// Both comparisons are exact: the tag must arrive in lower case, as read_tag_line delivers it. The
// first row of a type decides, so a second row for the same type would have no effect.
bool accepts_tag(std::string_view event_type, std::string_view tag) {
    for (const auto& accepted : kAcceptedTags) {
        if (accepted.event_type != event_type) continue;
        const auto tags = domain::split_all(accepted.tags, ' ');
        return std::find(tags.begin(), tags.end(), tag) != tags.end();
    }
    return false;
}

bool is_one_of(std::string_view text, std::initializer_list<std::string_view> names) {
    return std::find(names.begin(), names.end(), text) != names.end();
}

// The elements whose messages come from a file: they take no variables.
bool is_message_list(std::string_view element) { return is_one_of(element, {kSmsList, "RANDOM-LIST", "RANDOM-LIST-COMP"}); }

// The captions offered for a type are also the set of valid element names. The comparison is
// exact, which is why read_tag turns the value into upper case first.
bool is_element_name(std::string_view event_type, std::string_view name) {
    const auto names = event_type_names(event_type);
    return std::any_of(names.begin(), names.end(), [&](const NamedCaption& n) { return n.name == name; });
}

bool is_ascii_alnum(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// ---- building ----

std::string tag_line(std::string_view tag, std::string_view value) { return fmt::format("<{0}>{1}</{0}>", tag, value); }

std::string tag_line(std::string_view tag, std::int64_t value) { return tag_line(tag, std::to_string(value)); }

std::string rect_line(std::string_view tag, const std::array<std::int64_t, 4>& rect) {
    // A coordinate of 2500 is written as 2000, and -2500 as -2000.
    const auto held = [](std::int64_t v) { return std::clamp(v, -kRectLimit, kRectLimit); };
    return tag_line(tag, fmt::format("{},{},{},{}", held(rect[0]), held(rect[1]), held(rect[2]), held(rect[3])));
}

// Lengths go to the playout in whole hundredths of a second.
std::int64_t cut_to_ten(std::int64_t length) { return length / 10 * 10; }

// The element line and the lines that go with the element, for the types "1" and "2".
void add_element_lines(std::string_view event_type, const EventParams& p, std::vector<std::string>& lines) {
    // A name the type does not offer also suppresses the file, folder and scene lines: RANDOM-LIST
    // under type "2" writes none of them.
    if (p.element.empty() || !is_element_name(event_type, p.element)) return;
    // The playout knows one message-list element; the folder line tells the folder form apart.
    lines.push_back(tag_line("Element", p.element == kSmsListFolder ? kSmsList : std::string_view(p.element)));
    if (is_message_list(p.element)) {
        if (!p.file.empty()) lines.push_back(tag_line("File", p.file));
    } else if (p.element == kSmsListFolder) {
        if (!p.folder.empty()) lines.push_back(tag_line("Folder", p.folder));
    } else if (is_one_of(p.element, {"CURRENT", "NEXT-VIDEO"})) {
        if (!p.scene_type.empty()) lines.push_back(tag_line("SceneType", p.scene_type));
        // Four zeros mean that no rectangle was set, so "0,0,0,0" is not written; one coordinate
        // other than zero is enough for the line.
        const auto unset = [](const std::array<std::int64_t, 4>& r) { return r == std::array<std::int64_t, 4>{}; };
        if (!unset(p.rect_source)) lines.push_back(rect_line("SceneRectSource", p.rect_source));
        if (!unset(p.rect_target)) lines.push_back(rect_line("SceneRectTarget", p.rect_target));
    }
}

void add_var_lines(std::string_view event_type, const EventParams& p, std::vector<std::string>& lines) {
    // The folder form is not a message list by this test, so its variables are written.
    if (event_type == "1" && is_message_list(p.element)) return;
    for (const auto& var : p.vars) {
        // read_tag splits at the first comma, so a value may hold commas of its own: field TITLE
        // with value "a,b" gives "TITLE,a,b" and reads back whole. A variable without a field name
        // is skipped.
        if (!var.field.empty()) lines.push_back(tag_line("Var", var.field + "," + var.value));
    }
}

void add_field_lines(std::string_view event_type, const EventParams& p, const DeviceItemLookup& device_item,
                     std::vector<std::string>& lines) {
    const bool folder_list = p.element == kSmsListFolder;
    if (event_type == "1") {
        if (folder_list && p.rows > 0) lines.push_back(tag_line("Rows", p.rows));
        if (!p.comp_item.empty()) lines.push_back(tag_line("Item", p.comp_item));
        // The test uses the cut length, so 1239 is written as 1230, while 7 becomes 0 and writes
        // no line.
        if (folder_list && cut_to_ten(p.length) > 0) lines.push_back(tag_line("Length", cut_to_ten(p.length)));
        if (folder_list && !p.item_argument.empty()) lines.push_back(tag_line("ItemArgument", p.item_argument));
        if (folder_list && cut_to_ten(p.length_argument) > 0)
            lines.push_back(tag_line("LengthArgument", cut_to_ten(p.length_argument)));
    } else if (event_type == "2") {
        // Under type "2" the size depends on a scale being set. Type "4" below always has a scale,
        // FITAR by default, and writes the size independently of it.
        if (!p.scale.empty()) {
            lines.push_back(tag_line("Scale", p.scale));
            // One positive side is enough, and the other is written as it is: 640 by 0 gives
            // "640,0".
            if (p.width > 0 || p.height > 0) lines.push_back(tag_line("Size", fmt::format("{},{}", p.width, p.height)));
        }
    } else if (event_type == "4") {
        lines.push_back(tag_line("Scale", p.scale.empty() ? std::string_view("FITAR") : std::string_view(p.scale)));
        if (p.width > 0 || p.height > 0) lines.push_back(tag_line("Size", fmt::format("{},{}", p.width, p.height)));
    } else if (event_type == "CL_SCENE") {
        lines.push_back(tag_line("SceneNr", p.scene));
    } else if (is_one_of(event_type, {"CL_LOOP FILE", "CL_LOOP MANUAL PLAYLIST", "CL_LOOP DEFAULT"})) {
        if (event_type != "CL_LOOP DEFAULT" && !p.file.empty()) lines.push_back(tag_line("File", p.file));
        // An unset stream of 0 is written as 3, the lowest that a loop event uses here.
        lines.push_back(tag_line("StreamNr", std::clamp<std::int64_t>(p.loop_stream, 3, 8)));
    } else if (event_type == kGainType) {
        // Stream 0 is expressed by leaving the line out, whereas the gain is written even when it
        // is 0.
        if (p.gain_stream > 0) lines.push_back(tag_line("StreamNr", p.gain_stream));
        lines.push_back(tag_line("Gain", std::clamp<std::int64_t>(p.gain, -50, 50)));
    } else if (event_type == "CL_DEVMGRITEM") {
        std::vector<std::string> items;
        for (const auto& tag : p.tags) {
            // Each tag goes through the caller's lookup before it is joined with "+". parse_params
            // has no such lookup, so the tags it returns are the pieces as they stand in the text.
            if (!tag.empty()) items.push_back(device_item(tag));
        }
        if (!items.empty()) lines.push_back(tag_line("DevMgrItem", domain::join_all(items, "+")));
    } else if (event_type == "CL_CUSTOM COMMAND") {
        if (!p.cmd.empty()) lines.push_back(tag_line("Cmd", p.cmd));
    } else if (is_one_of(event_type, {"CL_AUTOMATION ABORT", "CL_AUTOMATION EXECUTE"})) {
        if (p.automation != 0) lines.push_back(tag_line("ID", p.automation));
    }
    // Element and variable lines come after the type's own fields, so for type "1" Rows, Item and
    // the lengths precede Element.
    if (event_type == "1" || event_type == "2") {
        add_element_lines(event_type, p, lines);
        add_var_lines(event_type, p, lines);
    }
}

void add_free_lines(std::string_view free, std::vector<std::string>& lines) {
    std::string text(free);
    // Line ends are unified before the split so that no carriage return stays on a piece;
    // build_params joins the lines with "\r\n" again. Trailing white space goes, while blank lines
    // at the start or in the middle stay.
    domain::replace_all(text, "\r\n", "\n");
    const std::string_view kept = domain::trim_white_space_end(text);
    if (kept.empty()) return;
    for (const auto piece : domain::split_all(kept, '\n')) lines.emplace_back(piece);
}

// ---- reading ----

struct TagLine {
    // The name is a copy, but the value points into the line that was read and lasts only as long
    // as that text.
    std::string name;  // lower case
    std::string_view value;
};

// "<Name>value</name>": the name ASCII letters and digits, the closing name in any case.
std::optional<TagLine> read_tag_line(std::string_view line) {
    // The tag must start in the first column; an indented line stays free text.
    if (!line.starts_with('<')) return std::nullopt;
    const std::size_t open_end = line.find('>');
    if (open_end == std::string_view::npos) return std::nullopt;
    const std::string_view name = line.substr(1, open_end - 1);
    if (name.empty() || !std::all_of(name.begin(), name.end(), is_ascii_alnum)) return std::nullopt;
    const std::string_view rest = line.substr(open_end + 1);
    // The closing tag is the name plus the three characters of "</" and ">". For "<Gain>5</gain>"
    // that is 7, the rest "5</gain>" has 8, and the value is the one character before it. The size
    // check below keeps the subtraction from going below zero.
    const std::size_t closing = name.size() + 3;
    if (rest.size() < closing) return std::nullopt;
    // The closing tag is looked for at the very end of the line, so a value may itself hold "<" or
    // ">", but a blank after the closing tag makes the whole line free text.
    const std::string_view close = rest.substr(rest.size() - closing);
    if (!close.starts_with("</") || !close.ends_with('>') ||
        !domain::equals_ascii_ci(close.substr(2, name.size()), name))
        return std::nullopt;
    return TagLine{domain::ascii_lower(name), rest.substr(0, rest.size() - closing)};
}

std::int64_t at_least_one_or_zero(std::int64_t n) { return n < 1 ? 0 : n; }

std::int64_t size_number(std::string_view text) { return std::min(at_least_one_or_zero(clng(text)), kSizeLimit); }

// Where a tag line that the type accepts ends up.
enum class LineUse { taken, free, dropped };

// Stores one tag that accepts_tag has already admitted for the type. A taken line lives on in the
// fields, a free one in the free text, and a dropped one in neither, so the next build loses it.
// When a tag is repeated the last usable line wins, except that Var lines add up.
LineUse read_tag(std::string_view event_type, const TagLine& tag, EventParams& p, bool& folder_read) {
    const std::string_view name = tag.name;
    const std::string_view value = tag.value;
    if (name == "element") {
        // The folder form is never written: it is read back from a folder line.
        std::string element = domain::ascii_upper(value);
        // An unknown element is kept as free text, so building the parameters again writes its
        // line back instead of losing it.
        if (element == kSmsListFolder || !is_element_name(event_type, element)) return LineUse::free;
        p.element = std::move(element);
    } else if (name == "file") {
        p.file = value;
    } else if (name == "folder") {
        p.folder = value;
        // Only noted here, because the folder line may come before the element line; parse_params
        // decides after the last line.
        folder_read = true;
    } else if (name == "cmd") {
        p.cmd = value;
    } else if (name == "scenetype") {
        p.scene_type = value;
    } else if (name == "itemargument") {
        p.item_argument = value;
    } else if (name == "item") {
        p.comp_item = value;
    } else if (name == "rows") {
        // A value of 250 is held at 100 and -3 becomes 0, which add_field_lines treats as unset.
        p.rows = std::min(at_least_one_or_zero(clng(value)), kRowsLimit);
    } else if (name == "length") {
        p.length = at_least_one_or_zero(clng(value));
    } else if (name == "lengthargument") {
        p.length_argument = at_least_one_or_zero(clng(value));
    } else if (name == "size") {
        const std::size_t comma = value.find(',');
        // Without a comma substr takes the whole text as the width. Anything after a second comma
        // is ignored: "640,480,9" gives 640 by 480.
        p.width = size_number(value.substr(0, comma));
        if (comma == std::string_view::npos) {
            p.height = 0;
        } else {
            const std::string_view after = value.substr(comma + 1);
            p.height = size_number(after.substr(0, after.find(',')));
        }
    } else if (name == "scale") {
        std::string scale = domain::ascii_upper(value);
        // An unknown scale leaves the earlier value in place, which for type "4" is the FITAR set
        // before reading.
        if (!is_one_of(scale, {"FITAR", "NONE", "EXACTFIT"})) return LineUse::dropped;
        p.scale = std::move(scale);
    } else if (name == "scenerectsource") {
        p.rect_source = parse_rect(value);
    } else if (name == "scenerecttarget") {
        p.rect_target = parse_rect(value);
    } else if (name == "var") {
        // From the 51st variable on, the lines go to the free text, so they are still written back
        // though they are not in the list.
        if (p.vars.size() >= kMaxVars) return LineUse::free;
        const std::size_t comma = value.find(',');
        p.vars.push_back(EventVar{std::string(value.substr(0, comma)),
                                  comma == std::string_view::npos ? std::string() : std::string(value.substr(comma + 1))});
    } else if (name == "scenenr") {
        p.scene = clng(value);
    } else if (name == "streamnr" && event_type == kGainType) {
        const std::int64_t stream = clng(value);
        if (stream != 0 && stream != 1 && (stream < 3 || stream > 8)) return LineUse::dropped;
        p.gain_stream = stream;
    } else if (name == "streamnr") {
        p.loop_stream = std::clamp<std::int64_t>(clng(value), 3, 8);
    } else if (name == "gain") {
        p.gain = std::clamp<std::int64_t>(clng(value), -50, 50);
    } else if (name == "devmgritem") {
        // A later line replaces the items of an earlier one instead of adding to them.
        p.tags.clear();
        for (const auto piece : domain::split_all(value, '+')) p.tags.emplace_back(piece);
    } else if (name == "id") {
        p.automation = clng(value);
    } else {
        // Reached when a tag is listed in kAcceptedTags but has no branch here; its line is then
        // kept as free text.
        return LineUse::free;
    }
    return LineUse::taken;
}

}  // namespace

// The free text goes last. If it holds a tag line that the type accepts, the next parse_params
// reads it as a field, and there it overrides the line built from the field.
std::string build_params(std::string_view event_type, const EventParams& params, std::string_view free,
                         const DeviceItemLookup& device_item) {
    std::vector<std::string> lines;
    add_field_lines(event_type, params, device_item, lines);
    add_free_lines(free, lines);
    return domain::join_all(lines, "\r\n");
}

ParsedParams parse_params(std::string_view event_type, std::string_view text) {
    ParsedParams parsed;
    EventParams& p = parsed.params;
    // Type "4" always has a scale, so a text without a Scale line reads as the same default that
    // add_field_lines writes.
    if (event_type == "4") p.scale = "FITAR";
    bool folder_read = false;
    std::vector<std::string_view> free;
    for (std::string_view line : domain::split_all(text, '\n')) {
        // Both "\r\n" and "\n" texts are read. A carriage return left in place would hide the
        // final ">" and no line would count as a tag.
        if (line.ends_with('\r')) line.remove_suffix(1);
        const auto tag = read_tag_line(line);
        const LineUse use = tag && accepts_tag(event_type, tag->name) ? read_tag(event_type, *tag, p, folder_read)
                                                                      : LineUse::free;
        if (use == LineUse::free) free.push_back(line);
    }
    // Both message-list forms are stored as SMS-LIST, and a Folder line, even an empty one, marks
    // the folder form. This waits for the end of the loop so that the order of the two lines does
    // not matter.
    if (folder_read && p.element == kSmsList) p.element = kSmsListFolder;
    while (!free.empty() && domain::trim_white_space(free.back()).empty()) free.pop_back();
    // Blank lines at the end were removed above; those between other lines stay. Joining copies
    // the views into a text that the result owns.
    parsed.free = domain::join_all(free, "\r\n");
    return parsed;
}

std::span<const NamedCaption> event_type_names(std::string_view event_type) {
    // The list is static because the returned span points into it. Its order matters: types other
    // than "1" get the first three entries, so a name meant for them must stand there and the
    // count must follow.
    static const std::vector<NamedCaption> names = {
        {"CURRENT", "CURRENT"},
        {"NEXT", "NEXT"},
        {"NEXT-VIDEO", "NEXT-VIDEO"},
        {"SMS-LIST", "SMS : File"},
        {"SMS-LIST-FOLDER", "SMS : Cartella"},
        {"RANDOM-LIST", "Messaggi flash"},
        {"RANDOM-LIST-COMP", "Messaggi"},
    };
    // The message lists belong to the composition events of the type "1" alone.
    const std::span<const NamedCaption> all(names);
    return event_type == "1" ? all : all.first(3);
}

std::span<const NamedCaption> string_params() {
    // Built once, on the first call, and static because the span refers to it: 7 named fields and
    // STRING1 to STRING20, 27 entries in all.
    static const std::vector<NamedCaption> names = [] {
        std::vector<NamedCaption> list = {
            {"ARTIST", "Artista"}, {"TITLE", "Titolo"}, {"ALBUM", "Album"}, {"LABEL", "Etichetta"},
            {"YEAR", "Anno"},      {"NOTE", "Note"},    {"IMAGE", "Immagine"},
        };
        for (int n = 1; n <= 20; ++n) list.push_back({fmt::format("STRING{}", n), fmt::format("Stringa {}", n)});
        return list;
    }();
    return names;
}

// Returns the message for the first missing field, or none when nothing is missing. The item is
// checked before the file and folder, so an event of type "1" lacking both reports the item.
std::optional<std::string> required_field_message(std::string_view event_type, std::string_view banner_type,
                                                  bool item_empty, const EventParams& params) {
    if (item_empty) {
        if (event_type == "7") return std::nullopt;
        // For type "4" the banner type decides what the empty item stands for: "bh" needs nothing,
        // "bl" asks for a label and the others for a file.
        if (event_type == "4") {
            if (banner_type == "bh") return std::nullopt;
            return banner_type == "bl" ? "Inserire l'etichetta" : "Inserire il file";
        }
        // Of the types starting with "CL_", only the custom command insists on an item.
        if (event_type.starts_with("CL_")) {
            if (event_type == "CL_CUSTOM COMMAND") return "Inserire l'item";
            return std::nullopt;
        }
        return "Inserire l'item";
    }
    if (event_type != "1" && event_type != "2") return std::nullopt;
    if (is_message_list(params.element) && params.file.empty()) return "Inserire il file";
    if (params.element == kSmsListFolder && params.folder.empty()) return "Inserire la cartella";
    return std::nullopt;
}

std::array<std::int64_t, 4> parse_rect(std::string_view text) {
    std::array<std::int64_t, 4> rect{};
    const auto pieces = domain::split_all(text, ',');
    // Missing numbers stay 0 and surplus ones are ignored: "10,20" gives 10, 20, 0, 0, and
    // "5000,1,2,3,4" gives 2000, 1, 2, 3.
    for (std::size_t i = 0; i < rect.size() && i < pieces.size(); ++i)
        rect[i] = std::clamp(clng(pieces[i]), -kRectLimit, kRectLimit);
    return rect;
}

}  // namespace nuv::catalog::event_params
