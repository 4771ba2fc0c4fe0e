/*
 * Declares the views and controllers of the chips, keys and extra-time mini shops. A view holds
 * references to its cards and buttons and, where it has buttons of its own, the events they raise;
 * its controller subscribes to these and keeps the reward and the once-only flag. Chips and keys
 * are started through Setup, extra time through Initialize, followed by Start for its buttons.
 */
#pragma once

#include <cstdint>

#include "core/config/ScenarioLocation.h"
#include "engine/Event.h"
#include "engine/GameObject.h"
#include "engine/Routine.h"
#include "monetization/ShopPopup.h"

namespace engine {
class Fields;
class UIButton;
class UILabel;
}  // namespace engine

class BingoConfig;

// The chips mini shop: a few chip packs, and either a rewarded ad for one card's price or one free card.
class YouNeedMoreBingoChipsPopupView : public ShopItemsPopupView {
public:
    // Raised by playFreeButton once the controller has bound it; the view itself does not react.
    engine::Event<> PlayFreeClicked;
    engine::Event<> AdButtonClicked;

    void Reflect(engine::Fields& f);

    // One of these two cards is shown at a time, depending on whether an ad is ready at set-up.
    engine::Ref<engine::GameObject> freeCard, adCard;
    engine::Ref<engine::UILabel> adRewardLabel;
    engine::Ref<engine::GameObject> grid;
    engine::Ref<engine::UIButton> playFreeButton, adButton;
};

class YouNeedMoreBingoChipsPopupController : public ShopItemsPopupController {
public:
    // Call once per popup; later calls are ignored. oneCardPrice becomes the ad reward.
    void Setup(OffersManager* offersManager, std::int32_t oneCardPrice, Player* player, PopupsManager* popupsManager,
               const BingoConfig* bingoConfig, FriendsMode mode);
    void Hide(bool animate) override;
    // The player chose to play one card for free; read by the round set-up once the popup is hidden.
    bool FreeCard() const { return freeCard; }
    // Holds the card price after Setup even when no ad is on offer, and 0 before it.
    std::int32_t AdReward() const { return adReward; }

private:
    YouNeedMoreBingoChipsPopupView* ChipsView() const;
    void UpdateAdButton();
    engine::Routine CheckAdRoutine();
    void OffersManager_OfferFinished(ScenarioLocation location, bool successful);

    // Stays false when the popup is closed in another way than through the free-card button.
    bool freeCard = false;
    std::int32_t adReward = 0;
    bool initialized = false;
    // Released in Hide, earlier than the two click subscriptions below, so that no offer is paid
    // out once hiding has begun.
    engine::Subscription offerFinished;
    engine::Subscription playFree;
    engine::Subscription adClicked;
};

// The keys mini shop.
class YouNeedMoreKeysPopupView : public ShopItemsPopupView {
public:
    void Reflect(engine::Fields& f);
    engine::Ref<engine::GameObject> grid;
};

// Needs no subscriptions, since it offers products and neither an ad nor a free card.
class YouNeedMoreKeysPopupController : public ShopItemsPopupController {
public:
    void Setup(OffersManager* offersManager, Player* player, PopupsManager* popupsManager,
               const BingoConfig* bingoConfig, FriendsMode mode);

private:
    bool initialized = false;
};

// The extra-time mini shop of the round's end: a rewarded ad, one product and the VIP club.
class YouNeedMoreExtraTimePopupView : public ShopItemsPopupView {
public:
    engine::Event<> AdButtonClicked;
    engine::Event<> VipButtonClicked;

    void Reflect(engine::Fields& f);

    engine::Ref<engine::GameObject> adCard, shopCard, vipCard;
    engine::Ref<engine::UILabel> adRewardLabel;
    engine::Ref<engine::GameObject> grid;
    engine::Ref<engine::UIButton> adButton, vipButton;
};

class YouNeedMoreExtraTimePopupController : public ShopItemsPopupController {
public:
    // Used for the availability check, for entering the offer and for filtering its result, so the
    // three cannot drift apart.
    static constexpr ScenarioLocation LOCATION = ScenarioLocation::FreeExtraTimePopup;

    // Has the same name as the base method and so hides it; the base version must be called with
    // its class name. vipAvailable decides alone whether the club card shows.
    void Initialize(OffersManager* offersManager, std::int32_t adRewardValue, Player* player,
                    PopupsManager* popupsManager, const BingoConfig* bingoConfig, bool vipAvailable);
    void Hide(bool animate) override;
    std::int32_t AdReward() const { return adReward; }

protected:
    void Start() override;
    void OnDestroy() override;
    // Replaces the handling of a finished purchase, so that this popup closes together with the
    // success popup.
    void View_Purchase(const OfferActionEventArgs& e) override;

private:
    YouNeedMoreExtraTimePopupView* TimeView() const;
    void UpdateAdButton();
    engine::Routine CheckAdRoutine();
    void OffersManager_OfferFinished(ScenarioLocation location, bool successful);
    void HideWhenStartsHiding(AnimatedPopupController* other);

    std::int32_t adReward = 0;
    bool initialized = false;
    engine::Subscription offerFinished;
    engine::Subscription adClicked;
    engine::Subscription vipClicked;
    // The tie to the popup shown on top, either the thank-you or the purchase popup. It holds one
    // at a time.
    engine::Subscription otherHiding;
};

void RegisterNeedMorePopupComponents();
