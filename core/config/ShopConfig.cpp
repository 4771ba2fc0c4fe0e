#include "core/config/ShopConfig.h"

#include <stdexcept>

#include "core/config/ConfigChecks.h"
#include "core/config/ITagConfigProvider.h"
#include "core/MathUtility.h"

const std::vector<ShopItemData>& ShopItems::All() const {
    if (!all) {
        std::vector<ShopItemData> list;
        for (const auto* tab :
             {&coins, &bingos, &powerups, &daubHints, &autoDaubs, &keys, &extraTime, &subscriptions})
            list.insert(list.end(), tab->begin(), tab->end());
        all = std::move(list);
    }
    return *all;
}

const Sector& Sector::GetSector(const std::vector<Sector>& sectors) {
    if (sectors.empty()) throw std::out_of_range("Index was outside the bounds of the array.");
    std::vector<std::size_t> indexes(sectors.size());
    std::vector<float> weights(sectors.size());
    for (std::size_t i = 0; i < sectors.size(); ++i) {
        indexes[i] = i;
        weights[i] = sectors[i].Probability;
    }
    return sectors[MathUtility::SelectRandomValue(indexes, weights)];
}

void ShopConfig::Initialize(const ITagConfigProvider& provider) {
    auto before = provider.GetRequiredObjectByTag<ShopItems>("shop_before_purchase");
    auto shop = provider.GetRequiredObjectByTag<ShopItems>("shop");
    auto vipRewards =
        provider.GetRequiredObjectByTag<std::map<std::string, std::int32_t>>("vip_powerups_reward");
    for (const auto& [kind, count] : vipRewards) ConfigCheck::NonNegative("vip_powerups_reward." + kind, count);
    auto sectors = provider.GetRequiredObjectByTag<std::vector<Sector>>("purchase_successful_sectors");
    // The wheel picks a sector by weight: it needs one, and no weight or multiplier below 0.
    ConfigCheck::NotEmpty("purchase_successful_sectors", sectors);
    for (std::size_t i = 0; i < sectors.size(); ++i) {
        const std::string at = "purchase_successful_sectors[" + std::to_string(i) + "]";
        ConfigCheck::NonNegative(at + ".Multiplier", sectors[i].Multiplier);
        ConfigCheck::NonNegative(at + ".Probability", sectors[i].Probability);
    }
    auto moreChips = provider.GetRequiredObjectByTag<std::vector<ShopItemData>>("you_need_more_bingo_chips");
    auto promoting =
        provider.GetRequiredObjectByTag<std::map<std::string, ActionData>>("ios_promoting_purchases");
    auto moreKeys = provider.GetRequiredObjectByTag<std::vector<ShopItemData>>("you_need_more_keys");
    auto moreTime = provider.GetRequiredObjectByTag<std::vector<ShopItemData>>("you_need_more_extra_time");

    ShopBeforePurchase = std::move(before);
    Shop = std::move(shop);
    PowerupsVIPRewards = std::move(vipRewards);
    PurchaseSuccessfulSectors = std::move(sectors);
    YouNeedMoreBingoChips = std::move(moreChips);
    IOSPromotingPurchases = std::move(promoting);
    YouNeedMoreKeys = std::move(moreKeys);
    YouNeedMoreExtraTime = std::move(moreTime);
}
