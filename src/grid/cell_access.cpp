/*
 * Turns a cell into text by choosing where the bytes live: literals for Bool, the value itself for
 * Text, and this object's buffers for Int, Float and DateTime, which a later call may overwrite.
 */
#include "grid/cell_access.hpp"

#include <charconv>

namespace nuv::grid {

const Value& missing_cell() {
    // Static, so the references cell_at hands out outlive any grid.
    static const Value null;
    return null;
}

std::string_view CellText::operator()(const Value& value) {
    switch (value.kind()) {
    case Value::Kind::Null: return {};
    case Value::Kind::Bool: return *value.if_bool() ? "1" : "0";
    case Value::Kind::Int: {
        const auto [end, error] = std::to_chars(digits_, digits_ + sizeof digits_, *value.if_int());
        (void)error;  // 24 characters hold every 64-bit integer
        return {digits_, static_cast<std::size_t>(end - digits_)};
    }
    case Value::Kind::Text: return *value.if_text();
    case Value::Kind::Float:
    case Value::Kind::DateTime: owned_ = value.to_text(); return owned_;
    }
    return {};
}

}  // namespace nuv::grid
