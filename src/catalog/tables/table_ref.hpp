#pragma once
// A catalog table as the code names it once its name has come in: the table's row of the
// table of tables. A name from outside (a command, a grid, a stored row) is resolved into a
// TableRef where it enters, its letter case settled there; past that edge a table is compared
// by its row, never by folding its name again. A table written in the code is checked when
// compiled: a name with no row in table_traits.def does not compile.

#include "catalog/tables/table_traits_rows.hpp"
#include "catalog/tables/table_traits.hpp"

#include <fmt/format.h>

#include <cstddef>
#include <iosfwd>
#include <optional>
#include <string_view>

namespace nuv::catalog {

class TableRef {
public:
    // A table named in the code, in lower case as its row names it: `after_write(..., "clock_list",
    // ...)`, `grid.table == "colors"`. Evaluated when compiled.
    template <std::size_t N>
    consteval TableRef(const char (&name)[N]) : row_(row_named(std::string_view(name, N - 1))) {}  // NOLINT

    // The table `name` names, in any ASCII case: the one place a table's name is folded. None
    // for a name that is no table of the catalog.
    static std::optional<TableRef> named(std::string_view name);

    // A row of the table of tables itself (all_table_traits()), for code that walks them; or
    // the row a catalog keeps for a table of its own that is no table of the station (a
    // catalog file's, TablesAndChannels::table_named), which lives as long as that catalog and
    // has no traits. named() never gives such a row.
    static constexpr TableRef of(const TableTraits& row) { return TableRef(&row); }

    // The table's own name, in lower case.
    constexpr std::string_view name() const { return row_->name; }
    constexpr const TableTraits& row() const { return *row_; }
    constexpr const TableTraits* operator->() const { return row_; }

    friend constexpr bool operator==(TableRef a, TableRef b) { return a.row_ == b.row_; }

private:
    constexpr explicit TableRef(const TableTraits* row) : row_(row) {}

    static consteval const TableTraits* row_named(std::string_view name) {
        for (const TableTraits& row : rows::table_rows)
            if (row.name == name) return &row;
        // Reached only for a name with no row, where it stops the build.
        throw "no row of table_traits.def has this name";
    }

    const TableTraits* row_;
};

// A TableRef prints as its name (test messages).
std::ostream& operator<<(std::ostream& out, TableRef table);

}  // namespace nuv::catalog

// A TableRef formats as its name.
template <>
struct fmt::formatter<nuv::catalog::TableRef> : fmt::formatter<std::string_view> {
    auto format(nuv::catalog::TableRef table, fmt::format_context& context) const {
        return fmt::formatter<std::string_view>::format(table.name(), context);
    }
};
