#pragma once
// Reading the values of a submitted setup form: the client sends the form as one JSON
// object of field names and values, whose names may differ from the columns in letter case.

#include "domain/json_value.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

namespace nuv::catalog::setup {

// The members of a submitted form by name, indexed once so that reading every field of a
// form takes time linear in the form's size, however many members a client sends.
class SubmittedForm {
public:
    // The form is borrowed: it must outlive this index.
    explicit SubmittedForm(const domain::JsonValue& form);

    // The value of the field `name`: of the member names equal to it ignoring ASCII case,
    // the smallest in byte order decides, and of repeated members of that name the last one
    // counts (the form is a map). JSON null when no member matches or the form is not an
    // object.
    domain::JsonValue value(std::string_view name) const;

private:
    // Each name with ASCII letters folded, to the member that decides for it.
    std::unordered_map<std::string, const domain::JsonMember*> members_;
};

// SubmittedForm(form).value(name), for a single field.
domain::JsonValue submitted_value(const domain::JsonValue& form, std::string_view name);

// A submitted value as an integer: a string trimmed of white space and read as a decimal
// integer with one optional sign; a JSON integer in the signed 64-bit range; true as 1.
// Everything else (false, fractions, null, arrays, objects, texts that are no such integer,
// overflow) gives 0.
std::int64_t json_to_i64(const domain::JsonValue& value);

}  // namespace nuv::catalog::setup
