#pragma once

#include <compare>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

// A dotted version number: 2 to 4 non-negative components (major, minor, build, revision),
// compared from the left; a missing component ranks below any present one, so 1.2 < 1.2.0.
class AppVersion {
public:
    // Throws std::invalid_argument for a wrong number of components ("Version string portion was too
    // short or too long."), engine::FormatException for a component that is not a number,
    // std::out_of_range for a negative or too large one.
    static AppVersion Parse(std::string_view text);

    int Major() const { return parts_[0]; }
    int Minor() const { return parts_[1]; }
    int Build() const { return parts_[2]; }     // -1 when absent
    int Revision() const { return parts_[3]; }  // -1 when absent
    std::string ToString() const;

    friend std::strong_ordering operator<=>(const AppVersion&, const AppVersion&) = default;
    friend bool operator==(const AppVersion&, const AppVersion&) = default;

private:
    int parts_[4] = {0, 0, -1, -1};
};

class UpdateUtilities {
public:
    static constexpr const char* PREVIOUS_VERSION_KEY = "previous_version";

    // The version stored under "previous_version" (the current application version when absent) is
    // lower than the current one. A stored text that is not a version counts as no update (logged).
    static bool IsUpdate();
    // Stores the current application version under "previous_version".
    static void SaveVersion();
};
