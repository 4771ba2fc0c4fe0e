/*
 * Builds the live actions of an offer screen by looking up a maker function for each action
 * description. The makers sit in one table shared by the whole process, while products, ad details
 * and reward belong to a single factory and are set before its screens are made. CreateActions
 * collects the view's elements once and passes every description through GetAction, where
 * purchases are treated apart because they need a product. Products are handed out in order, so
 * the order of the descriptions decides which purchase gets which.
 */
#include "monetization/ActionsFactory.h"

#include <map>
#include <mutex>

#include "analytics/Analytic.h"
#include "backend/PlayFabManager.h"
#include "core/Constants.h"
#include "core/LoadingScreen.h"
#include "player/Player.h"
#include "ui/PopupsManager.h"

namespace {

// A static inside the function is built on first use, so an action kind can register during static
// initialisation without depending on the order in which source files are initialised.
std::map<std::string, ActionsFactory::ActionMaker>& Makers() {
    static std::map<std::string, ActionsFactory::ActionMaker> makers;
    return makers;
}

}  // namespace

// Registering a name again replaces its maker.
void ActionsFactory::RegisterAction(std::string name, ActionMaker maker) { Makers()[std::move(name)] = std::move(maker); }

bool ActionsFactory::IsActionRegistered(const std::string& name) { return Makers().count(name) > 0; }

// Returns a copy, so the result survives a later change to the table. An empty function must be
// tested for before it is called.
ActionsFactory::ActionMaker ActionsFactory::FindActionMaker(const std::string& name) {
    auto found = Makers().find(name);
    return found == Makers().end() ? ActionMaker() : found->second;
}

void ActionsFactory::UnregisterActionForTests(const std::string& name) { Makers().erase(name); }

// Raw pointers are kept as given and not owned, so what they point to must outlive their use here.
// The analytic helper is the exception: the factory creates and owns it.
ActionsFactory::ActionsFactory(OffersManager* offersManager, float adInterstitialTimeOutSeconds,
                               float adRewardedTimeOutSeconds, Purchases::IPaymentManager* paymentManager,
                               engine::Component* contextBehaviour, Player* player, PopupsManager* popupsManager,
                               PurchaseSource purchaseSource, PlayFabManager* playFabManager,
                               ITimeProvider* timeProvider, LoadingScreen* loadingScreen,
                               const SocialConfig* socialConfig, FriendsList* friendsList, GiftsList* giftsList)
    : contextBehaviour(contextBehaviour),
      offersManager(offersManager),
      paymentManager(paymentManager),
      player(player),
      popupsManager(popupsManager),
      purchaseSource(purchaseSource),
      playFabManager(playFabManager),
      timeProvider(timeProvider),
      socialConfig(socialConfig),
      friendsList(friendsList),
      giftsList(giftsList),
      analyticHelper(std::make_unique<::AnalyticHelper>()),
      loadingScreen(loadingScreen),
      adInterstitialTimeOutSeconds(adInterstitialTimeOutSeconds),
      adRewardedTimeOutSeconds(adRewardedTimeOutSeconds) {}

// Defined here because the header only forward-declares IAnalyticHelper, and unique_ptr needs the
// complete type to delete it.
ActionsFactory::~ActionsFactory() = default;

Player* ActionsFactory::GetPlayer() const { return player.Get(); }
PopupsManager* ActionsFactory::GetPopupsManager() const { return popupsManager.Get(); }
PlayFabManager* ActionsFactory::GetPlayFabManager() const { return playFabManager.Get(); }
LoadingScreen* ActionsFactory::GetLoadingScreen() const { return loadingScreen.Get(); }

void ActionsFactory::SetProducts(std::vector<OfferProduct> products, std::int64_t expiration) {
    currentProducts = std::move(products);
    // The index must go back with the new list. Left at 2 from an earlier offer, it would make a
    // new list of two products look used up.
    currentProductIndex = 0;
    currentProductExpirationTime = expiration;
}

void ActionsFactory::SetAdProvider(IAdProvider* provider, std::string network, std::string placement) {
    adProvider = provider;
    this->network = std::move(network);
    adPlacement = std::move(placement);
}

std::optional<OfferProduct> ActionsFactory::GetNextProduct() {
    // Covers both a list that was never set and one that is used up. With two products, the first
    // two calls return items 0 and 1 and the third returns none.
    if (!currentProducts || currentProductIndex >= currentProducts->size()) return std::nullopt;
    return (*currentProducts)[currentProductIndex++];
}

ElementMapPtr ActionsFactory::GetElementsById(engine::GameObject* view) {
    if (!view) return nullptr;
    auto map = std::make_shared<ElementMap>();
    // If two elements share an id, the later one in the search order replaces the earlier.
    for (UIElement* element : view->GetComponentsInChildren<UIElement>(true)) (*map)[element->id] = element;
    return map;
}

std::vector<OfferPopupActionPtr> ActionsFactory::CreateActions(engine::GameObject* view, const OfferUIData& offerUI,
                                                               const OfferProduct* productInfo,
                                                               std::int64_t productExpirationTime) {
    // One map is shared by all actions of the screen, and is null when there is no view.
    ElementMapPtr elements = GetElementsById(view);
    std::vector<OfferPopupActionPtr> actions;
    // Skipped descriptions leave no gap, so a position in the result need not match the position
    // in actionsData.
    for (const ActionData& data : offerUI.actionsData)
        if (auto action = GetAction(data, elements, productInfo, productExpirationTime))
            actions.push_back(std::move(action));
    return actions;
}

OfferPopupActionPtr ActionsFactory::GetAction(const ActionData& data, const ElementMapPtr& elements,
                                              const OfferProduct* productInfo, std::int64_t productExpirationTime) {
    auto found = Makers().find(data.name);
    // Tested before a product is drawn, so a name without a maker does not use one up.
    if (found == Makers().end()) return nullptr;
    // Other kinds get the caller's product unchanged, which may be null, and the original
    // description.
    if (data.name != Constants::Action::PURCHASE) return found->second(*this, data, elements, productInfo, productExpirationTime);

    // A product of the call keeps the call's expiry; one of the current offer has the offer's.
    std::optional<OfferProduct> product;
    std::int64_t expiration = productExpirationTime;
    if (productInfo) {
        product = *productInfo;
    } else {
        // Each purchase without a product of its own takes the next one. Three such descriptions
        // over two products yield at most two actions.
        product = GetNextProduct();
        expiration = currentProductExpirationTime;
    }
    if (!product) return nullptr;
    // The product's settings go into a copy: the loaded configuration keeps the layout's own values
    // for the next screens and offers that use it.
    ActionData merged = data;
    merged.MergeContext(product->Context);
    // The description and product passed here are locals that end with this call, so a maker must
    // copy what its action keeps.
    return found->second(*this, merged, elements, &*product, expiration);
}
