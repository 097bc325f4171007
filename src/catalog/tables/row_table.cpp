/*
 * Splits a stored text at its first underscore and resolves the part after it to a catalog table
 * once, on construction; the later questions reuse that result.
 */
#include "catalog/tables/row_table.hpp"

#include "domain/text.hpp"

#include <ostream>
#include <utility>

namespace nuv::catalog {

// Members initialise in declaration order: own_name() reads text_ and underscore_, so table_ must
// stay declared last.
RowTable::RowTable(std::string text)
    : text_(std::move(text)), underscore_(text_.find('_')), table_(TableRef::named(own_name())) {}

std::string_view RowTable::prefix() const {
    if (underscore_ == std::string::npos) return {};
    return std::string_view(text_).substr(0, underscore_);
}

std::string_view RowTable::own_name() const {
    if (underscore_ == std::string::npos) return text_;
    return std::string_view(text_).substr(underscore_ + 1);
}

bool RowTable::is(std::string_view prefix, TableRef table) const {
    // An unresolved table_ equals no TableRef, so "zn_jingles" fails under every prefix.
    return table_ == table && domain::equals_ascii_ci(this->prefix(), prefix);
}

std::string RowTable::sql_name() const { return domain::ascii_lower(text_); }

std::string RowTable::own_sql_name() const { return domain::ascii_lower(own_name()); }

std::ostream& operator<<(std::ostream& out, const RowTable& table) { return out << table.text(); }

}  // namespace nuv::catalog
