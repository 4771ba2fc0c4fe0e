#pragma once

#include <type_traits>

class IntExtensions {
public:
    // min <= value <= max, both ends included. The bounds take the value's type, so
    // IsInRange(someLong, 0, 10) compares as long.
    template <typename T>
    static constexpr bool IsInRange(T value, std::type_identity_t<T> min, std::type_identity_t<T> max) {
        return min <= value && value <= max;
    }
};
