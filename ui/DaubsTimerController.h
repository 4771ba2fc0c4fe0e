#pragma once

#include <memory>

#include "engine/Event.h"
#include "engine/GameObject.h"

namespace engine {
class Fields;
class UIButton;
class UILabel;
}  // namespace engine
class ITimeProvider;
class PurchasesStatistic;
class TimerController;

// The time left of the bought round aids: auto-daub while it lasts, else daub hints, on a countdown
// label with its two views (running, ended). One sits on the round screen and one in the top bar.
class DaubsTimerController : public engine::Component {
public:
    // Template values.
    engine::Ref<engine::UIButton> shopButton;  // optional
    engine::Ref<engine::UILabel> timerLabel;
    engine::Ref<engine::GameObject> enabledView;
    engine::Ref<engine::GameObject> disabledView;
    engine::Ref<engine::GameObject> autoDaubIcon;  // optional
    engine::Ref<engine::GameObject> daubHintIcon;  // optional

    // The shop button was tapped.
    engine::Event<> ShopClicked;
    // The aid shown changed (bought time, or a countdown ran out).
    engine::Event<> StateChanged;

    DaubsTimerController();
    ~DaubsTimerController() override;

    // Follows the purchases record (the player's); routines run on host; a null clock is the game
    // clock.
    void Initialize(PurchasesStatistic& purchasesStatistic, engine::Component& host,
                    std::shared_ptr<ITimeProvider> timeProvider);
    void UpdateTimer();
    // Hints off for the rest of the screen: no more following, the countdown ends, both icons hide.
    void ForceDisableHints();
    void OnShopClicked() { ShopClicked.Invoke(); }
    // Stops following the purchases record.
    void Dispose();

    TimerController* Timer() const { return timer.get(); }
    void Reflect(engine::Fields& f);

protected:
    void Start() override;
    void OnDestroy() override;

private:
    void Purchases_Changed();
    void Timer_Stopped();
    static void SetActive(engine::GameObject* o, bool active) {
        if (o) o->SetActive(active);
    }

    // The record is the player's; the subscription tells whether it is still there.
    PurchasesStatistic* purchases = nullptr;
    engine::Subscription purchasesChanged;
    std::unique_ptr<TimerController> timer;
    engine::Subscription timerStopped;
    int shopClickToken = 0;
};
