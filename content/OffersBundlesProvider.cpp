/*
 * Collects the bundles named by the offers configuration, merging uses of the same address into
 * one entry, and then marks which entries are required for a day and a layout. Merging only
 * widens: periods and layouts add up, and one unrestricted use removes the restriction for good.
 * UpdateBundles creates entries as required, so UpdateRequirements has to follow it before the
 * flags mean anything.
 */
#include "content/OffersBundlesProvider.h"

#include <algorithm>
#include <exception>

#include "core/Logger.h"

void OfferBundleData::AddLayout(const std::string& layout) {
    if (!SupportedLayouts) SupportedLayouts.emplace();
    if (std::find(SupportedLayouts->begin(), SupportedLayouts->end(), layout) == SupportedLayouts->end())
        SupportedLayouts->push_back(layout);
}

OffersSourceRef::OffersSourceRef(IOffersBundlesSource* source) : object(dynamic_cast<engine::Object*>(source)) {
    if (source && !object)
        Logger::LogError("The offers source of the bundle lists is not a world object: it is not kept",
                         LoggerGroups::OFFERS_PROVIDER);
}

// The cast back from the world object gives null when that object is gone or was never kept, so
// callers check the result each time.
IOffersBundlesSource* OffersSourceRef::Get() const {
    return dynamic_cast<IOffersBundlesSource*>(object.Get());
}

OffersBundlesProvider::OffersBundlesProvider(IOffersBundlesSource* offersManager) : offersManager(offersManager) {}

// The pointer leads into the vector and is valid only until the next entry is added or the list is
// rebuilt.
OfferBundleData* OffersBundlesProvider::Find(const std::string& url) {
    for (auto& entry : bundles)
        if (entry.Url() == url) return &entry;
    return nullptr;
}

void OffersBundlesProvider::UpdateBundles() {
    bundles.clear();
    IOffersBundlesSource* offers = offersManager.Get();
    if (!offers || !offers->OffersConfig()) return;
    // An exception ends the walk, but the entries collected up to then stay.
    try {
        for (const auto& [id, offer] : offers->OffersConfig()->Items) {
            if (offer.lobby_icon) TryAddOfferAssetBundle(*offer.lobby_icon, offer.conditions, {});
            // A screen offered in a single layout is treated as needed under any layout; layout
            // names matter only when there are at least two to choose from.
            bool severalLayouts = offer.ui_data.size() >= 2;
            for (const auto& [layout, screen] : offer.ui_data)
                if (screen.prefabData)
                    TryAddOfferAssetBundle(*screen.prefabData, offer.conditions, severalLayouts ? layout : std::string());
            if (offer.confirm_popup && offer.confirm_popup->prefabData)
                TryAddOfferAssetBundle(*offer.confirm_popup->prefabData, offer.conditions, {});
        }
    } catch (const std::exception& e) {
        Logger::LogError(std::string("FAILURE: GetAssetBundlesConfig error: ") + e.what(), LoggerGroups::OFFERS_PROVIDER);
    }
}

void OffersBundlesProvider::TryAddOfferAssetBundle(const PrefabData& data, const std::vector<ConditionItem>& conditions,
                                                   const std::string& layout) {
    if (data.assetBundleUrl.empty()) return;
    OfferBundleData* entry = Find(data.assetBundleUrl);
    if (!entry) {
        OfferBundleData made;
        const std::string& fileName = data.FileName().empty() ? data.assetBundleUrl : data.FileName();
        made.AssetBundleData = ::AssetBundleData(data.assetBundleUrl, fileName, data.crc, true, false);
        bundles.push_back(std::move(made));
        entry = &bundles.back();
    }
    if (!layout.empty()) {
        if (!entry->NeededUnderAnyLayout) entry->AddLayout(layout);
    } else {
        // The flag outlasts this call: without it, a later use with a named layout would start a
        // new list and narrow the entry again.
        entry->NeededUnderAnyLayout = true;
        entry->SupportedLayouts.reset();
    }
    UpdateConditions(*entry, conditions);
}

// Merges one offer's periods into the entry. Offers with 1201 to 1231 and 101 to 107 leave both
// periods; a further offer without any period clears them and sets NeededOnEveryDay. Conditions
// that carry no periods are ignored.
void OffersBundlesProvider::UpdateConditions(OfferBundleData& entry, const std::vector<ConditionItem>& conditions) {
    bool seasonal = false;
    for (const auto& condition : conditions) {
        if (!condition.time_periods) continue;
        // Set before the early exits below, so an offer with periods is not mistaken for an
        // everyday one.
        seasonal = true;
        if (entry.NeededOnEveryDay) continue;
        if (!entry.TimePeriods) {
            entry.TimePeriods = *condition.time_periods;
            continue;
        }
        for (const auto& period : *condition.time_periods)
            if (std::find(entry.TimePeriods->begin(), entry.TimePeriods->end(), period) == entry.TimePeriods->end())
                entry.TimePeriods->push_back(period);
    }
    if (!seasonal) {
        // This offer needs the bundle on every day, whatever the seasons of the others.
        entry.NeededOnEveryDay = true;
        entry.TimePeriods.reset();
    }
}

void OffersBundlesProvider::UpdateRequirements(std::int32_t timeNowMD) {
    IOffersBundlesSource* offers = offersManager.Get();
    std::optional<std::string> layout = offers ? offers->GetCurrentSmartOffersLayout() : std::nullopt;
    for (auto& entry : bundles) {
        bool required = !entry.TimePeriods;
        // Both ends count: on 1224 a period from 1201 to 1231 applies, and on 1231 it still does.
        // One matching period is enough.
        if (entry.TimePeriods)
            for (const auto& period : *entry.TimePeriods)
                if (period.start <= timeNowMD && timeNowMD <= period.end) required = true;
        // The layout can only take the requirement away. While the current layout is unknown, an
        // entry limited to certain layouts is not required.
        if (required && entry.HasSupportedLayouts() &&
            (!layout || std::find(entry.SupportedLayouts->begin(), entry.SupportedLayouts->end(), *layout) ==
                            entry.SupportedLayouts->end()))
            required = false;
        entry.SetRequired(required);
    }
}
