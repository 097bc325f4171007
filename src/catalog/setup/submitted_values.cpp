#include "catalog/setup/submitted_values.hpp"

#include "domain/text.hpp"
#include "domain/value.hpp"

#include <limits>

namespace nuv::catalog::setup {

domain::JsonValue submitted_value(const domain::JsonValue& form, std::string_view name) {
    const auto* members = form.if_object();
    if (!members) return domain::JsonValue::null();
    const domain::JsonMember* found = nullptr;
    for (const domain::JsonMember& member : *members) {
        if (!domain::equals_ascii_ci(member.name, name)) continue;
        // Smaller names win; an equal name later in the object replaces the earlier value.
        if (!found || member.name <= found->name) found = &member;
    }
    return found ? found->value : domain::JsonValue::null();
}

std::int64_t json_to_i64(const domain::JsonValue& value) {
    if (const auto* text = value.if_string())
        return domain::parse_i64_exact(domain::trim_white_space(*text)).value_or(0);
    if (const auto* negative = value.if_negative()) return *negative;
    if (const auto* positive = value.if_unsigned())
        return *positive <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
                   ? static_cast<std::int64_t>(*positive)
                   : 0;
    if (const auto* flag = value.if_bool()) return *flag ? 1 : 0;
    return 0;
}

}  // namespace nuv::catalog::setup
