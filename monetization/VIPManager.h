#pragma once

#include <optional>
#include <string>

#include "core/ApplicationModes.h"
#include "core/Singleton.h"
#include "core/config/XPMode.h"
#include "engine/Event.h"
#include "engine/runtime/DateTime.h"
#include "player/AdvancedSubscriptionState.h"

class OffersManager;
class PlayFabManager;
class Player;
class PopupsManager;
namespace Purchases {
class PaymentManager;
struct PurchaseArgs;
class IPaymentManager;
}  // namespace Purchases

// The VIP club on the game's side: whether the game has one (the VIP lobby scene), the experience
// track in use, the player's membership with its one-time welcome gift, and the VIP time rewards grant.
// Membership lives in the player's purchases record; it holds while a store subscription is active or
// the Manual record's expiry lies ahead.
class VIPManager : public Singleton<VIPManager> {
public:
    // Raised once per run, at the first membership update.
    engine::Event<> VipStatusChecked;

    // True when the room catalogue has the VIP lobby scene.
    static bool IsGameSupportVIP();
    // The player's membership; false in a game without the club.
    bool InVIPClub() const;

    // VIP when the game has the VIP lobby and the player is in the VIP club, else Classic.
    void CalculateMode();
    XPMode XpMode() const { return xpMode; }
    // Also switches the popup templates and the player's track.
    void SetXpMode(XPMode mode);

    // In a game with the club: the offers engine starts as for a member until the first update, and the
    // membership follows the backend connections, the store's purchases and the game clock.
    void Initialize(Purchases::PaymentManager* payment, PopupsManager* popups, OffersManager* offers,
                    PlayFabManager* playfab, Player* player, PlayfabMode mode);
    bool IsInitialized() const { return isInitialized; }

    // The offers engine hears the state; a change of membership is stored in the purchases record, and
    // joining closes an open shop and shows the welcome popup (with the first entry's power-ups gift).
    // True when the membership changed. The record is not saved here: callers mark it changed.
    bool SetVipStatus(bool vip, PlayerEntities::AdvancedSubscriptionState state, const std::string& productId);
    // VIP time granted by a reward: the Manual record runs to expireTime unless it already runs longer.
    virtual void AddManualSubscription(engine::DateTime expireTime);
    // The Manual record's expiry, if the player has one.
    std::optional<engine::DateTime> ManualSubscriptionExpiry() const;

    // Works the membership out from the subscription records and applies it.
    void UpdateVipStatus();
    void OnVipStatusChecked() { VipStatusChecked.Invoke(); }
    bool StatusWasChecked() const { return statusWasChecked; }
    bool NeedToCheckSubscriptionsAfterPlayfabConnect() const { return needToCheckSubscriptionsAfterPlayfabConnect; }

protected:
    void OnApplicationPause(bool paused) override;
    void OnDestroy() override;

private:
    void PlayFabManager_Connected();
    void PaymentManager_Initialized();
    void PaymentManager_PurchaseSucceeded(Purchases::PurchaseArgs& e);
    // A store subscription counts while the store reports it subscribed and unexpired.
    bool IsStoreSubscriptionActive(const std::string& productId) const;

    engine::Ref<Purchases::PaymentManager> paymentManager;
    engine::Ref<PopupsManager> popupsManager;
    engine::Ref<Player> player;
    XPMode xpMode = XPMode::Classic;
    engine::Ref<PlayFabManager> playfabManager;
    OffersManager* offersManager = nullptr;
    bool statusWasChecked = false;
    bool needToCheckSubscriptionsAfterPlayfabConnect = false;
    PlayfabMode applicationMode = PlayfabMode::Enabled;
    bool isInitialized = false;
    std::string lastPlayfabId;
    engine::Subscription connected;
    engine::Subscription paymentInitialized;
    engine::Subscription purchaseSucceeded;
    engine::Subscription timeUpdated;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};
