/*
 * Keeps a single purchase record as JSON under one preference key, so each Save replaces the
 * record before it. Reading never throws for a standard exception, and Forget relies on that read
 * to compare products before deleting.
 */
#include "monetization/TransactionData.h"

#include "core/Logger.h"
#include "core/Persistence.h"

void TransactionData::Save() const {
    PersistenceManager::SetString(PERSISTENCE_KEY, JSONDataSerializer().Serialize(*this, Formatting::Indented));
    PersistenceManager::Save();
}

std::optional<TransactionData> TransactionData::GetLastTransactionData() {
    std::string text = PersistenceManager::GetString(PERSISTENCE_KEY, "");
    if (text.empty()) return std::nullopt;
    try {
        return JSONDataSerializer::FromJson<TransactionData>(text);
    } catch (const std::exception& e) {
        Logger::LogError(std::string("Failed to Deserialize TransactionData ") + e.what(), LoggerGroups::BILLING);
        return std::nullopt;
    }
}

void TransactionData::Forget(const std::string& productId) {
    std::optional<TransactionData> saved = GetLastTransactionData();
    // An unreadable record is not deleted here; it stays until a Save overwrites it.
    if (saved && saved->product.Price == productId) PersistenceManager::DeleteKey(PERSISTENCE_KEY);
}
