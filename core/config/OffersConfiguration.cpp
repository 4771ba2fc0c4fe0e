#include "core/config/OffersConfiguration.h"

#include "core/config/ITagConfigProvider.h"

void OffersConfiguration::Initialize(const ITagConfigProvider& provider) {
    const auto timeout = provider.GetRequiredObjectByTag<float>("sale_button_offer_check_timeout");
    const auto minItems = provider.GetRequiredObjectByTag<std::int32_t>("database_min_items_to_clean_up");
    const auto maxItems = provider.GetRequiredObjectByTag<std::int32_t>("database_max_items_after_clean_up");
    SaleButtonOfferCheckTimeout = timeout;
    DatabaseMinItemsToCleanup = minItems;
    DatabaseMaxItemsAfterCleanup = maxItems;
}
