#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/GameObject.h"
#include "monetization/IAdProvider.h"
#include "monetization/IPaymentManager.h"
#include "monetization/OfferPopupAction.h"

class FriendsList;
class GiftsList;
class IAnalyticHelper;
class ITimeProvider;
class LoadingScreen;
class OffersManager;
class PlayFabManager;
class Player;
class PopupsManager;
class SocialConfig;

// Turns an offer screen's action descriptions into live actions by name, and carries what the
// actions of the current offer need: its products, its ad, the reward handed in with the location,
// the ad time-outs. Action kinds register their makers by name (RegisterAction); a name without a
// maker gives no action and the description is skipped.
class ActionsFactory {
public:
    // Makes one action; a null result skips the description. A "Purchase" maker is handed its
    // product (never null) and the description with the product's context merged in.
    using ActionMaker = std::function<OfferPopupActionPtr(ActionsFactory& factory, const ActionData& data,
                                                          const ElementMapPtr& elements, const OfferProduct* product,
                                                          std::int64_t productExpirationTime)>;
    static void RegisterAction(std::string name, ActionMaker maker);
    static bool IsActionRegistered(const std::string& name);
    // The maker of a name (empty when none), so a test can put back what it replaced.
    static ActionMaker FindActionMaker(const std::string& name);
    static void UnregisterActionForTests(const std::string& name);

    ActionsFactory(OffersManager* offersManager, float adInterstitialTimeOutSeconds, float adRewardedTimeOutSeconds,
                   Purchases::IPaymentManager* paymentManager, engine::Component* contextBehaviour, Player* player,
                   PopupsManager* popupsManager, PurchaseSource purchaseSource, PlayFabManager* playFabManager,
                   ITimeProvider* timeProvider, LoadingScreen* loadingScreen, const SocialConfig* socialConfig,
                   FriendsList* friendsList, GiftsList* giftsList);
    ~ActionsFactory();

    // ----- what the offers engine sets for the next screens -----
    void SetOfferName(std::string name) { offerName = std::move(name); }
    void SetRewardContext(Json context) { rewardContext = std::move(context); }
    // Also starts handing out products from the first.
    void SetProducts(std::vector<OfferProduct> products, std::int64_t expiration);
    void SetAdProvider(IAdProvider* provider, std::string network, std::string placement);
    void SetReward(RewardDictionary value) { reward = std::move(value); }
    float AdInterstitialTimeOutSeconds() const { return adInterstitialTimeOutSeconds; }
    void SetAdInterstitialTimeOutSeconds(float value) { adInterstitialTimeOutSeconds = value; }
    float AdRewardedTimeOutSeconds() const { return adRewardedTimeOutSeconds; }
    void SetAdRewardedTimeOutSeconds(float value) { adRewardedTimeOutSeconds = value; }
    bool InterstitialInSeparateScene() const { return interstitialInSeparateScene; }
    void SetInterstitialInSeparateScene(bool value) { interstitialInSeparateScene = value; }

    // The actions of a screen over its view (the view may be null): its element map, then one
    // action per description in order. A description whose context is malformed throws.
    std::vector<OfferPopupActionPtr> CreateActions(engine::GameObject* view, const OfferUIData& offerUI,
                                                   const OfferProduct* productInfo, std::int64_t productExpirationTime);
    // Every UIElement on the view or below it, inactive ones included, by id; null without a view.
    static ElementMapPtr GetElementsById(engine::GameObject* view);
    OfferPopupActionPtr GetAction(const ActionData& data, const ElementMapPtr& elements,
                                  const OfferProduct* productInfo, std::int64_t productExpirationTime);
    // The product at the current index, which then advances; none when the list is used up.
    std::optional<OfferProduct> GetNextProduct();

    // ----- what the actions are made with -----
    engine::Component* ContextBehaviour() const { return contextBehaviour.Get(); }
    OffersManager* GetOffersManager() const { return offersManager; }
    Purchases::IPaymentManager* PaymentManager() const { return paymentManager; }
    Player* GetPlayer() const;
    PopupsManager* GetPopupsManager() const;
    PurchaseSource GetPurchaseSource() const { return purchaseSource; }
    PlayFabManager* GetPlayFabManager() const;
    ITimeProvider* TimeProvider() const { return timeProvider; }
    IAdProvider* AdProvider() const { return adProvider; }
    const Json& RewardContext() const { return rewardContext; }
    const RewardDictionary& Reward() const { return reward; }
    const std::string& AdPlacement() const { return adPlacement; }
    const std::string& Network() const { return network; }
    const std::string& OfferName() const { return offerName; }
    std::int64_t CurrentProductExpirationTime() const { return currentProductExpirationTime; }
    const SocialConfig* GetSocialConfig() const { return socialConfig; }
    FriendsList* GetFriendsList() const { return friendsList; }
    GiftsList* GetGiftsList() const { return giftsList; }
    IAnalyticHelper* AnalyticHelper() const { return analyticHelper.get(); }
    LoadingScreen* GetLoadingScreen() const;

private:
    engine::Ref<engine::Component> contextBehaviour;
    OffersManager* offersManager;
    Purchases::IPaymentManager* paymentManager;
    engine::Ref<Player> player;
    engine::Ref<PopupsManager> popupsManager;
    PurchaseSource purchaseSource;
    engine::Ref<PlayFabManager> playFabManager;
    ITimeProvider* timeProvider;
    IAdProvider* adProvider = nullptr;
    Json rewardContext;
    std::size_t currentProductIndex = 0;
    std::optional<std::vector<OfferProduct>> currentProducts;
    RewardDictionary reward;
    std::string adPlacement;
    std::string network;
    std::string offerName;
    std::int64_t currentProductExpirationTime = -1;
    const SocialConfig* socialConfig;
    FriendsList* friendsList;
    GiftsList* giftsList;
    std::unique_ptr<IAnalyticHelper> analyticHelper;
    engine::Ref<LoadingScreen> loadingScreen;
    float adInterstitialTimeOutSeconds;
    float adRewardedTimeOutSeconds;
    bool interstitialInSeparateScene = false;
};
