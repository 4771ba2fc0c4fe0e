#pragma once

#include <cmath>
#include <concepts>
#include <stdexcept>
#include <string>
#include <string_view>

// A value of the tag configuration the game cannot use (a negative price would add currency, a NaN
// release period never releases a room). The whole configuration is rejected, so the last good one
// stays; the message names the tag and the member.
class ConfigValueException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Range checks where the tags are read. `where` is the tag, with the member after a dot when the
// value lies inside a record ("shop.items[2].price"). Each returns the value it accepted.
namespace ConfigCheck {

[[noreturn]] void Fail(std::string_view where, const std::string& problem);
std::string Text(double value);

// A count, balance, price, level or index: 0 or more.
template <class T>
requires std::integral<T> || std::floating_point<T>
T NonNegative(std::string_view where, T value) {
    if constexpr (std::floating_point<T>) {
        if (!std::isfinite(value)) Fail(where, Text(value) + " is not a finite number");
    }
    if (value < 0) Fail(where, Text(static_cast<double>(value)) + " is negative");
    return value;
}

// A time in seconds or days, a factor or a rate: finite and 0 or more.
inline float Time(std::string_view where, float value) {
    return NonNegative(where, value);
}

// A period that repeats (a release every so many days): finite and above 0.
inline float Period(std::string_view where, float value) {
    NonNegative(where, value);
    if (value == 0) Fail(where, "0 is not a period");
    return value;
}

// A probability: 0 to 1.
inline float Probability(std::string_view where, float value) {
    NonNegative(where, value);
    if (value > 1) Fail(where, Text(value) + " is not a probability (0 to 1)");
    return value;
}

// A minimum that is not above its maximum.
template <class T>
void Ordered(std::string_view where, T minimum, T maximum) {
    if (minimum > maximum)
        Fail(where, "the minimum " + Text(static_cast<double>(minimum)) + " is above the maximum " +
                        Text(static_cast<double>(maximum)));
}

// A table the game looks entries up in.
template <class C>
const C& NotEmpty(std::string_view where, const C& table) {
    if (table.empty()) Fail(where, "has no entries");
    return table;
}

}  // namespace ConfigCheck
