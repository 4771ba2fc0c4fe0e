#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/JSONDataSerializer.h"
#include "core/config/ScenarioLocation.h"

// The source of an offer screen's template or icon: a bundle address (empty for a template built
// into the application) and the template's name.
class PrefabData {
public:
    std::string assetBundleUrl;
    std::string prefabName;
    std::uint32_t crc = 0;

    // Puts the content server in front of a non-empty address; the address as written stays the
    // cache file name.
    void SetServer(const std::string& server);
    const std::string& FileName() const { return fileName; }
    bool HasBundle() const { return !assetBundleUrl.empty(); }

    // The same bundle address, or no address on either side and the same template name.
    friend bool operator==(const PrefabData& a, const PrefabData& b) {
        if (!a.assetBundleUrl.empty() || !b.assetBundleUrl.empty())
            return a.assetBundleUrl == b.assetBundleUrl;
        return a.prefabName == b.prefabName;
    }
    // Combines the address, the name and the checksum.
    std::size_t GetHashCode() const;

private:
    std::string fileName;
};
BINGO_JSON_RECORD(PrefabData, assetBundleUrl, prefabName, crc)

// The countdown of a time-limited offer's screen; the ids name elements of the screen.
struct TimerData {
    bool supportTray = false;
    bool fullFormat = false;
    std::string timeLabelId;
    std::string ordinaryBlockId;
    std::string clockBlockId;
    std::string clockBlockTimeIsUpId;
    std::string clockTextId;
};
BINGO_JSON_RECORD(TimerData, supportTray, fullFormat, timeLabelId, ordinaryBlockId, clockBlockId,
                  clockBlockTimeIsUpId, clockTextId)

// One action of an offer layout: its kind and its parameters (a JSON object; null for none).
struct ActionData {
    Json context;
    std::string name;

    // Writes every entry of the product's context into this context, replacing entries of the same
    // key; without a context of its own the action takes the product's. Callers merge into a copy,
    // so the loaded configuration keeps its own values.
    void MergeContext(const Json& productContext);
};
BINGO_JSON_RECORD(ActionData, context, name)

// One offer screen.
struct OfferUIData {
    std::optional<TimerData> timerData;
    std::vector<ActionData> actionsData;
    // Absent for screens without a view.
    std::optional<PrefabData> prefabData;
    std::string hideAnimationName = "Hide Fall";
    std::string showAnimationName = "Show Fall";
};
BINGO_JSON_RECORD(OfferUIData, timerData, actionsData, prefabData, hideAnimationName, showAnimationName)

// One product of an offer or a price state.
struct OfferProduct {
    std::string State;
    std::string Layout;
    bool IsSmartOffer = false;
    // The store product id; its last "_"-separated piece is the price tier.
    std::string Price;
    std::string OldPrice;
    // Settings merged into the context of the actions built for the product (null for none).
    Json Context;
};
BINGO_JSON_RECORD(OfferProduct, State, Layout, IsSmartOffer, Price, OldPrice, Context)

// Month * 100 + day, both ends included.
struct TimePeriod {
    std::int32_t start = 0;
    std::int32_t end = 0;
    friend bool operator==(const TimePeriod&, const TimePeriod&) = default;
};
BINGO_JSON_RECORD(TimePeriod, start, end)

// A condition over the offers history: the first row's "result" of query compared with value.
struct ConditionItem {
    std::string query;
    std::string op;
    std::int32_t value = 0;
    // Absent means always.
    std::optional<std::vector<TimePeriod>> time_periods;
};
BINGO_JSON_RECORD(ConditionItem, query, op, value, time_periods)

struct AdProviderAndPlacementData {
    std::string provider;
    std::string placement;
    std::string placement_light;
    std::string tag;
};
BINGO_JSON_RECORD(AdProviderAndPlacementData, provider, placement, placement_light, tag)

// The ad an ad offer shows: providers tried in order, "Interstitial" or "RewardedVideo".
struct AdData {
    std::vector<AdProviderAndPlacementData> adProviders;
    std::string adType;
};
BINGO_JSON_RECORD(AdData, adProviders, adType)

// One offer (tag "itm_" followed by its id).
struct OfferData {
    // Above 0 makes the offer time-limited with this many seconds.
    std::int64_t time = 0;
    // "*" or empty for every device locale.
    std::string locale = "*";
    // Empty makes a monetization offer a smart offer.
    std::vector<OfferProduct> products;
    std::vector<ConditionItem> conditions;
    std::vector<std::string> conditions_aliases;
    std::optional<AdData> ad_data;
    // The offer's screens by layout key, in configuration order; the first is the default.
    std::vector<std::pair<std::string, OfferUIData>> ui_data;
    bool purchase_successful_popup = false;
    std::optional<OfferUIData> confirm_popup;
    std::optional<PrefabData> lobby_icon;

    bool IsOfferPriceStatic() const { return !products.empty(); }
};

void to_json(Json& json, const OfferData& offer);
void from_json(const Json& json, OfferData& offer);

// The kinds of offers a scenario draws, in its order.
enum class OfferCategory : std::int32_t { monetization = 0, ad = 1, social = 2 };
BINGO_JSON_ENUM(OfferCategory, monetization, ad, social)

// One location's offers: its scenarios (only the first entry is used), the offer groups of each
// category (group name -> sequences of offer ids) and the cooldown between two displays. The
// configuration's order is kept everywhere.
struct RawLocationConfig {
    std::vector<std::pair<std::string, std::vector<std::vector<OfferCategory>>>> scenarios;
    std::vector<std::pair<OfferCategory, std::vector<std::pair<std::string, std::vector<std::vector<std::string>>>>>>
        offersCategories;
    // Seconds; 0 for none.
    std::int32_t cooldown = 0;

    // The groups of a category; null when the configuration names none.
    const std::vector<std::pair<std::string, std::vector<std::vector<std::string>>>>* FindCategory(
        OfferCategory category) const;
};

void to_json(Json& json, const RawLocationConfig& config);
void from_json(const Json& json, RawLocationConfig& config);

// Every usable offer by id, in the order of the offers pool.
struct OffersConfig {
    std::vector<std::pair<std::string, OfferData>> Items;

    const OfferData* Find(const std::string& id) const;
};

struct ScenariosConfig {
    std::map<ScenarioLocation, RawLocationConfig> entryPoints;
};

// One state of the smart-offer price policy.
struct PriceState {
    std::int64_t Showtime = 0;
    std::int64_t ConversionDelay = 0;
    std::int64_t ExpirationDelay = 0;
    std::string Layout;
    std::string LevelDown;
    std::vector<OfferProduct> Products;
    // Bought product id -> the next state.
    std::map<std::string, std::string> LevelUp;
};
BINGO_JSON_RECORD(PriceState, Showtime, ConversionDelay, ExpirationDelay, Layout, LevelDown, Products, LevelUp)

using PricePolicy = std::map<std::string, PriceState>;

// Records of the configuration format that no operation of the game reads.
struct CooldownGroupData {
    std::int32_t cooldown = 0;
    std::vector<std::string> group_offers;
    std::string sql_condition;
};
BINGO_JSON_RECORD(CooldownGroupData, cooldown, group_offers, sql_condition)

struct CooldownGroups {
    std::map<std::string, ConditionItem> items;
};
BINGO_JSON_RECORD(CooldownGroups, items)

struct TiersConfig {
    std::map<std::string, std::int32_t> items;
};
BINGO_JSON_RECORD(TiersConfig, items)
