#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/ApplicationModes.h"
#include "core/JSONDataSerializer.h"
#include "core/Singleton.h"
#include "engine/Event.h"

class ApplicationManager;
class BingoResourcesManager;
class CharacterMessagePopupController;
class IConsentManager;
class Player;
class PlayFabManager;
class PopupController;
class PopupsManager;
class PrivacyPolicyAndTermsOfUsePopupController;
class ScenesManager;
class UmpConsentManager;
struct GDPRData;

// The player's local privacy record, saved as one compact JSON text under "PrivacyPolicyData".
struct PrivacyPolicyData {
    // The player confirmed the age question.
    bool AgeVerification = false;
    // The consent step of the launch chain has been completed once.
    bool GDPRConsent = false;
    // UTC times ("dd.MM.yyyy HH:mm") at which a consent or policy acceptance was recorded, oldest
    // first; at most 29.
    std::optional<std::vector<std::string>> GDPRConsentLog;
    // The policy version last accepted on this device.
    std::int32_t PrivacyPolicyVersion = 0;
    // Megabytes downloaded under the download consent, and agreed to.
    float DownloadedDataSize = 0;
    float AvailableDataSize = 0;
};
BINGO_JSON_RECORD(PrivacyPolicyData, AgeVerification, GDPRConsent, GDPRConsentLog, PrivacyPolicyVersion,
                  DownloadedDataSize, AvailableDataSize)

// Runs the launch: when it starts it initialises the application, chooses the application mode and
// collects the consents in a fixed chain (age, privacy policy and terms of use, the consent form, the
// advertising identifier, the notification permission, the download consent) before it starts the
// game. It owns the privacy record, shows the policy update when the configured version rises, keeps
// the do-not-sell flag and opens the policy links.
class PrivacyPolicyManager : public Singleton<PrivacyPolicyManager> {
public:
    using PrivacyPolicyData = ::PrivacyPolicyData;

    static constexpr const char* PRIVACY_POLICY_DATA_KEY = "PrivacyPolicyData";
    static constexpr const char* CONFIG_VERSION_TAG = "privacy_policy_version";
    static constexpr int MAX_LOG_RECORDS = 29;

    // The player accepted an updated policy.
    engine::Event<> PrivacyPolicyUpdated;

    PrivacyPolicyManager();
    ~PrivacyPolicyManager() override;

    PrivacyPolicyData& Data() { return data; }
    const PrivacyPolicyData& Data() const { return data; }
    const ApplicationModes& ApplicationMode() const { return applicationMode; }

    // The policy update when the given version is below the configured one.
    void CheckConfigVersion(std::int32_t playerPrivacyPolicyVersion);
    // The configured policy version; a missing tag throws "privacy_policy_version not found in tagConfig".
    std::int32_t GetConfigVersion() const;

    void OpenPrivacyPolicy();
    void OpenTermsOfUse();
    void OpenCcpaPolicy();

    // With consent, the size (MB) joins the download budget and the record is saved.
    void SetDownloadingDataConsent(bool consent, float size);
    void AddDownloadedFile(float size);
    // More than 10 MB of the budget is left.
    bool CanLoadFile() const;
    bool NeedToShowDownloadingDataConsentPopup() const { return !CanLoadFile(); }

    bool GetDoNotSellMyPersonalInformation() const;
    // Stores the flag; with apply, the backend gets the change and the ad consent is applied again.
    void SetDoNotSellMyPersonalInformation(bool value, bool apply);
    // A fresh consent read, applied by the application.
    void UpdateConsent(bool doNotSellMyPersonalInformation);
    bool IsGDPRApplicable() const;

    bool CanShowPrivacyOptions() const;
    void ShowPrivacyOptions();
    // The consent-form preload of later launches, once the backend has connected (or, without a
    // backend, once a scene has loaded).
    void StartUmpConsentPreloadAfterConnection();
    UmpConsentManager* UmpConsent() const { return umpConsentManager.get(); }

    // Saves the record (compact JSON) and flushes the preferences.
    void Save();
    // Appends a consent time to the log (dropping the oldest beyond 29) and saves.
    void AddLocalRecord(const std::string& record);

protected:
    void UniqueAwake() override;
    void Start() override;

private:
    void LoadData();
    void SetApplicationMode();
    void RunConsentChain();
    void CheckConsents(std::function<void()> next);
    void CheckAge(std::function<void()> next);
    void CheckPrivacyPolicy(std::function<void()> next);
    void CheckConsentForm(std::function<void()> next);
    void CheckNotificationsPermission(std::function<void()> next);
    void CheckDownloadingDataConsent(std::function<void()> next);
    void StartApplication();
    void OnAgePopupHidden(PopupController& sender, const std::function<void()>& next);
    void RecordAcceptedPolicy();
    std::string Now() const;
    void OpenTag(const char* tag);

    PrivacyPolicyData data;
    engine::Ref<PopupsManager> popupsManager;
    engine::Ref<BingoResourcesManager> tagConfigProvider;
    engine::Ref<CharacterMessagePopupController> agePopup;
    engine::Ref<PrivacyPolicyAndTermsOfUsePopupController> privacyPolicyPopup;
    engine::Ref<PrivacyPolicyAndTermsOfUsePopupController> termsAndPrivacyUpdatePopup;
    engine::Ref<Player> player;
    ApplicationModes applicationMode;
    engine::Ref<ApplicationManager> applicationManager;
    engine::Ref<PlayFabManager> playFabManager;
    engine::Ref<ScenesManager> scenesManager;
    std::unique_ptr<UmpConsentManager> umpConsentManager;

    std::unique_ptr<IConsentManager> notificationsConsent;
    engine::Subscription consentFormClosed;
    engine::Subscription notificationsFinished;
    engine::Subscription preloadConnected;
    engine::Subscription preloadLevelLoaded;
    engine::Subscription agePopupHidden;
    engine::Subscription policyPopupHidden;
    engine::Subscription downloadPopupHidden;
    engine::Subscription updatePopupHidden;
};
