/*
 * Turns the JSON text of a catalog into a MemoryCatalog, or into one error text that says where
 * the trouble stands. The text is first parsed under a watch that refuses repeated members and
 * deep nesting. The resulting tree then goes through one reader per record type, each handing its
 * members to the readers of the nested records together with a growing path for error messages. A
 * table that has been read whole is checked for cell counts and date patterns before it is
 * accepted. The first error ends the reading, so the caller gets a full catalog or none.
 */
#include "catalog/memory/catalog_file.hpp"

#include <nlohmann/json.hpp>

#include <array>
#include <charconv>
#include <cstdint>
#include <limits>
#include <span>
#include <unordered_set>
#include <vector>

namespace nuv::catalog::memory {

namespace {

using Json = nlohmann::json;
template <class T>
using FileResult = Result<T, std::string>;

// ---- Reading the text ------------------------------------------------------------------

// Thrown from the parser's callback, which has no other way to stop the parse.
struct DocumentRefusal {
    // The finished error text, with the path already in it where there is one; parse_document
    // hands it on unchanged.
    std::string message;
};

// A document nested deeper than any catalog file needs is refused before it is built.
constexpr int kDepthLimit = 64;

// Watches the parse for members given twice in one object, which the parsed value would
// silently merge, and names where the repeated member stands ("tables[0].info").
class DuplicateWatch {
public:
    // Keeps a stack of the open containers in step with the parse: a start event pushes, an end
    // event pops, and a key is checked against the names already seen in the innermost object. The
    // state lives across calls, so one watch serves one parse.
    bool operator()(int depth, Json::parse_event_t event, Json& parsed) {
        switch (event) {
        case Json::parse_event_t::object_start:
        case Json::parse_event_t::array_start:
            // The outermost container arrives with depth 0, so 64 nested levels pass and the 65th
            // is refused.
            if (depth >= kDepthLimit) throw DocumentRefusal{"recursion limit exceeded"};
            open_.push_back(Open{event == Json::parse_event_t::object_start, {}, {}, 0});
            break;
        case Json::parse_event_t::key: {
            // A key event comes only inside an object, so the stack is not empty here and its top
            // is that object.
            Open& object = open_.back();
            std::string name = parsed.get<std::string>();
            // The check has to happen now: once the value is stored, the earlier member of the
            // same name is gone and the tree shows no trace of it.
            if (!object.names.insert(name).second)
                throw DocumentRefusal{where() + "duplicate field `" + name + "`"};
            // Remembered so that where() can name the member through which a nested container was
            // entered.
            object.key = std::move(name);
            break;
        }
        case Json::parse_event_t::object_end:
        case Json::parse_event_t::array_end:
            // Pop before counting: the container that just closed is itself an element of its
            // parent, and the index to advance is the parent's.
            open_.pop_back();
            next_element();
            break;
        // The parser sends this event for scalars only; arrays and objects are counted by their
        // end events above.
        case Json::parse_event_t::value:
            next_element();
            break;
        }
        // True keeps the value in the tree; false would make the parser drop it.
        return true;
    }

private:
    // One container that is still open. For an object, names holds the members seen so far and key
    // the latest of them; for an array, index is the number of finished elements, which is also
    // the position of the current one.
    struct Open {
        bool object;
        std::unordered_set<std::string> names;
        std::string key;
        std::size_t index;
    };

    // Counts a finished element of the enclosing array. Inside an object, or after the root has
    // closed and the stack is empty, there is nothing to count.
    void next_element() {
        if (!open_.empty() && !open_.back().object) ++open_.back().index;
    }

    // The path of the innermost open object: "tables[0].info: ".
    std::string where() const {
        std::string path;
        // The innermost container is left out, because its own key is the repeated one and the
        // message names it separately. With the stack root (key "tables"), array (index 0), table
        // (key "info"), info object, the loop yields "tables", then "[0]", then ".info".
        for (std::size_t i = 0; i + 1 < open_.size(); ++i) {
            if (open_[i].object) {
                if (!path.empty()) path += '.';
                path += open_[i].key;
            } else {
                path += '[' + std::to_string(open_[i].index) + ']';
            }
        }
        // A repeated member of the root object has no path, so the message stands without a
        // prefix.
        return path.empty() ? std::string() : path + ": ";
    }

    // Outermost container first, the order in which where() builds the path.
    std::vector<Open> open_;
};

// The boundary between exceptions and results: a refusal by the watch and the library's own errors
// both come back as a failed FileResult.
FileResult<Json> parse_document(std::string_view text) {
    try {
        return Json::parse(text.begin(), text.end(), DuplicateWatch{});
    } catch (const DocumentRefusal& refusal) {
        return fail(refusal.message);
    } catch (const Json::exception& error) {
        // "[json.exception.parse_error.101] parse error at line 1, column 2: ..." without
        // the library's own tag.
        std::string_view message = error.what();
        if (const auto tag_end = message.find("] "); message.starts_with("[json.") && tag_end != std::string_view::npos)
            message.remove_prefix(tag_end + 2);
        // The view points into the exception's own text, so it is copied before the exception goes
        // away.
        return fail(std::string(message));
    }
}

// ---- Reading records -------------------------------------------------------------------

// What a JSON value is, in the words of the type errors: "integer `5`", "sequence".
std::string describe(const Json& value) {
    switch (value.type()) {
    case Json::value_t::null: return "unit value";
    case Json::value_t::boolean: return value.get<bool>() ? "boolean `true`" : "boolean `false`";
    // The library stores a number without a minus sign as unsigned and one with it as signed; both
    // are called an integer in the message.
    case Json::value_t::number_integer: return "integer `" + std::to_string(value.get<std::int64_t>()) + "`";
    case Json::value_t::number_unsigned: return "integer `" + std::to_string(value.get<std::uint64_t>()) + "`";
    case Json::value_t::number_float: return "floating point `" + value.dump() + "`";
    // dump() adds the quotes and escapes control characters, so a string with a line break still
    // gives a message on one line.
    case Json::value_t::string: return "string " + value.dump();
    case Json::value_t::array: return "sequence";
    case Json::value_t::object: return "map";
    default: return "value";
    }
}

// For the number 5 where text is wanted: "invalid type: integer `5`, expected a string".
std::string invalid_type(const Json& value, std::string_view expected) {
    return "invalid type: " + describe(value) + ", expected " + std::string(expected);
}

// A member's place for error texts: "columns[2]" or "schema".
std::string member_path(std::string_view prefix, std::string_view name) {
    // Members of the root record have no prefix and must not begin with a dot; below it, "data"
    // and "rows" give "data.rows".
    if (prefix.empty()) return std::string(name);
    return std::string(prefix) + "." + std::string(name);
}

// Puts the place before the message; the root record has an empty path and gets the message alone.
std::string with_path(std::string_view path, std::string_view message) {
    if (path.empty()) return std::string(message);
    return std::string(path) + ": " + std::string(message);
}

// The members of one record, by name from an object or by position from an array.
class Members {
public:
    // `names` in the record's order; the first `required` of them must be present.
    static FileResult<Members> of(const Json& value, std::span<const std::string_view> names, std::size_t required,
                                  std::string_view record, const std::string& path) {
        // Every slot starts as nullptr, so a member that is not found below simply stays absent.
        Members members(names.size());
        if (value.is_object()) {
            // Only the listed names are looked up, so an object may carry further members and they
            // are ignored without an error.
            for (std::size_t i = 0; i < names.size(); ++i) {
                const auto found = value.find(std::string(names[i]));
                if (found != value.end()) {
                    members.values_[i] = &*found;
                } else if (i < required) {
                    // Only absence counts here. A required member given as null is present, and it
                    // is left to its reader to accept or refuse it.
                    return fail(with_path(path, "missing field `" + std::string(names[i]) + "`"));
                }
            }
            return members;
        }
        if (value.is_array()) {
            const std::size_t count = value.size();
            // By position there is no way to skip a member in the middle: a short array leaves the
            // last ones absent, and surplus elements are an error. ValueItem takes 2 or 3
            // elements, so ["a", "A"] sets code and description and leaves image absent.
            if (count < required || count > names.size()) {
                const std::string expected = count < required
                                                 ? "struct " + std::string(record) + " with " + std::to_string(required) +
                                                       " elements"
                                                 : "struct " + std::string(record) + " with at most " +
                                                       std::to_string(names.size()) + " elements";
                return fail(with_path(path, "invalid length " + std::to_string(count) + ", expected " + expected));
            }
            for (std::size_t i = 0; i < count; ++i) members.values_[i] = &value[i];
            return members;
        }
        return fail(with_path(path, invalid_type(value, "struct " + std::string(record))));
    }

    // The member at `index`, or nullptr when it is absent.
    const Json* at(std::size_t index) const { return values_[index]; }
    // The same, with null read as absent (members that allow null).
    const Json* at_or_null(std::size_t index) const {
        const Json* value = values_[index];
        return value && value->is_null() ? nullptr : value;
    }

private:
    explicit Members(std::size_t count) : values_(count, nullptr) {}
    // Pointers into the JSON tree, not copies: the tree must outlive this object and stay
    // unchanged while it is in use.
    std::vector<const Json*> values_;
};

// Nothing is converted: a number or a boolean where text is expected is an error.
FileResult<std::string> read_text(const Json& value, const std::string& path) {
    if (!value.is_string()) return fail(with_path(path, invalid_type(value, "a string")));
    return value.get<std::string>();
}

FileResult<bool> read_bool(const Json& value, const std::string& path) {
    if (!value.is_boolean()) return fail(with_path(path, invalid_type(value, "a boolean")));
    return value.get<bool>();
}

// One of the words of an enumeration, exactly as listed.
template <class Enum, std::size_t N>
FileResult<Enum> read_word(const Json& value, const std::array<std::string_view, N>& words, const std::string& path) {
    if (!value.is_string()) return fail(with_path(path, invalid_type(value, "a string")));
    const auto& word = value.get_ref<const std::string&>();
    for (std::size_t i = 0; i < N; ++i)
        if (words[i] == word) return static_cast<Enum>(i);
    // Three words give "one of `millisecond`, `frame_pal`, `frame_ntsc`"; the opening and closing
    // backquotes are added outside the loop.
    std::string expected = N == 1 ? "`" : "one of `";
    for (std::size_t i = 0; i < N; ++i) {
        if (i > 0) expected += "`, `";
        expected += words[i];
    }
    expected += '`';
    return fail(with_path(path, "unknown variant `" + word + "`, expected " + expected));
}

// Digits of exactly `width` characters at `text[at]`.
std::optional<unsigned> fixed_digits(std::string_view text, std::size_t at, std::size_t width) {
    if (at + width > text.size()) return std::nullopt;
    unsigned number = 0;
    for (std::size_t i = at; i < at + width; ++i) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
        number = number * 10 + static_cast<unsigned>(text[i] - '0');
    }
    return number;
}

// Gregorian rule: 2024 and 2000 are leap years, 1900 is not.
bool leap_year(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// YYYY-MM-DDTHH:MM:SS with an optional fraction after '.', no zone; none unless the date
// and the time exist.
std::optional<domain::DateTime> parse_date_time(std::string_view text) {
    // The length is tested first, which makes the fixed positions behind it valid to read.
    if (text.size() < 19 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' || text[16] != ':')
        return std::nullopt;
    const auto year = fixed_digits(text, 0, 4), month = fixed_digits(text, 5, 2), day = fixed_digits(text, 8, 2);
    const auto hour = fixed_digits(text, 11, 2), minute = fixed_digits(text, 14, 2), second = fixed_digits(text, 17, 2);
    if (!year || !month || !day || !hour || !minute || !second) return std::nullopt;
    static constexpr std::array<unsigned, 12> kDays{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month must be known to be 1 to 12 before it indexes kDays on the next line.
    if (*month < 1 || *month > 12 || *day < 1) return std::nullopt;
    // For 2024-02-29 this gives 28 + 1 = 29 and the date passes; for 2023-02-29 it gives 28 and
    // the date is refused.
    const unsigned days = kDays[*month - 1] + (*month == 2 && leap_year(static_cast<int>(*year)) ? 1 : 0);
    if (*day > days || *hour > 23 || *minute > 59 || *second > 59) return std::nullopt;
    std::uint32_t nanosecond = 0;
    if (text.size() > 19) {
        // After the seconds only a fraction may follow, with at least one digit; a zone mark such
        // as "Z" fails here.
        if (text[19] != '.' || text.size() == 20) return std::nullopt;
        // The first fraction digit is worth 100,000,000 nanoseconds and each further one a tenth
        // of that: ".25" gives 200,000,000 + 50,000,000. After nine digits the scale is 0, so
        // later digits must still be digits but add nothing.
        std::uint32_t scale = 100'000'000;
        for (std::size_t i = 20; i < text.size(); ++i) {
            if (text[i] < '0' || text[i] > '9') return std::nullopt;
            nanosecond += static_cast<std::uint32_t>(text[i] - '0') * scale;
            scale /= 10;
        }
    }
    return domain::DateTime{static_cast<std::int32_t>(*year), static_cast<std::uint8_t>(*month),
                            static_cast<std::uint8_t>(*day), static_cast<std::uint8_t>(*hour),
                            static_cast<std::uint8_t>(*minute), static_cast<std::uint8_t>(*second), nanosecond};
}

// The JSON type alone decides the kind of value, without regard to the column's declared data
// type, which is not known here.
FileResult<domain::Value> read_value(const Json& value, const std::string& path) {
    using domain::Value;
    switch (value.type()) {
    case Json::value_t::null: return Value::null();
    case Json::value_t::boolean: return Value::boolean(value.get<bool>());
    case Json::value_t::number_integer: return Value::integer(value.get<std::int64_t>());
    case Json::value_t::number_unsigned: {
        const auto number = value.get<std::uint64_t>();
        // Up to 9223372036854775807 the number stays an integer; anything larger becomes a
        // floating point number and may lose its last digits.
        if (number <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return Value::integer(static_cast<std::int64_t>(number));
        return Value::real(static_cast<double>(number));
    }
    case Json::value_t::number_float: return Value::real(value.get<double>());
    case Json::value_t::string: {
        const auto& text = value.get_ref<const std::string&>();
        // Text in the exact date and time form becomes a date, whatever the column. "2024-01-31"
        // has no time and "2024-02-30T00:00:00" is no real day, so both stay text.
        if (auto date_time = parse_date_time(text)) return Value::date_time(*date_time);
        return Value::text(text);
    }
    // Arrays and objects end up here: a cell or a code is a single value.
    default: return fail(with_path(path, "data did not match any variant of untagged enum Value"));
    }
}

// Reads each element with `read_one`, giving it the path with its position from 0, such as
// "data.rows[3]". The first element that fails ends the list, and its error is passed on as it is.
// T appears only in the result, so callers must name it.
template <class T, class ReadOne>
FileResult<std::vector<T>> read_list(const Json& value, const std::string& path, ReadOne read_one) {
    if (!value.is_array()) return fail(with_path(path, invalid_type(value, "a sequence")));
    std::vector<T> items;
    items.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        auto item = read_one(value[i], path + "[" + std::to_string(i) + "]");
        if (!item) return fail(std::move(item).error());
        items.push_back(std::move(*item));
    }
    return items;
}

FileResult<domain::LengthStyle> read_length_style(const Json& value, const std::string& path) {
    static constexpr std::array<std::string_view, 5> kNames{"format", "delete_zero", "keep_zero_minute", "without_ms",
                                                            "two_decimals"};
    static constexpr std::array<std::string_view, 3> kFormats{"millisecond", "frame_pal", "frame_ntsc"};
    auto members = NUV_TRY(Members::of(value, kNames, 1, "LengthStyle", path));
    domain::LengthStyle style;
    auto format = NUV_TRY(read_word<domain::LengthFormat>(*members.at(0), kFormats, member_path(path, "format")));
    style.format = format;
    // In the order of kNames after "format", so that name i belongs to switch i - 1; the two lists
    // must change together.
    bool* switches[] = {&style.delete_zero, &style.keep_zero_minute, &style.without_ms, &style.two_decimals};
    for (std::size_t i = 1; i < kNames.size(); ++i) {
        // A switch that is absent keeps the default of LengthStyle; null is refused as not being a
        // boolean.
        if (const Json* flag = members.at(i)) {
            auto on = NUV_TRY(read_bool(*flag, member_path(path, kNames[i])));
            *switches[i - 1] = on;
        }
    }
    return style;
}

FileResult<grid::ValueItem> read_value_item(const Json& value, const std::string& path) {
    static constexpr std::array<std::string_view, 3> kNames{"code", "description", "image"};
    auto members = NUV_TRY(Members::of(value, kNames, 2, "ValueItem", path));
    grid::ValueItem item;
    // The code may be of any scalar kind, null included, while the description must be text.
    auto code = NUV_TRY(read_value(*members.at(0), member_path(path, "code")));
    item.code = std::move(code);
    auto description = NUV_TRY(read_text(*members.at(1), member_path(path, "description")));
    item.description = std::move(description);
    if (const Json* image = members.at_or_null(2)) {
        auto text = NUV_TRY(read_text(*image, member_path(path, "image")));
        item.image = std::move(text);
    }
    return item;
}

FileResult<grid::Column> read_column(const Json& value, const std::string& path) {
    // The order is part of the format, since a column may also be given as an array, and the
    // numbers passed to at() below count along it. A new member belongs at the end; inserting one
    // would shift both.
    static constexpr std::array<std::string_view, 13> kNames{
        "name",   "caption", "kind",        "data_type", "width",    "visible", "in_layout",
        "align",  "length",  "date_format", "items",     "editable", "sortable"};
    auto members = NUV_TRY(Members::of(value, kNames, 2, "Column", path));
    grid::Column column;
    auto name = NUV_TRY(read_text(*members.at(0), member_path(path, "name")));
    column.name = std::move(name);
    auto caption = NUV_TRY(read_text(*members.at(1), member_path(path, "caption")));
    column.caption = std::move(caption);
    // An absent optional member leaves the default of grid::Column in place. Null counts as absent
    // only where at_or_null is used: length and date_format.
    if (const Json* kind = members.at(2)) {
        auto word = NUV_TRY(read_word<grid::ColumnKind>(*kind, grid::kColumnKindWords, member_path(path, "kind")));
        column.kind = word;
    }
    if (const Json* type = members.at(3)) {
        auto word = NUV_TRY(read_word<grid::DataType>(*type, grid::kDataTypeWords, member_path(path, "data_type")));
        column.data_type = word;
    }
    if (const Json* width = members.at(4)) {
        // A non-negative number normally arrives as unsigned; the second test lets "-0" through,
        // which the parser stores as signed. -5 and 100.0 are both refused as the wrong type.
        if (!width->is_number_unsigned() && !(width->is_number_integer() && width->get<std::int64_t>() >= 0))
            return fail(with_path(member_path(path, "width"), invalid_type(*width, "u32")));
        const auto number = width->get<std::uint64_t>();
        // Tested before the cast, which would otherwise wrap: 4294967296 would turn into a width
        // of 0.
        if (number > std::numeric_limits<std::uint32_t>::max())
            return fail(with_path(member_path(path, "width"),
                                  "invalid value: integer `" + std::to_string(number) + "`, expected u32"));
        column.width = static_cast<std::uint32_t>(number);
    }
    // The index serves both to fetch the member and to name it in an error, so each pair must
    // match its place in kNames.
    const std::pair<std::size_t, bool*> flags[] = {
        {5, &column.visible}, {6, &column.in_layout}, {11, &column.editable}, {12, &column.sortable}};
    for (const auto& [index, target] : flags) {
        if (const Json* flag = members.at(index)) {
            auto on = NUV_TRY(read_bool(*flag, member_path(path, kNames[index])));
            *target = on;
        }
    }
    if (const Json* align = members.at(7)) {
        auto word = NUV_TRY(read_word<grid::Align>(*align, grid::kAlignWords, member_path(path, "align")));
        column.align = word;
    }
    if (const Json* length = members.at_or_null(8)) {
        auto style = NUV_TRY(read_length_style(*length, member_path(path, "length")));
        column.length = style;
    }
    if (const Json* pattern = members.at_or_null(9)) {
        auto text = NUV_TRY(read_text(*pattern, member_path(path, "date_format")));
        column.date_format = std::move(text);
    }
    if (const Json* items = members.at(10)) {
        auto list = NUV_TRY(read_list<grid::ValueItem>(*items, member_path(path, "items"), read_value_item));
        column.items = std::move(list);
    }
    return column;
}

FileResult<grid::Schema> read_schema(const Json& value, const std::string& path) {
    static constexpr std::array<std::string_view, 2> kNames{"columns", "id"};
    auto members = NUV_TRY(Members::of(value, kNames, 1, "Schema", path));
    grid::Schema schema;
    auto columns = NUV_TRY(read_list<grid::Column>(*members.at(0), member_path(path, "columns"), read_column));
    schema.columns = std::move(columns);
    // An absent id keeps the schema's default; null is an error, as it is not a string.
    if (const Json* id = members.at(1)) {
        auto text = NUV_TRY(read_text(*id, member_path(path, "id")));
        schema.id = std::move(text);
    }
    return schema;
}

// A row is a record with one member, not a bare list of cells. In array form it is [[1, 2]]; [1,
// 2] would be taken for two members and refused for its length. Whether the cells match the
// columns is left to check_grid, which knows the schema.
FileResult<grid::Row> read_row(const Json& value, const std::string& path) {
    static constexpr std::array<std::string_view, 1> kNames{"cells"};
    auto members = NUV_TRY(Members::of(value, kNames, 1, "Row", path));
    auto cells = NUV_TRY(read_list<domain::Value>(*members.at(0), member_path(path, "cells"), read_value));
    return grid::Row{std::move(cells)};
}

FileResult<grid::GridData> read_grid(const Json& value, const std::string& path) {
    static constexpr std::array<std::string_view, 2> kNames{"schema", "rows"};
    auto members = NUV_TRY(Members::of(value, kNames, 2, "GridData", path));
    grid::GridData data;
    auto schema = NUV_TRY(read_schema(*members.at(0), member_path(path, "schema")));
    data.schema = std::move(schema);
    auto rows = NUV_TRY(read_list<grid::Row>(*members.at(1), member_path(path, "rows"), read_row));
    data.rows = std::move(rows);
    return data;
}

// All three members are required, and the array form must hold exactly three elements: name,
// caption, group.
FileResult<TableInfo> read_table_info(const Json& value, const std::string& path) {
    static constexpr std::array<std::string_view, 3> kNames{"name", "caption", "group"};
    auto members = NUV_TRY(Members::of(value, kNames, 3, "TableInfo", path));
    TableInfo info;
    auto name = NUV_TRY(read_text(*members.at(0), member_path(path, "name")));
    auto caption = NUV_TRY(read_text(*members.at(1), member_path(path, "caption")));
    auto group = NUV_TRY(read_text(*members.at(2), member_path(path, "group")));
    info.name = std::move(name);
    info.caption = std::move(caption);
    info.group = std::move(group);
    return info;
}

// What the grids rely on beyond the file's syntax: one cell per column in every row, and
// date patterns that strftime understands.
FileResult<void> check_grid(const MemoryTable& table) {
    const std::string prefix = "tabella " + table.info.name + ": ";
    const std::size_t columns = table.data.schema.columns.size();
    // A table without rows passes. Rows are counted from 1 in the message, unlike the positions
    // from 0 in the JSON paths: two cells in the first row under three columns give "la riga 1 ha
    // 2 celle, le colonne sono 3".
    for (std::size_t i = 0; i < table.data.rows.size(); ++i) {
        const std::size_t cells = table.data.rows[i].cells.size();
        if (cells != columns)
            return fail(prefix + "la riga " + std::to_string(i + 1) + " ha " + std::to_string(cells) +
                        (cells == 1 ? " cella" : " celle") + ", le colonne sono " + std::to_string(columns));
    }
    for (const grid::Column& column : table.data.schema.columns)
        if (column.date_format && !valid_date_pattern(*column.date_format))
            return fail(prefix + "colonna " + column.name + ": formato di data non valido: " + *column.date_format);
    return {};
}

// The info is read first because its name goes into the later messages.
FileResult<MemoryTable> read_table(const Json& value, const std::string& path) {
    static constexpr std::array<std::string_view, 3> kNames{"info", "data", "updated"};
    auto members = NUV_TRY(Members::of(value, kNames, 2, "MemoryTable", path));
    MemoryTable table;
    auto info = NUV_TRY(read_table_info(*members.at(0), member_path(path, "info")));
    table.info = std::move(info);
    // From here on the table is named in every error.
    const std::string named = path + " (" + table.info.name + ")";
    // The path starts afresh at "data" because the table's own place is put in front afterwards,
    // as in "tables[0] (name): data.rows[1]".
    auto data = read_grid(*members.at(1), "data");
    if (!data) return fail(named + ": " + data.error());
    table.data = std::move(*data);
    if (const Json* updated = members.at_or_null(2)) {
        if (!updated->is_string()) return fail(named + ": " + with_path("updated", invalid_type(*updated, "a date and time")));
        // Stricter than in a cell: text that is not a valid date and time is an error here, not
        // plain text.
        table.updated = parse_date_time(updated->get_ref<const std::string&>());
        if (!table.updated)
            return fail(named + ": updated: data e ora non valide (aaaa-mm-ggThh:mm:ss): " +
                        updated->get<std::string>());
    }
    // Last, because it compares the rows with the columns and needs both in place.
    NUV_TRY(check_grid(table));
    return table;
}

}  // namespace

// Accepts a pattern when each "%" begins a conversion that strftime defines, since any other
// leaves its behaviour undefined. An empty pattern and one without "%" pass.
bool valid_date_pattern(std::string_view pattern) {
    static constexpr std::string_view kConversions = "aAbBcCdDeFgGhHIjmMnprRStTuUVwWxXyYzZ%";
    static constexpr std::string_view kAfterE = "cCxXyY";
    static constexpr std::string_view kAfterO = "deHImMSuUVwWy";
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '%') continue;
        // Steps onto the conversion letter; a "%" at the very end, as in "100%", has none and is
        // refused.
        if (++i == pattern.size()) return false;
        char conversion = pattern[i];
        // E and O are modifiers and need one more letter from their own list: "%Ey" passes, "%Ed"
        // does not.
        if (conversion == 'E' || conversion == 'O') {
            if (++i == pattern.size()) return false;
            const std::string_view allowed = conversion == 'E' ? kAfterE : kAfterO;
            if (allowed.find(pattern[i]) == std::string_view::npos) return false;
            continue;
        }
        // "%%" is in the list, and its second sign has already been consumed here, so it does not
        // begin another conversion.
        if (kConversions.find(conversion) == std::string_view::npos) return false;
    }
    return true;
}

Result<MemoryCatalog, std::string> read_catalog_file(std::string_view text) {
    // Must stay alive until the last table is read, because the members and `tables` below point
    // into it.
    auto document = NUV_TRY(parse_document(text));
    static constexpr std::array<std::string_view, 1> kNames{"tables"};
    auto members = NUV_TRY(Members::of(document, kNames, 1, "MemoryCatalog", ""));
    const Json& tables = *members.at(0);
    // An empty array is valid and gives a catalog without tables.
    if (!tables.is_array()) return fail(with_path("tables", invalid_type(tables, "a sequence")));
    std::vector<MemoryTable> read;
    read.reserve(tables.size());
    for (std::size_t i = 0; i < tables.size(); ++i) {
        auto table = NUV_TRY(read_table(tables[i], "tables[" + std::to_string(i) + "]"));
        read.push_back(std::move(table));
    }
    return MemoryCatalog(std::move(read));
}

}  // namespace nuv::catalog::memory
