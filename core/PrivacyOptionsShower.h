#pragma once

#include <memory>

#include "engine/GameObject.h"
#include "engine/Routine.h"

class LoadingScreen;
class PopupsManager;
class PrivacyPolicyManager;

// Opens the privacy-options form for the settings and the consent-required popups: at once when the
// form can be shown, else after waiting up to 5 s (game time) behind the wait view for it to become
// available, and otherwise the check-internet message.
class PrivacyOptionsShower : public std::enable_shared_from_this<PrivacyOptionsShower> {
public:
    static constexpr float WAIT_TIME_OUT = 5.0f;

    PrivacyOptionsShower(PrivacyPolicyManager* policyManager, engine::Component* routineHost,
                         PopupsManager* popupsManager, LoadingScreen* loadingScreen);

    void Show();
    // The shower stays alive while it waits.
    static void Show(const std::shared_ptr<PrivacyOptionsShower>& shower) {
        if (shower) shower->Show();
    }

private:
    engine::Routine WaitAndShow();

    engine::Ref<PrivacyPolicyManager> policyManager;
    engine::Ref<engine::Component> routineHost;
    engine::Ref<PopupsManager> popupsManager;
    engine::Ref<LoadingScreen> loadingScreen;
};
