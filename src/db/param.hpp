#pragma once
// Param: one value bound to a '?' of a statement. Built implicitly from the usual C++ values,
// so that a call reads  conn.query("SELECT ... WHERE ID=? AND Channel=?", {id, channel}).
// A Param refers to text it was built from without copying it: build params in the call
// that runs the statement, as above.

#include "domain/date_time.hpp"
#include "domain/value.hpp"

#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <span>
#include <string_view>
#include <variant>
#include <vector>

namespace nuv::db {

class Param {
public:
    using Storage = std::variant<std::monostate,  // SQL NULL
                                 std::int64_t, std::uint64_t, double, std::string_view,
                                 domain::DateTime>;

    Param(std::nullptr_t) {}
    Param(std::nullopt_t) {}
    // Integers keep their signedness; bool binds as 0 or 1.
    template <std::integral T>
    Param(T value) {
        if constexpr (std::is_same_v<T, bool>) storage_ = std::int64_t{value ? 1 : 0};
        else if constexpr (std::is_signed_v<T>) storage_ = static_cast<std::int64_t>(value);
        else storage_ = static_cast<std::uint64_t>(value);
    }
    Param(double value) : storage_(value) {}
    Param(std::string_view text) : storage_(text) {}
    Param(const std::string& text) : storage_(std::string_view(text)) {}
    Param(const char* text) : storage_(std::string_view(text)) {}
    Param(const domain::DateTime& value) : storage_(value) {}
    // A cell value binds as its variant: Null, Bool as 0/1, Int, Float, DateTime, Text.
    Param(const domain::Value& value);
    template <class T>
    Param(const std::optional<T>& value) : Param(value ? Param(*value) : Param(nullptr)) {}

    const Storage& storage() const { return storage_; }

private:
    Storage storage_;
};

inline Param::Param(const domain::Value& value) {
    using Kind = domain::Value::Kind;
    switch (value.kind()) {
    case Kind::Null: break;
    case Kind::Bool: storage_ = std::int64_t{*value.if_bool() ? 1 : 0}; break;
    case Kind::Int: storage_ = *value.if_int(); break;
    case Kind::Float: storage_ = *value.if_float(); break;
    case Kind::DateTime: storage_ = *value.if_date_time(); break;
    case Kind::Text: storage_ = std::string_view(*value.if_text()); break;
    }
}

// Parameters of owned values (texts are referred to, not copied).
inline std::vector<Param> params_of(std::span<const domain::Value> values) {
    return std::vector<Param>(values.begin(), values.end());
}

}  // namespace nuv::db
