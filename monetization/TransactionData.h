#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/JSONDataSerializer.h"
#include "core/config/OfferData.h"
#include "core/config/RewardUtility.h"
#include "monetization/IPaymentManager.h"

// The purchase a buy button saved just before asking the store ("TransactionData"), so that a
// purchase the store delivers after the game was interrupted can still be granted with its reward.
struct TransactionData {
    static constexpr const char* PERSISTENCE_KEY = "TransactionData";

    // Never written; readers take the id from product.Price.
    std::optional<std::string> productId;
    PurchaseSource source = PurchaseSource::Unknown;
    std::optional<std::string> content;
    std::int32_t count = 0;
    std::optional<std::string> offerName;
    std::optional<std::string> offerState;
    std::optional<RewardDictionary> reward;
    OfferProduct product;
    std::optional<Json> context;

    // Writes the record (indented) and flushes the preferences.
    void Save() const;
    // The saved record; none when the preference is missing or empty, and none (logged under
    // "BILLING") when it cannot be read.
    static std::optional<TransactionData> GetLastTransactionData();
    // A record is used at most once: the one saved for this product is removed when its purchase is
    // granted or fails (in memory; the caller's save writes it with the grant). A record of another
    // product stays.
    static void Forget(const std::string& productId);
};
BINGO_JSON_RECORD(TransactionData, productId, source, content, count, offerName, offerState, reward, product, context)
