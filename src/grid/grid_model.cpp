/*
 * Builds column descriptions, finds columns and rows, and turns cells into the text a user sees.
 * Name lookups all end in find_column, and the id lookups first resolve schema.id through it, so a
 * schema whose id names no column simply finds nothing. cell_display_text lets the column's kind,
 * not its data type, decide how a value is written.
 */
#include "grid/grid_model.hpp"

#include "domain/date_time.hpp"
#include "domain/text.hpp"

namespace nuv::grid {

Column::Column(std::string name_, std::string caption_, DataType data_type_)
    : name(std::move(name_)),
      caption(std::move(caption_)),
      kind(data_type_ == DataType::Bool ? ColumnKind::CheckBox : ColumnKind::Normal),
      data_type(data_type_) {}

Column Column::with_items(std::vector<ValueItem> items_) const& {
    // The copy is a temporary, so this call picks the && overload below and does not recurse; the
    // original column stays unchanged.
    return Column(*this).with_items(std::move(items_));
}

Column Column::with_items(std::vector<ValueItem> items_) && {
    kind = ColumnKind::ComboBox;
    items = std::move(items_);
    return std::move(*this);
}

Column Column::as_date() const& { return Column(*this).as_date(); }

Column Column::as_date() && {
    kind = ColumnKind::Date;
    date_format = "%d/%m/%Y";
    return std::move(*this);
}

std::string default_id_column() { return "ID"; }

Schema Schema::with_columns(std::vector<Column> columns) {
    return Schema{std::move(columns), default_id_column()};
}

std::optional<std::size_t> find_column(const std::vector<Column>& columns, std::string_view name) {
    // With duplicate names the leftmost column wins, and later ones cannot be reached by name.
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (domain::equals_ascii_ci(columns[i].name, name)) return i;
    return std::nullopt;
}

std::optional<std::size_t> GridData::column_index(std::string_view name) const {
    return find_column(schema.columns, name);
}

const Value* GridData::cell_by_name(std::size_t row) const {
    const auto column = column_index(schema.id);
    if (!column || row >= rows.size() || *column >= rows[row].cells.size()) return nullptr;
    // Points into the grid's own storage, so it must not be kept across a change to the rows or
    // their cells.
    return &rows[row].cells[*column];
}

std::optional<std::size_t> GridData::find_row_by_value(const Value& value) const {
    const auto column = column_index(schema.id);
    if (!column) return std::nullopt;
    for (std::size_t row = 0; row < rows.size(); ++row) {
        const auto& cells = rows[row].cells;
        // The length check guards the read of a row too short to have an id cell; such a row is
        // passed over.
        if (*column < cells.size() && Value::compare(cells[*column], value) == 0) return row;
    }
    return std::nullopt;
}

std::string cell_display_text(const Column& column, const Value& cell) {
    switch (column.kind) {
    case ColumnKind::Normal: return cell.to_text();
    case ColumnKind::Time: {
        const auto length = cell.as_i64();
        if (!length) return {};
        // Without a style of its own a time column shows milliseconds with leading zeros
        // stripped, whatever the channel's format.
        return domain::format_length(
            *length, column.length.value_or(domain::LengthStyle{.delete_zero = true}));
    }
    case ColumnKind::Date:
        if (const auto* date_time = cell.if_date_time())
            return domain::format_date_time_pattern(*date_time,
                                                    column.date_format.value_or("%d/%m/%Y %H:%M:%S"));
        return cell.to_text();
    case ColumnKind::CheckBox: {
        const auto number = cell.as_i64();
        // A cell without a number shows as unchecked, the same as 0.
        return number && *number != 0 ? "1" : "0";
    }
    case ColumnKind::ComboBox:
    case ColumnKind::Image:
        // The first matching item gives the text; a code missing from the list shows as its raw
        // value instead of an empty cell.
        for (const ValueItem& item : column.items)
            if (domain::value_matches(item.code, cell)) return item.description;
        return cell.to_text();
    case ColumnKind::Nested:
    case ColumnKind::Filler: return {};
    }
    return {};
}

}  // namespace nuv::grid
