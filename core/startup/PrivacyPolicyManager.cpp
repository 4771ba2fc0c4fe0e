/*
 * Keeps the player's privacy record and leads the launch through its consent questions before the
 * game starts. Start gathers the managers, chooses the application mode and runs a chain of
 * callbacks: age, policy, consent form, notifications, download budget and finally
 * StartApplication. A step with nothing to ask calls next at once; otherwise next runs from the
 * event of a popup or form. The chain reads the record that UniqueAwake loads, so that must come
 * first. Outside the launch, the same class opens links, applies the do-not-sell choice and asks
 * about an updated policy.
 */
#include "core/PrivacyPolicyManager.h"

#include <stdexcept>

#include "analytics/Analytic.h"
#include "backend/DeviceClock.h"
#include "backend/PlayFabManager.h"
#include "core/AndroidLowResourcesDeviceDetector.h"
#include "core/ApplicationManager.h"
#include "core/GDPRApplicationPreferencesReader.h"
#include "core/GDPRData.h"
#include "core/GameContext.h"
#include "core/Logger.h"
#include "core/NotificationsPermissionConsentManager.h"
#include "core/Persistence.h"
#include "core/QualityManager.h"
#include "core/ScenesManager.h"
#include "core/config/BingoConfig.h"
#include "core/config/BingoResourcesManager.h"
#include "core/config/ConfigChecks.h"
#include "core/startup/UmpConsentManager.h"
#include "engine/Application.h"
#include "player/Player.h"
#include "ui/ConsentPopups.h"
#include "ui/MessagePopupControllers.h"
#include "ui/PopupsManager.h"

PrivacyPolicyManager::PrivacyPolicyManager() = default;
PrivacyPolicyManager::~PrivacyPolicyManager() = default;

// ----- the record -----

void PrivacyPolicyManager::UniqueAwake() {
    LoadData();
}

// Resets to a default record first, so an empty text leaves the defaults. A text that can't be
// read ends in defaults as well, never in a half-read record; the error is reported and the launch
// goes on.
void PrivacyPolicyManager::LoadData() {
    data = PrivacyPolicyData();
    std::string text = PersistenceManager::GetString(PRIVACY_POLICY_DATA_KEY, "");
    if (text.empty()) return;
    try {
        data = JSONDataSerializer::FromJson<PrivacyPolicyData>(text);
    } catch (...) {
        data = PrivacyPolicyData();
        Analytic::SendError("error_privacy_policy_load_data", std::current_exception());
    }
}

void PrivacyPolicyManager::Save() {
    PersistenceManager::SetString(PRIVACY_POLICY_DATA_KEY, JSONDataSerializer::ToJson(data));
    PersistenceManager::Save();
}

// Trims to one below the limit before adding, so the log never ends above MAX_LOG_RECORDS: with a
// limit of 10, a log of 10 loses its oldest entry and is back at 10. Save writes the whole record,
// so fields changed just before this call are stored with it.
void PrivacyPolicyManager::AddLocalRecord(const std::string& record) {
    if (!data.GDPRConsentLog) data.GDPRConsentLog.emplace();
    auto& log = *data.GDPRConsentLog;
    while (log.size() > static_cast<std::size_t>(MAX_LOG_RECORDS - 1)) log.erase(log.begin());
    log.push_back(record);
    Save();
}

std::string PrivacyPolicyManager::Now() const {
    return DeviceClock::UtcNow().ToString("dd.MM.yyyy HH:mm");
}

// Throws when there is no provider or the tag is missing, so a lost version isn't taken for
// version 0.
std::int32_t PrivacyPolicyManager::GetConfigVersion() const {
    BingoResourcesManager* tags = tagConfigProvider.Get();
    if (!tags) tags = BingoResourcesManager::Instance();
    std::int32_t version = 0;
    if (!tags || !tags->TryGetObjectByTag(CONFIG_VERSION_TAG, version))
        throw std::runtime_error(std::string(CONFIG_VERSION_TAG) + " not found in tagConfig");
    return ConfigCheck::AmountOr(CONFIG_VERSION_TAG, version, 0);
}

// If GetConfigVersion throws, neither the version nor the log has changed. The version needs no
// save of its own, because AddLocalRecord writes the whole record.
void PrivacyPolicyManager::RecordAcceptedPolicy() {
    data.PrivacyPolicyVersion = GetConfigVersion();
    AddLocalRecord(Now());
}

// ----- the download budget -----

void PrivacyPolicyManager::SetDownloadingDataConsent(bool consent, float size) {
    if (!consent) return;
    // Consents add up: each raises the allowance by size, while AddDownloadedFile raises the used
    // amount. What is left is the difference of the two.
    data.AvailableDataSize += size;
    Save();
}

void PrivacyPolicyManager::AddDownloadedFile(float size) {
    data.DownloadedDataSize += size;
    Save();
}

// More than 10 must be left: with 50 allowed, 39 used leaves 11 and gives true, while 40 used
// leaves exactly 10 and gives false. CheckDownloadingDataConsent repeats this limit, so change
// both together.
bool PrivacyPolicyManager::CanLoadFile() const {
    return data.AvailableDataSize - data.DownloadedDataSize > 10;
}

// ----- links -----

void PrivacyPolicyManager::OpenTag(const char* tag) {
    BingoResourcesManager* tags = tagConfigProvider.Get();
    if (!tags) tags = BingoResourcesManager::Instance();
    std::string url = tags ? tags->GetObjectByTag<std::string>(tag) : std::string();
    url = ConfigCheck::AddressOr(tag, std::move(url), "");
    if (url.empty()) {
        Logger::LogError(std::string("The link of ") + tag + " is not configured", LoggerGroups::UNGROUPED);
        return;
    }
    engine::Application::OpenURL(url);
}

void PrivacyPolicyManager::OpenPrivacyPolicy() {
    OpenTag("privacy_policy");
}

void PrivacyPolicyManager::OpenTermsOfUse() {
    OpenTag("terms_of_use");
}

void PrivacyPolicyManager::OpenCcpaPolicy() {
    OpenTag("ccpa_policy");
}

// ----- do not sell, and the ad consent -----

bool PrivacyPolicyManager::GetDoNotSellMyPersonalInformation() const {
    Player* p = player.Get();
    if (!p) p = Player::Instance();
    // Without a player the answer is false, the same as for a player who hasn't opted out.
    return p && p->PersonalData().DoNotSellMyPersonalInformation();
}

// The choice goes to the player in both cases. With apply set, it is also sent to the backend and
// passed on to ApplicationManager; otherwise neither is told here.
void PrivacyPolicyManager::SetDoNotSellMyPersonalInformation(bool value, bool apply) {
    Player* p = player.Get();
    if (!p) p = Player::Instance();
    if (p) p->PersonalData().SetDoNotSellMyPersonalInformation(value);
    if (!apply) return;
    PlayFabManager* backend = playFabManager.Get();
    if (!backend) backend = PlayFabManager::Instance();
    if (backend) backend->TrySendChanges();
    UpdateConsent(value);
}

// Reads the GDPR values anew on each call, so changes made in a consent form since the last read
// are passed on too.
void PrivacyPolicyManager::UpdateConsent(bool doNotSellMyPersonalInformation) {
    GDPRData gdprData = GDPRApplicationPreferencesReader().Read();
    ApplicationManager* manager = applicationManager.Get();
    if (!manager) manager = ApplicationManager::Instance();
    if (manager) manager->UpdateConsent(gdprData, doNotSellMyPersonalInformation);
}

bool PrivacyPolicyManager::IsGDPRApplicable() const {
    return GDPRApplicationPreferencesReader().Read().GDPRApplies;
}

bool PrivacyPolicyManager::CanShowPrivacyOptions() const {
    return UmpConsentManager::CanShowPrivacyOptionsForm();
}

void PrivacyPolicyManager::ShowPrivacyOptions() {
    if (!CanShowPrivacyOptions() || !umpConsentManager) return;
    // The form may close after this manager is gone, so the callback holds a Ref and checks it
    // instead of capturing this.
    engine::Ref<PrivacyPolicyManager> self(this);
    umpConsentManager->ShowPrivacyOptionsForm([self](bool shown) {
        PrivacyPolicyManager* manager = self.Get();
        if (shown && manager) manager->UpdateConsent(manager->GetDoNotSellMyPersonalInformation());
    });
}

// Arms up to two triggers for one preload: the backend connecting, and a level loading while the
// PlayFab mode is Disabled. Whichever fires first resets both subscriptions, so the other can't
// start the preload again.
void PrivacyPolicyManager::StartUmpConsentPreloadAfterConnection() {
    auto start = [this] {
        preloadConnected.Reset();
        preloadLevelLoaded.Reset();
        if (umpConsentManager) umpConsentManager->PreloadDialog();
    };
    switch (applicationMode.PlayfabMode) {
        case ::PlayfabMode::Enabled:
            if (PlayFabManager* backend = playFabManager.Get()) preloadConnected = backend->Connected.Add(start);
            break;
        case ::PlayfabMode::Disabled:
            break;
        default:
            throw std::out_of_range("playfabMode");
    }
    // The mode is chosen here, before the consent decides it: a launch that ends without consent has
    // no backend to connect, so the first scene's load starts the preload then.
    if (ScenesManager* scenes = scenesManager.Get())
        preloadLevelLoaded = scenes->LevelLoaded.Add([this, start] {
            if (applicationMode.PlayfabMode == ::PlayfabMode::Disabled) start();
        });
}

// ----- the launch -----

void PrivacyPolicyManager::Start() {
    applicationManager = ApplicationManager::Instance();
    popupsManager = PopupsManager::Instance();
    tagConfigProvider = BingoResourcesManager::Instance();
    player = Player::Instance();
    playFabManager = PlayFabManager::Instance();
    scenesManager = ScenesManager::Instance();

    if (ApplicationManager* manager = applicationManager.Get()) manager->Initialize();
    SetApplicationMode();
    // Built after the lookups above because it takes the managers they found, and before the chain
    // because CheckConsentForm needs it.
    umpConsentManager = std::make_unique<UmpConsentManager>(this, popupsManager.Get(), applicationManager.Get());
    RunConsentChain();
}

// Must run before the chain, since the notifications step, the preload and StartGame all depend on
// applicationMode. Without a configuration the detector gets no list of cores.
void PrivacyPolicyManager::SetApplicationMode() {
    std::optional<std::vector<std::string>> cores;
    if (const auto& config = GameContext::BingoConfig(); config && config->ApplicationConfig())
        cores = config->ApplicationConfig()->LightModeCores();
    AndroidLowResourcesDeviceDetector detector(std::move(cores));
    applicationMode = detector.GetApplicationMode();
    if (QualityManager* quality = QualityManager::Instance()) quality->CalculateQualityLevel(applicationMode.Main);
}

// Each step receives the rest of the launch as its callback, so StartApplication is reached only
// after all the steps before it have called next. A step that doesn't, as when the age question is
// declined, ends the launch there.
void PrivacyPolicyManager::RunConsentChain() {
    CheckConsents([this] {
        // The advertising-identifier step continues at once on this platform.
        CheckNotificationsPermission([this] { CheckDownloadingDataConsent([this] { StartApplication(); }); });
    });
}

// A stored consent skips age, policy and form together; only the preload is arranged.
void PrivacyPolicyManager::CheckConsents(std::function<void()> next) {
    if (data.GDPRConsent) {
        StartUmpConsentPreloadAfterConnection();
        next();
        return;
    }
    CheckAge(std::move(next));
}

// A confirmed age is saved at once, so a launch that broke off later doesn't ask for it again.
void PrivacyPolicyManager::CheckAge(std::function<void()> next) {
    if (data.AgeVerification) {
        CheckPrivacyPolicy(std::move(next));
        return;
    }
    Analytic::SendEvent("verify_your_age_show");
    PopupsManager* popups = popupsManager.Get();
    CharacterMessagePopupController* popup = popups ? popups->ShowVerifyYourAgePopup() : nullptr;
    if (!popup) {
        // Nobody can be asked: the launch goes on and the next one asks again.
        Logger::LogError("The age question could not be shown", LoggerGroups::POPUPS_MANAGER);
        CheckPrivacyPolicy(std::move(next));
        return;
    }
    agePopup = popup;
    agePopupHidden = popup->Hidden.Add(
        [this, next](PopupController& sender, const EventArgs&) { OnAgePopupHidden(sender, next); });
}

// Turns the closed popup into an answer. A sender that isn't a message popup counts as Cancel, so
// only a clear Ok moves the launch on. Cancel quits and never calls the next step.
void PrivacyPolicyManager::OnAgePopupHidden(PopupController& sender, const std::function<void()>& next) {
    agePopupHidden.Reset();
    agePopup = {};
    auto* message = dynamic_cast<MessagePopupController*>(&sender);
    auto result = message ? message->DialogResult() : MessagePopupController::Result::Cancel;
    switch (result) {
        case MessagePopupController::Result::Ok:
            Analytic::SendEvent("verify_your_age_ok");
            data.AgeVerification = true;
            Save();
            CheckPrivacyPolicy(next);
            return;
        case MessagePopupController::Result::Cancel:
            Analytic::SendEvent("verify_your_age_exit");
            engine::Application::Quit(0);
            return;
    }
    throw std::out_of_range("result");
}

void PrivacyPolicyManager::CheckPrivacyPolicy(std::function<void()> next) {
    if (data.GDPRConsent) {
        next();
        return;
    }
    Analytic::SendEvent("privacy_policy_show");
    PopupsManager* popups = popupsManager.Get();
    PrivacyPolicyAndTermsOfUsePopupController* popup =
        popups ? popups->ShowPrivacyPolicyAndTermsOfUsePopup() : nullptr;
    // Nothing is recorded in this case, as nobody has seen the policy; the consent form still
    // follows.
    if (!popup) {
        Logger::LogError("The privacy policy could not be shown", LoggerGroups::POPUPS_MANAGER);
        CheckConsentForm(std::move(next));
        return;
    }
    privacyPolicyPopup = popup;
    policyPopupHidden = popup->Hidden.Add([this, next](PopupController&, const EventArgs&) {
        policyPopupHidden.Reset();
        if (!privacyPolicyPopup) return;
        RecordAcceptedPolicy();
        privacyPolicyPopup = {};
        CheckConsentForm(next);
    });
}

void PrivacyPolicyManager::CheckConsentForm(std::function<void()> next) {
    if (data.GDPRConsent) {
        StartUmpConsentPreloadAfterConnection();
        next();
        return;
    }
    // Subscribed before ShowModalDialog, so an event raised within that call, such as when no form
    // is required, isn't missed.
    consentFormClosed = umpConsentManager->ConsentFormClosedOrNotRequired.Add([this, next] {
        consentFormClosed.Reset();
        // Set before RecordAcceptedPolicy, whose save stores it too. From the next launch on,
        // CheckConsents skips the three questions because of it.
        data.GDPRConsent = true;
        RecordAcceptedPolicy();
        next();
    });
    umpConsentManager->ShowModalDialog();
}

void PrivacyPolicyManager::CheckNotificationsPermission(std::function<void()> next) {
    if (applicationMode.NotificationsMode != ::NotificationsMode::Enabled) {
        next();
        return;
    }
    auto consent = std::make_unique<NotificationsPermissionConsentManager>(popupsManager.Get(), player.Get());
    IConsentManager* manager = consent.get();
    // Held in a member because the player's answer may come after this method has returned.
    notificationsConsent = std::move(consent);
    notificationsFinished = manager->Finished().Add([this, next] {
        notificationsFinished.Reset();
        next();
    });
    // False means that there is nothing to wait for. The subscription goes first, so a later
    // Finished can't run the rest of the launch a second time.
    if (!manager->Check()) {
        notificationsFinished.Reset();
        next();
    }
}

void PrivacyPolicyManager::CheckDownloadingDataConsent(std::function<void()> next) {
    if (data.AvailableDataSize - data.DownloadedDataSize > 10) {
        next();
        return;
    }
    PopupsManager* popups = popupsManager.Get();
    DownloadingDataConsentPopupController* popup = popups ? popups->TryShowDownloadingDataConsentPopup(true) : nullptr;
    if (!popup) {
        next();
        return;
    }
    // Closing the popup continues the launch whatever was chosen; the choice isn't examined here.
    downloadPopupHidden = popup->Hidden.Add([this, next](PopupController&, const EventArgs&) {
        downloadPopupHidden.Reset();
        next();
    });
}

// The GDPR values are read only now, after the consent form could change them. The same values
// adjust the mode and go to StartGame, so the two agree.
void PrivacyPolicyManager::StartApplication() {
    GDPRData gdprData = GDPRApplicationPreferencesReader().Read();
    applicationMode.ApplyGDPRSettings(gdprData);
    if (ApplicationManager* manager = applicationManager.Get()) manager->StartGame(applicationMode, gdprData);
}

// ----- the policy update -----

void PrivacyPolicyManager::CheckConfigVersion(std::int32_t playerPrivacyPolicyVersion) {
    // With version 3 configured, a player at 3 or above isn't asked, while one at 2 is.
    if (playerPrivacyPolicyVersion >= GetConfigVersion()) return;
    Analytic::SendEvent("privacy_policy_update_show");
    PopupsManager* popups = popupsManager.Get();
    if (!popups) popups = PopupsManager::Instance();
    PrivacyPolicyAndTermsOfUsePopupController* popup = popups ? popups->ShowTermsAndPrivacyUpdatePopup() : nullptr;
    if (!popup) return;
    termsAndPrivacyUpdatePopup = popup;
    updatePopupHidden = popup->Hidden.Add([this](PopupController&, const EventArgs&) {
        if (!termsAndPrivacyUpdatePopup) return;
        updatePopupHidden.Reset();
        // Recorded before the event, so listeners find the new version already in the record.
        RecordAcceptedPolicy();
        PrivacyPolicyUpdated.Invoke();
        termsAndPrivacyUpdatePopup = {};
    });
}
