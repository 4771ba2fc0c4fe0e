#pragma once

#include <optional>

// The game's one entry point to Facebook (static, no instances). This first cut carries the remote
// switch that turns Facebook off; the SDK, login and requests arrive with the social subsystem.
class FacebookManager {
public:
    static constexpr const char* FACEBOOK_DISABLED_MODE_KEY = "facebook_disabled_mode";

    // Read once from the preference "facebook_disabled_mode"; true (disabled) when absent.
    static bool IsDisabled();
    // A new value is kept, stored under the preference and the preferences are saved; the value
    // already held changes nothing.
    static void SetIsDisabled(bool value);

    // Forgets the cached switch so the next read goes to the preferences again (tests).
    static void ResetForTests();

private:
    static inline std::optional<bool> isDisabled;
};
