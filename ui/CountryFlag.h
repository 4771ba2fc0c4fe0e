#pragma once

#include <optional>
#include <string>

namespace engine {
class UISprite;
}
class PersonalData;

// A country flag is the sprite named by the two-letter code in the flag atlas; "00" stands for an
// unknown or unsupported country and has its own sprite.
class CountryFlag {
public:
    static constexpr const char* UNKNOWN_COUNTRY = "00";

    // The atlas of the sprite holds a sprite of exactly that name.
    static bool IsSupported(const engine::UISprite* flagSprite, const std::string& code);
    // Shows the flag of the code, or "00" for an empty, missing or unsupported code, keeping the
    // sprite's size; returns the code shown.
    static std::string Show(engine::UISprite* flagSprite, const std::optional<std::string>& code);
    // Shows the flag of the player's country and writes "00" back when it was replaced (never
    // without a flag atlas to tell).
    static void ShowAndStore(engine::UISprite* flagSprite, PersonalData& personalData);
};
