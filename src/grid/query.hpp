#pragma once
// What a grid shows: the order of its rows (sort keys), the client's filter and search
// texts, conditions on its columns and the ids of rows kept in view whatever the filter.
// Plain records; the protocol reads them from client commands, the grid applies them.

#include "domain/value.hpp"

#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace nuv::grid {

// One key of a grid's order; the column is looked up ignoring ASCII case.
struct SortKey {
    std::string column;
    bool descending = false;

    friend bool operator==(const SortKey&, const SortKey&) = default;
};

// A test of the rows of a grid: a tree of tests of one column against values, joined by
// and, or and not. A condition owns everything it holds, nested conditions included.
struct Condition {
    // The column's cell equals the value (by the grid's comparison of cell values).
    struct Equals {
        std::string column;
        domain::Value value;

        friend bool operator==(const Equals&, const Equals&) = default;
    };
    // The cell's text matches the pattern as a whole, ignoring case; "*" stands for any run.
    struct Like {
        std::string column;
        std::string pattern;

        friend bool operator==(const Like&, const Like&) = default;
    };
    // The cell equals one of the values (an empty list never holds).
    struct In {
        std::string column;
        std::vector<domain::Value> values;

        friend bool operator==(const In&, const In&) = default;
    };
    // Every condition holds (an empty list holds).
    struct And {
        std::vector<Condition> all;

        friend bool operator==(const And&, const And&) = default;
    };
    // At least one condition holds (an empty list does not hold).
    struct Or {
        std::vector<Condition> any;

        friend bool operator==(const Or&, const Or&) = default;
    };
    // The condition does not hold. Held through a pointer since a condition cannot contain
    // itself by value; copies are deep.
    struct Not {
        std::unique_ptr<Condition> condition;

        Not();
        explicit Not(Condition inner);
        Not(const Not& other);
        Not(Not&&) noexcept = default;
        Not& operator=(const Not& other);
        Not& operator=(Not&&) noexcept = default;
        ~Not();

        friend bool operator==(const Not& left, const Not& right);
    };

    std::variant<Equals, Like, In, And, Or, Not> form;

    friend bool operator==(const Condition&, const Condition&) = default;
};

// The query of an open grid, as the client sends it.
struct GridQuery {
    std::vector<SortKey> sort;  // the first key's column is also the column of filter and search
    std::optional<std::string> filter;  // the client's filter box
    std::optional<std::string> search;  // the client's search box when it holds a "*"
    std::vector<Condition> fixed;       // conditions every row must meet
    std::optional<Condition> extra;     // one more condition
    std::vector<domain::Value> keep_ids;  // rows kept in view (marked outside) whatever the filter

    friend bool operator==(const GridQuery&, const GridQuery&) = default;
};

}  // namespace nuv::grid
