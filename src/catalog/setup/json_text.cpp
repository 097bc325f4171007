#include "catalog/setup/json_text.hpp"

#include <nlohmann/json.hpp>

#include <iterator>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace nuv::catalog {

namespace {

using domain::JsonValue;

nlohmann::ordered_json to_library_json(const JsonValue& value) {
    switch (value.kind()) {
    case JsonValue::Kind::Null: return nullptr;
    case JsonValue::Kind::Bool: return *value.if_bool();
    case JsonValue::Kind::Unsigned: return *value.if_unsigned();
    case JsonValue::Kind::Negative: return *value.if_negative();
    case JsonValue::Kind::Float: return *value.if_float();
    case JsonValue::Kind::String: return *value.if_string();
    case JsonValue::Kind::Array: {
        auto array = nlohmann::ordered_json::array();
        for (const JsonValue& item : *value.if_array()) array.push_back(to_library_json(item));
        return array;
    }
    case JsonValue::Kind::Object: {
        // As a map: a repeated name keeps the place of its first member and the value of
        // its last. The names are matched through an index, not by the library's search
        // of the members so far, which would take time quadratic in their number.
        const auto& members = *value.if_object();
        std::vector<const domain::JsonMember*> kept;
        std::unordered_map<std::string_view, std::size_t> place_of;
        kept.reserve(members.size());
        place_of.reserve(members.size());
        for (const domain::JsonMember& member : members) {
            const auto [place, added] = place_of.try_emplace(member.name, kept.size());
            if (added)
                kept.push_back(&member);
            else
                kept[place->second] = &member;
        }
        std::vector<std::pair<const std::string, nlohmann::ordered_json>> pairs;
        pairs.reserve(kept.size());
        for (const domain::JsonMember* member : kept) pairs.emplace_back(member->name, to_library_json(member->value));
        // Built from distinct names, so no search for duplicates is needed.
        return nlohmann::ordered_json::object_t(std::make_move_iterator(pairs.begin()),
                                                std::make_move_iterator(pairs.end()));
    }
    }
    return nullptr;
}

}  // namespace

std::string json_text_form(const JsonValue& value) {
    if (value.is_null()) return {};
    if (const auto* text = value.if_string()) return *text;
    return to_library_json(value).dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace nuv::catalog
