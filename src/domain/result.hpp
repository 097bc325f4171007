#pragma once
// Result<T, E>: what a fallible operation gives back, either its value or the error that
// kept it from producing one. Failures are values in this code base: no exception crosses
// a component border, so every operation that can fail says so in its return type.

#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace nuv {

// The failure side, wrapped so that a Result can be built from it even when T and E are
// the same type, and so that `return fail(error)` reads as what it does.
template <class E>
struct Failure {
    E error;
};
template <class E>
Failure(E) -> Failure<E>;

template <class E>
Failure<std::decay_t<E>> fail(E&& error) {
    return {std::forward<E>(error)};
}

namespace detail {
template <class U>
inline constexpr bool is_failure = false;
template <class E>
inline constexpr bool is_failure<Failure<E>> = true;

// Reading the side a result does not hold is a bug in the caller, never a state to
// recover from: it ends the program with `what` on stderr, in every build type, instead
// of reading whatever the storage holds. Out of line and cold, so that the check left in
// each accessor is one branch.
[[noreturn, gnu::cold]] void wrong_result_access(const char* what) noexcept;
}  // namespace detail

// The value and the error share one union with a flag, not a std::variant: Result is in
// nearly every signature of the code base, and a variant's layers of bases and its visit
// tables were instantiated, and under the sanitizers instrumented, in every unit for every
// Result type it names. Two alternatives need none of that.
template <class T, class E>
class [[nodiscard]] Result {
    static_assert(!std::is_reference_v<T> && !std::is_reference_v<E>);

public:
    using value_type = T;
    using error_type = E;

    template <class U = T>
        requires(std::is_constructible_v<T, U &&> && !detail::is_failure<std::remove_cvref_t<U>> &&
                 !std::is_same_v<std::remove_cvref_t<U>, Result>)
    Result(U&& value) : value_(std::forward<U>(value)), ok_(true) {}

    template <class F>
        requires std::is_constructible_v<E, F&&>
    Result(Failure<F> failure) : error_(std::move(failure.error)), ok_(false) {}

    Result(const Result& other)
        requires(std::is_copy_constructible_v<T> && std::is_copy_constructible_v<E>)
        : ok_(other.ok_) {
        if (ok_)
            std::construct_at(&value_, other.value_);
        else
            std::construct_at(&error_, other.error_);
    }
    Result(Result&& other) noexcept(std::is_nothrow_move_constructible_v<T> &&
                                    std::is_nothrow_move_constructible_v<E>)
        requires(std::is_move_constructible_v<T> && std::is_move_constructible_v<E>)
        : ok_(other.ok_) {
        if (ok_)
            std::construct_at(&value_, std::move(other.value_));
        else
            std::construct_at(&error_, std::move(other.error_));
    }
    Result& operator=(const Result& other)
        requires(std::is_copy_constructible_v<T> && std::is_copy_constructible_v<E>)
    {
        if (this != &other)
            assign(other);
        return *this;
    }
    Result& operator=(Result&& other) noexcept(std::is_nothrow_move_constructible_v<T> &&
                                               std::is_nothrow_move_constructible_v<E>)
        requires(std::is_move_constructible_v<T> && std::is_move_constructible_v<E>)
    {
        if (this != &other)
            assign(std::move(other));
        return *this;
    }
    ~Result() { destroy(); }

    bool has_value() const noexcept { return ok_; }
    explicit operator bool() const noexcept { return has_value(); }

    T& value() & { return checked_value(); }
    const T& value() const& { return const_cast<Result*>(this)->checked_value(); }
    T&& value() && { return std::move(checked_value()); }
    // Moves the value out; used by NUV_TRY so that no reference into a temporary escapes.
    T release_value() { return std::move(checked_value()); }

    E& error() & { return checked_error(); }
    const E& error() const& { return const_cast<Result*>(this)->checked_error(); }
    E&& error() && { return std::move(checked_error()); }

    T* operator->() { return &checked_value(); }
    const T* operator->() const { return &value(); }
    T& operator*() & { return checked_value(); }
    const T& operator*() const& { return value(); }

    template <class U>
    T value_or(U&& fallback) const& {
        return has_value() ? value() : static_cast<T>(std::forward<U>(fallback));
    }
    template <class U>
    T value_or(U&& fallback) && {
        return has_value() ? std::move(value_) : static_cast<T>(std::forward<U>(fallback));
    }

private:
    T& checked_value() {
        if (!ok_) [[unlikely]]
            detail::wrong_result_access("value() of a failed result");
        return value_;
    }
    E& checked_error() {
        if (ok_) [[unlikely]]
            detail::wrong_result_access("error() of a successful result");
        return error_;
    }

    void destroy() noexcept {
        if (ok_)
            std::destroy_at(&value_);
        else
            std::destroy_at(&error_);
    }
    // The same side is assigned in place. For the other side the new value is made first,
    // beside this one, so that a copy that throws leaves this result as it was; the move
    // that then replaces the old side is assumed not to throw, as a variant's would be.
    template <class Other>
    void assign(Other&& other) {
        if (ok_ == other.ok_) {
            if (ok_)
                value_ = std::forward<Other>(other).value_;
            else
                error_ = std::forward<Other>(other).error_;
            return;
        }
        if (other.ok_) {
            T fresh(std::forward<Other>(other).value_);
            replace_with_value(std::move(fresh));
        } else {
            E fresh(std::forward<Other>(other).error_);
            replace_with_error(std::move(fresh));
        }
    }
    void replace_with_value(T&& fresh) noexcept {
        destroy();
        std::construct_at(&value_, std::move(fresh));
        ok_ = true;
    }
    void replace_with_error(E&& fresh) noexcept {
        destroy();
        std::construct_at(&error_, std::move(fresh));
        ok_ = false;
    }

    union {
        T value_;
        E error_;
    };
    bool ok_;
};

// Result<void, E>: success carries nothing; `return {};` reports it.
template <class E>
class [[nodiscard]] Result<void, E> {
public:
    using value_type = void;
    using error_type = E;

    Result() = default;
    template <class F>
        requires std::is_constructible_v<E, F&&>
    Result(Failure<F> failure) : error_(std::in_place, std::move(failure.error)) {}

    bool has_value() const noexcept { return !error_.has_value(); }
    explicit operator bool() const noexcept { return has_value(); }
    void value() const { check_value(); }
    void release_value() const { check_value(); }

    E& error() & { return checked_error(); }
    const E& error() const& { return const_cast<Result*>(this)->checked_error(); }
    E&& error() && { return std::move(checked_error()); }

private:
    void check_value() const {
        if (!has_value()) [[unlikely]]
            detail::wrong_result_access("value() of a failed result");
    }
    E& checked_error() {
        if (has_value()) [[unlikely]]
            detail::wrong_result_access("error() of a successful result");
        return *error_;
    }

    std::optional<E> error_;
};

}  // namespace nuv

// NUV_TRY(expr) evaluates a Result; on failure it returns the error from the enclosing
// function (which must return a Result whose error type can be built from it), otherwise
// it yields the value, so fallible code reads as one straight happy path:
//
//     auto doc = NUV_TRY(read_settings_file(path));
//
// It relies on statement expressions (a GCC and clang extension, hence __extension__) and
// must not be used where a `return` would skip cleanup that is not RAII-managed.
#define NUV_TRY(...)                                                           \
    __extension__({                                                            \
        auto&& nuv_try_result_ = (__VA_ARGS__);                                \
        if (!nuv_try_result_.has_value())                                      \
            return ::nuv::Failure{std::move(nuv_try_result_).error()};         \
        std::move(nuv_try_result_).release_value();                            \
    })
