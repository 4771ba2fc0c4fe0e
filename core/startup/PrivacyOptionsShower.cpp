/*
 * Opens the privacy options form, or waits for it behind a wait view when it isn't available yet.
 * Show opens it at once or starts WaitAndShow on the host, which polls every frame and falls back
 * to the connection popup on time-out.
 */
#include "core/PrivacyOptionsShower.h"

#include "core/LoadingScreen.h"
#include "core/PrivacyPolicyManager.h"
#include "core/startup/UmpConsentManager.h"
#include "engine/Time.h"
#include "ui/PopupsManager.h"

PrivacyOptionsShower::PrivacyOptionsShower(PrivacyPolicyManager* policyManager, engine::Component* routineHost,
                                           PopupsManager* popupsManager, LoadingScreen* loadingScreen)
    : policyManager(policyManager),
      routineHost(routineHost),
      popupsManager(popupsManager),
      loadingScreen(loadingScreen) {}

void PrivacyOptionsShower::Show() {
    if (UmpConsentManager::CanShowPrivacyOptionsForm()) {
        if (PrivacyPolicyManager* manager = policyManager.Get()) manager->ShowPrivacyOptions();
        return;
    }
    engine::Component* host = routineHost.Get();
    // Without an active host there is nothing to run the wait on, so the request is dropped.
    if (!host || !host->gameObject().activeInHierarchy()) return;
    host->StartCoroutine(WaitAndShow());
}

engine::Routine PrivacyOptionsShower::WaitAndShow() {
    // Keeps this object alive across the suspensions, which requires that a shared_ptr owns it.
    auto keep = shared_from_this();
    engine::Ref<LoadingScreen> overlay = loadingScreen;
    // Whatever ends the wait (also the host going away), the wait view goes and input comes back.
    struct WaitView {
        engine::Ref<LoadingScreen> overlay;
        bool up = false;
        void Hide() {
            // The flag lets the destructor follow an explicit Hide without hiding the view twice.
            if (!up) return;
            up = false;
            if (LoadingScreen* o = overlay.Get()) o->HideWaitView();
        }
        ~WaitView() { Hide(); }
    } waitView{overlay};
    if (LoadingScreen* o = overlay.Get()) {
        o->ShowWaitView("PrivacyOptionsShower");
        waitView.up = true;
    }
    float waited = 0;
    while (waited < WAIT_TIME_OUT) {
        if (UmpConsentManager::CanShowPrivacyOptionsForm()) {
            // Hidden by hand, since the destructor would only run after the form was asked for.
            waitView.Hide();
            if (PrivacyPolicyManager* manager = policyManager.Get()) manager->ShowPrivacyOptions();
            co_return;
        }
        co_await engine::NextFrame{};
        waited += engine::Time::deltaTime();
    }
    waitView.Hide();
    if (PopupsManager* popups = popupsManager.Get()) popups->TryShowCheckInternetConnectionPopup(true);
}
