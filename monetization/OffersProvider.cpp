/*
 * Turns the configured offers into a queue for one location, and keeps the timers that decide when
 * offers may come back. Construction loads offers, conditions and price policy into members that
 * the other methods read. GetLocationScenario then checks the cooldown, draws a scenario, brings
 * the price state up to date and passes each category through the group, sequence and offer
 * checks. OnOfferDisplay closes the loop: it writes the cooldown stamp, subscription times, price
 * state and history that later queues are judged by. The price state lives in the shared
 * smartOfferState, and the methods that change it finish with OnChanged.
 */
#include "monetization/OffersProvider.h"

#include <algorithm>
#include <exception>
#include <set>
#include <stdexcept>

#include "analytics/Analytic.h"
#include "backend/ITimeProvider.h"
#include "core/Logger.h"
#include "core/MathUtility.h"
#include "core/Persistence.h"
#include "core/config/ITagConfigProvider.h"
#include "engine/runtime/TextLimits.h"
#include "monetization/Database.h"
#include "monetization/IPaymentManager.h"
#include "player/Player.h"
#include "player/SmartOfferState.h"

namespace {

// The handlers below catch std::exception, so a rule broken in the configuration takes the same
// path as an exception from a library or collaborator.
class OffersError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Logs "<logText><message>" under OFFERS_PROVIDER and reports "<errorName><suffix>".
void Fail(const std::string& errorName, const std::string& logText, const std::exception& e,
          const std::string& suffix = {}) {
    std::string message = engine::Excerpt(e.what(), 200);
    Logger::LogError(logText + message, LoggerGroups::OFFERS_PROVIDER);
    // std::current_exception() is non-null only while a handler is running, so Fail must be called
    // from inside a catch block or the report loses its exception.
    Analytic::SendError(errorName + suffix, std::current_exception());
}

// Gives the sequence one readable name: {"a", "b"} becomes "a + b", a single id stays as it is,
// and an empty sequence gives an empty string.
std::string JoinSequence(const std::vector<std::string>& sequence) {
    std::string name;
    for (std::size_t i = 0; i < sequence.size(); ++i) {
        if (i) name += " + ";
        name += sequence[i];
    }
    return name;
}

}  // namespace

OffersProvider::OffersProvider(std::shared_ptr<OffersConfigurationProvider> configProvider, Database* database,
                               std::string locale, IOffersChecker* offersChecker, ITimeProvider* timeProvider,
                               std::shared_ptr<::SmartOfferState> smartOfferState, OffersMode applicationMode,
                               Purchases::IPaymentManager* paymentManager, Player* player)
    : database(database),
      locale(std::move(locale)),
      offersChecker(offersChecker),
      configProvider(std::move(configProvider)),
      timeProvider(timeProvider),
      smartOfferState(smartOfferState ? std::move(smartOfferState) : std::make_shared<::SmartOfferState>()),
      applicationMode(applicationMode),
      paymentManager(paymentManager),
      player(player) {
    // Runs last because it needs configProvider and applicationMode, which the initializer list
    // has set by now.
    ReadConfiguration();
}

std::int64_t OffersProvider::Now() const { return timeProvider ? timeProvider->GetUtcTime() : 0; }

// ----- reading the configuration -----

void OffersProvider::ReadConfiguration() {
    // Without a provider all the pools stay empty, so no location has an entry and
    // GetLocationScenario returns none.
    if (!configProvider) return;
    try {
        // A location without configuration gets no entry at all; GetLocationScenario and
        // OnOfferDisplay rely on that absence rather than on an empty config.
        for (ScenarioLocation location : AllScenarioLocations)
            if (auto config = configProvider->GetOdLc(ToString(location)))
                entryPointsConfig.entryPoints[location] = std::move(*config);

        // The conditions pool has its own handler so that a bad pool does not stop the offers from
        // loading. An absent pool is accepted without a report.
        try {
            if (auto pool = configProvider->GetConditionsPool()) conditionsPool = std::move(*pool);
        } catch (const std::exception& e) {
            conditionsPool.clear();
            Fail("offers_error_InitConditionsPool - Invalid Conditions Pool ",
                 "FAILURE InitConditionsPool error -  Invalid Conditions Pool: ", e, engine::Excerpt(e.what()));
        }

        try {
            auto pool = configProvider->GetOffersPool();
            // Unlike the conditions pool, a missing offers pool is an error. It is thrown here to
            // share the handler below, after which the loop runs over an empty list and the price
            // policy is still read.
            if (!pool) throw TagNotFoundException("od_oplconfig");
            offerIDsPool = std::move(*pool);
        } catch (const std::exception& e) {
            offerIDsPool.clear();
            Fail("offers_error_InitProdOffers - Invalid Offers Pool", "FAILURE InitProdOffers error - - Invalid Offers Pool: ",
                 e, engine::Excerpt(e.what()));
        }

        std::set<std::string> seen;
        for (const std::string& id : offerIDsPool) {
            // A repeated id ends the whole load through the outer handler. With the pool {a, b, a,
            // c}, a and b stay loaded, while c and the price policy are not read.
            if (!seen.insert(id).second) throw OffersError("duplicate offer id " + engine::Excerpt(id));
            std::optional<OfferData> data = configProvider->GetOfferData(id);
            if (!data) {
                // An id without data is reported in Full only; in the other modes it is skipped
                // without a message. Either way the remaining ids are still loaded.
                if (applicationMode == OffersMode::Full) {
                    Logger::LogError("FAILURE InitOffersConfig  - Invalid Offer ID " + engine::Excerpt(id),
                                     LoggerGroups::OFFERS_PROVIDER);
                    Analytic::SendError("offers_error_InitOffersConfig - Invalid Offer ID " + engine::Excerpt(id),
                                        nullptr);
                }
                continue;
            }
            if (applicationMode == OffersMode::Full) {
                // Aliases are resolved into a copy, which replaces the offer's conditions only
                // once all of them are found. An unknown alias therefore leaves the offer with its
                // own conditions and never with a partly merged list.
                std::vector<ConditionItem> merged = data->conditions;
                try {
                    for (const std::string& alias : data->conditions_aliases) {
                        auto found = conditionsPool.find(alias);
                        if (found == conditionsPool.end())
                            throw OffersError("no condition " + engine::Excerpt(alias) + " for offer " +
                                              engine::Excerpt(id));
                        merged.push_back(found->second);
                    }
                    data->conditions = std::move(merged);
                } catch (const std::exception& e) {
                    Fail("offers_error_SetOfferConditions", "FAILURE: SetOfferConditions error: ", e,
                         engine::Excerpt(e.what()));
                }
            }
            // Items keep the order of the pool, which later sets the first-seen order of the ad
            // placements.
            OffersConfig.Items.emplace_back(id, std::move(*data));
        }

        // Read last, so an exception earlier in the outer block leaves PricePolicyConfig empty.
        // The price state methods take that as smart pricing being off.
        PricePolicyConfig = configProvider->GetPricePolicy();
    } catch (const std::exception& e) {
        Fail("offers_error_InitOffersConfig", "FAILURE InitOffersConfig error: ", e, engine::Excerpt(e.what()));
    }
}

// ----- building a location's queue -----

std::optional<OffersQueue> OffersProvider::GetLocationScenario(ScenarioLocation location) {
    // Builds a fresh queue on each call and stores no display time; the cooldown starts only when
    // OnOfferDisplay is called. A scenario that runs without error but finds no fitting offer
    // gives an empty queue, which is different from none.
    auto found = entryPointsConfig.entryPoints.find(location);
    if (found == entryPointsConfig.entryPoints.end()) return std::nullopt;
    const RawLocationConfig& config = found->second;

    std::int64_t now = Now();
    if (config.cooldown > 0) {
        std::int64_t shown = PersistenceManager::GetLong(LAST_TIME_LOCATION_SHOWN_KEY + ToString(location), 0);
        // With a cooldown of 300 and a last display at 1000, time 1299 gives 299 and returns none,
        // while time 1300 gives 300 and goes on.
        if (now - shown < config.cooldown) return std::nullopt;
    }

    ScenarioLocationConfig result;
    try {
        if (config.scenarios.empty()) return std::nullopt;
        // Only the first configured entry is used, and one of its category lists is drawn at
        // random. Having no entries is a quiet "none", but an entry without category lists is
        // reported as an error.
        const auto& scenarios = config.scenarios.front().second;
        if (scenarios.empty()) throw OffersError("the scenario has no category list");
        result.Scenario = MathUtility::SelectRandomValue(scenarios);
    } catch (const std::exception& e) {
        Fail("offers_error_ParseScenarios", "FAILURE: ParseScenarios error: ", e);
        return std::nullopt;
    }

    // Must be set before the categories are filled, because the condition queries in
    // IsQueriesConditionMet receive it.
    timeNowMD = timeProvider ? timeProvider->GetTimeMD() : 0;
    // Moves an expired or unset price state on before the loop, so that the Delayed check in
    // IsGroupAllowed and the products given to each offer see the current state.
    ActualizeDynamicPricingData();
    for (OfferCategory category : result.Scenario) {
        FillFromCategory(config, category, result);
        // One failing category drops the whole queue, including offers already collected from
        // earlier categories.
        if (result.ProcessingError) break;
    }
    if (result.ProcessingError) return std::nullopt;
    // The queue is a member of a local object, which the language does not move by itself; without
    // std::move the whole deque would be copied.
    return std::move(result.OffersQueue);
}

// Goes through the category's groups in configured order and appends to the queue shared by the
// whole scenario. Errors are passed back through ProcessingError, not thrown.
void OffersProvider::FillFromCategory(const RawLocationConfig& config, OfferCategory category,
                                      ScenarioLocationConfig& queue) {
    const auto* groups = config.FindCategory(category);
    if (!groups) {
        queue.ProcessingError = true;
        Logger::LogError("FAILURE: ParseOfferCategory error: no groups of category " +
                             std::to_string(static_cast<int>(category)),
                         LoggerGroups::OFFERS_PROVIDER);
        Analytic::SendError("offers_error_ParseOfferCategory", nullptr);
        return;
    }
    for (const auto& [group, sequences] : *groups) {
        // A group name may occur under several categories; one that an earlier category has
        // already queued is skipped, whatever its letter case.
        bool queued = std::any_of(queue.OffersQueue.begin(), queue.OffersQueue.end(), [&](const OfferItem& item) {
            return JsonIO::EqualsIgnoreCase(item.Category, group);
        });
        if (queued) continue;
        if (!IsGroupAllowed(category, sequences)) continue;
        try {
            // Holds the indices of the sequences not tried yet, so sequences are drawn at random
            // without repeats. With three sequences left is {0, 1, 2}; a pick of 1 tries sequence
            // 1 and leaves {0, 2}, where a second pick of 1 tries sequence 2. The loop ends when a
            // sequence adds an offer or none is left.
            std::vector<std::size_t> left(sequences.size());
            for (std::size_t i = 0; i < left.size(); ++i) left[i] = i;
            bool added = false;
            while (!added && !left.empty()) {
                std::size_t pick = static_cast<std::size_t>(MathUtility::GetRandom(0, static_cast<int>(left.size()) - 1));
                std::size_t index = left[pick];
                left.erase(left.begin() + static_cast<std::ptrdiff_t>(pick));
                added = AddSequence(group, category, sequences[index], queue);
            }
        } catch (const std::exception& e) {
            queue.ProcessingError = true;
            Fail("offers_error_AddOfferToResultQueue", "FAILURE: AddOfferToResultQueue error: ", e);
            return;
        }
        if (!queue.OffersQueue.empty()) return;
    }
}

// Judges a whole group by the first offer of its first sequence. For {{a, b}, {c}} the locale,
// price type and conditions of a decide; the locales of b and c are not looked at. Conditions are
// checked again for each offer in AddSequence.
bool OffersProvider::IsGroupAllowed(OfferCategory category, const std::vector<std::vector<std::string>>& sequences) {
    if (sequences.empty() || sequences.front().empty()) {
        Logger::LogError("FAILURE: IsAllowedSpecialOfferLocale error: the group has no offer",
                         LoggerGroups::OFFERS_PROVIDER);
        Analytic::SendError("offers_error_IsAllowedSpecialOfferLocale ", nullptr);
        return false;
    }
    const OfferData* representative = OffersConfig.Find(sequences.front().front());
    // The id may be missing from OffersConfig because loading skips offers without data; the group
    // is then passed over without a report.
    if (!representative) return false;
    const std::string& offerLocale = representative->locale;
    // An empty locale or "*" fits every player; any other value must equal the player's locale,
    // ignoring case.
    if (!offerLocale.empty() && offerLocale != "*" && !JsonIO::EqualsIgnoreCase(offerLocale, locale)) return false;
    // While the price state is Delayed, GetCurrentActiveProducts returns no products, so a
    // smart-priced offer would have nothing to sell. Offers with a static price are not affected.
    if (category == OfferCategory::monetization && !representative->IsOfferPriceStatic() &&
        GetCurrentProductState() == ProductStates::Delayed)
        return false;
    return IsQueriesConditionMet(representative, category);
}

// Appends the offers of one sequence that pass, in sequence order. An offer that fails is left out
// without ending the sequence, so {a, b, c} with b refused queues a and c. False means that
// nothing was added, and the caller then draws another sequence.
bool OffersProvider::AddSequence(const std::string& group, OfferCategory category,
                                 const std::vector<std::string>& sequence, ScenarioLocationConfig& queue) {
    bool added = false;
    std::string sequenceName = JoinSequence(sequence);
    for (const std::string& id : sequence) {
        const OfferData* data = OffersConfig.Find(id);
        if (!data || !IsQueriesConditionMet(data, category)) continue;
        OfferItem item;
        item.Id = id;
        item.Category = group;
        item.CategoryType = category;
        // The name covers the full configured sequence, including offers that were left out.
        item.Sequence = sequenceName;
        item.Data = *data;
        // Must come before the checker is asked, so that it sees the item with its products,
        // layout and expiration filled in.
        if (category == OfferCategory::monetization) InitializeMonetizationOffer(item);
        if (offersChecker && !offersChecker->IsOfferValidToShow(item)) continue;
        queue.OffersQueue.push_back(std::move(item));
        added = true;
    }
    return added;
}

// ----- conditions -----

bool OffersProvider::IsQueriesConditionMet(const OfferData* data, OfferCategory category) {
    // Full asks the database, while Light applies fixed rules by category. An exception counts as
    // "not met", so a failing query withholds the offer instead of breaking the queue.
    try {
        switch (applicationMode) {
            case OffersMode::Full:
                if (!data) return false;
                // An offer without conditions passes even when there is no database; one with
                // conditions needs the database to pass.
                if (data->conditions.empty()) return true;
                if (!database) return false;
                return database->IsQueriesListAllowed(data->conditions, timeNowMD);
            case OffersMode::Light:
                if (!data) return false;
                switch (category) {
                    case OfferCategory::ad:
                        return data->ad_data.has_value();
                    case OfferCategory::social:
                        return false;
                    case OfferCategory::monetization:
                        // Light offers only subscriptions for money, and none to a player who is
                        // already in the VIP club.
                        return IsSubscriptionOffer(*data) && !(player && player->InVIPClub()) &&
                               SubscriptionCooldownPasses(*data);
                }
                return false;
            default:
                return false;
        }
    } catch (const std::exception& e) {
        Fail("offers_error_IsQueriesConditionMet ", "FAILURE: IsQueriesConditionMet error: ", e);
        return false;
    }
}

// Looks only at the first product. Until the payment manager is initialized, or when it has no
// answer for the price, the offer does not count as a subscription, so Light neither queues it nor
// stamps its display time.
bool OffersProvider::IsSubscriptionOffer(const OfferData& data) const {
    if (!paymentManager || !paymentManager->IsInitialized() || data.products.empty()) return false;
    return paymentManager->IsSubscription(data.products.front().Price).value_or(false);
}

// Matches a case-sensitive part of an alias, so one alias such as "cooldown_loud" satisfies both
// the "cooldown" and the "loud" test.
bool OffersProvider::AliasesContain(const OfferData& data, const char* text) {
    return std::any_of(data.conditions_aliases.begin(), data.conditions_aliases.end(),
                       [&](const std::string& alias) { return alias.find(text) != std::string::npos; });
}

// An offer without a "cooldown" alias is not limited; one with "cooldown" but without "loud" is
// refused. With both, the two waits must be over: after a loud display at 10000 and a silent one
// at 13000, time 13600 meets the 3600 but has only 600 of the 900, so the offer passes from 13900
// on.
bool OffersProvider::SubscriptionCooldownPasses(const OfferData& data) const {
    if (!AliasesContain(data, "cooldown")) return true;
    if (!AliasesContain(data, "loud")) return false;
    std::int64_t now = Now();
    // Both times start at minus their own cooldown, so before the first display the test passes
    // from time 0 on. They are kept in memory only and start again with a new provider.
    return now - lastSilentSubscriptionOfferTime >= SILENT_SUBSCRIPTION_OFFER_COOLDOWN &&
           now - lastLoudSubscriptionOfferTime >= LOUD_SUBSCRIPTION_OFFER_COOLDOWN;
}

// ----- displays -----

void OffersProvider::OnOfferDisplay(const OfferItem& offerItem, ScenarioLocation locationID,
                                    const OfferProduct* product, std::int64_t gameBalance, std::int32_t userAction,
                                    std::int32_t converted) {
    // Taken once, so that the location stamp and the subscription time of one display are equal.
    std::int64_t now = Now();
    auto found = entryPointsConfig.entryPoints.find(locationID);
    // The stamp is written in every mode, but only for a location with a cooldown, since
    // GetLocationScenario reads it under the same condition.
    if (found != entryPointsConfig.entryPoints.end() && found->second.cooldown > 0) {
        PersistenceManager::SetLong(LAST_TIME_LOCATION_SHOWN_KEY + ToString(locationID), now);
        // A failed save is only logged, so the rest of the display is still recorded.
        try {
            PersistenceManager::Save();
        } catch (const std::exception& e) {
            Logger::LogError(std::string("FAILURE: OnOfferDisplay save error: ") + e.what(),
                             LoggerGroups::OFFERS_PROVIDER);
        }
    }
    // Light keeps just the subscription times in memory; it returns before the price state and the
    // database are touched.
    if (applicationMode == OffersMode::Light) {
        if (offerItem.CategoryType == OfferCategory::monetization && IsSubscriptionOffer(offerItem.Data)) {
            if (AliasesContain(offerItem.Data, "loud"))
                lastLoudSubscriptionOfferTime = now;
            else
                lastSilentSubscriptionOfferTime = now;
        }
        return;
    }
    if (applicationMode != OffersMode::Full) return;
    // A purchase from the Tray does not move the price state, yet its display is still recorded
    // below. product is tested first because it may be null.
    if (offerItem.CategoryType == OfferCategory::monetization && product && product->IsSmartOffer &&
        locationID != ScenarioLocation::Tray)
        UpdateOfferProductState(*product, converted);
    if (database) database->RecordOfferShow(offerItem, locationID, product, gameBalance, userAction, converted);
}

void OffersProvider::MarkSubscription(std::int32_t state) {
    if (database) database->MarkSubscription(state);
}

// ----- ad placements -----

std::optional<std::map<std::string, std::vector<PlacementData>>> OffersProvider::GetAdPlacementsByProviders() {
    if (!configProvider) return std::nullopt;
    std::map<std::string, std::vector<PlacementData>> result;
    try {
        // Collects placements from all loaded offers, whether or not their conditions are met at
        // present. If an exception stops the loop, what was gathered so far is returned.
        for (const auto& [id, offer] : OffersConfig.Items) {
            if (!offer.ad_data) continue;
            for (const AdProviderAndPlacementData& entry : offer.ad_data->adProviders) {
                std::string name = GetPlacementByData(entry);
                auto& placements = result[entry.provider];
                // Within a provider a placement name is listed once. The first entry sets its tag,
                // while the ad type is overwritten by each later offer that uses the same name.
                auto same = std::find_if(placements.begin(), placements.end(),
                                         [&](const PlacementData& p) { return p.Name == name; });
                if (same == placements.end()) {
                    placements.push_back(PlacementData{name, entry.tag, {}});
                    // push_back may move the vector's storage and invalidate the iterator, so it
                    // is taken again from the end.
                    same = placements.end() - 1;
                }
                same->AdType = offer.ad_data->adType;
            }
        }
    } catch (const std::exception& e) {
        Logger::LogError(std::string("FAILURE: GetAssetBundlesConfig error: ") + e.what(), LoggerGroups::OFFERS_PROVIDER);
    }
    return result;
}

std::string OffersProvider::GetPlacementByData(const AdProviderAndPlacementData& entry) const {
    switch (applicationMode) {
        case OffersMode::Full:
            return entry.placement;
        case OffersMode::Light:
            return entry.placement_light;
        default:
            throw std::invalid_argument("applicationMode");
    }
}

// ----- smart-offer price states -----

const PriceState& OffersProvider::StateOf(const std::string& id) const {
    // The returned reference points into PricePolicyConfig, so it stays valid only while that
    // policy is not replaced or cleared. Callers run inside a try block because both lookups can
    // throw.
    if (!PricePolicyConfig) throw OffersError("no price policy");
    auto found = PricePolicyConfig->find(id);
    if (found == PricePolicyConfig->end()) throw OffersError("no price state " + engine::Excerpt(id));
    return found->second;
}

PriceState& OffersProvider::MutableStateOf(const std::string& id) {
    // The cast only removes the const added by StateOf; this method is itself non-const, so the
    // policy may be changed through it.
    return const_cast<PriceState&>(StateOf(id));
}

void OffersProvider::EnterState(const std::string& id) {
    // Looked up before anything is stored, so an unknown id throws and leaves the old state whole.
    const PriceState& state = StateOf(id);
    smartOfferState->StateId = id;
    // Entering at 5000 with a Showtime of 600 gives an expiration of 5600. ConversionDelay is left
    // alone, and OnChanged follows once both fields are set.
    smartOfferState->StateExpiration = Now() + Delay(state.Showtime);
    smartOfferState->OnChanged();
}

// Derives the state from the stored times and changes nothing. With ConversionDelay 1000,
// StateExpiration 1600 and an ExpirationDelay of 300, it is Delayed before 1000, Valid from 1000
// to 1599, Delayed again from 1600 to 1899 and Expired from 1900.
ProductStates OffersProvider::GetCurrentProductState() {
    if (!PricePolicyConfig) return ProductStates::Error;
    // Zero marks a state that was never entered, so it is tested before the stored id is judged.
    if (smartOfferState->StateExpiration == 0) return ProductStates::NotInitialized;
    if (!smartOfferState->StateId || smartOfferState->StateId->empty()) return ProductStates::Error;
    try {
        // A stored state the policy does not know (an older configuration) is not played on.
        const PriceState& state = StateOf(*smartOfferState->StateId);
        std::int64_t now = Now();
        // Must be tested before StateExpiration: after a purchase the expiration lies beyond the
        // conversion wait, and the state would otherwise read as Valid too early.
        if (now < smartOfferState->ConversionDelay) return ProductStates::Delayed;
        if (now < smartOfferState->StateExpiration) return ProductStates::Valid;
        if (now >= smartOfferState->StateExpiration + Delay(state.ExpirationDelay)) return ProductStates::Expired;
        return ProductStates::Delayed;
    } catch (const std::exception& e) {
        Fail("offers_error_GetCurrentProductState", "FAILURE: GetCurrentProductState error: ", e,
             engine::Excerpt(e.what()));
        return ProductStates::Error;
    }
}

// Starts the price states or moves them one step; Valid and Delayed stay as they are. However long
// ago a state expired, one call goes down a single level, whose Showtime then counts from now.
void OffersProvider::ActualizeDynamicPricingData() {
    if (!PricePolicyConfig) return;
    try {
        switch (GetCurrentProductState()) {
            case ProductStates::NotInitialized:
            case ProductStates::Error:
                EnterState(FIRST_PRODUCT_STATE_ID);
                break;
            case ProductStates::Expired:
                EnterState(StateOf(*smartOfferState->StateId).LevelDown);
                break;
            default:
                break;
        }
    } catch (const std::exception& e) {
        Fail("offers_error_ActualizeDynamicPricingData", "FAILURE: ActualizeDynamicPricingData error: ", e,
             engine::Excerpt(e.what()));
        try {
            // Falls back to the first state when, for example, LevelDown names a state the policy
            // lacks. If that one is missing too, the stored state is left unchanged.
            EnterState(FIRST_PRODUCT_STATE_ID);
        } catch (const std::exception& again) {
            Logger::LogError(std::string("FAILURE: ActualizeDynamicPricingData error: ") + again.what(),
                             LoggerGroups::OFFERS_PROVIDER);
        }
    }
}

void OffersProvider::InitializeMonetizationOffer(OfferItem& item) {
    // Clears what the item may carry from before; -1 stands for "no expiration", as in
    // GetProductStateExpiration. A static offer then gets its configured products, and a smart one
    // without a policy keeps an empty list.
    item.ProductExpirationTime = -1;
    item.SetLayout({});
    item.Products.clear();
    if (item.Data.IsOfferPriceStatic()) {
        item.Products = item.Data.products;
        return;
    }
    if (!PricePolicyConfig) return;
    // Must run before the next two calls, because it may enter another state, whose expiration and
    // layout they then read.
    item.Products = GetCurrentActiveProducts();
    item.ProductExpirationTime = GetProductStateExpiration();
    item.SetLayout(GetProductStateLayout().value_or(std::string()));
}

std::vector<OfferProduct> OffersProvider::GetCurrentActiveProducts() {
    if (!PricePolicyConfig) return {};
    auto marked = [this](const std::string& id) {
        // Marks the products inside the policy itself and returns a copy of them. The IsSmartOffer
        // mark is what later lets OnOfferDisplay recognize a purchase that moves the price state.
        PriceState& state = MutableStateOf(id);
        for (OfferProduct& product : state.Products) {
            product.State = id;
            product.Layout = state.Layout;
            product.IsSmartOffer = true;
        }
        return state.Products;
    };
    try {
        switch (GetCurrentProductState()) {
            case ProductStates::NotInitialized:
            case ProductStates::Error:
                EnterState(FIRST_PRODUCT_STATE_ID);
                return marked(FIRST_PRODUCT_STATE_ID);
            case ProductStates::Valid:
                return marked(*smartOfferState->StateId);
            case ProductStates::Expired: {
                // Copied before EnterState, which replaces the StateId this lookup depends on.
                std::string next = StateOf(*smartOfferState->StateId).LevelDown;
                EnterState(next);
                return marked(next);
            }
            case ProductStates::Delayed:
                return {};
        }
        return {};
    } catch (const std::exception& e) {
        Fail("offers_error_GetCurrentActiveProducts", "FAILURE: GetCurrentActiveProducts error: ", e,
             engine::Excerpt(e.what()));
        try {
            EnterState(FIRST_PRODUCT_STATE_ID);
            return marked(FIRST_PRODUCT_STATE_ID);
        } catch (const std::exception&) {
            return {};
        }
    }
}

// Moves to the state that the purchase leads to; displays that did not convert change nothing. The
// LevelUp table of the stored state is searched by the product's price, and a price it lacks is
// reported while the state stays put.
void OffersProvider::UpdateOfferProductState(const OfferProduct& product, std::int32_t converted) {
    if (converted != 1 || !PricePolicyConfig) return;
    try {
        if (!smartOfferState->StateId) throw OffersError("No Stored Product State");
        const PriceState& bought = StateOf(*smartOfferState->StateId);
        auto next = bought.LevelUp.find(product.Price);
        if (next == bought.LevelUp.end())
            throw OffersError("no LevelUp state for " + engine::Excerpt(product.Price));
        // The next state must exist before anything changes: an unknown state is never stored.
        const PriceState& nextState = StateOf(next->second);
        // The wait comes from the state bought in, the showtime from the next one. At 1000, with a
        // ConversionDelay of 200 and a next Showtime of 600, the new state is Delayed until 1200
        // and expires at 1800.
        std::int64_t conversion = Now() + Delay(bought.ConversionDelay);
        smartOfferState->StateId = next->second;
        smartOfferState->ConversionDelay = conversion;
        smartOfferState->StateExpiration = conversion + Delay(nextState.Showtime);
        smartOfferState->OnChanged();
    } catch (const std::exception& e) {
        Fail("offers_error_UpdateTiersState", "FAILURE: UpdateTiersState error: ", e);
    }
}

std::optional<std::string> OffersProvider::GetProductStateLayout() {
    if (!PricePolicyConfig) return std::nullopt;
    try {
        // A missing id is reported here, whereas GetCurrentSmartOffersLayout uses the first state
        // instead and reports nothing.
        if (!smartOfferState->StateId || smartOfferState->StateId->empty()) throw OffersError("No Stored Product State");
        return StateOf(*smartOfferState->StateId).Layout;
    } catch (const std::exception& e) {
        Fail("offers_error_GetProductStateLayout", "FAILURE: GetProductStateLayout error: ", e,
             engine::Excerpt(e.what()));
        return std::nullopt;
    }
}

std::int64_t OffersProvider::GetProductStateExpiration() const {
    return smartOfferState->StateExpiration > 0 ? smartOfferState->StateExpiration : -1;
}

std::optional<std::string> OffersProvider::GetCurrentSmartOffersLayout() const {
    if (!PricePolicyConfig) return std::nullopt;
    // Only reads: before a state has been entered it answers with the first state's layout but
    // does not enter that state.
    std::string id = smartOfferState->StateId && !smartOfferState->StateId->empty() ? *smartOfferState->StateId
                                                                                   : FIRST_PRODUCT_STATE_ID;
    auto found = PricePolicyConfig->find(id);
    if (found == PricePolicyConfig->end()) return std::nullopt;
    return found->second.Layout;
}

void OffersProvider::ForceShortDelayMode() {
    try {
        // Set before the state is asked for, so that Delay() already shortens the wait after
        // expiration in the check below. The flag stays on for the life of the provider.
        isInShortDelayMode = true;
        switch (GetCurrentProductState()) {
            case ProductStates::Valid:
                smartOfferState->StateExpiration = DEBUG_DELAY;
                smartOfferState->OnChanged();
                break;
            case ProductStates::Delayed:
                // Delayed has two causes. Only the wait after a purchase is stored as a time and
                // has to be rewritten; the wait after expiration is computed through Delay() at
                // each check and is already short.
                if (Now() < smartOfferState->ConversionDelay) {
                    smartOfferState->ConversionDelay = DEBUG_DELAY;
                    smartOfferState->OnChanged();
                }
                break;
            default:
                break;
        }
    } catch (const std::exception& e) {
        Fail("offers_error_ForceShortDelayMode", "FAILURE: ForceShortDelayMode error: ", e);
    }
}
