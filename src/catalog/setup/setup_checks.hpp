#pragma once
// The checks a setup record passes before it is stored: the fields its form requires, the
// column whose value must be unique in the table, and the rules that span several fields of
// one record (a colour rule names something, a stopset range runs forward, a user right names
// a known operation with a level it admits, an EPG code is hexadecimal, a conversion command
// string names its program). Messages are the desktop program's English texts, passed
// through the caller's translation.

#include "catalog/setup/setup_forms.hpp"
#include "domain/value.hpp"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nuv::catalog::setup {

using RecordField = std::pair<std::string, domain::Value>;

// The fields of the table's form that must not be left empty, in form order; none for a
// name that is no setup table or whose form requires nothing.
std::vector<const FieldDef*> required_fields(std::string_view table);

// The column whose value no other row of the table may hold (letter case ignored) and the
// untranslated message of a duplicate; none for colors, settings, userrights, programdetails
// and names that are no setup table.
struct DuplicateKey {
    std::string_view column;
    std::string_view message;

    friend bool operator==(const DuplicateKey&, const DuplicateKey&) = default;
};
std::optional<DuplicateKey> duplicate_message(std::string_view table);

// The text form of the first field of exactly that name; empty when there is none.
std::string record_text(std::span<const RecordField> fields, std::string_view name);

// The refusal of a record by the rules across its fields, translated; none when it passes.
std::optional<std::string> validate_setup_record(std::string_view table, std::span<const RecordField> fields,
                                                 const Translate& translate);

}  // namespace nuv::catalog::setup
