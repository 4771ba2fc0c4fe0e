#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "content/AssetBundleData.h"
#include "content/IOffersBundlesSource.h"
#include "core/config/OfferData.h"

// One bundle of the offer screens, with the calendar periods and the screen layouts in which some
// offer needs it.
class OfferBundleData {
public:
    ::AssetBundleData AssetBundleData;
    // None: needed on every day.
    std::optional<std::vector<TimePeriod>> TimePeriods;
    // None or empty: needed under any layout.
    std::optional<std::vector<std::string>> SupportedLayouts;

    bool Required() const { return AssetBundleData.Required; }
    void SetRequired(bool value) { AssetBundleData.Required = value; }
    const std::string& Url() const { return AssetBundleData.Url; }
    bool HasSupportedLayouts() const { return SupportedLayouts && !SupportedLayouts->empty(); }
    void AddLayout(const std::string& layout);

    // Some use of the bundle needs it on every day, or under any layout: that use wins over the
    // periods and layouts of the others.
    bool NeededOnEveryDay = false;
    bool NeededUnderAnyLayout = false;
};

// Turns the offers configuration into one entry per offer bundle (lobby icons, screens, confirmation
// screens) and decides each day which of them are required now. Once the offers manager is gone it
// knows no offer bundles.
class OffersBundlesProvider {
public:
    explicit OffersBundlesProvider(IOffersBundlesSource* offersManager);

    // Rebuilds the entries from the offers configuration (none yet: no entries).
    void UpdateBundles();
    // Required for the month-day (month * 100 + day) and the current smart-offer layout.
    void UpdateRequirements(std::int32_t timeNowMD);

    // In the order the configuration names them.
    const std::vector<OfferBundleData>& Bundles() const { return bundles; }
    void SetBundles(std::vector<OfferBundleData> value) { bundles = std::move(value); }

private:
    void TryAddOfferAssetBundle(const PrefabData& data, const std::vector<ConditionItem>& conditions,
                                const std::string& layout);
    static void UpdateConditions(OfferBundleData& entry, const std::vector<ConditionItem>& conditions);
    OfferBundleData* Find(const std::string& url);

    OffersSourceRef offersManager;
    std::vector<OfferBundleData> bundles;
};
