#pragma once
// Why a filter, a rule or one of their conditions was refused, in the Italian words the user
// is shown unchanged.

#include <string>
#include <utility>

namespace nuv::catalog::filters {

class FilterError {
public:
    explicit FilterError(std::string text) : text_(std::move(text)) {}

    const std::string& message() const { return text_; }

    friend bool operator==(const FilterError&, const FilterError&) = default;

private:
    std::string text_;
};

}  // namespace nuv::catalog::filters
