#pragma once
// The table a stored row names: what a day's, a clock's, a composition's or a manual
// playlist's row keeps in its Table_Element, read once where the row is read. The desktop
// program writes the table's own name after the catalog's prefix and an underscore, in the
// case it chose ("zn_songs", "ZN_Songs"), or a marker of its own ("NOTE", "NOTE_BREAK",
// "PARAMETRIC-zn_songs", "EMPTYROW"). The text is kept as it came and written back so; the
// table it names is resolved here, in any ASCII case, and asked of nowhere else.

#include "catalog/tables/table_ref.hpp"

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

namespace nuv::catalog {

class RowTable {
public:
    RowTable() = default;
    // A row's text as stored or as an edit sets it: rows are made from texts everywhere.
    RowTable(std::string text);  // NOLINT(google-explicit-constructor)
    RowTable(std::string_view text) : RowTable(std::string(text)) {}  // NOLINT(google-explicit-constructor)
    RowTable(const char* text) : RowTable(std::string(text)) {}        // NOLINT(google-explicit-constructor)

    // The text as stored.
    const std::string& text() const { return text_; }
    bool empty() const { return text_.empty(); }

    // The text before the first "_": the catalog's prefix of an element row ("zn"); empty
    // without an underscore.
    std::string_view prefix() const;

    // The table's own name as stored: the text after the first "_", the whole text without
    // one ("songs" written without a prefix).
    std::string_view own_name() const;

    // The catalog table its own name names, in any ASCII case; none for a name that is no
    // table of the catalog ("zn_jingles", "NOTE").
    std::optional<TableRef> table() const { return table_; }

    // Whether it names `table`.
    bool is(TableRef table) const { return table_ == table; }

    // Whether it names `table` under `prefix` (the catalog's, in any ASCII case).
    bool is(std::string_view prefix, TableRef table) const;

    // Whether both name one catalog table under one prefix (in any ASCII case).
    bool same_table(const RowTable& other) const { return other.table_ && is(other.prefix(), *other.table_); }

    // The text in ASCII lower case: the table the row names as the database knows it (its
    // tables' names are lower case), under the prefix the row was stored with ("zn_songs"),
    // whether or not the catalog knows the table.
    std::string sql_name() const;
    // The same of its own name alone ("songs"), without the prefix.
    std::string own_sql_name() const;

    // Two rows name the same table when their texts are the same.
    friend bool operator==(const RowTable& a, const RowTable& b) { return a.text_ == b.text_; }

private:
    std::string text_;
    std::size_t underscore_ = std::string::npos;
    std::optional<TableRef> table_;
};

// A RowTable prints as its text (test messages).
std::ostream& operator<<(std::ostream& out, const RowTable& table);

}  // namespace nuv::catalog

// A RowTable formats as its text.
template <>
struct fmt::formatter<nuv::catalog::RowTable> : fmt::formatter<std::string_view> {
    auto format(const nuv::catalog::RowTable& table, fmt::format_context& context) const {
        return fmt::formatter<std::string_view>::format(table.text(), context);
    }
};
