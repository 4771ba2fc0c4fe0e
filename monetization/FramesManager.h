#pragma once

#include <string>

#include "engine/Event.h"
#include "engine/GameObject.h"
#include "monetization/IPaymentManager.h"

class PlayFabManager;
class Player;
class PopupsManager;
namespace Purchases {
class PaymentManager;
}

// Gives the player the avatar frames bought with real money that no screen was waiting for: frames
// the store restores or delivers after the game was closed, and every frame the store says the
// account owns (again at each backend connection, so frames bought on another installation return).
class FramesManager {
public:
    FramesManager() = default;
    FramesManager(const FramesManager&) = delete;
    FramesManager& operator=(const FramesManager&) = delete;

    // The collaborators from the singletons; listens to the store and the backend, then synchronises.
    void Initialize();
    void Initialize(Purchases::PaymentManager* paymentManager, PlayFabManager* playFabManager, Player* player,
                    PopupsManager* popupsManager);
    // When the store is ready: every owned non-consumable that is a frame.
    void SynchronizePlayerPurchases();
    // The real-money frame of the product id, added to the player (the "purchase restored" popup when it
    // is new); false when no frame is sold under that id.
    bool AddFrame(const std::string& productId, bool popup = true);

private:
    void PaymentManager_UnhandledPurchase(Purchases::PurchaseArgs& e);

    engine::Ref<Purchases::PaymentManager> paymentManager;
    engine::Ref<PlayFabManager> playFabManager;
    engine::Ref<Player> player;
    engine::Ref<PopupsManager> popupsManager;
    engine::Subscription unhandled, initialized, connected;
};
