#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/JSONDataSerializer.h"
#include "core/config/IBingoConfig.h"
#include "core/config/OfferData.h"

// One entry of a shop list: how it looks and what its buttons do, and what it sells.
struct ShopItemData {
    OfferUIData uiData;
    OfferProduct product;
};
BINGO_JSON_RECORD(ShopItemData, uiData, product)

// One shop layout: a list per tab.
class ShopItems {
public:
    std::string title;
    std::vector<ShopItemData> coins;
    std::vector<ShopItemData> bingos;
    std::vector<ShopItemData> powerups;
    std::vector<ShopItemData> daubHints;
    std::vector<ShopItemData> autoDaubs;
    std::vector<ShopItemData> keys;
    std::vector<ShopItemData> extraTime;
    std::vector<ShopItemData> subscriptions;

    // Every entry of the eight lists in tab order (coins, bingos, power-ups, daub hints, auto-daubs,
    // keys, extra time, subscriptions), built on first read and kept.
    const std::vector<ShopItemData>& All() const;

private:
    mutable std::optional<std::vector<ShopItemData>> all;
};
BINGO_JSON_RECORD(ShopItems, title, coins, bingos, powerups, daubHints, autoDaubs, keys, extraTime,
                  subscriptions)

// One sector of a reward wheel.
struct Sector {
    // The wheel animation that stops on this sector.
    std::string AnimationName;
    float Multiplier = 0;
    // Relative weight.
    float Probability = 0;

    // A weighted random pick; the array is not empty.
    static const Sector& GetSector(const std::vector<Sector>& sectors);
};
BINGO_JSON_RECORD(Sector, AnimationName, Multiplier, Probability)

// The shop layouts and the need-more offers.
class ShopConfig : public IBingoConfig {
public:
    ShopItems ShopBeforePurchase;
    ShopItems Shop;
    // VIP product id to the power-ups granted on entering the VIP club with it.
    std::map<std::string, std::int32_t> PowerupsVIPRewards;
    std::vector<Sector> PurchaseSuccessfulSectors;
    std::vector<ShopItemData> YouNeedMoreBingoChips;
    // Product id to the action it stands for; the ids are also the promoted products of the store.
    std::map<std::string, ActionData> IOSPromotingPurchases;
    std::vector<ShopItemData> YouNeedMoreKeys;
    std::vector<ShopItemData> YouNeedMoreExtraTime;

    void Initialize(const ITagConfigProvider& provider) override;
};
