#include "grid/query.hpp"

namespace nuv::grid {

// A default Not negates an empty and, which holds for every row, so it holds for none;
// it is never left without a condition.
Condition::Not::Not() : condition(std::make_unique<Condition>(Condition{And{}})) {}

Condition::Not::Not(Condition inner) : condition(std::make_unique<Condition>(std::move(inner))) {}

// A moved-from Not holds no condition; its copy holds none either.
Condition::Not::Not(const Not& other)
    : condition(other.condition ? std::make_unique<Condition>(*other.condition) : nullptr) {}

Condition::Not& Condition::Not::operator=(const Not& other) {
    if (this != &other) condition = other.condition ? std::make_unique<Condition>(*other.condition) : nullptr;
    return *this;
}

Condition::Not::~Not() = default;

bool operator==(const Condition::Not& left, const Condition::Not& right) {
    if (!left.condition || !right.condition) return left.condition == right.condition;
    return *left.condition == *right.condition;
}

}  // namespace nuv::grid
