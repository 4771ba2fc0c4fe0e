#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/JSONDataSerializer.h"
#include "core/Singleton.h"
#include "engine/Event.h"

// The player's local privacy record, saved as one compact JSON text under "PrivacyPolicyData".
struct PrivacyPolicyData {
    bool AgeVerification = false;
    bool GDPRConsent = false;
    std::optional<std::vector<std::string>> GDPRConsentLog;
    std::int32_t PrivacyPolicyVersion = 0;
    // Megabytes downloaded under the download consent, and agreed to.
    float DownloadedDataSize = 0;
    float AvailableDataSize = 0;
};
BINGO_JSON_RECORD(PrivacyPolicyData, AgeVerification, GDPRConsent, GDPRConsentLog, PrivacyPolicyVersion,
                  DownloadedDataSize, AvailableDataSize)

// The owner of the privacy record. This first cut keeps the record and the budget of downloaded data
// the player agreed to; the consent chain of the launch builds on it.
class PrivacyPolicyManager : public Singleton<PrivacyPolicyManager> {
public:
    using PrivacyPolicyData = ::PrivacyPolicyData;

    static constexpr const char* PRIVACY_POLICY_DATA_KEY = "PrivacyPolicyData";

    engine::Event<> PrivacyPolicyUpdated;

    PrivacyPolicyData& Data() { return data; }
    const PrivacyPolicyData& Data() const { return data; }

    // With consent, the size (MB) joins the download budget and the record is saved.
    void SetDownloadingDataConsent(bool consent, float size);
    void AddDownloadedFile(float size);
    // More than 10 MB of the budget is left.
    bool CanLoadFile() const;
    bool NeedToShowDownloadingDataConsentPopup() const { return !CanLoadFile(); }

    // Saves the record (compact JSON) and flushes the preferences.
    void Save();

protected:
    // The record is read when the manager is made; an unreadable one gives the defaults (logged).
    void UniqueSetUp() override;

private:
    void LoadData();

    PrivacyPolicyData data;
};
