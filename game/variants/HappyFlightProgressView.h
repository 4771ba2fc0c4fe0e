#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "game/variants/HappyFlightData.h"
#include "game/variants/ProgressViews.h"

// The flight card's view: each booster's loot flies into its socket, then the plane flies it. The
// landscape strip behind the plane moves one step per progress point, boosters that arrive while the
// plane flies wait in a queue, and a city's animation plays when the plane reaches it. The plane's
// animation calls OnPropellerStart/OnTurbineStart, OnPropellerMoving/OnTurbineMoving and
// OnMovingFinished; the cities' animation calls OnCitiesAnimationFinished. Without an animator the
// plane flies each booster by itself and the cities finish at once.
class HappyFlightProgressView : public LootProgressView {
public:
    using Buster = HappyFlightData::HappyFlightBuster;

    // The landscape strip, moved along its local x.
    engine::Ref<engine::GameObject> background;
    engine::Ref<engine::Animator> animator;
    // By booster kind.
    std::vector<std::string> movementTriggers;
    // By city.
    std::vector<std::string> citiesTriggers;
    // The progress at which each city is reached, ascending.
    std::vector<int> citiesSteps;
    float turbineMovingTime = 1;
    float turbineStartingTime = 0.5f;
    float propellerMovingTime = 0.5f;
    float propellerStartingTime = 0.25f;
    // The landscape's shift per progress step (negative: the strip moves left under the plane).
    float oneStepDistance = -10;

    void Initialize(std::uint8_t progressStepsCount) override;
    void AnimateProgress(ICellView* cellView, std::uint8_t progressType, std::uint8_t progress) override;

    // The plane's and the cities' animation events.
    void OnPropellerStart();
    void OnTurbineStart();
    void OnPropellerMoving();
    void OnTurbineMoving();
    void OnMovingFinished();
    void OnCitiesAnimationFinished() { OnAnimationFinished(); }

    void AddBonus(Buster buster);
    std::string GetAnimatorTrigger(std::uint8_t busterIndex) const;
    std::string GetTriggerByIndex(int index) const;

    bool IsAnimated() const { return isAnimated; }
    int CurrentProgress() const { return currentProgress; }
    int CurrentBonusSteps() const { return currentBonusSteps; }
    std::size_t QueuedBusters() const { return bustersQueue.size(); }

    void Reflect(engine::Fields& f);

protected:
    void Awake() override;
    void OnDestroy() override;
    void LootMade(LootCell& loot) override;

private:
    void ResetCollections();
    void ResetBackgroundPosition();
    void UseBuster(Buster buster);
    void Tween(float time);
    void AddCurrentBonusSteps();
    void CheckCityChangesWhileTween();
    void FireCity(int index);
    engine::Routine WaitForCity(float x, int index);
    engine::Routine FlyWithoutAnimator(Buster buster);

    Buster lastProgressType = Buster::Propeller;
    // Loot still flying to its socket, with the booster it carries.
    std::vector<std::pair<engine::Ref<LootCell>, Buster>> bustersByLoot;
    bool isAnimated = false;
    std::deque<Buster> bustersQueue;
    int currentBonusSteps = 0;
    int currentProgress = 0;
    bool needToSkipMoveTween = false;
    engine::Subscription lootCreated;
};
