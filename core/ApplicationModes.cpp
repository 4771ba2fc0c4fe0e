/*
 * Cuts a launch's switches down when publisher consent is missing, and turns the main mode into
 * text.
 */
#include "core/ApplicationModes.h"

#include "core/GDPRData.h"

void ApplicationModes::ApplyGDPRSettings(const GDPRData& gdprData) {
    if (gdprData.HasValidPublisherConsent) return;
    OffersMode = ::OffersMode::Disabled;
    // Replaces Light or Full for good: the earlier choice is not kept, so a later call with valid
    // consent brings nothing back.
    Main = ApplicationMode::WithoutConsent;
    PlayfabMode = ::PlayfabMode::Disabled;
    NotificationsMode = ::NotificationsMode::Disabled;
    FriendsMode = ::FriendsMode::Disabled;
}

std::string ToString(ApplicationMode mode) {
    switch (mode) {
        case ApplicationMode::Light:
            return "Light";
        case ApplicationMode::Full:
            return "Full";
        case ApplicationMode::WithoutConsent:
            return "WithoutConsent";
    }
    return std::to_string(static_cast<std::int32_t>(mode));
}
