#pragma once

#include <concepts>
#include <functional>
#include <type_traits>
#include <utility>

namespace test_support {

// What makes a T: called with nothing, it returns one.
template <class Make, class T>
concept MakerOf = std::invocable<Make> && std::convertible_to<std::invoke_result_t<Make>, T>;

// What a T is made of at once.
template <class U, class T>
concept ValueFor = std::constructible_from<T, U&&> && !std::invocable<U>;

// A value of a case table made when its case first reads it. Each run of a parameterised test
// builds and copies the whole table to pick its one case, so a case of megabytes made eagerly
// costs every other case its making and its copies. A row gives the value itself or, for a
// large one, what makes it.
template <class T> class MadeOnUse {
public:
    template <ValueFor<T> U> MadeOnUse(U&& value) : value_(std::forward<U>(value)) {}

    template <MakerOf<T> Make> MadeOnUse(Make make) : make_(std::move(make)) {}

    const T& operator*() const
    {
        if (make_)
            value_ = std::exchange(make_, nullptr)();
        return value_;
    }

    const T* operator->() const { return &**this; }

private:
    mutable T value_{};
    mutable std::function<T()> make_;
};

}  // namespace test_support
