#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "engine/Event.h"
#include "engine/GameObject.h"
#include "engine/Routine.h"
#include "services/consent/UserMessagingPlatform.h"

class ApplicationManager;
class PopupsManager;

// The ad consent through the consent platform, in three uses: the modal dialog of the first launch
// (it must end before the game starts and retries through the check-internet message), the preloader
// of later launches (it refreshes the status once the backend has connected or the first scene has
// loaded, shows the form again when the platform requires it as soon as the game may be interrupted,
// and retries after 60 s, or every 5 s while there is no network), and the privacy-options form.
// Every answer of the platform is handed to the main thread before it is looked at.
class UmpConsentManager {
public:
    // The modal dialog has finished: the form was closed, or none was required or available.
    engine::Event<> ConsentFormClosedOrNotRequired;

    class ConsentFormLoader : public std::enable_shared_from_this<ConsentFormLoader> {
    public:
        engine::Event<> Finished;
        virtual ~ConsentFormLoader() = default;

        void UpdateConsentStatus();
        void LoadForm() { UpdateConsentStatus(); }
        void LoadConsentForm();

    protected:
        explicit ConsentFormLoader(bool showPopup);
        // How a failed step is tried again, given the step to run again.
        virtual void RepeatAction(std::function<void()> action) = 0;

        services::ConsentRequestParameters request;
        bool showPopup;
    };

    // Shows the form as soon as it is loaded; a failure opens the check-internet message and the step
    // runs again when it closes, for as long as it takes.
    class ConsentModalDialog : public ConsentFormLoader {
    public:
        // The wait before the next try when no check-internet message could be shown.
        static constexpr float CHECK_DELAY_WITHOUT_MESSAGE = 5.0f;
        ConsentModalDialog(PopupsManager* popupsManager, engine::Component* routineHost);
        void Show() { UpdateConsentStatus(); }

    protected:
        void RepeatAction(std::function<void()> action) override;

    private:
        engine::Ref<PopupsManager> popupsManager;
        engine::Ref<engine::Component> routineHost;
    };

    class ConsentFormPreloader : public ConsentFormLoader {
    public:
        static constexpr float REPEAT_DELAY = 60.0f;
        static constexpr float CHECK_INTERNET_CONNECTION_DELAY = 5.0f;
        explicit ConsentFormPreloader(engine::Component* routineHost);

    protected:
        void RepeatAction(std::function<void()> action) override;

    private:
        engine::Routine Repeat(std::function<void()> action);
        engine::WaitForSeconds repeatWait{REPEAT_DELAY};
        engine::WaitForSeconds checkInternetConnectionWait{CHECK_INTERNET_CONNECTION_DELAY};
        engine::Ref<engine::Component> routineHost;
    };

    UmpConsentManager(engine::Component* routineHost, PopupsManager* popupsManager,
                      ApplicationManager* applicationManager);
    ~UmpConsentManager();

    void ShowModalDialog();
    void PreloadDialog();
    // A form has been loaded and the platform requires the privacy options.
    static bool CanShowPrivacyOptionsForm();
    // The callback hears true when the form was shown and dismissed, false after a failure.
    void ShowPrivacyOptionsForm(std::function<void(bool)> callback);

    // The form and the availability shared by every instance, for the process.
    static const services::ConsentFormPtr& CachedForm() { return cachedForm; }
    static std::optional<bool> IsFormAvailable() { return isFormAvailable; }
    static void ResetForTests();

private:
    friend class ConsentFormLoader;
    void ShowCachedForm();
    engine::Routine ShowCachedFormWhenPausable();

    engine::Ref<engine::Component> routineHost;
    engine::Ref<PopupsManager> popupsManager;
    engine::Ref<ApplicationManager> applicationManager;
    static inline services::ConsentFormPtr cachedForm;
    static inline std::optional<bool> isFormAvailable;
    std::shared_ptr<ConsentModalDialog> dialog;
    std::shared_ptr<ConsentFormPreloader> preloader;
    engine::Subscription dialogFinished;
    engine::Subscription preloaderFinished;
    engine::RoutineHandle waitingRoutine;
};
