/*
 * Fits field values to a table's real columns before a write, and renders values and editor marks
 * as text. The column definitions decide: a name they lack is dropped without an error, and a name
 * they have is replaced by the column's own spelling. check_text_lengths builds a new list, while
 * set_column_value changes the caller's list in place.
 */
#include "catalog/mysql/core/column_values.hpp"

#include "db/sql_text.hpp"
#include "db/vbcompat.hpp"
#include "domain/date_time.hpp"
#include "domain/text.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace nuv::catalog::mysql {

CatalogResult<std::vector<FieldValue>> check_text_lengths(std::span<const db::schema::ColumnDef> columns,
                                                          std::span<const FieldValue> values) {
    std::vector<FieldValue> checked;
    for (const FieldValue& field : values) {
        const db::schema::ColumnDef* column = db::schema::find_column(columns, field.name);
        if (!column) continue;
        domain::Value value = field.value;
        if (const std::string* text = value.if_text()) {
            const std::string_view type = column->type;
            const bool textual = type.find("char") != std::string_view::npos || type.find("text") != std::string_view::npos;
            // Characters are counted, not bytes, so five accented letters fit varchar(5). The
            // textual test keeps the figure in a type such as int(11) from being taken as a text
            // limit.
            if (const auto length = db::schema::parse_column_type(type); length && textual && domain::character_count(*text) > *length)
                return fail(CatalogError::composed(fmt::format("{}: al massimo {} caratteri", column->name, *length)));
            if (db::schema::is_integer_type(type)) value = domain::Value::integer(db::vbcompat::truncated_val(*text));
            else if (db::schema::is_float_type(type)) value = domain::Value::real(db::vbcompat::val(*text));
        }
        // "Title" followed by "TITLE" keeps the first value. The test comes after the length
        // check, so a repeat that is too long still refuses the list.
        const bool repeated = std::any_of(checked.begin(), checked.end(), [&](const FieldValue& kept) {
            return domain::equals_ascii_ci(kept.name, column->name);
        });
        if (!repeated) checked.push_back({column->name, std::move(value)});
    }
    return checked;
}

void set_column_value(std::span<const db::schema::ColumnDef> columns, std::string_view name, domain::Value value,
                      std::vector<FieldValue>& values) {
    const db::schema::ColumnDef* column = db::schema::find_column(columns, name);
    if (!column) return;
    // Removing before appending leaves one value for the column, moved to the end of the list.
    std::erase_if(values, [&](const FieldValue& field) { return domain::equals_ascii_ci(field.name, name); });
    values.push_back({column->name, std::move(value)});
}

std::string editor_text(std::string_view user, const domain::DateTime& now) {
    std::string editor = std::string(user) + " " + domain::format_date_time_pattern(now, "%Y-%m-%d %H:%M:%S");
    // The trimmed view points into editor itself, so the distance between the two starts is the
    // number of leading characters to erase: 1 for an empty user.
    editor.erase(0, static_cast<std::size_t>(domain::trim_white_space(editor).data() - editor.data()));
    return editor;
}

std::string sql_literal(const domain::Value& value) {
    using Kind = domain::Value::Kind;
    switch (value.kind()) {
    case Kind::Null: return "NULL";
    case Kind::Bool: return *value.if_bool() ? "1" : "0";
    case Kind::Int: return std::to_string(*value.if_int());
    case Kind::Float: return domain::format_f64(*value.if_float());
    case Kind::DateTime: return "'" + db::format_datetime(*value.if_date_time()) + "'";
    // The escape mode is fixed here and does not follow the session's, which suits a text meant
    // for the log alone.
    case Kind::Text: return db::quote_literal(*value.if_text(), db::LiteralEscapes::Backslash);
    }
    return "NULL";
}

}  // namespace nuv::catalog::mysql
