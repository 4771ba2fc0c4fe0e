#pragma once

#include <stdexcept>
#include <string>

namespace engine {

// Text that does not have the expected shape: a composite format string, a numeric or date format
// specifier, Base64 text or a number/date to parse.
class FormatException : public std::runtime_error {
public:
    explicit FormatException(const std::string& message) : std::runtime_error(message) {}
};

inline constexpr const char* kInputStringNotInCorrectFormat = "Input string was not in a correct format.";

}  // namespace engine
