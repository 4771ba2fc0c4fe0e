#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/JSONDataSerializer.h"
#include "player/IPlayerField.h"
#include "player/Subscription.h"

// The largest purchase so far.
struct MaxPurchaseData {
    std::string ProductID;
    std::int32_t TierNumber = 0;
    friend bool operator==(const MaxPurchaseData&, const MaxPurchaseData&) = default;
};
BINGO_JSON_RECORD(MaxPurchaseData, ProductID, TierNumber)

// What the player owns beyond balances: rooms unlocked with keys, frames, dauber styles, the VIP club
// flags, the end times of auto-daub and daub hints, the dynamic links used and the largest purchase.
class PurchasesStatistic : public IPlayerField<PurchasesStatistic> {
public:
    // Rooms unlocked early with keys.
    std::vector<std::string> UnlockedList;
    // Owned avatar frame file names.
    std::vector<std::string> Frames;
    // Owned dauber style numbers.
    std::vector<std::int32_t> Daubers;
    bool InVIPClub = false;
    bool WasInVIPClub = false;
    // Unix seconds until which auto-daub / daub hints are active.
    std::int64_t AutoDaubsTime = 0;
    std::int64_t DaubHintsTime = 0;
    // Dynamic-link token -> Unix seconds of its last use; absent until the first link.
    std::optional<std::map<std::string, std::int64_t>> DynamicLinks;
    // The VIP subscriptions: store ones and the VIP time granted by rewards (Platform Manual); absent
    // until the first.
    std::optional<std::vector<PlayerEntities::Subscription>> Subscriptions;

    const std::optional<MaxPurchaseData>& MaxPurchase() const { return maxPurchase; }
    // Always raises Changed.
    void SetMaxPurchase(std::optional<MaxPurchaseData> value);

    // The source text of an acquisition: "shop_rm" / "shop" from the shop, else the given context.
    static std::string GetTransactionContext(const std::string& transactionContext, bool shop,
                                             bool realMoney);

    // A frame not owned yet is added and reported; true then, false for an owned frame.
    bool AddFrame(const std::string& frame, const std::string& transactionContext, bool shop, bool realMoney);
    // The end time becomes max(currentTime, end time) + the seconds; reported and Changed.
    void AddAutoDaubs(std::int32_t autoDaubs, std::int64_t currentTime, const std::string& transactionContext,
                      bool shop, bool realMoney);
    void AddDaubHints(std::int32_t daubHints, std::int64_t currentTime, const std::string& transactionContext,
                      bool shop, bool realMoney);
    // Adds a style number not owned yet and raises Changed.
    void AddDauber(std::int32_t number);
    // Adds a room not listed yet; raises nothing (the profile saves).
    void AddUnlockedGame(const std::string& gameName);
    bool HasUnlockedGame(const std::string& gameName) const;
    // False with lastTime 0 when the link was never used.
    bool TryGetDynamicLink(const std::string& token, std::int64_t& lastTime) const;
    void RegisterDynamicLink(const std::string& token, std::int64_t currentTime);
    void MarkAsChanged() { OnChanged(); }

    // The subscription that counts: the most advanced state, the later expiry among equals; none
    // without subscriptions.
    const PlayerEntities::Subscription* GetCurrentSubscription() const;
    PlayerEntities::AdvancedSubscriptionState CurrentSubscriptionState() const;
    std::optional<Platform> CurrentSubscriptionPlatform() const;

    void SetValues(const PurchasesStatistic& source) override;

private:
    std::optional<MaxPurchaseData> maxPurchase;
};

void to_json(Json& json, const PurchasesStatistic& purchases);
void from_json(const Json& json, PurchasesStatistic& purchases);
