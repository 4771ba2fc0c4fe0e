/*
 * Tries a candidate configuration by building from it the objects the game reads, and turns any
 * exception on the way into a false result with a message. CheckOffers reports its findings by
 * throwing, so a direct caller has to catch them, while CheckTagConfig does so itself.
 */
#include "core/startup/BingoTagConfigChecker.h"

#include <cstdint>
#include <exception>
#include <stdexcept>

#include "core/config/BingoConfig.h"
#include "core/config/Configuration.h"
#include "core/config/GameFlow.h"
#include "core/config/LocalTagConfigProvider.h"
#include "core/Logger.h"
#include "engine/runtime/TextLimits.h"
#include "monetization/OffersConfigurationProvider.h"
#include "monetization/OffersManager.h"

// The order is part of the contract: CheckTagConfig reads the entries by index, each as a
// different type, first the classic rooms, then the exotic ones, then a whole number.
std::vector<std::string> BingoTagConfigChecker::RequiredStartUpTags() {
    return {"games_" + Configuration::Instance().bundleIdentifier, "games_exotic_bingo",
            "privacy_policy_version"};
}

bool BingoTagConfigChecker::CheckTagConfig(const std::string& text, Json& object, std::string& error) {
    try {
        LocalTagConfigProvider provider(text);
        // Built only to see whether the configuration can be read; it is dropped when the block
        // ends.
        BingoConfig config;
        config.Initialize(provider);
        // Read later by the room catalogue and the consent check, which have no fallback: a
        // configuration without them would be cached into a failure at every later start.
        std::vector<std::string> required = RequiredStartUpTags();
        provider.GetRequiredObjectByTag<std::vector<std::shared_ptr<Game>>>(required[0]);
        provider.GetRequiredObjectByTag<std::vector<std::shared_ptr<ExoticGame>>>(required[1]);
        provider.GetRequiredObjectByTag<std::int32_t>(required[2]);
        CheckOffers(provider);
        error.clear();
        // Handed out only after the last check has passed; on failure the caller gets a null
        // object and a filled error.
        object = provider.Tags();
        return true;
    } catch (const std::exception& e) {
        error = e.what();
    } catch (...) {
        // An exception outside std::exception carries no message to pass on, so a fixed text
        // stands in.
        error = "unknown failure";
    }
    object = nullptr;
    Logger::LogError("Failed to read config: " + error, LoggerGroups::UNGROUPED);
    return false;
}

void BingoTagConfigChecker::CheckOffers(const LocalTagConfigProvider& localTagConfigProvider) {
    OffersConfigurationProvider offers(localTagConfigProvider, OffersMode::Full);
    auto pool = offers.GetOffersPool();
    if (!pool) throw TagNotFoundException("od_oplconfig");
    // A screen passes if it has no prefab data, if its prefab comes from a bundle, or if the
    // offers manager knows the name as a local popup.
    auto checkScreen = [](const OfferUIData& screen) {
        if (screen.prefabData && !screen.prefabData->HasBundle() && !OffersManager::HasLocalPopup(screen.prefabData->prefabName))
            throw std::runtime_error("Unknown local popup " + engine::Excerpt(screen.prefabData->prefabName));
    };
    for (const std::string& offerId : *pool) {
        auto offer = offers.GetOfferData(offerId);
        if (!offer) throw TagNotFoundException("itm_" + offerId);
        // The check looks the names up whatever the offers mode: a configuration is the same in every mode.
        for (const auto& [layout, screen] : offer->ui_data) checkScreen(screen);
        if (offer->confirm_popup) checkScreen(*offer->confirm_popup);
    }
}
