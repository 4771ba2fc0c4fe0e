#include "monetization/OffersConfigurationProvider.h"

#include "core/config/Configuration.h"
#include "core/config/ITagConfigProvider.h"

OffersConfigurationProvider::OffersConfigurationProvider(const ITagConfigProvider& tagConfigProvider,
                                                         OffersMode applicationMode)
    : tagConfigProvider(tagConfigProvider), applicationMode(applicationMode) {
    server = tagConfigProvider.GetObjectByTag<std::string>("games_server");
}

const std::string& OffersConfigurationProvider::Group() const {
    if (!group) group = tagConfigProvider.GetObjectByTag<std::string>("app_gr_" + Configuration::Instance().bundleIdentifier);
    return *group;
}

std::optional<RawLocationConfig> OffersConfigurationProvider::GetOdLc(const std::string& location) const {
    std::string tag = "lc_" + location;
    if (!Group().empty()) tag += "_" + Group();
    RawLocationConfig config;
    if (!tagConfigProvider.TryGetObjectByTag(tag, config)) return std::nullopt;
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
    return policy;
}

std::optional<std::vector<std::string>> OffersConfigurationProvider::GetOffersPool() const {
    std::vector<std::string> pool;
    if (!tagConfigProvider.TryGetObjectByTag("od_oplconfig", pool)) return std::nullopt;
    return pool;
}

bool OffersConfigurationProvider::IsOfferAvailableForApplication(
    const std::optional<PrefabData>& prefabData) const {
    if (!prefabData || applicationMode == OffersMode::Full) return true;
    return !prefabData->HasBundle();
}

bool OffersConfigurationProvider::Prepare(std::optional<PrefabData>& prefabData) const {
    if (!IsOfferAvailableForApplication(prefabData)) return false;
    if (prefabData) prefabData->SetServer(server);
    return true;
}

std::optional<OfferData> OffersConfigurationProvider::GetOfferData(const std::string& offerId) const {
    OfferData offer;
    if (!tagConfigProvider.TryGetObjectByTag("itm_" + offerId, offer)) return std::nullopt;
    for (auto& [layout, screen] : offer.ui_data) {
        if (!Prepare(screen.prefabData)) return std::nullopt;
    }
    if (offer.confirm_popup && !Prepare(offer.confirm_popup->prefabData)) return std::nullopt;
    if (!Prepare(offer.lobby_icon)) return std::nullopt;
    return offer;
}
