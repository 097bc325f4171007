/*
 * Turns the compiled-in JSON text into a map of table layouts and answers questions about it.
 * parse_json gives the tree, and parse_layouts walks it downwards through column lists, columns
 * and items; each reader hands up a value or a LayoutError, and the place text in its message
 * grows on the way down. load_layouts keeps the one parsed map that table_spec searches. Captions
 * stay templates in that map and are expanded only when column_items or expand_caption is given a
 * translator.
 */
#include "catalog/library/layouts.hpp"

#include "catalog/tables/table_kinds.hpp"
#include "domain/text.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <set>

namespace nuv::catalog::library {

namespace {

using Json = nlohmann::json;

// The words here and in the two lists below stand in the order of their enumerators, because
// read_tag casts the index it finds: "date" is at index 2, which is SpecKind::Date. A new
// enumerator needs its word at the same position.
constexpr std::array<std::string_view, 5> kKindWords = {"normal", "time", "date", "check", "image"};
constexpr std::array<std::string_view, 3> kAlignWords = {"left", "center", "right"};
constexpr std::array<std::string_view, 3> kLookupWords = {"origin", "nationality", "program_details"};

// Where a value sits in the document, for the messages: "songs, columns 3".
using Place = std::string;

LayoutError refusal(std::string what) { return LayoutError(std::move(what)); }

template <class T>
using Read = Result<T, LayoutError>;

// A member of an object; none when it is absent.
const Json* member(const Json& object, std::string_view name) {
    const auto found = object.find(name);
    return found == object.end() ? nullptr : &*found;
}

// The pointer points into the parsed document and is good only while that Json lives. A member
// written as null counts as present, so the caller decides whether null is acceptable.
Read<const Json*> required(const Json& object, std::string_view name, const Place& place) {
    const Json* value = member(object, name);
    if (!value) return fail(refusal(fmt::format("{}: missing member `{}`", place, name)));
    return value;
}

Read<std::string> read_text(const Json& value, std::string_view name, const Place& place) {
    if (!value.is_string()) return fail(refusal(fmt::format("{}: `{}` is not a text", place, name)));
    return value.get<std::string>();
}

Read<bool> read_flag(const Json& value, std::string_view name, const Place& place) {
    if (!value.is_boolean()) return fail(refusal(fmt::format("{}: `{}` is not true or false", place, name)));
    return value.get<bool>();
}

Read<std::uint32_t> read_width(const Json& value, const Place& place) {
    // The JSON library parses non-negative whole numbers as unsigned and negative ones as signed,
    // so each is tested in its own type: 4294967296 fails the first test, -1 the second. 3.0 is a
    // floating-point number and is refused as well.
    if (!value.is_number_integer() ||
        (value.is_number_unsigned() ? value.get<std::uint64_t>() > std::numeric_limits<std::uint32_t>::max()
                                    : value.get<std::int64_t>() < 0))
        return fail(refusal(fmt::format("{}: `width` is not a whole number from 0 to 4294967295", place)));
    return static_cast<std::uint32_t>(value.get<std::uint64_t>());
}

// The position of a word among the tag words of an enum.
template <class Enum, std::size_t N>
Read<Enum> read_tag(const Json& value, const std::array<std::string_view, N>& words, std::string_view name,
                    const Place& place) {
    // The comparison is exact, case included. A value that is not a string falls through to the
    // same message as an unknown word.
    if (value.is_string()) {
        const auto& text = value.get_ref<const std::string&>();
        for (std::size_t i = 0; i < N; ++i)
            if (words[i] == text) return static_cast<Enum>(i);
    }
    return fail(refusal(fmt::format("{}: `{}` is not one of {}", place, name, domain::join_all(words, ", "))));
}

SpecCode read_code(const Json& code) {
    if (code.is_string()) return code.get<std::string>();
    if (code.is_number_unsigned()) {
        const auto value = code.get<std::uint64_t>();
        // A larger number would come out negative from the cast, so 9223372036854775808 gives an
        // empty code, as null, a boolean or a fraction does.
        if (value <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return static_cast<std::int64_t>(value);
        return std::monostate{};
    }
    // Unsigned numbers have returned above, so a parsed document brings only negative numbers
    // here.
    if (code.is_number_integer()) return code.get<std::int64_t>();
    return std::monostate{};
}

Read<std::vector<SpecItem>> read_items(const Json& value, const Place& place) {
    // The execution modes are one list the editors share, named rather than copied.
    if (value.is_string() && value.get_ref<const std::string&>() == "execution_modes") {
        std::vector<SpecItem> items;
        // The doubled braces of the format string print single ones, so a caption Auto is stored
        // as {Auto} and expand_caption later translates it as a word.
        for (const ModeCaption& mode : execution_mode_captions)
            items.push_back({std::int64_t{mode.mode}, fmt::format("{{{}}}", mode.caption)});
        return items;
    }
    if (!value.is_array()) return fail(refusal(fmt::format("{}: `items` is neither a list nor \"execution_modes\"", place)));
    std::vector<SpecItem> items;
    for (std::size_t i = 0; i < value.size(); ++i) {
        const Json& item = value[i];
        // Places count from 1 although the index starts at 0, giving for example "songs, columns
        // 3, items 1".
        const Place item_place = fmt::format("{}, items {}", place, i + 1);
        if (!item.is_object()) return fail(refusal(fmt::format("{}: not an object", item_place)));
        // The code must be present, but its type is not checked: read_code accepts anything.
        const Json* code = NUV_TRY(required(item, "code", item_place));
        std::string caption = NUV_TRY(read_text(*NUV_TRY(required(item, "caption", item_place)), "caption", item_place));
        items.push_back({read_code(*code), std::move(caption)});
    }
    return items;
}

Read<SpecColumn> read_column(const Json& value, const Place& place) {
    if (!value.is_object()) return fail(refusal(fmt::format("{}: not an object", place)));
    SpecColumn column;
    column.name = NUV_TRY(read_text(*NUV_TRY(required(value, "name", place)), "name", place));
    column.caption = NUV_TRY(read_text(*NUV_TRY(required(value, "caption", place)), "caption", place));
    column.kind = NUV_TRY(read_tag<SpecKind>(*NUV_TRY(required(value, "kind", place)), kKindWords, "kind", place));
    column.width = NUV_TRY(read_width(*NUV_TRY(required(value, "width", place)), place));
    column.visible = NUV_TRY(read_flag(*NUV_TRY(required(value, "visible", place)), "visible", place));
    column.align = NUV_TRY(read_tag<SpecAlign>(*NUV_TRY(required(value, "align", place)), kAlignWords, "align", place));
    column.in_layout = NUV_TRY(read_flag(*NUV_TRY(required(value, "in_layout", place)), "in_layout", place));
    if (const Json* without_ms = member(value, "without_ms"))
        column.without_ms = NUV_TRY(read_flag(*without_ms, "without_ms", place));
    if (const Json* items = member(value, "items")) column.items = NUV_TRY(read_items(*items, place));
    // A null lookup counts as absent, whereas a null without_ms or items is refused by its reader.
    if (const Json* lookup = member(value, "lookup"); lookup && !lookup->is_null())
        column.lookup = NUV_TRY(read_tag<SpecLookup>(*lookup, kLookupWords, "lookup", place));
    return column;
}

Read<std::vector<SpecColumn>> read_columns(const Json& table, std::string_view list, const std::string& name) {
    // Both lists of a table are required; one without entries has to be written as an empty array.
    const Json& value = *NUV_TRY(required(table, list, name));
    if (!value.is_array()) return fail(refusal(fmt::format("{}: `{}` is not a list", name, list)));
    std::vector<SpecColumn> columns;
    columns.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i)
        columns.push_back(NUV_TRY(read_column(value[i], fmt::format("{}, {} {}", name, list, i + 1))));
    return columns;
}

// Parses the text as JSON, refusing a member given twice in one object (the JSON library
// would keep the last one silently).
Read<Json> parse_json(std::string_view document) {
    // One set of names per object still open, the innermost last. The same name may thus stand in
    // sibling or nested objects, as "name" does in every column.
    std::vector<std::set<std::string>> open_objects;
    std::string repeated;
    const auto watch = [&](int, Json::parse_event_t event, Json& parsed) {
        switch (event) {
        case Json::parse_event_t::object_start: open_objects.emplace_back(); break;
        case Json::parse_event_t::object_end: open_objects.pop_back(); break;
        case Json::parse_event_t::key:
            // Keys occur only inside an object, so there is a set at the back. Only the first
            // repetition is remembered for the message.
            if (!open_objects.back().insert(parsed.get<std::string>()).second && repeated.empty())
                repeated = parsed.get<std::string>();
            break;
        default: break;
        }
        // Returning false would make the parser drop the value just read.
        return true;
    };
    try {
        Json json = Json::parse(document.begin(), document.end(), watch);
        // Checked after the whole text has been parsed, so a syntax error anywhere is reported in
        // preference to a repeated member.
        if (!repeated.empty()) return fail(refusal(fmt::format("member `{}` given twice", repeated)));
        return json;
    } catch (const Json::exception& error) {
        return fail(refusal(error.what()));
    }
}

}  // namespace

Result<LayoutMap, LayoutError> parse_layouts(std::string_view document) {
    const Json json = NUV_TRY(parse_json(document));
    if (!json.is_object()) return fail(refusal("the document is not an object"));
    LayoutMap layouts;
    for (const auto& [name, table] : json.items()) {
        if (!table.is_object()) return fail(refusal(fmt::format("{}: not an object", name)));
        TableSpec spec;
        spec.columns = NUV_TRY(read_columns(table, "columns", name));
        spec.invisible = NUV_TRY(read_columns(table, "invisible", name));
        layouts.emplace(name, std::move(spec));
    }
    return layouts;
}

const LayoutMap& load_layouts() {
    // The language runs this initialiser once, even when several threads arrive together, and the
    // map is const afterwards.
    static const LayoutMap layouts = [] {
        auto parsed = parse_layouts(kLibraryDocument);
        if (!parsed) {
            std::fprintf(stderr, "%s\n", parsed.error().message().c_str());
            std::abort();
        }
        return std::move(parsed).value();
    }();
    return layouts;
}

const TableSpec* table_spec(std::string_view table) {
    const LayoutMap& layouts = load_layouts();
    const auto found = layouts.find(table);
    // The pointer stays valid until the program ends, since the static map is not changed after
    // loading.
    return found == layouts.end() ? nullptr : &found->second;
}

std::string expand_caption(std::string_view caption, const Translator& translate) {
    std::string expanded;
    std::string_view rest = caption;
    while (true) {
        const auto open = rest.find('{');
        if (open == std::string_view::npos) break;
        const auto close = rest.find('}', open + 1);
        if (close == std::string_view::npos) break;
        // With "{Last play} 1", open is 0 and close is 10: the word "Last play" is translated and
        // " 1" remains for the next round. Translated text is not searched for braces again.
        expanded += rest.substr(0, open);
        expanded += translate(rest.substr(open + 1, close - open - 1));
        rest.remove_prefix(close + 1);
    }
    expanded += rest;
    return expanded;
}

std::vector<grid::ValueItem> column_items(const SpecColumn& column, std::string_view prefix,
                                          const Translator& translate) {
    std::vector<grid::ValueItem> items;
    items.reserve(column.items.size());
    for (const SpecItem& item : column.items) {
        grid::ValueItem choice;
        choice.description = expand_caption(item.caption, translate);
        if (const auto* text = std::get_if<std::string>(&item.code)) {
            // With the prefix "abc", "@songs" becomes "abc_songs"; with an empty prefix it becomes
            // "songs".
            if (text->starts_with('@'))
                choice.code = domain::Value::text(prefix.empty() ? text->substr(1)
                                                                 : fmt::format("{}_{}", prefix, text->substr(1)));
            else
                choice.code = domain::Value::text(*text);
        } else if (const auto* number = std::get_if<std::int64_t>(&item.code)) {
            choice.code = domain::Value::integer(*number);
        }
        // A code that is neither text nor number leaves choice.code as a new ValueItem has it.
        items.push_back(std::move(choice));
    }
    return items;
}

}  // namespace nuv::catalog::library
