// The makers of the purchase, ad, gift and display actions, by their configuration names, and what
// the offers engine takes from the store and the ad networks.
#include "monetization/ShopActionsRegistry.h"

#include "core/AndroidUtility.h"
#include "core/Constants.h"
#include "monetization/ActionsFactory.h"
#include "monetization/AdActions.h"
#include "monetization/AdMobManager.h"
#include "monetization/AdProviderWithTimeFilter.h"
#include "monetization/AdTimer.h"
#include "monetization/HeliumManager.h"
#include "monetization/OffersManager.h"
#include "ui/PopupsManager.h"
#include "monetization/OfferDisplayActions.h"
#include "monetization/PaymentManager.h"
#include "monetization/ShopActions.h"
#include "player/Player.h"

// Fills the factory's static table, so it has to run before a factory is asked for one of these
// names. The makers keep no state of their own: players, managers and settings are fetched from
// the factory passed in when an action is made, so a single registration serves different
// factories.
void RegisterShopActions() {
    using A = Constants::Action;
    using Maker = ActionsFactory::ActionMaker;
    auto simple = [](auto make) -> Maker {
        // The lambda is copied into the returned function, because the originals are temporaries
        // that are gone when registration ends.
        return [make](ActionsFactory& factory, const ActionData& data, const ElementMapPtr& elements,
                      const OfferProduct* product, std::int64_t expiration) -> OfferPopupActionPtr {
            return make(factory, data, elements, product, expiration);
        };
    };
    ActionsFactory::RegisterAction(
        A::PURCHASE, simple([](ActionsFactory& f, const ActionData& d, const ElementMapPtr& e, const OfferProduct* p,
                               std::int64_t expiration) -> OfferPopupActionPtr {
            // An offer without a store product yields a null action, so whoever calls the maker
            // has to accept null. The explicit return type is needed here, since nullptr and the
            // unique_ptr below would otherwise deduce different types.
            if (!p) return nullptr;
            // The product is copied into the action, so the pointer only has to stay valid during
            // this call. The constructor throws when the analytics entries are absent, and that
            // exception passes through the maker.
            return std::make_unique<PurchaseAction>(d, e, *p, expiration, f.OfferName(), f.GetPurchaseSource(),
                                                    f.PaymentManager(), f.GetPlayer(), f.GetPopupsManager(),
                                                    f.ContextBehaviour());
        }));
    // The product and the expiration are ignored: the price in coins comes from the action's own
    // context. A context without it makes the constructor throw here.
    ActionsFactory::RegisterAction(
        A::EXCHANGE, simple([](ActionsFactory& f, const ActionData& d, const ElementMapPtr& e, const OfferProduct*,
                               std::int64_t) -> OfferPopupActionPtr {
            return std::make_unique<ExchangeAction>(d, e, f.OfferName(), f.GetPopupsManager(), f.GetPlayer());
        }));
    // The offer's product plays no part, because the action takes the product id from the player's
    // current subscription when it is shown.
    ActionsFactory::RegisterAction(
        A::OPEN_SUBSCRIPTION, simple([](ActionsFactory& f, const ActionData& d, const ElementMapPtr& e,
                                        const OfferProduct*, std::int64_t) -> OfferPopupActionPtr {
            return std::make_unique<OpenSubscriptionAction>(d, e, f.GetPlayer());
        }));
    // Ad actions are registered under the names of ad types instead of action names. Network,
    // provider and placement are whatever the factory holds at the moment the action is made, so
    // they have to be set before that.
    ActionsFactory::RegisterAction(
        Constants::AdTypes::REWARDED_VIDEO,
        simple([](ActionsFactory& f, const ActionData& d, const ElementMapPtr& e, const OfferProduct*,
                  std::int64_t) -> OfferPopupActionPtr {
            return std::make_unique<RewardedVideoAdAction>(d, e, f.Network(), f.AdProvider(), f.AdPlacement(),
                                                           f.RewardContext(), f.ContextBehaviour(),
                                                           f.AdRewardedTimeOutSeconds());
        }));
    // Unlike the rewarded video, an interstitial gets neither the UI elements nor a reward
    // context, and it has a timeout setting of its own.
    ActionsFactory::RegisterAction(
        Constants::AdTypes::INTERSTITIAL,
        simple([](ActionsFactory& f, const ActionData& d, const ElementMapPtr&, const OfferProduct*,
                  std::int64_t) -> OfferPopupActionPtr {
            return std::make_unique<InterstitialAdAction>(d, f.Network(), f.AdProvider(), f.AdPlacement(),
                                                          f.ContextBehaviour(), f.AdInterstitialTimeOutSeconds(),
                                                          f.InterstitialInSeparateScene());
        }));
    ActionsFactory::RegisterAction(
        A::DAILY_GIFT, simple([](ActionsFactory& f, const ActionData& d, const ElementMapPtr& e, const OfferProduct*,
                                 std::int64_t) -> OfferPopupActionPtr {
            return std::make_unique<DailyGiftAction>(d, e, f.GetPlayer(), f.ContextBehaviour(), f.GetPopupsManager(),
                                                     f.GetPlayFabManager());
        }));
    // The clock comes from the factory's time provider, so this action depends on the same time
    // source as the factory that makes it.
    ActionsFactory::RegisterAction(
        A::USER_DAUBS, simple([](ActionsFactory& f, const ActionData& d, const ElementMapPtr& e, const OfferProduct*,
                                 std::int64_t) -> OfferPopupActionPtr {
            return std::make_unique<UserDaubsAction>(d, e, f.GetPlayer(), f.ContextBehaviour(), f.TimeProvider());
        }));
    ActionsFactory::RegisterAction(
        A::USER_POWERUPS, simple([](ActionsFactory& f, const ActionData& d, const ElementMapPtr& e,
                                    const OfferProduct*, std::int64_t) -> OfferPopupActionPtr {
            return std::make_unique<UserPowerupsAction>(d, e, f.GetPlayer());
        }));
    ActionsFactory::RegisterAction(
        A::INVITE_FRIENDS, simple([](ActionsFactory& f, const ActionData& d, const ElementMapPtr& e,
                                     const OfferProduct*, std::int64_t) -> OfferPopupActionPtr {
            Player* player = f.GetPlayer();
            // The name falls back to empty text without a player, before the player's data is
            // loaded, or when no name is set. HasData has to be tested before PersonalData is
            // read. The name is read once, when the action is made.
            std::string name = player && player->HasData() ? player->PersonalData().CurrentName().value_or("") : "";
            return std::make_unique<InviteFriendsAction>(d, e, f.AnalyticHelper(), f.GetPlayFabManager(), name,
                                                         f.GetPopupsManager(), f.GetSocialConfig(),
                                                         f.GetLoadingScreen());
        }));
    ActionsFactory::RegisterAction(
        A::REQUEST_BUTTON, simple([](ActionsFactory& f, const ActionData& d, const ElementMapPtr& e,
                                     const OfferProduct*, std::int64_t) -> OfferPopupActionPtr {
            return std::make_unique<RequestButtonAction>(d, e, f.GetPopupsManager(), f.GetFriendsList(),
                                                         f.GetGiftsList());
        }));
    // The reward is the one the factory holds at this moment, not something read from the action's
    // data.
    ActionsFactory::RegisterAction(
        A::CONFIRM, simple([](ActionsFactory& f, const ActionData& d, const ElementMapPtr& e, const OfferProduct*,
                              std::int64_t) -> OfferPopupActionPtr {
            return std::make_unique<ConfirmAction>(d, e, f.Reward());
        }));
    // This maker and the three after it need nothing but the action's data and elements, so their
    // factory parameter is left unnamed.
    ActionsFactory::RegisterAction(A::LINK, simple([](ActionsFactory&, const ActionData& d, const ElementMapPtr& e,
                                                      const OfferProduct*, std::int64_t) -> OfferPopupActionPtr {
                                       return std::make_unique<LinkAction>(d, e);
                                   }));
    ActionsFactory::RegisterAction(A::MAIL, simple([](ActionsFactory&, const ActionData& d, const ElementMapPtr& e,
                                                      const OfferProduct*, std::int64_t) -> OfferPopupActionPtr {
                                       return std::make_unique<MailAction>(d, e);
                                   }));
    ActionsFactory::RegisterAction(A::CLOSE, simple([](ActionsFactory&, const ActionData& d, const ElementMapPtr& e,
                                                       const OfferProduct*, std::int64_t) -> OfferPopupActionPtr {
                                       return std::make_unique<CloseAction>(d, e);
                                   }));
    ActionsFactory::RegisterAction(
        A::DESCRIPTION, simple([](ActionsFactory&, const ActionData& d, const ElementMapPtr& e, const OfferProduct*,
                                  std::int64_t) -> OfferPopupActionPtr {
            return std::make_unique<DescriptionAction>(d, e);
        }));
}

// Sets the hooks through which the offers manager reaches ads and popups, so it has to run before
// the manager uses them. The hooks are plain assignments: a second call replaces them with the
// same functions and adds nothing twice.
void RegisterShopPlugins() {
    auto& plugins = OffersManager::GetPlugins();
    // The lambda captures nothing; all it needs arrives as arguments, so each call builds a new
    // set of providers with a timer of its own.
    plugins.createAdProviders = [](OffersManager& host, AnrManager* anrManager, IAdQueue* adQueue,
                                   ITagConfigProvider* tags) {
        std::vector<OffersManager::AdProviderEntry> entries;
        // One interval for both networks: an interstitial of either restarts it.
        std::shared_ptr<AdTimer> timer =
            tags ? std::make_shared<AdTimer>(*tags, "min_interstitial_interval_minutes") : nullptr;
        auto add = [&](const char* name, IAdProviderPtr provider) {
            // Each network gets its own filter around the shared timer. Without a tag
            // configuration there is no timer, and the filtered provider is then the plain one.
            IAdProviderPtr filtered = timer ? std::make_shared<AdProviderWithTimeFilter>(provider, timer) : provider;
            // Both forms are kept, so the manager can reach a network with or without the
            // interval. The order of the add calls is the order of the entries: at API level 21
            // AdMob comes first and Helium second, at 20 AdMob is the only one.
            entries.push_back({name, provider, filtered});
        };
        add(Constants::AdProviders::AD_MOB, std::make_shared<AdMobManager>(&host, anrManager, adQueue));
        // Chartboost Mediation does not run on Android 4.4 (API level 20) and older.
        if (AndroidUtility::AndroidApiLevel() > 20)
            add(Constants::AdProviders::HELIUM, std::make_shared<HeliumManager>(&host, anrManager, adQueue));
        return entries;
    };
    // This hook and the next call static functions of AdAction, so they work without an action at
    // hand and concern the last ad of whichever action showed it.
    plugins.getLastAdInfoWithProblem = [] { return AdAction::GetLastAdInfoWithProblem(); };
    plugins.removeLastAdState = [] { AdAction::RemoveLastState(); };
    plugins.showPurchaseSuccessfulPopup = [](const RewardDictionary& reward, const std::string& productId,
                                             const Json& context) {
        // The popups manager is looked up on each call instead of being captured, so the hook can
        // be set before one exists; while there is none, nothing is shown. An empty product id is
        // passed on as no id at all.
        if (PopupsManager* popups = PopupsManager::Instance())
            popups->ShowPurchaseSuccessfulPopup(reward,
                                                productId.empty() ? std::nullopt : std::optional<std::string>(productId),
                                                context);
    };
}
