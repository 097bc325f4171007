#include "catalog/sheet/same_value.hpp"

namespace nuv::catalog::sheet {

namespace {

using domain::Value;
using Kind = Value::Kind;

// A flag against anything: the other side's integer reading is the flag's 0 or 1.
bool same_as_flag(const Value& other, bool flag) {
    const auto number = other.as_i64();
    return number && *number == (flag ? 1 : 0);
}

// The rule for everything the kinds do not decide: flags by integer reading, texts by text
// form, numbers by value as doubles, anything else equal only within its own kind.
bool general_rule(const Value& a, const Value& b) {
    if (const bool* flag = b.if_bool()) return same_as_flag(a, *flag);
    if (const std::string* text = b.if_text()) return a.to_text() == *text;
    const auto x = a.as_f64(), y = b.as_f64();
    if (x && y) return *x == *y;
    return a == b;
}

}  // namespace

bool same_value(const Value& a, const Value& b) {
    switch (a.kind()) {
    case Kind::Null:
        if (const bool* flag = b.if_bool()) return !*flag;
        if (const std::int64_t* number = b.if_int()) return *number == 0;
        if (const std::string* text = b.if_text()) return text->empty();
        return general_rule(a, b);
    case Kind::Bool:
        if (b.is_null()) return !*a.if_bool();
        return same_as_flag(b, *a.if_bool());
    case Kind::Int:
        if (b.is_null()) return *a.if_int() == 0;
        return general_rule(a, b);
    case Kind::Float: return general_rule(a, b);
    case Kind::DateTime:
        // Date, seconds of the day and fraction: every field.
        if (const domain::DateTime* other = b.if_date_time()) return *a.if_date_time() == *other;
        return general_rule(a, b);
    case Kind::Text: {
        const std::string& text = *a.if_text();
        if (b.is_null()) return text.empty();
        if (const bool* flag = b.if_bool()) return same_as_flag(a, *flag);
        if (const std::string* other = b.if_text()) return text == *other;
        return text == b.to_text();
    }
    }
    return false;
}

}  // namespace nuv::catalog::sheet
