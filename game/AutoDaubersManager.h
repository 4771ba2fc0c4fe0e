#pragma once

#include <memory>

#include "engine/Event.h"
#include "engine/GameObject.h"
#include "game/AutoDauber.h"

namespace engine {
class Fields;
}
class DaubsTimerController;
class GameControllerBase;
class ITimeProvider;
class PurchasesStatistic;

// Chooses the round aid from the bought times of auto-daub and daub hints and the game clock, keeps
// it while a round is in play (an aid that runs out lasts to the round's end), and shows the time
// left on its timer.
class AutoDaubersManager : public engine::Component {
public:
    engine::Ref<DaubsTimerController> daubsTimer;

    // A null clock is the game clock.
    void Initialize(GameControllerBase& gameController, PurchasesStatistic& purchasesStatistic,
                    std::shared_ptr<ITimeProvider> timeProvider);
    void SetCurrentMode();
    // By hand for the rest of the scene (the tutorial): later purchases and rounds change nothing.
    void ForceManuallyMode();

    // The timer's shop button (the manager's own event when there is no timer).
    engine::Event<>& ShopClicked();

    AutoDauber* Dauber() const { return autoDauber.get(); }
    AutoDauber::Mode CurrentMode() const {
        return autoDauber ? autoDauber->CurrentMode() : AutoDauber::Mode::Manually;
    }

    void Reflect(engine::Fields& f);

protected:
    void OnDestroy() override;

private:
    void Game_RoundFinished() { SetCurrentMode(); }
    void DaubsTimer_StateChanged() { SetCurrentMode(); }

    std::unique_ptr<AutoDauber> autoDauber;
    // The player's record; read only while purchasesAlive says it is still there.
    PurchasesStatistic* purchases = nullptr;
    engine::Subscription purchasesAlive;
    engine::Ref<GameControllerBase> game;
    engine::Subscription roundFinished;
    engine::Subscription timerStateChanged;
    engine::Event<> shopClicked;
    bool forcedManually = false;
};
