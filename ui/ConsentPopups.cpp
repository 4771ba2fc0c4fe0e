/*
 * Runs the privacy, consent and low-memory popups, each with a controller working on a view. The
 * views turn clicks and toggle changes into events, which the controllers subscribe to in Start
 * and pass on to the manager they were given in Setup or Initialize. In the message popups the OK
 * and close answers arrive through overridden handlers instead, which do their own work and then
 * call the base. The managers are looked up when an event comes in, and a missing one is usually
 * just skipped.
 */
#include "ui/ConsentPopups.h"

#include "analytics/Analytic.h"
#include "core/ApplicationManager.h"
#include "core/LoadingScreen.h"
#include "core/PrivacyOptionsShower.h"
#include "core/PrivacyPolicyManager.h"
#include "core/RoutineUtility.h"
#include "core/config/ApplicationConfig.h"
#include "engine/runtime/Format.h"
#include "engine/template/ComponentRegistry.h"
#include "engine/template/Fields.h"
#include "engine/ui/EventDelegate.h"
#include "engine/ui/UILabel.h"
#include "ui/GameCharacterProvider.h"
#include "ui/PopupsManager.h"

// ----- PrivacyPolicyAndTermsOfUse -----

void PrivacyPolicyAndTermsOfUsePopupView::Awake() {
    CharacterMessagePopupView::Awake();
    // The handlers capture a checked reference, so a click that comes after the view is gone is
    // ignored.
    engine::Ref<PrivacyPolicyAndTermsOfUsePopupView> self(this);
    EngineObjectUtility::SetClickHandler(privacyPolicyButton.Get(), [self] {
        if (auto* view = self.Get()) view->PrivacyPolicyButtonClicked.Invoke();
    });
    EngineObjectUtility::SetClickHandler(termsOfUseButton.Get(), [self] {
        if (auto* view = self.Get()) view->TermsOfUseButtonClicked.Invoke();
    });
}

void PrivacyPolicyAndTermsOfUsePopupView::Reflect(engine::Fields& f) {
    // The base call adds the inherited fields to the two buttons listed here.
    CharacterMessagePopupView::Reflect(f);
    f.Ref("privacyPolicyButton", privacyPolicyButton);
    f.Ref("termsOfUseButton", termsOfUseButton);
}

void PrivacyPolicyAndTermsOfUsePopupController::Setup(PrivacyPolicyManager* manager) {
    privacyPolicyManager = manager;
    // Kept for Start, which looks for the view only if this has not found it. The character is set
    // only when the view has the expected type.
    view = dynamic_cast<PrivacyPolicyAndTermsOfUsePopupView*>(PopupView());
    if (auto* v = view.Get())
        v->Setup(GameCharacterProvider::GetCharacter(GameCharacterProvider::CharacterType::FullSize));
}

void PrivacyPolicyAndTermsOfUsePopupController::Start() {
    CharacterMessagePopupController::Start();
    // Covers a Start that runs before Setup, or without it.
    if (!view) view = dynamic_cast<PrivacyPolicyAndTermsOfUsePopupView*>(PopupView());
    PrivacyPolicyAndTermsOfUsePopupView* v = view.Get();
    if (!v) return;
    // The analytics event is sent even when no manager is there to open the page.
    privacyClicked = v->PrivacyPolicyButtonClicked.Add([this] {
        Analytic::SendEvent("privacy_policy_open_privacy_policy");
        if (PrivacyPolicyManager* manager = privacyPolicyManager.Get()) manager->OpenPrivacyPolicy();
    });
    termsClicked = v->TermsOfUseButtonClicked.Add([this] {
        Analytic::SendEvent("privacy_policy_open_terms_of_use");
        if (PrivacyPolicyManager* manager = privacyPolicyManager.Get()) manager->OpenTermsOfUse();
    });
}

void PrivacyPolicyAndTermsOfUsePopupController::MessagePopupView_OkClicked() {
    // The acceptance is reported before the base class handles the click.
    Analytic::SendEvent("privacy_policy_accept");
    CharacterMessagePopupController::MessagePopupView_OkClicked();
}

// ----- DownloadingDataConsent -----

void DownloadingDataConsentPopupView::Initialize(float size) {
    engine::UILabel* label = messageLabel.Get();
    if (!label) return;
    try {
        // The label's own text is the template and is overwritten by the result. A second call
        // would therefore work on text that is already filled in, so the size should be right the
        // first time.
        label->SetText(engine::Format(label->text(), size));
    } catch (const std::exception&) {
        // A template text without a usable placeholder stays as it is.
    }
}

void DownloadingDataConsentPopupController::Initialize(PrivacyPolicyManager* privacyPolicyManager,
                                                       const ApplicationConfig& config) {
    _privacyPolicyManager = privacyPolicyManager;
    // Kept because both answers hand this size to the manager along with the decision.
    _downloadingDataSize = config.DownloadingDataSize();
    if (auto* view = dynamic_cast<DownloadingDataConsentPopupView*>(PopupView()))
        view->Initialize(_downloadingDataSize);
}

void DownloadingDataConsentPopupController::MessagePopupView_OkClicked() {
    // The consent is recorded before the base handler runs. Without a manager nothing is recorded,
    // but the popup still goes through its usual OK handling.
    if (PrivacyPolicyManager* manager = _privacyPolicyManager.Get())
        manager->SetDownloadingDataConsent(true, _downloadingDataSize);
    CharacterMessagePopupController::MessagePopupView_OkClicked();
}

void DownloadingDataConsentPopupController::MessageAlertView_CloseClicked() {
    // Closing counts as a refusal and is recorded as such, with the same size as an acceptance.
    if (PrivacyPolicyManager* manager = _privacyPolicyManager.Get())
        manager->SetDownloadingDataConsent(false, _downloadingDataSize);
    CharacterMessagePopupController::MessageAlertView_CloseClicked();
}

// ----- ConsentRequired -----

void ConsentRequiredPopupView::Awake() {
    PopupView::Awake();
    engine::Ref<ConsentRequiredPopupView> self(this);
    // Cancel goes through the ordinary close handler of the popup view, while the options button
    // raises an event of its own.
    EngineObjectUtility::SetClickHandler(cancelButton.Get(), [self] {
        if (auto* view = self.Get()) view->OnCloseClicked();
    });
    EngineObjectUtility::SetClickHandler(consentOptionsButton.Get(), [self] {
        if (auto* view = self.Get()) view->ConsentOptionsClicked.Invoke();
    });
}

void ConsentRequiredPopupView::Reflect(engine::Fields& f) {
    PopupView::Reflect(f);
    f.Ref("cancelButton", cancelButton);
    f.Ref("consentOptionsButton", consentOptionsButton);
}

void ConsentRequiredPopupController::Initialize(PrivacyPolicyManager* privacyPolicyManager,
                                                PopupsManager* popupsManager, LoadingScreen* loadingScreen) {
    // Only stored here; all three are handed over when the options button is clicked, so this has
    // to be called before then.
    _privacyPolicyManager = privacyPolicyManager;
    _popupsManager = popupsManager;
    _loadingScreen = loadingScreen;
}

void ConsentRequiredPopupController::Start() {
    // The base Start runs first, then the subscription is made if the view has the expected type.
    AnimatedPopupController::Start();
    if (auto* view = dynamic_cast<ConsentRequiredPopupView*>(PopupView()))
        optionsClicked = view->ConsentOptionsClicked.Add([this] { ConsentOptionsClicked(); });
}

void ConsentRequiredPopupController::ConsentOptionsClicked() {
    // The references are resolved at the click, so the shower gets whatever exists at that moment,
    // possibly null. The popup passes itself along as well.
    PrivacyOptionsShower::Show(std::make_shared<PrivacyOptionsShower>(
        _privacyPolicyManager.Get(), this, _popupsManager.Get(), _loadingScreen.Get()));
}

// ----- DoNotSellMyPersonalInformation -----

void DoNotSellMyPersonalInformationPopupView::Awake() {
    PopupView::Awake();
    engine::Ref<DoNotSellMyPersonalInformationPopupView> self(this);
    EngineObjectUtility::SetClickHandler(infoButton.Get(), [self] {
        if (auto* view = self.Get()) view->InfoButtonClicked.Invoke();
    });
    if (engine::UIToggle* toggle = doNotSellToggle.Get())
        engine::EventDelegate::Set(toggle->onChange, [self] {
            // The new state is read back from the toggle, so listeners get the value it holds when
            // the event is raised.
            if (auto* view = self.Get()) view->ValueChanged.Invoke(view->Value());
        });
}

void DoNotSellMyPersonalInformationPopupView::Initialize(bool value) {
    if (engine::UIToggle* toggle = doNotSellToggle.Get()) toggle->Set(value, false);
}

bool DoNotSellMyPersonalInformationPopupView::Value() const {
    engine::UIToggle* toggle = doNotSellToggle.Get();
    // A view without a toggle reports false.
    return toggle && toggle->value();
}

void DoNotSellMyPersonalInformationPopupView::Reflect(engine::Fields& f) {
    PopupView::Reflect(f);
    f.Ref("doNotSellToggle", doNotSellToggle);
    f.Ref("infoButton", infoButton);
}

void DoNotSellMyPersonalInformationPopupController::Initialize(PrivacyPolicyManager* privacyPolicyManager) {
    _privacyPolicyManager = privacyPolicyManager;
    _view = dynamic_cast<DoNotSellMyPersonalInformationPopupView*>(PopupView());
    // The opening state is the baseline that OnHidden compares with. Without a manager it is
    // false.
    lastDoNotSellMyPersonalInformation =
        privacyPolicyManager && privacyPolicyManager->GetDoNotSellMyPersonalInformation();
    if (auto* view = _view.Get()) view->Initialize(lastDoNotSellMyPersonalInformation);
}

void DoNotSellMyPersonalInformationPopupController::Start() {
    AnimatedPopupController::Start();
    // Looks the view up again only when Initialize has not already found it.
    if (!_view) _view = dynamic_cast<DoNotSellMyPersonalInformationPopupView*>(PopupView());
    DoNotSellMyPersonalInformationPopupView* view = _view.Get();
    if (!view) return;
    infoClicked = view->InfoButtonClicked.Add([this] {
        // The manager is fetched on each click, so it may be set after Start has subscribed.
        if (PrivacyPolicyManager* manager = _privacyPolicyManager.Get()) manager->OpenCcpaPolicy();
    });
    // Stored at once, sent when the popup closes.
    valueChanged = view->ValueChanged.Add([this](bool state) {
        if (PrivacyPolicyManager* manager = _privacyPolicyManager.Get())
            manager->SetDoNotSellMyPersonalInformation(state, false);
    });
}

void DoNotSellMyPersonalInformationPopupController::OnHidden() {
    AnimatedPopupController::OnHidden();
    DoNotSellMyPersonalInformationPopupView* view = _view.Get();
    PrivacyPolicyManager* manager = _privacyPolicyManager.Get();
    // Both are needed here: the view for the final state and the manager to receive it.
    if (!view || !manager) return;
    // Opened at false and switched on, off and on again, the toggle ends at true, which differs
    // from the baseline, so a single call passes true with the second argument set. Switched on
    // and off only, it ends at false and no such call is made.
    bool state = view->Value();
    // Back at the opening state before closing: nothing to send.
    if (state != lastDoNotSellMyPersonalInformation) manager->SetDoNotSellMyPersonalInformation(state, true);
}

// ----- LowMemory -----

void LowMemoryPopupView::Awake() {
    PopupView::Awake();
    // The same checked reference as in the other views guards the exit button.
    engine::Ref<LowMemoryPopupView> self(this);
    EngineObjectUtility::SetClickHandler(exitButton.Get(), [self] {
        if (auto* view = self.Get()) view->ExitButtonClicked.Invoke();
    });
}

void LowMemoryPopupView::Reflect(engine::Fields& f) {
    PopupView::Reflect(f);
    f.Ref("exitButton", exitButton);
}

void LowMemoryPopupController::Initialize(ApplicationManager* manager) {
    // May be called before or after Start, since the click handler reads this member only when it
    // runs.
    applicationManager = manager;
}

void LowMemoryPopupController::Start() {
    AnimatedPopupController::Start();
    // With a view of another type there is no subscription, and the exit button has no effect
    // through this controller.
    if (auto* view = dynamic_cast<LowMemoryPopupView*>(PopupView()))
        exitClicked = view->ExitButtonClicked.Add([this] {
            if (ApplicationManager* manager = applicationManager.Get()) manager->QuitWithDelay();
        });
}

// ----- GetPersonalizedExperience -----

void GetPersonalizedExperiencePopupController::Setup(const std::string& applicationName) {
    if (auto* view = CharacterMessagePopupView()) {
        // The first call sets the message and passes no value for the other two texts; the second,
        // an overload, sets the character picture.
        view->Setup("This ensures " + applicationName + " stays free, and you won't be distracted by random ads later!",
                    std::nullopt, std::nullopt);
        view->Setup(GameCharacterProvider::GetCharacter(GameCharacterProvider::CharacterType::SmallRounded));
    }
}

void RegisterConsentPopupComponents() {
    using R = engine::ComponentRegistry;
    // Each class is registered under its own name. A new popup here needs an entry for its
    // controller and, if it brings its own view type, one for the view too.
    R::Register<PrivacyPolicyAndTermsOfUsePopupController>("PrivacyPolicyAndTermsOfUsePopupController");
    R::Register<PrivacyPolicyAndTermsOfUsePopupView>("PrivacyPolicyAndTermsOfUsePopupView");
    R::Register<AllowNotificationsPopupController>("AllowNotificationsPopupController");
    R::Register<AllowNotificationsPopupView>("AllowNotificationsPopupView");
    R::Register<DownloadingDataConsentPopupController>("DownloadingDataConsentPopupController");
    R::Register<DownloadingDataConsentPopupView>("DownloadingDataConsentPopupView");
    R::Register<ConsentRequiredPopupController>("ConsentRequiredPopupController");
    R::Register<ConsentRequiredPopupView>("ConsentRequiredPopupView");
    R::Register<ConsentRestartRequiredPopupController>("ConsentRestartRequiredPopupController");
    R::Register<ConsentRestartRequiredPopupView>("ConsentRestartRequiredPopupView");
    R::Register<DoNotSellMyPersonalInformationPopupController>("DoNotSellMyPersonalInformationPopupController");
    R::Register<DoNotSellMyPersonalInformationPopupView>("DoNotSellMyPersonalInformationPopupView");
    R::Register<LowMemoryPopupController>("LowMemoryPopupController");
    R::Register<LowMemoryPopupView>("LowMemoryPopupView");
    // Registered without a view of its own, because this controller works on the general character
    // message view.
    R::Register<GetPersonalizedExperiencePopupController>("GetPersonalizedExperiencePopupController");
}
