/*
 * Reads tags through the tag provider into typed records; the optional getters answer nullopt when
 * the tag is not found. Durations go through ConfigCheck with 0 as the fallback. An offer takes
 * the longest path: its screens, its confirm popup and its lobby icon each pass Prepare, which
 * checks the bundle address, refuses what the mode does not allow and then sets the server read in
 * the constructor. One refused source rejects the whole offer.
 */
#include "monetization/OffersConfigurationProvider.h"

#include "core/config/ConfigChecks.h"
#include "core/config/Configuration.h"
#include "core/config/ITagConfigProvider.h"

OffersConfigurationProvider::OffersConfigurationProvider(const ITagConfigProvider& tagConfigProvider,
                                                         OffersMode applicationMode)
    : tagConfigProvider(tagConfigProvider), applicationMode(applicationMode) {
    server = ConfigCheck::AddressOr("games_server", tagConfigProvider.GetObjectByTag<std::string>("games_server"), "");
}

const std::string& OffersConfigurationProvider::Group() const {
    // The test is for a missing optional, not for empty text, so an empty group is remembered as
    // well and the tag is not read again.
    if (!group) group = tagConfigProvider.GetObjectByTag<std::string>("app_gr_" + Configuration::Instance().bundleIdentifier);
    return *group;
}

std::optional<RawLocationConfig> OffersConfigurationProvider::GetOdLc(const std::string& location) const {
    std::string tag = "lc_" + location;
    // Location "shop" with group "b" reads "lc_shop_b"; without a group it reads "lc_shop". An
    // absent group tag does not fall back to the plain one.
    if (!Group().empty()) tag += "_" + Group();
    RawLocationConfig config;
    if (!tagConfigProvider.TryGetObjectByTag(tag, config)) return std::nullopt;
    config.cooldown = ConfigCheck::DurationOr(tag + ".cooldown", config.cooldown, 0);
    return config;
}

std::optional<std::map<std::string, ConditionItem>> OffersConfigurationProvider::GetConditionsPool() const {
    std::map<std::string, ConditionItem> pool;
    if (!tagConfigProvider.TryGetObjectByTag("offers_conditions", pool)) return std::nullopt;
    return pool;
}

std::optional<PricePolicy> OffersConfigurationProvider::GetPricePolicy() const {
    PricePolicy policy;
    if (!tagConfigProvider.TryGetObjectByTag("price_policy", policy)) return std::nullopt;
    // Iterates by reference, so that the checked durations land in the policy that is returned.
    for (auto& [name, state] : policy) {
        const std::string at = "price_policy." + name + ".";
        state.Showtime = ConfigCheck::DurationOr<std::int64_t>(at + "Showtime", state.Showtime, 0);
        state.ConversionDelay = ConfigCheck::DurationOr<std::int64_t>(at + "ConversionDelay", state.ConversionDelay, 0);
        state.ExpirationDelay = ConfigCheck::DurationOr<std::int64_t>(at + "ExpirationDelay", state.ExpirationDelay, 0);
    }
    return policy;
}

std::optional<std::vector<std::string>> OffersConfigurationProvider::GetOffersPool() const {
    std::vector<std::string> pool;
    if (!tagConfigProvider.TryGetObjectByTag("od_oplconfig", pool)) return std::nullopt;
    return pool;
}

bool OffersConfigurationProvider::IsOfferAvailableForApplication(
    const std::optional<PrefabData>& prefabData) const {
    // A missing source passes in each mode, since there is nothing to load for it.
    if (!prefabData || applicationMode == OffersMode::Full) return true;
    return !prefabData->HasBundle();
}

bool OffersConfigurationProvider::Prepare(std::optional<PrefabData>& prefabData, const std::string& where) const {
    // A screen's bundle lies below the content server, or is a complete https address.
    if (prefabData)
        prefabData->assetBundleUrl = ConfigCheck::BundleOr(where + ".assetBundleUrl",
                                                         std::move(prefabData->assetBundleUrl), "");
    // Asked after the address check, so HasBundle judges the address that will be used and not the
    // raw one.
    if (!IsOfferAvailableForApplication(prefabData)) return false;
    if (prefabData) prefabData->SetServer(server);
    return true;
}

std::optional<OfferData> OffersConfigurationProvider::GetOfferData(const std::string& offerId) const {
    OfferData offer;
    const std::string tag = "itm_" + offerId;
    if (!tagConfigProvider.TryGetObjectByTag(tag, offer)) return std::nullopt;
    offer.time = ConfigCheck::DurationOr<std::int64_t>(tag + ".time", offer.time, 0);
    // A layout that is refused drops the offer even when its other layouts would pass.
    for (auto& [layout, screen] : offer.ui_data) {
        if (!Prepare(screen.prefabData, tag + ".ui_data." + layout + ".prefabData")) return std::nullopt;
    }
    if (offer.confirm_popup && !Prepare(offer.confirm_popup->prefabData, tag + ".confirm_popup.prefabData")) return std::nullopt;
    if (!Prepare(offer.lobby_icon, tag + ".lobby_icon")) return std::nullopt;
    return offer;
}
