/*
 * Runs the consent flow as a chain of asynchronous steps: refresh the status, load a form, then
 * show it or keep it. The loader base class holds the chain; its two subclasses differ in whether
 * the form is shown at once and in how a failed step is retried. Platform callbacks hold a loader
 * only weakly, so an answer that arrives after it is gone is ignored. The manager owns one loader
 * of each kind, reacts to its Finished event and reads the last loaded form from a static field,
 * which the privacy-options check uses too.
 */
#include "core/startup/UmpConsentManager.h"

#include "analytics/Analytic.h"
#include "core/ApplicationManager.h"
#include "core/Dispatcher.h"
#include "core/Logger.h"
#include "engine/Application.h"
#include "ui/MessagePopupControllers.h"
#include "ui/PopupsManager.h"

namespace {

bool IsReachable() {
    return engine::Application::internetReachability() != engine::NetworkReachability::NotReachable;
}

// Platform answers may come from any thread; the game looks at them on the main thread only.
void OnMainThread(std::function<void()> work) {
    Dispatcher::ExecuteInUpdate(std::move(work), 0);
}

}  // namespace

// ----- the loader -----

UmpConsentManager::ConsentFormLoader::ConsentFormLoader(bool showPopup) : showPopup(showPopup) {
    request.TagForUnderAgeOfConsent = false;
}

// Also the entry point of a retry: a failed update gives RepeatAction a closure that calls this
// method again, so the chain restarts from the status.
void UmpConsentManager::ConsentFormLoader::UpdateConsentStatus() {
    // The loader must already be owned by a shared_ptr. Otherwise weak_from_this gives an empty
    // pointer and the answer would be dropped at the lock below.
    std::weak_ptr<ConsentFormLoader> weak = weak_from_this();
    services::ConsentInformation::Update(request, [weak](const std::optional<services::FormError>& error) {
        OnMainThread([weak, error] {
            auto self = weak.lock();
            if (!self) return;
            if (error) {
                Logger::LogError("ConsentInformation_Update Error " + error->Message, LoggerGroups::UMP_CONSENT);
                self->RepeatAction([weak] {
                    if (auto loader = weak.lock()) loader->UpdateConsentStatus();
                });
                return;
            }
            // Written only after a successful update, so an empty value means that none has
            // succeeded yet, while false means that the platform offers no form.
            isFormAvailable = services::ConsentInformation::IsConsentFormAvailable();
            bool required = services::ConsentInformation::GetConsentStatus() == services::ConsentStatus::Required;
            // The preloader also keeps a form of a player who answered already: the privacy options
            // (changing or withdrawing the consent) can only be offered with a loaded form.
            if (*isFormAvailable && (required || !self->showPopup))
                self->LoadConsentForm();
            else
                self->Finished.Invoke();
        });
    });
}

void UmpConsentManager::ConsentFormLoader::LoadConsentForm() {
    std::weak_ptr<ConsentFormLoader> weak = weak_from_this();
    // Serves a failed load and a failed display alike: both start again with a new load, without
    // asking for the status again.
    auto again = [weak] {
        if (auto loader = weak.lock()) loader->LoadConsentForm();
    };
    services::ConsentForm::Load([weak, again](const services::ConsentFormPtr& form,
                                              const std::optional<services::FormError>& error) {
        OnMainThread([weak, again, form, error] {
            auto self = weak.lock();
            if (!self) return;
            if (error) {
                Logger::LogError("ConsentForm_Load Error " + error->Message, LoggerGroups::UMP_CONSENT);
                self->RepeatAction(again);
                return;
            }
            // The field is static, so this replaces the form of an earlier load by either loader.
            // An answer with neither error nor form empties the cache.
            cachedForm = form;
            // The preloader's work ends here; the handler added in PreloadDialog decides whether
            // and when the form is shown.
            if (!self->showPopup) {
                self->Finished.Invoke();
                return;
            }
            Analytic::SendEvent("ump_consent_show");
            if (!form) {
                self->Finished.Invoke();
                return;
            }
            // Finished waits for the dismissal, not for the display, so whoever waits for the
            // modal dialog goes on only once the form is closed.
            form->Show([weak, again](const std::optional<services::FormError>& dismissError) {
                OnMainThread([weak, again, dismissError] {
                    auto loader = weak.lock();
                    if (!loader) return;
                    if (dismissError) {
                        Logger::LogError(dismissError->Message, LoggerGroups::UMP_CONSENT);
                        loader->RepeatAction(again);
                        return;
                    }
                    loader->Finished.Invoke();
                });
            });
        });
    });
}

// ----- the modal dialog -----

UmpConsentManager::ConsentModalDialog::ConsentModalDialog(PopupsManager* popupsManager,
                                                          engine::Component* routineHost)
    : ConsentFormLoader(true), popupsManager(popupsManager), routineHost(routineHost) {}

void UmpConsentManager::ConsentModalDialog::RepeatAction(std::function<void()> action) {
    PopupsManager* popups = popupsManager.Get();
    MessagePopupController* message = popups ? popups->TryShowCheckInternetConnectionPopup(true) : nullptr;
    if (!message) {
        // No message could be shown: try again a little later instead of at once, so a missing
        // template cannot turn the retries into a loop of requests.
        if (engine::Component* host = routineHost.Get(); host && host->gameObject().activeInHierarchy())
            host->StartCoroutine([](std::function<void()> run) -> engine::Routine {
                // The step comes in as a parameter because the coroutine frame owns its
                // parameters. A capture would live in the closure, a temporary that is destroyed
                // before the wait ends.
                co_await engine::WaitForSecondsRealtime{CHECK_DELAY_WITHOUT_MESSAGE};
                run();
            }(std::move(action)));
        return;
    }
    // The handler needs its own token to unsubscribe, but the token exists only after AddToken has
    // returned. The shared cell lets the handler read it later, so one closing of the message
    // leads to one retry.
    auto token = std::make_shared<int>(0);
    engine::Ref<PopupController> popup(message);
    *token = message->Hidden.AddToken([token, popup, action](PopupController&, const EventArgs&) {
        if (PopupController* p = popup.Get()) p->Hidden.Remove(*token);
        action();
    });
}

// ----- the preloader -----

UmpConsentManager::ConsentFormPreloader::ConsentFormPreloader(engine::Component* routineHost)
    : ConsentFormLoader(false), routineHost(routineHost) {}

void UmpConsentManager::ConsentFormPreloader::RepeatAction(std::function<void()> action) {
    engine::Component* host = routineHost.Get();
    // Without an active host no retry is scheduled: the preloader stops after this failure and
    // Finished is not raised.
    if (!host || !host->gameObject().activeInHierarchy()) return;
    host->StartCoroutine(Repeat(std::move(action)));
}

engine::Routine UmpConsentManager::ConsentFormPreloader::Repeat(std::function<void()> action) {
    // Keeps the preloader alive while its retry waits.
    auto keep = shared_from_this();
    // The offline branch waits before its first check. If the network returns 12 s after the
    // failure, the third check notices it at about 15 s and the step runs at once, without the 60
    // s wait.
    if (IsReachable()) {
        co_await repeatWait;
    } else {
        do {
            co_await checkInternetConnectionWait;
        } while (!IsReachable());
    }
    // The step locks a weak pointer to the loader, which succeeds here because keep still owns it,
    // even if the manager has replaced its preloader.
    action();
}

// ----- the manager -----

UmpConsentManager::UmpConsentManager(engine::Component* routineHost, PopupsManager* popupsManager,
                                     ApplicationManager* applicationManager)
    : routineHost(routineHost), popupsManager(popupsManager), applicationManager(applicationManager) {}

UmpConsentManager::~UmpConsentManager() = default;

void UmpConsentManager::ShowModalDialog() {
    dialog = std::make_shared<ConsentModalDialog>(popupsManager.Get(), routineHost.Get());
    // Subscribed before the update starts, so Finished cannot be raised unheard.
    dialogFinished = dialog->Finished.Add([this] { ConsentFormClosedOrNotRequired.Invoke(); });
    Analytic::SendEvent("ump_consent_load");
    dialog->UpdateConsentStatus();
}

void UmpConsentManager::PreloadDialog() {
    preloader = std::make_shared<ConsentFormPreloader>(routineHost.Get());
    preloaderFinished = preloader->Finished.Add([this] {
        // Finished is also raised when there was nothing to load, and the preloader loads forms
        // for players who have already answered. Both cases end here, leaving any form in the
        // cache for the privacy options.
        if (!cachedForm || services::ConsentInformation::GetConsentStatus() != services::ConsentStatus::Required)
            return;
        ApplicationManager* manager = applicationManager.Get();
        if (!manager || manager->CanPauseGame()) {
            ShowCachedForm();
            return;
        }
        engine::Component* host = routineHost.Get();
        if (host && host->gameObject().activeInHierarchy()) waitingRoutine = host->StartCoroutine(ShowCachedFormWhenPausable());
    });
    preloader->UpdateConsentStatus();
}

engine::Routine UmpConsentManager::ShowCachedFormWhenPausable() {
    // Checked now, then once a second.
    while (true) {
        // Fetched anew on each pass, since the application manager can disappear during the wait;
        // a missing one ends the wait instead of prolonging it.
        ApplicationManager* manager = applicationManager.Get();
        if (!manager || manager->CanPauseGame()) break;
        co_await engine::WaitForSeconds{1.0f};
    }
    waitingRoutine = {};
    ShowCachedForm();
}

void UmpConsentManager::ShowCachedForm() {
    // Tested again because the cache can have been emptied while the routine waited.
    if (!cachedForm) return;
    Analytic::SendEvent("ump_consent_show");
    // Unlike the modal dialog, a failed display is only logged: nothing is retried and the form
    // stays cached.
    cachedForm->Show([](const std::optional<services::FormError>& error) {
        OnMainThread([error] {
            if (error) Logger::LogError("CachedForm_Show Error " + error->Message, LoggerGroups::UMP_CONSENT);
        });
    });
}

bool UmpConsentManager::CanShowPrivacyOptionsForm() {
    return cachedForm && services::ConsentInformation::GetPrivacyOptionsRequirementStatus() ==
                             services::PrivacyOptionsRequirementStatus::Required;
}

void UmpConsentManager::ShowPrivacyOptionsForm(std::function<void(bool)> callback) {
    // The callback takes a copy of this reference instead of the manager itself, so the answer can
    // still be handled after the manager is destroyed.
    engine::Ref<PopupsManager> popups = popupsManager;
    services::ConsentForm::ShowPrivacyOptionsForm(
        [callback, popups](const std::optional<services::FormError>& error) {
            OnMainThread([callback, popups, error] {
                if (error) {
                    Logger::LogError("ShowPrivacyOptionsForm Error " + error->Message, LoggerGroups::UMP_CONSENT);
                    // Shown for any error, not just a lost connection. The callback hears false
                    // right away, without waiting for the message to close.
                    if (PopupsManager* manager = popups.Get()) manager->TryShowCheckInternetConnectionPopup(true);
                    if (callback) callback(false);
                    return;
                }
                if (callback) callback(true);
            });
        });
}

// Static state outlives each manager, so it would otherwise carry over from one test to the next.
void UmpConsentManager::ResetForTests() {
    cachedForm.reset();
    isFormAvailable.reset();
}
