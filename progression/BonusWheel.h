#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/config/RewardUtility.h"
#include "engine/Event.h"
#include "engine/GameObject.h"
#include "engine/Routine.h"
#include "ui/PopupController.h"
#include "ui/PopupView.h"

namespace engine {
class Animator;
class Fields;
class UIButton;
class UILabel;
class UISprite;
}  // namespace engine
class DailyPrizeConfig;
class GameFlow;
class OfferRewardView;
class OffersManager;
class Player;
class SlotEscapeButtonHandler;

// One sector of the wheel.
class RouletSectorUIController : public engine::Component {
public:
    engine::Ref<engine::UILabel> rewardCoinsCountLabel;

    std::int32_t BingoChips() const { return bingoChips; }
    void Setup(std::int32_t chips);
    // The sector's world z angle in [0, 360).
    float GetAngle() const;
    engine::Vector3 GetLabelPosition() const;
    void Reflect(engine::Fields& f);

private:
    std::int32_t bingoChips = 0;
};

// The pointer's contacts. Without a physics engine the contacts come from the wheel's turn: a peg
// touches the pointer when it passes the pointer's direction seen from the wheel's centre. Every pass
// counts, however far the wheel turned in one frame (up to half a turn), in the order the pegs passed.
class PointerEvents : public engine::Component {
public:
    // The turning wheel (its position is the centre) and the pegs on it that the pointer touches.
    engine::Ref<engine::GameObject> wheel;
    std::vector<engine::Ref<engine::GameObject>> pegs;

    engine::Event<engine::GameObject*> CollisionEnter;
    void OnCollisionEnter(engine::GameObject* other) { CollisionEnter.Invoke(other); }
    void Reflect(engine::Fields& f);

protected:
    void OnEnable() override { angles.clear(); }
    // After the routines turned the wheel.
    void LateUpdate() override;

private:
    // Each peg's angle from the pointer's direction in degrees, (-180, 180]; empty until measured.
    std::vector<float> angles;
    std::vector<std::pair<float, engine::GameObject*>> passed;
};

// The strip of streak days.
class DaysView : public engine::Component {
public:
    // day is the streak's current day, 1 on its first.
    virtual void Initialize(std::int32_t day) = 0;
};

struct DayData {
    engine::Ref<engine::UISprite> bgSprite;
    engine::Ref<engine::UILabel> dayTitle;
    std::vector<engine::Ref<engine::UILabel>> otherLabels;
    void Reflect(engine::Fields& f);
};

class ClassicDaysView : public DaysView {
public:
    engine::Color dayReachedColor{1, 1, 1, 1};
    engine::Color dayUnreachedColor{1, 1, 1, 1};
    std::vector<DayData> daysData;
    void Initialize(std::int32_t day) override;
    void Reflect(engine::Fields& f);
};

class VerdaneDaysView : public DaysView {
public:
    std::vector<engine::Ref<engine::GameObject>> activeDays;
    std::vector<engine::Ref<engine::GameObject>> inactiveDays;
    // Arrays of different lengths throw std::logic_error.
    void Initialize(std::int32_t day) override;
    void Reflect(engine::Fields& f);
};

// The congratulation popup's look: the prize.
class BonusWheelRewardPopupView : public PopupView {
public:
    engine::Ref<OfferRewardView> rewardView;
    void Setup(const RewardDictionary& reward);
    void Reflect(engine::Fields& f);
};

// The congratulation popup of the wheel (key "BonusWheelReward").
class BonusWheelRewardPopupController : public AnimatedPopupController {
public:
    void Setup(const RewardDictionary& reward);
    const RewardDictionary& Reward() const { return reward; }

private:
    RewardDictionary reward;
};

// The bonus-wheel scene: spins the wheel for a waiting free spin and pays the sector under the pointer.
class BonusWheelController : public engine::Component {
public:
    static constexpr float SECTOR_ANGLE = 30;
    // The least a sector with a positive amount pays: the rounding step of small amounts.
    static constexpr std::int32_t MIN_SECTOR_AMOUNT = 5;

    engine::Ref<DaysView> daysView;
    engine::Ref<OfferRewardView> rewardView;
    engine::Ref<engine::UILabel> collectBtnTitleLabel;
    engine::Ref<engine::UILabel> pointerSpinBtnLabel;
    engine::Ref<engine::GameObject> pointerNode;
    engine::Ref<engine::Animator> rootAnimator;
    engine::Ref<PointerEvents> pointerEvents;
    std::vector<engine::Ref<RouletSectorUIController>> rouletSectorsUIControllers;
    engine::Ref<engine::GameObject> sectorsGroupNode;
    engine::Ref<engine::UIButton> spinWheelButton;
    float stretchingDuration = 1;
    float stretchingSpeed = 30;
    float maxSpeed = 100;
    float minSkipDuration = 3;
    float maxSkipDuration = 5;
    std::int32_t minDragSectorsCount = 8;
    std::int32_t maxDragSectorsCoun = 11;
    engine::Ref<engine::GameObject> fakePointer;

    // A repeated spin of the same visit; survives the scene reload.
    static inline bool freeSpin = false;

    // The amount of a sector: multiples of 5 up to 100, of 50 above, halves up.
    static std::int32_t RoundValue(std::int32_t value);
    // The price of a card in the last room the player has unlocked (the VIP one when it is dearer).
    static std::int32_t GetCardPrice(const GameFlow& gameFlow, const Player& player);

    void OnSpinClick();
    void OnCollectClick();
    // The sectors get their amounts from the card price; a positive amount pays at least MIN_SECTOR_AMOUNT.
    void SetupSectors(std::int32_t cardPrice);
    RouletSectorUIController* GetClosesSector() const;
    RouletSectorUIController* GetClosesLeftSector() const;
    float CalculateDragAngle() const;

    std::int32_t BingoChipsWon() const { return bingoChips; }
    std::int32_t CoinsWon() const { return coins; }
    float CurrentRouletteSpeed() const { return currentRouletteSpeed; }
    bool IsSpinning() const { return spinning; }
    void Reflect(engine::Fields& f);

    BonusWheelController();
    ~BonusWheelController() override;

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    // The spin's phases, one after the other: wind-up, full speed, deceleration.
    engine::Routine SpinRoutine();
    engine::Routine Stretching();
    engine::Routine Spin();
    engine::Routine Drag();
    void AddReward(std::int32_t bingos);
    void OnOfferFinished(bool wheelLocation, bool successfulResult, const RewardDictionary& offerReward);
    void ShowCongratulationAlert(const RewardDictionary& reward);
    void AfterCongratulation(const RewardDictionary& reward);
    void UpdateStatistic(float value);
    void RoulettePointerCollisionEnter(engine::GameObject* other);
    void Trigger(const char* name);

    std::int32_t bingoChips = 0;
    std::int32_t coins = 0;
    float currentRouletteSpeed = 0;
    std::shared_ptr<DailyPrizeConfig> dailyPrizeConfig;
    engine::Ref<engine::GameObject> lastPointerCollisionObject;
    engine::Ref<Player> player;
    engine::Ref<OffersManager> offersManager;
    bool spinning = false;
    engine::RoutineHandle spinRoutine;
    engine::Subscription offerFinished, ticker, congratulationHidden;
    // The back key leads to the lobby; the spins granted stay for the next visit.
    std::unique_ptr<SlotEscapeButtonHandler> escapeButtonHandler;
};
