#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/ApplicationModes.h"
#include "core/config/OfferData.h"
#include "core/config/ScenarioLocation.h"
#include "monetization/IAdProvider.h"
#include "monetization/OfferItem.h"
#include "monetization/OffersConfigurationProvider.h"

class Database;
class ITimeProvider;
class Player;
class SmartOfferState;
namespace Purchases {
class IPaymentManager;
}

// Asked whether an offer may join a queue (the offers manager: screens ready, an ad that can show).
class IOffersChecker {
public:
    virtual ~IOffersChecker() = default;
    virtual bool IsOfferValidToShow(const OfferItem& offer) = 0;
};

using OffersQueue = std::deque<OfferItem>;

// One queue being built.
struct ScenarioLocationConfig {
    bool ProcessingError = false;
    std::vector<OfferCategory> Scenario;
    ::OffersQueue OffersQueue;
};

// Where the smart-offer price state stands at a moment.
enum class ProductStates : std::int32_t { NotInitialized = 0, Valid = 1, Delayed = 2, Expired = 3, Error = 4 };

// Decides which offers a location shows, in which order: the location's cooldown, one scenario drawn
// at random, for each of its categories one group and one sequence whose offers pass their
// conditions (SQL over the history in mode Full, fixed rules in Light) and that the manager finds
// ready. It also records displays and runs the smart-offer price states. Its configuration is read
// once, at construction; a new configuration makes a new provider. Failures are logged under
// "OFFERS_PROVIDER", reported, and end in a safe answer (no queue, false, no products).
class OffersProvider {
public:
    static constexpr const char* FIRST_PRODUCT_STATE_ID = "welcome";
    static constexpr std::int64_t DEBUG_DELAY = 10;
    static constexpr std::int64_t LOUD_SUBSCRIPTION_OFFER_COOLDOWN = 3600;
    static constexpr std::int64_t SILENT_SUBSCRIPTION_OFFER_COOLDOWN = 900;
    // The preference key of a location's last display is this followed by the location's name.
    static constexpr const char* LAST_TIME_LOCATION_SHOWN_KEY = "last_time_location_shown_";

    // Every collaborator but the configuration may be null. The smart-offer state is the player's
    // (its Changed event saves it); without one the provider keeps its own.
    OffersProvider(std::shared_ptr<OffersConfigurationProvider> configProvider, Database* database,
                   std::string locale, IOffersChecker* offersChecker, ITimeProvider* timeProvider,
                   std::shared_ptr<SmartOfferState> smartOfferState, OffersMode applicationMode,
                   Purchases::IPaymentManager* paymentManager, Player* player);

    ::OffersConfig OffersConfig;
    std::optional<PricePolicy> PricePolicyConfig;

    // The location's queue; none without configuration, during its cooldown, or after a failure.
    std::optional<OffersQueue> GetLocationScenario(ScenarioLocation location);
    // Records one display: the cooldown stamp, the subscription times (Light), the smart-offer
    // state and the history row (Full). product may be null.
    void OnOfferDisplay(const OfferItem& offerItem, ScenarioLocation locationID, const OfferProduct* product,
                        std::int64_t gameBalance, std::int32_t userAction, std::int32_t converted);
    // Provider name -> its placements in first-seen order; none without offers.
    std::optional<std::map<std::string, std::vector<PlacementData>>> GetAdPlacementsByProviders();
    // placement in Full, placement_light in Light; any other mode is an argument error.
    std::string GetPlacementByData(const AdProviderAndPlacementData& entry) const;
    void MarkSubscription(std::int32_t state);

    // ----- smart-offer price states -----
    ProductStates GetCurrentProductState();
    void ActualizeDynamicPricingData();
    void InitializeMonetizationOffer(OfferItem& item);
    std::vector<OfferProduct> GetCurrentActiveProducts();
    void UpdateOfferProductState(const OfferProduct& product, std::int32_t converted);
    std::optional<std::string> GetProductStateLayout();
    std::int64_t GetProductStateExpiration() const;
    std::optional<std::string> GetCurrentSmartOffersLayout() const;
    void ForceShortDelayMode();

    const ScenariosConfig& EntryPointsConfig() const { return entryPointsConfig; }
    const std::shared_ptr<::SmartOfferState>& SmartOfferState() const { return smartOfferState; }
    bool IsInShortDelayMode() const { return isInShortDelayMode; }

private:
    void ReadConfiguration();
    void FillFromCategory(const RawLocationConfig& config, OfferCategory category, ScenarioLocationConfig& queue);
    bool IsGroupAllowed(OfferCategory category, const std::vector<std::vector<std::string>>& sequences);
    bool AddSequence(const std::string& group, OfferCategory category, const std::vector<std::string>& sequence,
                     ScenarioLocationConfig& queue);
    bool IsQueriesConditionMet(const OfferData* data, OfferCategory category);
    bool IsSubscriptionOffer(const OfferData& data) const;
    bool SubscriptionCooldownPasses(const OfferData& data) const;
    static bool AliasesContain(const OfferData& data, const char* text);
    std::int64_t Now() const;
    std::int64_t Delay(std::int64_t configured) const { return isInShortDelayMode ? DEBUG_DELAY : configured; }
    // Throws when the policy has no such state.
    const PriceState& StateOf(const std::string& id) const;
    PriceState& MutableStateOf(const std::string& id);
    void EnterState(const std::string& id);

    Database* database;
    std::string locale;
    IOffersChecker* offersChecker;
    ScenariosConfig entryPointsConfig;
    std::vector<std::string> offerIDsPool;
    std::map<std::string, ConditionItem> conditionsPool;
    std::shared_ptr<OffersConfigurationProvider> configProvider;
    bool isInShortDelayMode = false;
    ITimeProvider* timeProvider;
    std::shared_ptr<::SmartOfferState> smartOfferState;
    OffersMode applicationMode;
    Purchases::IPaymentManager* paymentManager;
    Player* player;
    std::int64_t lastLoudSubscriptionOfferTime = -LOUD_SUBSCRIPTION_OFFER_COOLDOWN;
    std::int64_t lastSilentSubscriptionOfferTime = -SILENT_SUBSCRIPTION_OFFER_COOLDOWN;
    // The local date and time of the queue being built.
    std::int32_t timeNowMD = 0;
};
