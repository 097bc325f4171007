/*
 * Turns the columns of a query result into a grid schema in two passes. The table's layout, if
 * there is one, first claims result columns by name in layout order; a record of the claimed
 * positions then leaves the rest to be derived from their name and declared type. Both ways share
 * the data type mapping and the time style. A finished schema can be matched back to result
 * positions by name.
 */
#include "catalog/columns/column_model.hpp"

#include "db/schema.hpp"
#include "domain/text.hpp"

#include <algorithm>
#include <array>

namespace nuv::catalog::columns {

namespace {

using grid::Align;
using grid::Column;
using grid::ColumnKind;

// Columns that hold lengths in milliseconds, by lower-cased name.
constexpr std::array<std::string_view, 29> kTimeNames = {
    "markin",           "markout",          "duration",           "intro",
    "outtro",           "runtime",          "shortmarkin",        "shortmarkout",
    "refrainin",        "refrainout",       "mixin",              "mixout",
    "fadeinoffset",     "fadeoutoffset",    "length",             "timestart",
    "timeend",          "timeenter",        "timeexit",           "timeshow",
    "shortmarkfadeinoffset", "shortmarkfadeoutoffset", "shortmarkmixin", "shortmarkmixout",
    "refrainfadeinoffset",   "refrainfadeoutoffset",   "refrainmixin",   "refrainmixout",
    "timeextension"};

constexpr std::array<std::string_view, 7> kDateNames = {"lastplay",   "lastplay1",   "lastplay2",   "lastplay3",
                                                        "modifydate", "datetimeutc", "creationdate"};

bool is_one_of(std::span<const std::string_view> names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// The width a column's declared length suggests: 8 pixels a character up to 50 characters,
// 5 beyond, at least 50; 100 without a length or for lengths of text blobs.
std::uint32_t width_from_type(std::string_view sql_type) {
    // The factor changes at 51 characters, so the width drops there: 50 characters give 400 pixels
    // and 51 give 255. Six characters give 48, which is raised to 50.
    const auto length = db::schema::parse_column_type(sql_type);
    if (!length || *length >= 3276) return 100;
    const std::uint32_t width = *length < 51 ? *length * 8 : *length * 5;
    return width >= 51 ? width : 50;
}

domain::LengthStyle time_style(const ColumnContext& context, bool without_ms) {
    domain::LengthStyle style = context.length;
    style.without_ms = without_ms;
    return style;
}

void make_time(Column& column, const ColumnContext& context, bool without_ms) {
    column.kind = ColumnKind::Time;
    column.align = Align::Right;
    column.length = time_style(context, without_ms);
}

// A prefix test, so a precision as in datetime(6) still matches, while a plain date does not. It
// is case-sensitive and relies on the type being in lower case.
bool is_datetime_type(std::string_view sql_type) {
    return sql_type.starts_with("datetime") || sql_type.starts_with("timestamp");
}

// A layout column built on its result column.
Column layout_column(const library::SpecColumn& spec, const ResultColumn& result, const ColumnContext& context) {
    Column column(spec.name, library::expand_caption(spec.caption, context.caption), data_type_of(result));
    switch (spec.kind) {
    case library::SpecKind::Time: make_time(column, context, spec.without_ms); break;
    case library::SpecKind::Date:
        column.kind = ColumnKind::Date;
        if (result.sql_type == "date") column.date_format = "%d/%m/%Y";
        break;
    case library::SpecKind::Check: column.kind = ColumnKind::CheckBox; break;
    case library::SpecKind::Image: column.kind = ColumnKind::Image; break;
    case library::SpecKind::Normal: {
        // The first source that applies wins: the items found for the layout column, then its
        // lookup list, then the declared type.
        auto items = library::column_items(spec, context.prefix, context.caption);
        if (!items.empty()) {
            column = std::move(column).with_items(std::move(items));
        } else if (spec.lookup) {
            // A lookup whose list is missing still becomes a column with an empty choice list; its
            // declared type is not consulted for the kind.
            const auto list = context.lookups.find(*spec.lookup);
            column = std::move(column).with_items(list == context.lookups.end() ? std::vector<grid::ValueItem>()
                                                                                : list->second);
        } else if (is_datetime_type(result.sql_type)) {
            column.kind = ColumnKind::Date;
        } else if (result.sql_type == "date") {
            column = std::move(column).as_date();
        }
        break;
    }
    }
    // These come after the switch so that the layout's values replace what the kind set, such as
    // the right alignment from make_time.
    column.width = spec.width;
    column.visible = spec.visible;
    column.in_layout = spec.in_layout;
    // The cast below passes the number through unchanged, so both enums must number their values
    // alike; the build stops if Right differs.
    static_assert(static_cast<int>(library::SpecAlign::Right) == static_cast<int>(Align::Right));
    column.align = static_cast<Align>(spec.align);
    return column;
}

}  // namespace

grid::DataType data_type_of(const ResultColumn& result) { return data_type_of_sql_type(result.sql_type); }

grid::DataType data_type_of_sql_type(std::string_view type) {
    if (db::schema::is_boolean_type(type)) return grid::DataType::Bool;
    if (db::schema::is_integer_type(type)) return grid::DataType::Integer;
    if (db::schema::is_float_type(type)) return grid::DataType::Decimal;
    if (db::schema::is_date_type(type)) return grid::DataType::DateTime;
    return grid::DataType::Text;
}

bool is_clock_length(std::string_view table, std::string_view column) {
    return (table == "clock_list" && domain::equals_ascii_ci(column, "duration")) ||
           (table == "template_week" && domain::equals_ascii_ci(column, "beginhour"));
}

Column auto_column(std::string_view table, const ResultColumn& result, const ColumnContext& context) {
    Column column(result.name, context.caption(result.name), data_type_of(result));
    column.width = width_from_type(result.sql_type);
    const std::string name = domain::ascii_lower(result.name);
    // The flag does two jobs. It makes beginhour of template_week a time, a name kTimeNames lacks,
    // and it hides the milliseconds of duration in clock_list, while duration in other tables
    // keeps them.
    const bool clock_length = is_clock_length(table, name);
    // Names are tested before types, so a column called runtime is a time even if it is declared
    // as an integer or a text.
    if (clock_length || is_one_of(kTimeNames, name)) {
        make_time(column, context, clock_length);
    } else if (name == "image") {
        column.kind = ColumnKind::Image;
        column.width = 300;
        column.align = Align::Center;
    } else if (is_one_of(kDateNames, name)) {
        column.kind = ColumnKind::Date;
        column.width = 200;
        column.align = Align::Center;
    } else if (result.sql_type == "date") {
        column = std::move(column).as_date();
    } else if (is_datetime_type(result.sql_type)) {
        column.kind = ColumnKind::Date;
    }
    return column;
}

grid::Schema schema_for(std::string_view table, std::span<const ResultColumn> result, const ColumnContext& context) {
    std::vector<Column> columns;
    const library::TableSpec* spec = library::table_spec(table);
    // Marks the claimed result columns, so that each one yields exactly one grid column.
    std::vector<bool> used(result.size(), false);
    if (spec) {
        columns.reserve(result.size());
        for (const auto* list : {&spec->columns, &spec->invisible}) {
            for (const library::SpecColumn& layout : *list) {
                // For a name in both lists, the entry in columns wins over the one in invisible.
                if (grid::find_column(columns, layout.name)) continue;
                const auto found = std::find_if(result.begin(), result.end(), [&](const ResultColumn& column) {
                    return domain::equals_ascii_ci(column.name, layout.name);
                });
                if (found == result.end()) continue;
                const auto position = static_cast<std::size_t>(found - result.begin());
                if (used[position]) continue;
                used[position] = true;
                columns.push_back(layout_column(layout, *found, context));
            }
        }
    }
    // Leftovers keep the result's order. A second result column of the same name ends up here too,
    // as the search above stops at the first.
    for (std::size_t i = 0; i < result.size(); ++i) {
        if (used[i]) continue;
        Column column = auto_column(table, result[i], context);
        column.visible = spec == nullptr;
        columns.push_back(std::move(column));
    }
    return grid::Schema::with_columns(std::move(columns));
}

// A skipped column shifts the later positions, so the list matches the schema index for index only
// if every schema column is found.
std::vector<std::size_t> cell_positions(const grid::Schema& schema, std::span<const ResultColumn> result) {
    std::vector<std::size_t> positions;
    positions.reserve(schema.columns.size());
    for (const Column& column : schema.columns) {
        for (std::size_t i = 0; i < result.size(); ++i) {
            // Case is folded because a layout column carries the layout's spelling, which may
            // differ from the result's.
            if (domain::equals_ascii_ci(result[i].name, column.name)) {
                positions.push_back(i);
                break;
            }
        }
    }
    return positions;
}

}  // namespace nuv::catalog::columns
