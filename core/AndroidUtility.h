#pragma once

#include <cstdint>
#include <optional>

// Two platform answers, each asked once and kept for the life of the process.
class AndroidUtility {
public:
    static constexpr std::int32_t ANDROID_13_API_LEVEL = 33;

    // The platform's build version; 0 when it cannot be read (reported as
    // "error_get_android_api_level").
    static std::int32_t AndroidApiLevel();
    // False up to API level 18 and when the question fails (logged, reported as
    // "error_get_is_low_ram_device").
    static bool IsLowRamDevice();

    // Forgets both answers (tests).
    static void ResetForTests();

private:
    static inline std::optional<std::int32_t> androidApiLevel;
    static inline std::optional<bool> isLowRamDevice;
};
