/*
 * Restores the privacy record from its stored JSON text at set-up and keeps the download budget in
 * it, where consent raises the agreed size and downloads raise the used size.
 */
#include "core/PrivacyPolicyManager.h"

#include "core/Logger.h"
#include "core/Persistence.h"

void PrivacyPolicyManager::UniqueSetUp() {
    LoadData();
}

void PrivacyPolicyManager::LoadData() {
    data = {};
    std::string text = PersistenceManager::GetString(PRIVACY_POLICY_DATA_KEY, "");
    if (text.empty()) return;
    try {
        data = JSONDataSerializer::FromJson<PrivacyPolicyData>(text);
    } catch (const std::exception& e) {
        Logger::LogError(std::string("Failed to read the privacy record: ") + e.what(), LoggerGroups::UNGROUPED);
        data = {};
    }
}

void PrivacyPolicyManager::Save() {
    PersistenceManager::SetString(PRIVACY_POLICY_DATA_KEY, JSONDataSerializer::ToJson(data));
    PersistenceManager::Save();
}

void PrivacyPolicyManager::SetDownloadingDataConsent(bool consent, float size) {
    if (!consent) return;
    // Memory changes before the write, so if Save() throws, the larger budget still applies in
    // this session.
    data.AvailableDataSize += size;
    Save();
}

void PrivacyPolicyManager::AddDownloadedFile(float size) {
    data.DownloadedDataSize += size;
    Save();
}

bool PrivacyPolicyManager::CanLoadFile() const {
    // Strictly more than 10: with 60 agreed, 49 used allows another file and 50 does not.
    return data.AvailableDataSize - data.DownloadedDataSize > 10;
}
