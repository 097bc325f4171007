/*
 * Turns a submitted JSON form into values that can be read by field name. The constructor indexes
 * the members under their lower-cased names, and value() folds the requested name the same way
 * before looking it up. The index holds pointers into the form, while the values handed out are
 * copies.
 */
#include "catalog/setup/submitted_values.hpp"

#include "domain/text.hpp"
#include "domain/value.hpp"

#include <limits>

namespace nuv::catalog::setup {

SubmittedForm::SubmittedForm(const domain::JsonValue& form) {
    const auto* members = form.if_object();
    if (!members) return;
    members_.reserve(members->size());
    for (const domain::JsonMember& member : *members) {
        // With "Name", "NAME", "name", "NAME" in that order, the last "NAME" decides: capitals
        // sort first, and <= lets an equal name replace the earlier one.
        const auto [entry, added] = members_.try_emplace(domain::ascii_lower(member.name), &member);
        // Smaller names win; an equal name later in the object replaces the earlier value.
        if (!added && member.name <= entry->second->name) entry->second = &member;
    }
}

domain::JsonValue SubmittedForm::value(std::string_view name) const {
    const auto found = members_.find(domain::ascii_lower(name));
    return found != members_.end() ? found->second->value : domain::JsonValue::null();
}

domain::JsonValue submitted_value(const domain::JsonValue& form, std::string_view name) {
    return SubmittedForm(form).value(name);
}

std::int64_t json_to_i64(const domain::JsonValue& value) {
    if (const auto* text = value.if_string())
        return domain::parse_i64_exact(domain::trim_white_space(*text)).value_or(0);
    if (const auto* negative = value.if_negative()) return *negative;
    // Checked before the cast, so 9223372036854775808 gives 0 instead of a negative number.
    if (const auto* positive = value.if_unsigned())
        return *positive <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
                   ? static_cast<std::int64_t>(*positive)
                   : 0;
    if (const auto* flag = value.if_bool()) return *flag ? 1 : 0;
    return 0;
}

}  // namespace nuv::catalog::setup
