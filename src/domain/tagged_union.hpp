#pragma once
// TaggedUnion<Ts...>: one value of one of many types, for the protocol's large closed sets
// (a client's command, a command's outcome) that have a hundred alternatives.
//
// Why not std::variant: libstdc++ stores a variant's alternatives in a chain of nested
// unions, so constructing, moving or copying one instantiates a path as deep as the
// alternative's index, and the set as a whole costs time quadratic in its size. A variant
// of 117 alternatives took over 40 s to compile its move constructor and destructor in the
// test build; this type keeps its alternatives in one buffer and reaches each through a
// table built in one pack expansion, so its cost grows linearly. Small unions (edits,
// conditions) stay std::variant.
//
// Every alternative must be nothrow move constructible: emplace builds the new value before
// it destroys the old one and then moves it in, so a union is never left without a value.

#include <algorithm>
#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

namespace nuv {

namespace detail {

template <std::size_t I, class T>
struct IndexedType {
    using type = T;
};

template <class Indexes, class... Ts>
struct IndexedTypes;

template <std::size_t... I, class... Ts>
struct IndexedTypes<std::index_sequence<I...>, Ts...> : IndexedType<I, Ts>... {};

template <std::size_t I, class T>
IndexedType<I, T> select_indexed(const IndexedType<I, T>&);

}  // namespace detail

template <class... Ts>
class TaggedUnion {
    static_assert(sizeof...(Ts) > 0);
    static_assert((std::is_nothrow_move_constructible_v<Ts> && ...), "every alternative moves without throwing");

    using Indexed = detail::IndexedTypes<std::index_sequence_for<Ts...>, Ts...>;

public:
    static constexpr std::size_t size = sizeof...(Ts);

    // The alternative at an index.
    template <std::size_t I>
    using Alternative = typename decltype(detail::select_indexed<I>(std::declval<Indexed>()))::type;

    // The index of an alternative; `size` for a type that is none of them.
    template <class T>
    static constexpr std::size_t index_of = [] {
        constexpr bool same[] = {std::is_same_v<T, Ts>...};
        for (std::size_t i = 0; i < sizeof...(Ts); ++i)
            if (same[i]) return i;
        return sizeof...(Ts);
    }();

    template <class T>
    static constexpr bool holds_type = index_of<T> < sizeof...(Ts);

    // The first alternative, value-initialised.
    TaggedUnion() { construct<Alternative<0>>(); }

    template <class T, class Plain = std::remove_cvref_t<T>>
        requires(holds_type<Plain>)
    TaggedUnion(T&& value) {
        construct<Plain>(std::forward<T>(value));
    }

    template <std::size_t I, class... Args>
    explicit TaggedUnion(std::in_place_index_t<I>, Args&&... args) {
        construct<Alternative<I>>(std::forward<Args>(args)...);
    }

    // Copyable when every alternative is.
    TaggedUnion(const TaggedUnion& other)
        requires(std::is_copy_constructible_v<Ts> && ...)
        : index_(other.index_) {
        static constexpr void (*copy[])(void*, const void*) = {&copy_as<Ts>...};
        copy[index_](storage_, other.storage_);
    }
    TaggedUnion(TaggedUnion&& other) noexcept : index_(other.index_) { move_from(other); }

    TaggedUnion& operator=(const TaggedUnion& other)
        requires(std::is_copy_constructible_v<Ts> && ...)
    {
        if (this != &other) *this = TaggedUnion(other);
        return *this;
    }
    TaggedUnion& operator=(TaggedUnion&& other) noexcept {
        if (this != &other) {
            destroy();
            index_ = other.index_;
            move_from(other);
        }
        return *this;
    }

    ~TaggedUnion() { destroy(); }

    std::size_t index() const noexcept { return index_; }

    template <class T>
    bool holds() const noexcept {
        return index_ == index_of<T>;
    }

    template <class T, class... Args>
        requires(holds_type<T>)
    T& emplace(Args&&... args) {
        T value(std::forward<Args>(args)...);
        destroy();
        return construct<T>(std::move(value));
    }

    template <class T>
    T* get_if() noexcept {
        return holds<T>() ? std::launder(reinterpret_cast<T*>(storage_)) : nullptr;
    }
    template <class T>
    const T* get_if() const noexcept {
        return holds<T>() ? std::launder(reinterpret_cast<const T*>(storage_)) : nullptr;
    }

    // Calls `visit` with the value as its own type. Every call must return the same type.
    template <class Visit>
    decltype(auto) visit(Visit&& visit) & {
        return visit_with<Visit, void>(visit, index_, storage_);
    }
    template <class Visit>
    decltype(auto) visit(Visit&& visit) const& {
        return visit_with<Visit, const void>(visit, index_, storage_);
    }
    template <class Visit>
    decltype(auto) visit(Visit&& visit) && {
        return visit_with<Visit, void, true>(visit, index_, storage_);
    }

private:
    template <class T, class... Args>
    T& construct(Args&&... args) {
        T* value = ::new (static_cast<void*>(storage_)) T(std::forward<Args>(args)...);
        index_ = index_of<T>;
        return *value;
    }

    template <class T>
    static void destroy_as(void* value) noexcept {
        static_cast<T*>(value)->~T();
    }
    template <class T>
    static void move_as(void* to, void* from) noexcept {
        ::new (to) T(std::move(*std::launder(static_cast<T*>(from))));
    }
    template <class T>
    static void copy_as(void* to, const void* from) {
        ::new (to) T(*std::launder(static_cast<const T*>(from)));
    }

    // The tables live in the functions that use them, so that a file which only names the
    // union (a header declaring a member of it) does not generate a destructor and a move
    // for every alternative.
    void destroy() noexcept {
        static constexpr void (*table[])(void*) noexcept = {&destroy_as<Ts>...};
        table[index_](storage_);
    }
    void move_from(TaggedUnion& other) noexcept {
        static constexpr void (*table[])(void*, void*) noexcept = {&move_as<Ts>...};
        table[index_](storage_, other.storage_);
    }

    // Storage is `void` or `const void`; Moved passes the value as an rvalue.
    template <class Visit, class Storage, bool Moved = false>
    static decltype(auto) visit_with(Visit& visit, std::size_t index, Storage* storage) {
        using First = std::conditional_t<std::is_const_v<Storage>, const Alternative<0>, Alternative<0>>;
        using Result = std::invoke_result_t<Visit&, std::conditional_t<Moved, First&&, First&>>;
        static constexpr Result (*table[])(Visit&, Storage*) = {&visit_as<Visit, Result, Storage, Moved, Ts>...};
        return table[index](visit, storage);
    }

    template <class Visit, class Result, class Storage, bool Moved, class T>
    static Result visit_as(Visit& visit, Storage* storage) {
        using Value = std::conditional_t<std::is_const_v<Storage>, const T, T>;
        Value* value = std::launder(static_cast<Value*>(storage));
        if constexpr (Moved) return visit(std::move(*value));
        else return visit(*value);
    }

    alignas(Ts...) unsigned char storage_[std::max({sizeof(Ts)...})];
    std::size_t index_ = 0;
};

}  // namespace nuv
