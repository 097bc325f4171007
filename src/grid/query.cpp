#include "grid/query.hpp"

namespace nuv::grid {

// A default Not negates an empty and, which holds for every row, so it holds for none;
// it is never left without a condition.
Condition::Not::Not() : condition(std::make_unique<Condition>(Condition{And{}})) {}

Condition::Not::Not(Condition inner) : condition(std::make_unique<Condition>(std::move(inner))) {}

Condition::Not::Not(const Not& other) : condition(std::make_unique<Condition>(*other.condition)) {}

Condition::Not& Condition::Not::operator=(const Not& other) {
    if (this != &other) condition = std::make_unique<Condition>(*other.condition);
    return *this;
}

Condition::Not::~Not() = default;

bool operator==(const Condition::Not& left, const Condition::Not& right) {
    if (!left.condition || !right.condition) return left.condition == right.condition;
    return *left.condition == *right.condition;
}

}  // namespace nuv::grid
