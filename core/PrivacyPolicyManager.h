#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/JSONDataSerializer.h"
#include "core/Singleton.h"
#include "engine/Event.h"

// The player's local privacy record and the budget of downloaded data the player agreed to. This
// first cut keeps the record and the download budget; the consent chain of the launch arrives with
// the application's start-up.
class PrivacyPolicyManager : public Singleton<PrivacyPolicyManager> {
public:
    static constexpr const char* PRIVACY_POLICY_DATA_KEY = "PrivacyPolicyData";
    // Megabytes that must be left of the budget for a download that needs consent.
    static constexpr float MIN_AVAILABLE_DATA_SIZE = 10;

    struct PrivacyPolicyData {
        bool AgeVerification = false;
        bool GDPRConsent = false;
        std::optional<std::vector<std::string>> GDPRConsentLog;
        std::int32_t PrivacyPolicyVersion = 0;
        // Megabytes downloaded under the download consent, and megabytes agreed to.
        float DownloadedDataSize = 0;
        float AvailableDataSize = 0;
    };

    engine::Event<> PrivacyPolicyUpdated;

    const PrivacyPolicyData& Data() const { return data; }

    // With consent, the size joins the budget; the record is saved.
    void SetDownloadingDataConsent(bool consent, float size);
    // Counts a stored file that needed consent; the record is saved.
    void AddDownloadedFile(float size);
    // More than MIN_AVAILABLE_DATA_SIZE megabytes of the budget are left.
    bool CanLoadFile() const;
    bool NeedToShowDownloadingDataConsentPopup() const { return !CanLoadFile(); }

    // The record under PRIVACY_POLICY_DATA_KEY; an absent or unreadable one gives the defaults (logged).
    static PrivacyPolicyData LoadData();
    void Save();

protected:
    // The record is read when the manager is made.
    void UniqueSetUp() override;

private:
    PrivacyPolicyData data;
};
BINGO_JSON_RECORD(PrivacyPolicyManager::PrivacyPolicyData, AgeVerification, GDPRConsent, GDPRConsentLog,
                  PrivacyPolicyVersion, DownloadedDataSize, AvailableDataSize)
