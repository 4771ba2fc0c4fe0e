/*
 * Loads the shop layouts and the offers that go with them from tagged configuration, and answers
 * two questions about the result: the flat list of a layout's items and a weighted pick of a wheel
 * sector. Initialize reads each tag into a local, passes the bundle addresses, counts and weights
 * through ConfigCheck, and assigns the members only after the last read. An exception on the way
 * therefore leaves the previous configuration whole. Readers need Initialize to have finished
 * first, since until then the lists are empty and GetSector throws.
 */
#include "core/config/ShopConfig.h"

#include <initializer_list>
#include <stdexcept>
#include <string>
#include <utility>

#include "core/config/ConfigChecks.h"
#include "core/config/ITagConfigProvider.h"
#include "core/MathUtility.h"

const std::vector<ShopItemData>& ShopItems::All() const {
    if (!all) {
        // Filled aside and stored only when complete, so an exception while copying leaves the
        // cache unset and the next call starts over.
        std::vector<ShopItemData> list;
        for (const auto* tab :
             {&coins, &bingos, &powerups, &daubHints, &autoDaubs, &keys, &extraTime, &subscriptions})
            list.insert(list.end(), tab->begin(), tab->end());
        // The entries are copies, so the tab lists have to be final before the first call; later
        // changes to them don't appear here.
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
    // The draw is over positions rather than sectors, so the result refers to the caller's own
    // element and lives only as long as that vector. With weights 1 and 3, position 1 comes up
    // three times in four.
    return sectors[MathUtility::SelectRandomValue(indexes, weights)];
}

namespace {

// An item's screen from a content bundle names the bundle below the content server (or whole, https).
void CheckBundles(const std::string& where, std::vector<ShopItemData>& items) {
    for (std::size_t i = 0; i < items.size(); ++i) {
        std::optional<PrefabData>& prefab = items[i].uiData.prefabData;
        if (!prefab) continue;
        // The path tells a config editor which entry is meant, such as
        // "shop.coins[0].uiData.prefabData.assetBundleUrl". The address is moved out and the
        // answer stored back, with the empty string as the fallback.
        prefab->assetBundleUrl = ConfigCheck::BundleOr(where + "[" + std::to_string(i) + "].uiData.prefabData.assetBundleUrl",
                                                     std::move(prefab->assetBundleUrl), "");
    }
}

void CheckBundles(const std::string& where, ShopItems& shop) {
    // The pairs hold pointers, so corrections land in the shop itself and not in a copy. A new tab
    // has to be added here as well as in All().
    for (auto [tab, items] : std::initializer_list<std::pair<const char*, std::vector<ShopItemData>*>>{
             {"coins", &shop.coins},
             {"bingos", &shop.bingos},
             {"powerups", &shop.powerups},
             {"daubHints", &shop.daubHints},
             {"autoDaubs", &shop.autoDaubs},
             {"keys", &shop.keys},
             {"extraTime", &shop.extraTime},
             {"subscriptions", &shop.subscriptions}})
        CheckBundles(where + "." + tab, *items);
}

}  // namespace

void ShopConfig::Initialize(const ITagConfigProvider& provider) {
    auto before = provider.GetRequiredObjectByTag<ShopItems>("shop_before_purchase");
    CheckBundles("shop_before_purchase", before);
    auto shop = provider.GetRequiredObjectByTag<ShopItems>("shop");
    CheckBundles("shop", shop);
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
    CheckBundles("you_need_more_bingo_chips", moreChips);
    auto promoting =
        provider.GetRequiredObjectByTag<std::map<std::string, ActionData>>("ios_promoting_purchases");
    auto moreKeys = provider.GetRequiredObjectByTag<std::vector<ShopItemData>>("you_need_more_keys");
    CheckBundles("you_need_more_keys", moreKeys);
    auto moreTime = provider.GetRequiredObjectByTag<std::vector<ShopItemData>>("you_need_more_extra_time");
    CheckBundles("you_need_more_extra_time", moreTime);

    // Nothing has called All() on the new layouts, so their caches arrive unset and replace the
    // old ones; references obtained from All() earlier end here.
    ShopBeforePurchase = std::move(before);
    Shop = std::move(shop);
    PowerupsVIPRewards = std::move(vipRewards);
    PurchaseSuccessfulSectors = std::move(sectors);
    YouNeedMoreBingoChips = std::move(moreChips);
    IOSPromotingPurchases = std::move(promoting);
    YouNeedMoreKeys = std::move(moreKeys);
    YouNeedMoreExtraTime = std::move(moreTime);
}
