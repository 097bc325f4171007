#pragma once
// JsonValue: one JSON value as a client sent it, held whole in memory before any record is
// read from it. Objects keep their members in document order, repeated names included, so
// that readers can report what came first; numbers keep the distinctions the readers rely
// on (a non-negative integer, a negative integer, or a floating-point number).

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace nuv::protocol {

struct JsonMember;

class JsonValue {
public:
    // The kinds in the order of the storage variant.
    enum class Kind : std::uint8_t { Null, Bool, Unsigned, Negative, Float, String, Array, Object };
    using Array = std::vector<JsonValue>;
    using Object = std::vector<JsonMember>;

    JsonValue() = default;
    static JsonValue null();
    static JsonValue boolean(bool b);
    // An integer written without fraction or exponent: from 0 up to 2^64-1, or negative down
    // to -2^63. Every other number is floating point, even when its value is whole.
    static JsonValue integer(std::uint64_t u);
    static JsonValue integer(std::int64_t i);
    static JsonValue real(double d);
    static JsonValue string(std::string s);
    static JsonValue array(Array items);
    static JsonValue object(Object members);

    Kind kind() const { return static_cast<Kind>(data_.index()); }
    bool is_null() const { return kind() == Kind::Null; }
    bool is_integer() const { return kind() == Kind::Unsigned || kind() == Kind::Negative; }

    // The payload when the value is of that kind, else nullptr.
    const bool* if_bool() const { return std::get_if<1>(&data_); }
    const std::uint64_t* if_unsigned() const { return std::get_if<2>(&data_); }
    const std::int64_t* if_negative() const { return std::get_if<3>(&data_); }
    const double* if_float() const { return std::get_if<4>(&data_); }
    const std::string* if_string() const { return std::get_if<5>(&data_); }
    const Array* if_array() const { return std::get_if<6>(&data_); }
    const Object* if_object() const { return std::get_if<7>(&data_); }

    friend bool operator==(const JsonValue&, const JsonValue&);

private:
    using Storage = std::variant<std::monostate, bool, std::uint64_t, std::int64_t, double, std::string, Array, Object>;
    // Built in place: moving a whole variant of vectors trips g++'s uninitialised-use
    // warning.
    template <std::size_t I, class... Args>
    explicit JsonValue(std::in_place_index_t<I> index, Args&&... args);
    Storage data_;
};

struct JsonMember {
    std::string name;
    JsonValue value;

    friend bool operator==(const JsonMember&, const JsonMember&) = default;
};

// Defined once JsonMember is complete, since they build and destroy values that may hold
// members.
template <std::size_t I, class... Args>
JsonValue::JsonValue(std::in_place_index_t<I> index, Args&&... args) : data_(index, std::forward<Args>(args)...) {}
inline JsonValue JsonValue::null() { return JsonValue(); }
inline JsonValue JsonValue::boolean(bool b) { return JsonValue(std::in_place_index<1>, b); }
inline JsonValue JsonValue::integer(std::uint64_t u) { return JsonValue(std::in_place_index<2>, u); }
inline JsonValue JsonValue::real(double d) { return JsonValue(std::in_place_index<4>, d); }
inline JsonValue JsonValue::string(std::string s) { return JsonValue(std::in_place_index<5>, std::move(s)); }

// What was found, in the words of the reading errors: "unit value", "boolean `true`",
// "integer `5`", "floating point `5.0`", "string \"a\"", "sequence", "map".
std::string describe(const JsonValue& value);

}  // namespace nuv::protocol
