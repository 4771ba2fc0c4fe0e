/*
 * Declares popups about consent, privacy and low memory. Apart from the personalized-experience
 * popup, which has only a controller here, they come as a view and a controller. Views with
 * buttons of their own hold Refs to them and expose events, so a view needs no knowledge of what a
 * click leads to. The matching controllers take their managers through Setup or Initialize, keep
 * them in Refs and hold the Subscriptions that connect them to the view.
 */
#pragma once

#include <memory>
#include <string>

#include "engine/Event.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UIToggle.h"
#include "ui/MessagePopupControllers.h"
#include "ui/MessagePopupViews.h"
#include "ui/PopupController.h"
#include "ui/PopupView.h"

namespace engine {
class Fields;
}
// Used below only through pointers, references and Refs, so forward declarations are enough; code
// that calls their members must include the real headers.
class ApplicationConfig;
class ApplicationManager;
class LoadingScreen;
class PopupsManager;
class PrivacyPolicyManager;

// ----- the privacy policy and terms of use (first consent, and the policy update) -----

class PrivacyPolicyAndTermsOfUsePopupView : public CharacterMessagePopupView {
public:
    engine::Event<> PrivacyPolicyButtonClicked;
    engine::Event<> TermsOfUseButtonClicked;

    engine::Ref<engine::UIButton> privacyPolicyButton;
    engine::Ref<engine::UIButton> termsOfUseButton;

    void Reflect(engine::Fields& f);

protected:
    // Takes both buttons over, whatever the template bound to them.
    void Awake() override;
};

class PrivacyPolicyAndTermsOfUsePopupController : public CharacterMessagePopupController {
public:
    // Until this is called the manager Ref is empty. Read it through Get() and check for null, as
    // a Ref does not promise that its object is there.
    void Setup(PrivacyPolicyManager* manager);

protected:
    void Start() override;
    void MessagePopupView_OkClicked() override;

private:
    engine::Ref<PrivacyPolicyManager> privacyPolicyManager;
    engine::Ref<PrivacyPolicyAndTermsOfUsePopupView> view;
    // Members rather than locals, because a subscription has to outlast the method that makes it.
    engine::Subscription privacyClicked, termsClicked;
};

// ----- the notification permission question -----

class AllowNotificationsPopupView : public PopupView {};
// Adds no member to its base: what sets this popup apart is its type, not its behaviour.
class AllowNotificationsPopupController : public AnimatedPopupController {};

// ----- the download consent -----

class DownloadingDataConsentPopupView : public CharacterMessagePopupView {
public:
    // The message label's template text with {0} filled with the size (invariant).
    void Initialize(float size);
};

class DownloadingDataConsentPopupController : public CharacterMessagePopupController {
public:
    // No field of this class keeps config, so later methods cannot go back to it; the size is the
    // one number stored here.
    void Initialize(PrivacyPolicyManager* privacyPolicyManager, const ApplicationConfig& config);
    // Reads 0 until a size has been stored.
    float DownloadingDataSize() const { return _downloadingDataSize; }

protected:
    // OK and close each have their own override, so a change to the base's handling of either
    // reaches this popup only if the override calls the base.
    void MessagePopupView_OkClicked() override;
    void MessageAlertView_CloseClicked() override;

private:
    engine::Ref<PrivacyPolicyManager> _privacyPolicyManager;
    float _downloadingDataSize = 0;
};

// ----- playing without the publisher consent -----

class ConsentRequiredPopupView : public PopupView {
public:
    engine::Event<> ConsentOptionsClicked;
    // Has no event of its own in this view, unlike the options button.
    engine::Ref<engine::UIButton> cancelButton;
    engine::Ref<engine::UIButton> consentOptionsButton;
    void Reflect(engine::Fields& f);

protected:
    void Awake() override;
};

class ConsentRequiredPopupController : public AnimatedPopupController {
public:
    // The three Refs below are empty before this call, so code that needs them has to allow for
    // null.
    void Initialize(PrivacyPolicyManager* privacyPolicyManager, PopupsManager* popupsManager,
                    LoadingScreen* loadingScreen);

protected:
    void Start() override;

private:
    // Shares its name with the view's event but is a method of the controller; take care which of
    // the two a piece of code means.
    void ConsentOptionsClicked();

    engine::Ref<PrivacyPolicyManager> _privacyPolicyManager;
    engine::Ref<PopupsManager> _popupsManager;
    engine::Ref<LoadingScreen> _loadingScreen;
    engine::Subscription optionsClicked;
};

// The publisher consent was gained or lost; its opener quits when it is hidden.
class ConsentRestartRequiredPopupView : public PopupView {};
class ConsentRestartRequiredPopupController : public AnimatedPopupController {};

// ----- do not sell my personal information -----

class DoNotSellMyPersonalInformationPopupView : public PopupView {
public:
    engine::Event<> InfoButtonClicked;
    // Passes a bool along, so a listener need not read Value() again.
    engine::Event<bool> ValueChanged;
    engine::Ref<engine::UIToggle> doNotSellToggle;
    engine::Ref<engine::UIButton> infoButton;

    void Initialize(bool value);
    bool Value() const;
    void Reflect(engine::Fields& f);

protected:
    void Awake() override;
};

class DoNotSellMyPersonalInformationPopupController : public AnimatedPopupController {
public:
    void Initialize(PrivacyPolicyManager* privacyPolicyManager);

protected:
    void Start() override;
    // The one controller in this header that overrides the hiding of its popup as well as its
    // start.
    void OnHidden() override;

private:
    engine::Ref<PrivacyPolicyManager> _privacyPolicyManager;
    engine::Ref<DoNotSellMyPersonalInformationPopupView> _view;
    // False until code assigns it, so it tells nothing about the player's choice before that.
    bool lastDoNotSellMyPersonalInformation = false;
    engine::Subscription infoClicked, valueChanged;
};

// ----- low memory -----

class LowMemoryPopupView : public PopupView {
public:
    engine::Event<> ExitButtonClicked;
    engine::Ref<engine::UIButton> exitButton;
    void Reflect(engine::Fields& f);

protected:
    void Awake() override;
};

class LowMemoryPopupController : public AnimatedPopupController {
public:
    void Initialize(ApplicationManager* manager);
    // Public, unlike the manager Refs of the other controllers here, so outside code can also
    // replace it after Initialize.
    engine::Ref<ApplicationManager> applicationManager;

protected:
    void Start() override;

private:
    engine::Subscription exitClicked;
};

// ----- why the ads -----

class GetPersonalizedExperiencePopupController : public CharacterMessagePopupController {
public:
    // The class has no field for the name, so it must be used during the call or handed to the
    // base.
    void Setup(const std::string& applicationName);
};

// The component kinds of these popups, for their templates.
void RegisterConsentPopupComponents();
