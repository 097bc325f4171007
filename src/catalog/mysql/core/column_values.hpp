#pragma once
// Values on their way into a table's columns, as the database reports them: only columns
// the table has, each under its own spelling, texts within their declared length and read
// as numbers where the column is numeric; and how a value is written in a logged statement.

#include "catalog/catalog_error.hpp"
#include "catalog/elements/element_records.hpp"
#include "db/schema.hpp"
#include "domain/value.hpp"

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nuv::catalog::mysql {

// The values of existing columns (names compared with ASCII case folded), in order, each
// named as the column is; the first of two values for one column wins. A text for an
// integer column becomes Int of vbcompat::val (truncated, saturated), for a floating column
// Float of it. A text longer (in characters) than its char or text column allows refuses the
// whole list with "{column}: al massimo {length} caratteri"; a value that is then dropped as a
// repeat is checked too.
CatalogResult<std::vector<FieldValue>> check_text_lengths(std::span<const db::schema::ColumnDef> columns,
                                                          std::span<const FieldValue> values);

// When the table has the column: every value of that name is removed and (the column's own
// name, value) appended. Otherwise nothing changes.
void set_column_value(std::span<const db::schema::ColumnDef> columns, std::string_view name, domain::Value value,
                      std::vector<FieldValue>& values);

// What String20 of a media element records of its last change: "{user} {%Y-%m-%d %H:%M:%S}",
// the time alone without a user.
std::string editor_text(std::string_view user, const domain::DateTime& now);

// The value as a literal of a statement written to the log: NULL, 0/1, decimal digits,
// '%Y-%m-%d %H:%M:%S' and quoted texts. Never run: statements bind their values.
std::string sql_literal(const domain::Value& value);

}  // namespace nuv::catalog::mysql
