/*
 * Works out whether the player is a VIP member and applies the result. Backend connections, store
 * start-up, clock updates and returning to the game lead to UpdateVipStatus, which checks each
 * subscription record again. A purchase or a granted VIP time instead edits its own record. Both
 * ways end in SetVipStatus, which stores the membership and runs the joining steps. Initialize
 * must come first for the event-driven part, since it stores the managers and hooks the handlers.
 */
#include "monetization/VIPManager.h"

#include <vector>

#include "analytics/Analytic.h"
#include "backend/PlayFabManager.h"
#include "backend/PlayFabState.h"
#include "backend/TimeManager.h"
#include "core/Dispatcher.h"
#include "core/GameContext.h"
#include "core/config/BingoConfig.h"
#include "core/config/GameFlow.h"
#include "core/config/ShopConfig.h"
#include "core/config/VipClub.h"
#include "monetization/OffersManager.h"
#include "monetization/PaymentManager.h"
#include "monetization/ShopPopup.h"
#include "player/PlatformUtility.h"
#include "player/Player.h"
#include "ui/PopupsManager.h"

using PlayerEntities::AdvancedSubscriptionState;
using PlayerEntities::Subscription;

bool VIPManager::IsGameSupportVIP() { return GameHasVipClub(); }

bool VIPManager::InVIPClub() const {
    // Falls back to the singleton, so membership can be asked for before Initialize has set the
    // player.
    Player* p = player.Get() ? player.Get() : Player::Instance();
    return IsGameSupportVIP() && p && p->InVIPClub();
}

void VIPManager::CalculateMode() { SetXpMode(InVIPClub() ? XPMode::VIP : XPMode::Classic); }

void VIPManager::UniqueAwake() {
    // The backend chooses the first lobby by the club's track, through whichever manager is alive.
    PlayFabState::LobbyMode = [] {
        VIPManager* vip = Instance();
        if (!vip) return XPMode::Classic;
        // Worked out again on each call, so the lobby follows the current membership and not a
        // mode set earlier.
        vip->CalculateMode();
        return vip->XpMode();
    };
}

void VIPManager::SetXpMode(XPMode mode) {
    xpMode = mode;
    PopupsManager* popups = popupsManager.Get() ? popupsManager.Get() : PopupsManager::Instance();
    if (popups) popups->SetCurrentMode(mode);
    Player* p = player.Get() ? player.Get() : Player::Instance();
    if (p) p->ExperienceMode = mode;
}

void VIPManager::Initialize(Purchases::PaymentManager* payment, PopupsManager* popups, OffersManager* offers,
                            PlayFabManager* playfab, Player* playerObject, PlayfabMode mode) {
    paymentManager = payment;
    popupsManager = popups;
    offersManager = offers;
    playfabManager = playfab;
    player = playerObject;
    applicationMode = mode;
    if (IsGameSupportVIP()) {
        if (offersManager) offersManager->SetVipStatus(AdvancedSubscriptionState::Valid, true);
        // The managers are stored above before any handler is hooked, because the handlers read
        // them from the fields.
        if (playfab) connected = playfab->Connected.Add([this] { PlayFabManager_Connected(); });
        if (payment) {
            purchaseSucceeded = payment->PurchaseSucceeded().Add(
                [this](Purchases::IPaymentManager&, Purchases::PurchaseArgs& e) { PaymentManager_PurchaseSucceeded(e); });
        }
        timeUpdated = TimeManager::Updated().Add([this] { UpdateVipStatus(); });
        // The connection handler checks only when the id changed or this flag is set. Setting it
        // makes the first connection count even if its id equals the initial lastPlayfabId.
        needToCheckSubscriptionsAfterPlayfabConnect = true;
        // Without a backend no connection comes: the first update waits only for the store.
        if (mode == PlayfabMode::Disabled) PlayFabManager_Connected();
    }
    isInitialized = true;
}

void VIPManager::PlayFabManager_Connected() {
    PlayFabManager* playfab = playfabManager.Get();
    std::string id = playfab ? playfab->PlayFabId() : std::string();
    // A changed backend identity (or a profile loaded from the server under a new one) needs a fresh look.
    if (id != lastPlayfabId) needToCheckSubscriptionsAfterPlayfabConnect = true;
    lastPlayfabId = id;
    if (!needToCheckSubscriptionsAfterPlayfabConnect) return;
    Purchases::PaymentManager* payment = paymentManager.Get();
    if (payment && !payment->IsInitialized()) {
        // Several connections may arrive before the store is up, but only one handler is added.
        // The flag stays set meanwhile, so PaymentManager_Initialized knows a check is still owed.
        if (!paymentInitialized) paymentInitialized = payment->Initialized().Add([this] { PaymentManager_Initialized(); });
        return;
    }
    needToCheckSubscriptionsAfterPlayfabConnect = false;
    UpdateVipStatus();
}

void VIPManager::PaymentManager_Initialized() {
    // Dropping the subscription makes this a one-time handler and lets a later connection hook it
    // again if needed.
    paymentInitialized.Reset();
    if (!needToCheckSubscriptionsAfterPlayfabConnect) return;
    needToCheckSubscriptionsAfterPlayfabConnect = false;
    UpdateVipStatus();
}

void VIPManager::OnApplicationPause(bool paused) {
    if (paused || !isInitialized || !IsGameSupportVIP()) return;
    PlayFabManager* playfab = playfabManager.Get();
    if (applicationMode == PlayfabMode::Enabled && playfab && !playfab->IsConnected()) {
        // Leaves the check to the next connection, which will then run it even when the id is
        // unchanged.
        needToCheckSubscriptionsAfterPlayfabConnect = true;
        return;
    }
    std::weak_ptr<bool> guard = alive;
    Dispatcher::ExecuteInUpdate(
        [this, guard] {
            if (!guard.expired()) UpdateVipStatus();
        },
        2);
}

void VIPManager::OnDestroy() {
    *alive = false;
}

bool VIPManager::IsStoreSubscriptionActive(const std::string& productId) const {
    Purchases::PaymentManager* payment = paymentManager.Get();
    // False here means "not known to be active", not "expired". UpdateVipStatus tests storeKnown
    // first so that it doesn't read one as the other.
    if (!payment || !payment->IsInitialized()) return false;
    auto info = payment->GetSubscriptionInfo(productId);
    return info && info->isSubscribed && !info->isExpired;
}

void VIPManager::UpdateVipStatus() {
    Player* p = player.Get();
    if (!p || !p->HasData() || !IsGameSupportVIP()) return;
    PurchasesStatistic& purchases = p->Purchases();
    // A store that is not up yet cannot say whether its subscriptions run: wait for it.
    Purchases::PaymentManager* payment = paymentManager.Get();
    // Having no payment manager counts as known: there is nothing to wait for, and store records
    // then come out inactive.
    bool storeKnown = !payment || payment->IsInitialized();
    engine::DateTime now = TimeManager::UtcTime();
    bool changed = false;
    bool vip = false;
    std::string productId;
    if (purchases.Subscriptions) {
        for (Subscription& record : *purchases.Subscriptions) {
            bool active;
            if (record.Platform == Platform::Manual) {
                // The comparison is strict: a record whose expiry equals now has ended, and one
                // without an expiry is inactive.
                active = record.ExpireDate && *record.ExpireDate > now;
            } else if (storeKnown) {
                active = record.Purchase && IsStoreSubscriptionActive(record.Purchase->Id);
            } else {
                // Until the store answers, the stored state decides, so a member isn't dropped
                // merely because the store starts later than this check.
                active = record.State > AdvancedSubscriptionState::Unknown;
            }
            AdvancedSubscriptionState state = active ? AdvancedSubscriptionState::Valid : AdvancedSubscriptionState::Invalid;
            if (record.State != state) {
                record.State = state;
                changed = true;
            }
            // The first active record supplies the product id, but the loop goes on so that the
            // remaining records get their state refreshed too. With an expired Manual record
            // followed by an active store one, vip is true and the id is the store product's.
            if (active && !vip) {
                vip = true;
                productId = record.Purchase ? record.Purchase->Id : std::string();
            }
        }
    }
    AdvancedSubscriptionState best = vip ? AdvancedSubscriptionState::Valid : AdvancedSubscriptionState::Invalid;
    // SetVipStatus has to stay on the left of the ||. With the operands swapped, a changed record
    // would skip the call and the membership would not be applied.
    if (SetVipStatus(vip, best, productId) || changed) purchases.MarkAsChanged();
}

void VIPManager::PaymentManager_PurchaseSucceeded(Purchases::PurchaseArgs& e) {
    // Other purchases are left alone, with Processed untouched. The same holds for the early
    // returns below, where the subscription could not be recorded.
    if (e.productCategory != Purchases::ProductCategory::Subscription) return;
    Player* p = player.Get();
    Purchases::PaymentManager* payment = paymentManager.Get();
    if (!p || !p->HasData() || !payment) return;
    auto purchase = payment->GetSubscription(e.ProductId);
    if (!purchase) return;
    PurchasesStatistic& purchases = p->Purchases();
    if (!purchases.Subscriptions) purchases.Subscriptions.emplace();
    Platform platform = PlatformUtility::GetCurrentPlatform();
    bool changed = false;
    Subscription* record = nullptr;
    // A record matches on both platform and product, so the same product bought on another
    // platform keeps its own record.
    for (Subscription& s : *purchases.Subscriptions)
        if (s.Platform == platform && s.Purchase && s.Purchase->Id == e.ProductId) record = &s;
    if (!record) {
        purchases.Subscriptions->push_back(Subscription{});
        // The pointer is taken after push_back, which may move the elements, and nothing is added
        // to the list while it is in use.
        record = &purchases.Subscriptions->back();
        record->Platform = platform;
        record->Purchase = *purchase;
        changed = true;
    } else {
        changed = record->Purchase->SetValues(*purchase);
    }
    // Without store information the expiry stays as it was, and the purchase still counts as
    // valid.
    if (auto info = payment->GetSubscriptionInfo(e.ProductId)) {
        if (record->ExpireDate != info->expireDate) {
            record->ExpireDate = info->expireDate;
            changed = true;
        }
    }
    if (record->State != AdvancedSubscriptionState::Valid) {
        record->State = AdvancedSubscriptionState::Valid;
        changed = true;
    }
    if (SetVipStatus(true, AdvancedSubscriptionState::Valid, e.ProductId) || changed) purchases.MarkAsChanged();
    // Set only once the record and the membership have been updated.
    e.Processed = true;
}

bool VIPManager::SetVipStatus(bool vip, AdvancedSubscriptionState state, const std::string& productId) {
    // The offers engine is told on each call, even when the membership stays the same and the rest
    // is skipped.
    if (offersManager) offersManager->SetVipStatus(state, false);
    bool result = false;
    Player* p = player.Get() ? player.Get() : Player::Instance();
    // Only a real change goes further: a call with vip true for someone already a member shows no
    // popup and returns false.
    if (p && p->HasData() && vip != p->Purchases().InVIPClub) {
        PurchasesStatistic& purchases = p->Purchases();
        purchases.InVIPClub = vip;
        if (vip) {
            std::int32_t bonus = 0;
            // The gift belongs to the first entry only. Someone who leaves and joins again gets
            // bonus 0 but still sees the welcome popup.
            if (!purchases.WasInVIPClub) {
                Analytic::SendUniqueEvent("subscription_start");
                const auto& config = GameContext::BingoConfig();
                if (config && config->ShopConfig()) {
                    const auto& rewards = config->ShopConfig()->PowerupsVIPRewards;
                    // A product without an entry, or with an amount of 0 or less, leaves the bonus
                    // at 0.
                    if (auto found = rewards.find(productId); found != rewards.end() && found->second > 0) {
                        bonus = found->second;
                        p->AddPowerups(bonus, PowerUpType::Undefined, std::string("vip"), true);
                    }
                }
                // Set whether or not a gift was found, so a first entry without one also uses up
                // the chance.
                purchases.WasInVIPClub = true;
            }
            PopupsManager* popups = popupsManager.Get() ? popupsManager.Get() : PopupsManager::Instance();
            if (popups) {
                if (ShopPopupController* shop = popups->FindPopup<ShopPopupController>())
                    popups->HidePopup(shop, false);
                popups->ShowWelcomeToVipClub(bonus);
            }
        }
        result = true;
    }
    if (!statusWasChecked) {
        // Set before the event is raised, so a handler that leads back into SetVipStatus doesn't
        // raise it a second time.
        statusWasChecked = true;
        OnVipStatusChecked();
    }
    return result;
}

std::optional<engine::DateTime> VIPManager::ManualSubscriptionExpiry() const {
    Player* p = player.Get() ? player.Get() : Player::Instance();
    if (!p || !p->HasData() || !p->Purchases().Subscriptions) return std::nullopt;
    std::optional<engine::DateTime> result;
    // An expiry that has already passed is returned as well, so callers must compare it with the
    // current time. If there were several Manual records, the last would win.
    for (const Subscription& s : *p->Purchases().Subscriptions)
        if (s.Platform == Platform::Manual) result = s.ExpireDate;
    return result;
}

void VIPManager::AddManualSubscription(engine::DateTime expireTime) {
    Player* p = player.Get() ? player.Get() : Player::Instance();
    if (!p || !p->HasData()) return;
    PurchasesStatistic& purchases = p->Purchases();
    if (!purchases.Subscriptions) purchases.Subscriptions.emplace();
    Subscription* manual = nullptr;
    for (Subscription& s : *purchases.Subscriptions) {
        if (s.Platform != Platform::Manual) continue;
        // A longer VIP time is already held.
        if (s.ExpireDate && *s.ExpireDate > expireTime) return;
        manual = &s;
    }
    if (!manual) {
        purchases.Subscriptions->push_back(Subscription{});
        manual = &purchases.Subscriptions->back();
        manual->Platform = Platform::Manual;
    }
    manual->ExpireDate = expireTime;
    manual->State = AdvancedSubscriptionState::Valid;
    SetVipStatus(true, AdvancedSubscriptionState::Valid, std::string());
    // Marked without looking at the result of SetVipStatus: for an existing member it returns
    // false, yet the expiry may have moved and needs storing.
    purchases.MarkAsChanged();
}
