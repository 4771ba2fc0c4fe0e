/*
 * Enters the view and controller classes of the shop, rewards, purchase, ad and VIP popups in the
 * engine's component registry, pairing a class with a string name so that it can be made by name.
 */
#include "monetization/ShopComponents.h"

#include "engine/template/ComponentRegistry.h"
#include "monetization/NeedMorePopups.h"
#include "monetization/OfferPopup.h"
#include "monetization/PurchaseSuccessfulPopup.h"
#include "monetization/ShopPopup.h"
#include "monetization/ThankYouForWatchingAdPopup.h"
#include "monetization/WelcomeToVIPClubController.h"
#include "ui/RewardView.h"

void RegisterShopComponents() {
    using R = engine::ComponentRegistry;
    R::Register<RewardViewWithPlus>("RewardViewWithPlus");
    R::Register<RewardViewWithMainCurrency>("RewardViewWithMainCurrency");
    R::Register<FrameView>("FrameView");
    R::Register<SingleRewardView>("SingleRewardView");
    R::Register<MultiRewardView>("MultiRewardView");
    R::Register<PurchaseSuccessfulPopupView>("PurchaseSuccessfulPopupView");
    R::Register<PurchaseSuccessfulPopupController>("PurchaseSuccessfulPopupController");
    R::Register<WelcomeToVIPClubController>("WelcomeToVIPClubController");
    R::Register<ThankYouForWatchingAdPopupView>("ThankYouForWatchingAdPopupView");
    R::Register<ThankYouForWatchingAdPopupVerdaneView>("ThankYouForWatchingAdPopupVerdaneView");
    R::Register<ThankYouForWatchingAdPopupController>("ThankYouForWatchingAdPopupController");
    // Shop items carry the offer screens' element ids.
    RegisterOfferComponents();
    // The shop popup and the need-more popups keep their own lists beside their classes, so a new
    // component there is added to that list and reaches the registry through this call.
    RegisterShopPopupComponents();
    RegisterNeedMorePopupComponents();
}
