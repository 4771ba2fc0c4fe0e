/*
 * Reads the three required tags of the offers settings, passing the timeout through the time check
 * and both counts through the non-negative check.
 */
#include "core/config/OffersConfiguration.h"

#include "core/config/ConfigChecks.h"
#include "core/config/ITagConfigProvider.h"

void OffersConfiguration::Initialize(const ITagConfigProvider& provider) {
    const auto timeout = ConfigCheck::Time("sale_button_offer_check_timeout",
                                           provider.GetRequiredObjectByTag<float>("sale_button_offer_check_timeout"));
    const auto minItems = ConfigCheck::NonNegative(
        "database_min_items_to_clean_up", provider.GetRequiredObjectByTag<std::int32_t>("database_min_items_to_clean_up"));
    const auto maxItems = ConfigCheck::NonNegative(
        "database_max_items_after_clean_up",
        provider.GetRequiredObjectByTag<std::int32_t>("database_max_items_after_clean_up"));
    // Stored only after all reads and checks, so an exception from any of them leaves the three
    // fields unchanged.
    SaleButtonOfferCheckTimeout = timeout;
    DatabaseMinItemsToCleanup = minItems;
    DatabaseMaxItemsAfterCleanup = maxItems;
}
