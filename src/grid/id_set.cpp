/*
 * Hashes ids by kind and content and numbers the distinct ones in order of arrival. The map finds
 * a bucket by this hash and settles the match by Value's own equality, so ids that compare equal
 * must hash alike, or a lookup would miss them.
 */
#include "grid/id_set.hpp"

#include <functional>
#include <string_view>

namespace nuv::grid {

namespace {

// The shifted seed makes the result depend on order, so month 3, day 4 and month 4, day 3 normally
// hash apart.
std::size_t mixed(std::size_t seed, std::size_t value) {
    return seed ^ (value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

}  // namespace

std::size_t IdSet::Hash::operator()(const domain::Value& id) const noexcept {
    const std::size_t kind = static_cast<std::size_t>(id.kind());
    switch (id.kind()) {
    case domain::Value::Kind::Null: return kind;
    case domain::Value::Kind::Bool: return mixed(kind, *id.if_bool() ? 1 : 0);
    case domain::Value::Kind::Int: return mixed(kind, std::hash<std::int64_t>{}(*id.if_int()));
    case domain::Value::Kind::Float: {
        // 0.0 and -0.0 are one number with two bit patterns.
        const double number = *id.if_float();
        return mixed(kind, number == 0 ? 0 : std::hash<double>{}(number));
    }
    case domain::Value::Kind::DateTime: {
        const domain::DateTime& at = *id.if_date_time();
        std::size_t seed = mixed(kind, static_cast<std::size_t>(at.year));
        for (const std::size_t part : {std::size_t{at.month}, std::size_t{at.day}, std::size_t{at.hour},
                                       std::size_t{at.minute}, std::size_t{at.second}, std::size_t{at.nanosecond}})
            seed = mixed(seed, part);
        return seed;
    }
    case domain::Value::Kind::Text: return mixed(kind, std::hash<std::string_view>{}(*id.if_text()));
    }
    return kind;
}

// The size is read before the insertion, and a repeat leaves the stored number alone: inserting A,
// B, A gives A 0 and B 1.
bool IdSet::insert(const domain::Value& id) { return ids_.try_emplace(id, ids_.size()).second; }

std::optional<std::size_t> IdSet::position(const domain::Value& id) const {
    const auto found = ids_.find(id);
    if (found == ids_.end()) return std::nullopt;
    return found->second;
}

}  // namespace nuv::grid
