/*
 * Turns the product ids of real-money frames into frames the player holds. Ids reach AddFrame by
 * two paths: a purchase event nobody else has claimed, and a pass over the non-consumables the
 * store lists. Both match the id against the frames configuration, and the player's purchases then
 * decide whether the frame is new. The pass is repeated whenever the store or the backend reports
 * ready, so AddFrame has to cope with ids it has already seen.
 */
#include "monetization/FramesManager.h"

#include "backend/PlayFabManager.h"
#include "core/GameContext.h"
#include "core/config/BingoConfig.h"
#include "core/config/FramesConfig.h"
#include "core/config/RewardUtility.h"
#include "monetization/PaymentManager.h"
#include "player/Player.h"
#include "ui/PopupsManager.h"

void FramesManager::Initialize() {
    Initialize(Purchases::PaymentManager::Instance(), PlayFabManager::Instance(), Player::Instance(),
               PopupsManager::Instance());
}

void FramesManager::Initialize(Purchases::PaymentManager* payment, PlayFabManager* playFab, Player* playerValue,
                               PopupsManager* popups) {
    paymentManager = payment;
    playFabManager = playFab;
    player = playerValue;
    popupsManager = popups;
    if (payment) {
        // The handlers capture this, so the object has to stay at its address while the
        // subscriptions held in its members are connected.
        unhandled = payment->UnhandledPurchase().Add(
            [this](Purchases::IPaymentManager&, Purchases::PurchaseArgs& e) { PaymentManager_UnhandledPurchase(e); });
        initialized = payment->Initialized().Add([this] { SynchronizePlayerPurchases(); });
    }
    if (playFab) connected = playFab->Connected.Add([this] { SynchronizePlayerPurchases(); });
    // Covers a store that was ready before the subscriptions above existed; if it is not ready
    // yet, the call returns at the IsInitialized check and the Initialized event repeats it.
    SynchronizePlayerPurchases();
}

void FramesManager::PaymentManager_UnhandledPurchase(Purchases::PurchaseArgs& e) {
    // An event already claimed by another handler is left alone, so one purchase is not handled
    // twice.
    if (e.Processed || e.productCategory != Purchases::ProductCategory::NonConsumable) return;
    // Processed stays unset for an id that matches no frame, which leaves the event open to other
    // handlers.
    if (AddFrame(e.ProductId)) e.Processed = true;
}

void FramesManager::SynchronizePlayerPurchases() {
    Purchases::PaymentManager* payment = paymentManager.Get();
    if (!payment || !payment->IsInitialized()) return;
    for (const std::string& id : payment->GetAllNonConsumableProducts()) AddFrame(id);
}

bool FramesManager::AddFrame(const std::string& productId, bool /*popup*/) {
    const auto& config = GameContext::BingoConfig();
    if (!config || !config->FramesConfig()) return false;
    for (const FrameConfig& frame : config->FramesConfig()->Frames) {
        // The first match ends the search, so of two real-money frames sharing a product id only
        // the earlier one in the configuration is used.
        if (frame.Mode != FrameMode::RealMoney || frame.ProductId != productId) continue;
        Player* p = player.Get();
        if (p && p->HasData() && p->Purchases().AddFrame(frame.FileName, "frames_manager", false, true))
            if (PopupsManager* popups = popupsManager.Get())
                popups->ShowPurchaseRestoredPopup(Json{{RewardUtility::FRAME, frame.FileName}}, std::nullopt,
                                                  Json{{"FrameLabelText", "FRAME"}});
        return true;
    }
    return false;
}
