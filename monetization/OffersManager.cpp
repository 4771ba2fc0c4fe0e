#include "monetization/OffersManager.h"

bool OffersManager::EnterToOfferLocation(ScenarioLocation /*location*/, const RewardDictionary* /*rewardContext*/) {
    return false;
}

bool OffersManager::EnterToOfferLocationInSeparateScene(ScenarioLocation /*location*/,
                                                        std::shared_ptr<IOfferContext> /*context*/,
                                                        const RewardDictionary* /*rewardContext*/) {
    return false;
}

bool OffersManager::CanShowOffer(ScenarioLocation /*location*/) const {
    return false;
}

void OffersManager::SetOffersConfig(::OffersConfig config) {
    offersConfig = std::move(config);
    Initialized.Invoke();
}

std::optional<DatabaseStatistic> OffersManager::CleanUp(std::int32_t, std::int32_t) {
    return std::nullopt;
}
