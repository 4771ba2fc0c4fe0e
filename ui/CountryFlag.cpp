/*
 * Draws a country's flag from a sprite's atlas and falls back to "00" when the code has no sprite
 * there. ShowAndStore builds on Show and also writes that fallback into the player's data.
 */
#include "ui/CountryFlag.h"

#include "engine/ui/UISprite.h"
#include "player/PersonalData.h"

bool CountryFlag::IsSupported(const engine::UISprite* flagSprite, const std::string& code) {
    if (!flagSprite || code.empty() || !flagSprite->atlas()) return false;
    return flagSprite->atlas()->GetSprite(code) != nullptr;
}

std::string CountryFlag::Show(engine::UISprite* flagSprite, const std::optional<std::string>& code) {
    std::string shown = code && IsSupported(flagSprite, *code) ? *code : UNKNOWN_COUNTRY;
    if (!flagSprite) return shown;
    // MakePixelPerfect resizes the widget to the new sprite, so the laid-out size is saved first
    // and restored afterwards.
    int width = flagSprite->width();
    int height = flagSprite->height();
    flagSprite->SetSpriteName(shown);
    flagSprite->MakePixelPerfect();
    flagSprite->SetDimensions(width, height);
    return shown;
}

void CountryFlag::ShowAndStore(engine::UISprite* flagSprite, PersonalData& personalData) {
    // Without a flag atlas nothing can be told supported; the player's country is kept.
    if (!flagSprite || !flagSprite->atlas()) return;
    std::string shown = Show(flagSprite, personalData.CountryCode());
    // Also true when the stored code was already "00"; the same value is then written again.
    if (shown == UNKNOWN_COUNTRY) personalData.SetCountryCode(shown);
}
