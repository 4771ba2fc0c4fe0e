/*
 * Fills and drives three small shop popups, for chips, keys and extra time. Each controller is set
 * up once with the player, the managers and the config, and has its view build the shop items. In
 * the chips and extra-time popups a click passes from the button to an event of the view and on to
 * the controller, which enters an offer location. The result comes back through OfferFinished,
 * where a successful ad pays adReward and brings up a thank-you popup. If an ad was on offer at
 * set-up, a routine refreshes the ad button every two seconds.
 */
#include "monetization/NeedMorePopups.h"

#include "core/ApplicationModes.h"
#include "core/FormatUtility.h"
#include "core/config/BingoConfig.h"
#include "core/config/ShopConfig.h"
#include "engine/template/ComponentRegistry.h"
#include "engine/template/Fields.h"
#include "engine/ui/EventDelegate.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UIGrid.h"
#include "engine/ui/UILabel.h"
#include "monetization/OffersManager.h"
#include "monetization/PurchaseSuccessfulPopup.h"
#include "monetization/ThankYouForWatchingAdPopup.h"
#include "player/Player.h"
#include "ui/PopupsManager.h"

namespace {

void Reposition(engine::GameObject* grid) {
    if (grid)
        if (auto* layout = grid->GetComponent<engine::UIGrid>()) layout->Reposition();
}

void SetActive(engine::GameObject* object, bool active) {
    if (object) object->SetActive(active);
}

// Turns a button click into an event of the view. The lambda keeps a reference to the event, not a
// copy, so the event must live as long as the button can call it.
void Bind(engine::UIButton* button, engine::Event<>& event, const void* owner) {
    if (button) engine::EventDelegate::Add(button->onClick, [&event] { event.Invoke(); }, false, owner);
}

}  // namespace

// ----- chips -----

void YouNeedMoreBingoChipsPopupView::Reflect(engine::Fields& f) {
    // The fields of the shop view are bound only because the base version is called by name here.
    ShopItemsPopupView::Reflect(f);
    f.Ref("freeCard", freeCard);
    f.Ref("adCard", adCard);
    f.Ref("adRewardLabel", adRewardLabel);
    f.Ref("grid", grid);
    f.Ref("playFreeButton", playFreeButton);
    f.Ref("adButton", adButton);
}

// Gives null when the view is missing or of another class, so callers check the result before
// touching a card.
YouNeedMoreBingoChipsPopupView* YouNeedMoreBingoChipsPopupController::ChipsView() const {
    return dynamic_cast<YouNeedMoreBingoChipsPopupView*>(view.Get());
}

void YouNeedMoreBingoChipsPopupController::Setup(OffersManager* offers, std::int32_t oneCardPrice, Player* playerValue,
                                                 PopupsManager* popups, const BingoConfig* bingoConfig,
                                                 FriendsMode mode) {
    // A second call is ignored as a whole, with its new price too. Without this guard the items
    // would be created and the buttons bound twice.
    if (initialized) return;
    initialized = true;
    Initialize(playerValue, popups, offers, PurchaseSource::YouNeedMoreBingoChips);
    // The ad pays exactly the price of one card: with a price of 1500 the label shows 1500 and a
    // finished ad adds 1500 chips.
    adReward = oneCardPrice;
    if (offers)
        offerFinished = offers->OfferFinished.Add([this](OffersManager&, const OffersManager::OfferFinishedEventArgs& e) {
            OffersManager_OfferFinished(e.Location, e.SuccessfulResult);
        });
    // Read once, and it decides between the two cards: the ad card shows when an ad is ready, the
    // free card when none is. Later refreshes change the ad button but do not swap the cards.
    bool hasAd = offers && offers->CanShowOffer(ScenarioLocation::FreeBingoChips);
    YouNeedMoreBingoChipsPopupView* v = ChipsView();
    if (!v) return;
    Bind(v->playFreeButton.Get(), v->PlayFreeClicked, this);
    Bind(v->adButton.Get(), v->AdButtonClicked, this);
    playFree = v->PlayFreeClicked.Add([this] {
        // Set before the hiding starts, because the flag is read once the popup is hidden.
        freeCard = true;
        HideInternal(true);
    });
    adClicked = v->AdButtonClicked.Add([this] {
        if (offersManager) offersManager->EnterToOfferLocation(ScenarioLocation::FreeBingoChips);
    });
    if (engine::UILabel* label = v->adRewardLabel.Get())
        label->SetText(FormatUtility::FormatWithThousandsSeparator(oneCardPrice));
    SetActive(v->adCard.Get(), hasAd);
    SetActive(v->freeCard.Get(), !hasAd);
    if (bingoConfig && bingoConfig->ShopConfig())
        v->CreateItems(bingoConfig->ShopConfig()->YouNeedMoreBingoChips, v->grid.Get(), mode);
    // Comes after the cards are switched and the items created, so that the grid is laid out with
    // its final content.
    Reposition(v->grid.Get());
    // Without an ad at set-up there is no button to keep current, so no polling starts.
    if (hasAd && gameObject().activeInHierarchy()) StartCoroutine(CheckAdRoutine());
}

// Asks the offers manager afresh at each call. The button stays visible and is merely disabled
// while no ad can be shown or there is no manager.
void YouNeedMoreBingoChipsPopupController::UpdateAdButton() {
    YouNeedMoreBingoChipsPopupView* v = ChipsView();
    engine::UIButton* button = v ? v->adButton.Get() : nullptr;
    if (!button) return;
    button->gameObject().SetActive(true);
    button->SetIsEnabled(offersManager && offersManager->CanShowOffer(ScenarioLocation::FreeBingoChips));
}

// Waits before the first refresh, since Setup has just checked the ad. The loop has no exit of its
// own and runs until the coroutine is stopped.
engine::Routine YouNeedMoreBingoChipsPopupController::CheckAdRoutine() {
    while (true) {
        co_await engine::WaitForSeconds{2.0f};
        UpdateAdButton();
    }
}

void YouNeedMoreBingoChipsPopupController::OffersManager_OfferFinished(ScenarioLocation location, bool successful) {
    // The event carries a location, and results for other offers must not pay chips here.
    if (location != ScenarioLocation::FreeBingoChips) return;
    // Done before the success check, so that the button is refreshed after a broken-off ad as
    // well.
    UpdateAdButton();
    // An ad that did not play to its end brings nothing, and no thank-you names an amount.
    if (!successful) return;
    if (Player* p = player.Get()) p->AddBingos(adReward, std::string("free_bingo"), false);
    if (PopupsManager* popups = popupsManager.Get()) popups->ShowThankYouForWatchingAdPopup(adReward, false);
}

void YouNeedMoreBingoChipsPopupController::Hide(bool animate) {
    // Dropped before the base starts hiding: from here on an offer result no longer reaches this
    // popup and pays nothing through it.
    offerFinished.Reset();
    ShopItemsPopupController::Hide(animate);
}

// ----- keys -----

void YouNeedMoreKeysPopupView::Reflect(engine::Fields& f) {
    ShopItemsPopupView::Reflect(f);
    f.Ref("grid", grid);
}

// Same order as the chips set-up, but with no ad and no events of its own: guard, base Initialize,
// items, then the grid.
void YouNeedMoreKeysPopupController::Setup(OffersManager* offers, Player* playerValue, PopupsManager* popups,
                                           const BingoConfig* bingoConfig, FriendsMode mode) {
    if (initialized) return;
    initialized = true;
    Initialize(playerValue, popups, offers, PurchaseSource::YouNeedMoreKeys);
    auto* v = dynamic_cast<YouNeedMoreKeysPopupView*>(view.Get());
    if (!v) return;
    if (bingoConfig && bingoConfig->ShopConfig())
        v->CreateItems(bingoConfig->ShopConfig()->YouNeedMoreKeys, v->grid.Get(), mode);
    Reposition(v->grid.Get());
}

// ----- extra time -----

void YouNeedMoreExtraTimePopupView::Reflect(engine::Fields& f) {
    ShopItemsPopupView::Reflect(f);
    f.Ref("adCard", adCard);
    f.Ref("shopCard", shopCard);
    f.Ref("vipCard", vipCard);
    f.Ref("adRewardLabel", adRewardLabel);
    f.Ref("grid", grid);
    f.Ref("adButton", adButton);
    f.Ref("vipButton", vipButton);
}

YouNeedMoreExtraTimePopupView* YouNeedMoreExtraTimePopupController::TimeView() const {
    return dynamic_cast<YouNeedMoreExtraTimePopupView*>(view.Get());
}

// Prepares the cards and texts; the buttons and the offer subscription are connected in Start. Ad
// card, product card and club card are switched independently, so one, two or all three can show.
void YouNeedMoreExtraTimePopupController::Initialize(OffersManager* offers, std::int32_t adRewardValue,
                                                     Player* playerValue, PopupsManager* popups,
                                                     const BingoConfig* bingoConfig, bool vipAvailable) {
    if (initialized) return;
    initialized = true;
    // The extra-time popup has no purchase source of its own.
    ShopItemsPopupController::Initialize(playerValue, popups, offers, PurchaseSource::YouNeedMoreBingoChips);
    adReward = adRewardValue;
    bool hasAd = offers && offers->CanShowOffer(LOCATION);
    YouNeedMoreExtraTimePopupView* v = TimeView();
    if (!v) return;
    if (engine::UILabel* label = v->adRewardLabel.Get())
        label->SetText(FormatUtility::FormatWithThousandsSeparator(adRewardValue));
    SetActive(v->adCard.Get(), hasAd);
    SetActive(v->vipCard.Get(), vipAvailable);
    // Stays null when the config or its shop part is missing, so one check below covers both that
    // case and an empty list. Of a longer list just the first product is used.
    const std::vector<ShopItemData>* items =
        bingoConfig && bingoConfig->ShopConfig() ? &bingoConfig->ShopConfig()->YouNeedMoreExtraTime : nullptr;
    // Without a product the popup offers only the ad and the club.
    if (items && !items->empty() && v->shopCard.Get())
        v->CreateActions(items->front(), v->shopCard.Get());
    else
        SetActive(v->shopCard.Get(), false);
    Reposition(v->grid.Get());
    // Polling needs both an ad at this moment and an active object; otherwise the ad button keeps
    // its state until an offer finishes.
    if (hasAd && gameObject().activeInHierarchy()) StartCoroutine(CheckAdRoutine());
}

void YouNeedMoreExtraTimePopupController::Start() {
    // The base start runs first, then the clicks are connected.
    ShopItemsPopupController::Start();
    YouNeedMoreExtraTimePopupView* v = TimeView();
    if (!v) return;
    Bind(v->adButton.Get(), v->AdButtonClicked, this);
    Bind(v->vipButton.Get(), v->VipButtonClicked, this);
    adClicked = v->AdButtonClicked.Add([this] {
        if (offersManager) offersManager->EnterToOfferLocation(LOCATION);
    });
    vipClicked = v->VipButtonClicked.Add([this] {
        // False both without a manager and when the location cannot be entered. Either way the
        // player gets the connection popup instead of a tap with no answer.
        bool shown = offersManager && offersManager->EnterToOfferLocation(ScenarioLocation::VIP);
        if (!shown)
            if (PopupsManager* popups = popupsManager.Get()) popups->TryShowCheckInternetConnectionPopup(true);
    });
    // offersManager must be set by the time Start runs. If it is null here, no offer result is
    // heard and a watched ad pays nothing.
    if (offersManager)
        offerFinished = offersManager->OfferFinished.Add(
            [this](OffersManager&, const OffersManager::OfferFinishedEventArgs& e) {
                OffersManager_OfferFinished(e.Location, e.SuccessfulResult);
            });
}

// Unlike the chips version, this one leaves the button's visibility alone and changes just its
// enabled state.
void YouNeedMoreExtraTimePopupController::UpdateAdButton() {
    YouNeedMoreExtraTimePopupView* v = TimeView();
    engine::UIButton* button = v ? v->adButton.Get() : nullptr;
    if (button) button->SetIsEnabled(offersManager && offersManager->CanShowOffer(LOCATION));
}

engine::Routine YouNeedMoreExtraTimePopupController::CheckAdRoutine() {
    while (true) {
        co_await engine::WaitForSeconds{2.0f};
        UpdateAdButton();
    }
}

// Ties this popup to another one: when the other starts to hide, this one is hidden too, without
// animation. There is one slot, so a later call replaces the earlier tie, and a null popup changes
// nothing.
void YouNeedMoreExtraTimePopupController::HideWhenStartsHiding(AnimatedPopupController* other) {
    if (!other) return;
    otherHiding = other->StartHiding.Add([this](PopupController&, const EventArgs&) {
        otherHiding.Reset();
        if (PopupsManager* popups = popupsManager.Get()) popups->HidePopup(this, false);
    });
}

void YouNeedMoreExtraTimePopupController::OffersManager_OfferFinished(ScenarioLocation location, bool successful) {
    if (location != LOCATION) return;
    UpdateAdButton();
    // An ad that did not play to its end brings nothing, and no thank-you names an amount.
    if (!successful) return;
    if (Player* p = player.Get()) p->AddExtraTimes(adReward, std::string("free_times"), false);
    // The thank-you popup lies over this one and takes it along when it goes. The chips popup
    // makes no such tie.
    if (PopupsManager* popups = popupsManager.Get())
        HideWhenStartsHiding(popups->ShowThankYouForWatchingAdPopup(adReward, true));
}

void YouNeedMoreExtraTimePopupController::View_Purchase(const OfferActionEventArgs& e) {
    PopupsManager* popups = popupsManager.Get();
    if (!popups) return;
    std::optional<std::string> productId;
    if (e.Product) productId = e.Product->Price;
    // The mini shop stays behind the purchase-successful popup and goes with it.
    HideWhenStartsHiding(popups->ShowPurchaseSuccessfulPopup(e.Reward, productId, e.Context));
}

void YouNeedMoreExtraTimePopupController::Hide(bool animate) {
    // Ends the offer results but keeps otherHiding, which is released in OnDestroy at the latest.
    offerFinished.Reset();
    ShopItemsPopupController::Hide(animate);
}

// Covers a popup destroyed without Hide. Both handlers capture this, so they must be gone before
// the object is.
void YouNeedMoreExtraTimePopupController::OnDestroy() {
    offerFinished.Reset();
    otherHiding.Reset();
    ShopItemsPopupController::OnDestroy();
}

// The names are plain strings, so renaming a class does not change them. A new view or controller
// needs its own line here.
void RegisterNeedMorePopupComponents() {
    using R = engine::ComponentRegistry;
    R::Register<YouNeedMoreBingoChipsPopupView>("YouNeedMoreBingoChipsPopupView");
    R::Register<YouNeedMoreBingoChipsPopupController>("YouNeedMoreBingoChipsPopupController");
    R::Register<YouNeedMoreKeysPopupView>("YouNeedMoreKeysPopupView");
    R::Register<YouNeedMoreKeysPopupController>("YouNeedMoreKeysPopupController");
    R::Register<YouNeedMoreExtraTimePopupView>("YouNeedMoreExtraTimePopupView");
    R::Register<YouNeedMoreExtraTimePopupController>("YouNeedMoreExtraTimePopupController");
}
