/*
 * Checks a union that holds exactly one of a fixed list of types and knows which by index.
 * Visiting with a generic lambda turns the held alternative into a short text, which most checks
 * compare. A counting type shows whether replacing, copying, moving and destroying the union keep
 * its objects' lifetimes balanced. The list includes a move-only pointer, so copying is tested on
 * a second union without it.
 */
#include "domain/tagged_union.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace {

// Counts the values alive, so that a value destroyed twice or never shows.
struct Counted {
    static inline int alive = 0;
    std::string text;
    explicit Counted(std::string t = "") : text(std::move(t)) { ++alive; }
    Counted(const Counted& other) : text(other.text) { ++alive; }
    Counted(Counted&& other) noexcept : text(std::move(other.text)) { ++alive; }
    Counted& operator=(const Counted&) = default;
    Counted& operator=(Counted&&) noexcept = default;
    ~Counted() { --alive; }
};

struct Empty {};

using Union = nuv::TaggedUnion<Empty, Counted, std::vector<int>, std::unique_ptr<int>>;

std::string kind_of(const Union& value) {
    return value.visit([](const auto& alternative) -> std::string {
        using T = std::remove_cvref_t<decltype(alternative)>;
        // The branches must be if constexpr: the lambda is compiled once for each alternative, and
        // a plain if would look for text or size() in types without them. The last branch takes
        // whatever is left, here the unique_ptr.
        if constexpr (std::is_same_v<T, Empty>) return "empty";
        else if constexpr (std::is_same_v<T, Counted>) return "counted " + alternative.text;
        else if constexpr (std::is_same_v<T, std::vector<int>>) return "vector of " + std::to_string(alternative.size());
        else return alternative ? "pointer to " + std::to_string(*alternative) : "null pointer";
    });
}

TEST(TaggedUnion, HoldsOneAlternativeAtATime) {
    EXPECT_EQ(Union::size, 4u);
    EXPECT_EQ(Union::index_of<std::vector<int>>, 2u);
    // A type outside the list gets the index one past the end, so comparing with size tells
    // whether it belongs.
    EXPECT_EQ(Union::index_of<double>, Union::size);
    static_assert(std::is_same_v<Union::Alternative<1>, Counted>);

    Union value;
    // A default-constructed union holds its first alternative.
    EXPECT_EQ(value.index(), 0u);
    EXPECT_EQ(kind_of(value), "empty");
    value.emplace<Counted>("a");
    EXPECT_TRUE(value.holds<Counted>());
    EXPECT_EQ(value.get_if<Counted>()->text, "a");
    EXPECT_EQ(value.get_if<Empty>(), nullptr);
    EXPECT_EQ(Counted::alive, 1);
    // The old Counted must be destroyed by this. The arguments reach the vector's constructor as
    // (3, 7), three sevens; as a braced list they would make a vector of 2.
    value.emplace<std::vector<int>>(3, 7);
    EXPECT_EQ(Counted::alive, 0);
    EXPECT_EQ(kind_of(value), "vector of 3");
    value = Union(std::make_unique<int>(5));
    EXPECT_EQ(kind_of(value), "pointer to 5");
    Union at_index(std::in_place_index<1>, "b");
    EXPECT_EQ(kind_of(at_index), "counted b");
}

TEST(TaggedUnion, CopiesMovesAndDestroysEachValueOnce) {
    using Union = nuv::TaggedUnion<Empty, Counted, std::vector<int>>;
    // The local alias hides the outer Union, hence the leading colons to reach the one with the
    // unique_ptr.
    static_assert(!std::is_copy_constructible_v<::Union>, "a move-only alternative makes the union move-only");
    const auto kind_of = [](const Union& value) {
        return value.visit([](const auto& alternative) -> std::string {
            using T = std::remove_cvref_t<decltype(alternative)>;
            if constexpr (std::is_same_v<T, Counted>) return "counted " + alternative.text;
            else if constexpr (std::is_same_v<T, std::vector<int>>) return "vector of " + std::to_string(alternative.size());
            else return "empty";
        });
    };
    {
        Union original(Counted("x"));
        Union copy = original;
        // One object in original and one in copy: copying must build a second value, not share the
        // first.
        EXPECT_EQ(Counted::alive, 2);
        Union moved = std::move(original);
        EXPECT_EQ(kind_of(moved), "counted x");
        EXPECT_EQ(kind_of(copy), "counted x");
        copy = Union(std::vector<int>{1, 2});
        EXPECT_EQ(kind_of(copy), "vector of 2");
        copy = moved;
        EXPECT_EQ(kind_of(copy), "counted x");
        const Union& same = copy;
        // The text has to survive; an assignment that destroyed the target's value before reading
        // the source would lose it here.
        copy = same;  // assigned to itself
        EXPECT_EQ(kind_of(copy), "counted x");
        moved = std::move(copy);
        EXPECT_EQ(kind_of(moved), "counted x");
    }
    EXPECT_EQ(Counted::alive, 0);
}

TEST(TaggedUnion, VisitsAsLvalueConstOrRvalue) {
    Union value(std::make_unique<int>(9));
    // The lambda takes a non-const reference, so writing through it changes the value inside the
    // union.
    value.visit([](auto& alternative) {
        if constexpr (std::is_same_v<std::remove_cvref_t<decltype(alternative)>, std::unique_ptr<int>>) *alternative = 10;
    });
    EXPECT_EQ(kind_of(value), "pointer to 10");
    std::unique_ptr<int> taken;
    std::move(value).visit([&](auto&& alternative) {
        if constexpr (std::is_same_v<std::remove_cvref_t<decltype(alternative)>, std::unique_ptr<int>>)
            taken = std::move(alternative);
    });
    EXPECT_EQ(*taken, 10);
    // Moving the pointer out does not change the alternative: the union still holds a unique_ptr,
    // now null.
    EXPECT_EQ(kind_of(value), "null pointer");
}

}  // namespace
