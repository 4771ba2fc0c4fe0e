/*
 * Moves a background strip along a route of cities as boosters arrive. AnimateProgress notes the
 * booster kind, the LootCreated handler pairs it with a loot object, and the loot's arrival hands
 * it to AddBonus. Boosters play one at a time: isAnimated holds later arrivals in bustersQueue,
 * and OnMovingFinished books the steps and starts the next. The movement is driven by animator
 * messages, or by a coroutine when there is no animator or trigger.
 */
#include "game/variants/HappyFlightProgressView.h"

#include <algorithm>
#include <optional>

#include "core/Logger.h"
#include "engine/animation/Animation.h"
#include "engine/template/Fields.h"
#include "engine/ui/Tweens.h"

void HappyFlightProgressView::Awake() {
    LootProgressView::Awake();
    RegisterMessage("OnPropellerStart", [this](const std::optional<std::string>&) { OnPropellerStart(); });
    RegisterMessage("OnTurbineStart", [this](const std::optional<std::string>&) { OnTurbineStart(); });
    RegisterMessage("OnPropellerMoving", [this](const std::optional<std::string>&) { OnPropellerMoving(); });
    RegisterMessage("OnTurbineMoving", [this](const std::optional<std::string>&) { OnTurbineMoving(); });
    RegisterMessage("OnMovingFinished", [this](const std::optional<std::string>&) { OnMovingFinished(); });
    RegisterMessage("OnCitiesAnimationFinished",
                    [this](const std::optional<std::string>&) { OnCitiesAnimationFinished(); });
    bustersByLoot.clear();
    lootCreated = LootCreated.Add([this](LootCell& loot, ICellView&) { bustersByLoot.emplace_back(&loot, lastProgressType); });
}

void HappyFlightProgressView::LootMade(LootCell& loot) {
    // A loot object serves many daubs: one handler for each object hears every arrival.
    engine::Ref<HappyFlightProgressView> self(this);
    // The handler holds a Ref instead of the raw view, and does nothing once the Ref comes back
    // null.
    loot.TweenFinished.AddToken([self](LootCell& sender) {
        HappyFlightProgressView* view = self.Get();
        if (!view) return;
        auto& loots = view->bustersByLoot;
        for (auto it = loots.begin(); it != loots.end(); ++it)
            if (it->first.Get() == &sender) {
                // Copied before the erase invalidates the iterator. The entry goes first, so one
                // arrival yields one bonus; a reused loot with several entries gives them up
                // oldest first.
                const Buster buster = it->second;
                loots.erase(it);
                view->AddBonus(buster);
                return;
            }
    }, this);
}

void HappyFlightProgressView::OnDestroy() {
    lootCreated.Reset();
    LootProgressView::OnDestroy();
}

void HappyFlightProgressView::Initialize(std::uint8_t progressStepsCount) {
    LootProgressView::Initialize(progressStepsCount);
    // Ends a flight or city wait still running, which would otherwise add its steps or fire its
    // city after the reset.
    StopAllCoroutines();
    isAnimated = false;
    currentBonusSteps = 0;
    currentProgress = 0;
    needToSkipMoveTween = false;
    ResetCollections();
    ResetBackgroundPosition();
}

void HappyFlightProgressView::ResetCollections() {
    bustersQueue.clear();
    bustersByLoot.clear();
}

void HappyFlightProgressView::ResetBackgroundPosition() {
    engine::GameObject* strip = background.Get();
    if (!strip) return;
    // A tween left enabled could move the strip away from zero again.
    if (auto* tween = strip->GetComponent<engine::TweenPosition>()) tween->SetEnabled(false);
    engine::Vector3 p = strip->localPosition();
    p.x = 0;
    strip->SetLocalPosition(p);
}

void HappyFlightProgressView::AnimateProgress(ICellView* cellView, std::uint8_t progressType, std::uint8_t progress) {
    // Set before the base call, so that a loot created during it is recorded with this kind. Any
    // value but the turbine's counts as a propeller.
    lastProgressType = progressType == static_cast<std::uint8_t>(Buster::Turbine) ? Buster::Turbine : Buster::Propeller;
    LootProgressView::AnimateProgress(cellView, progressType, progress);
}

void HappyFlightProgressView::AddBonus(Buster buster) {
    if (isAnimated) {
        bustersQueue.push_back(buster);
        return;
    }
    isAnimated = true;
    UseBuster(buster);
}

void HappyFlightProgressView::UseBuster(Buster buster) {
    currentBonusSteps = HappyFlightData::GetBonusByType(buster);
    // A move of several steps can pass a city midway, so it is split there first. A single step
    // can at most land on a city, which AddCurrentBonusSteps handles.
    if (currentBonusSteps > 1) CheckCityChangesWhileTween();
    engine::Animator* a = animator.Get();
    const std::string trigger = GetAnimatorTrigger(static_cast<std::uint8_t>(buster));
    // On this path the booster ends with the OnMovingFinished message; until it comes, isAnimated
    // stays true and new boosters just queue up.
    if (a && !trigger.empty()) {
        a->SetTrigger(trigger);
        return;
    }
    StartCoroutine(FlyWithoutAnimator(buster));
}

// Replaces the animator's messages: one tween over the starting and moving times together, then
// the same finishing call. With no time set, Tween places the strip at once.
engine::Routine HappyFlightProgressView::FlyWithoutAnimator(Buster buster) {
    const bool turbine = buster == Buster::Turbine;
    const float time = turbine ? turbineStartingTime + turbineMovingTime : propellerStartingTime + propellerMovingTime;
    Tween(time);
    co_await engine::WaitForSeconds{std::max(time, 0.0f)};
    OnMovingFinished();
}

void HappyFlightProgressView::OnPropellerStart() {
    // This tween already covers the moving phase, so the flag makes the next moving message pass
    // without restarting it. A moving message with no start before it runs its own shorter tween.
    needToSkipMoveTween = true;
    Tween(propellerStartingTime + propellerMovingTime);
}

void HappyFlightProgressView::OnTurbineStart() {
    needToSkipMoveTween = true;
    Tween(turbineStartingTime + turbineMovingTime);
}

void HappyFlightProgressView::OnPropellerMoving() {
    if (needToSkipMoveTween) {
        needToSkipMoveTween = false;
        return;
    }
    Tween(propellerMovingTime);
}

void HappyFlightProgressView::OnTurbineMoving() {
    if (needToSkipMoveTween) {
        needToSkipMoveTween = false;
        return;
    }
    Tween(turbineMovingTime);
}

void HappyFlightProgressView::OnMovingFinished() {
    // Booked before the next booster starts, because its target is counted from currentProgress.
    // isAnimated stays true through the handover, so new arrivals line up behind the queue.
    AddCurrentBonusSteps();
    if (!bustersQueue.empty()) {
        const Buster next = bustersQueue.front();
        bustersQueue.pop_front();
        UseBuster(next);
        return;
    }
    isAnimated = false;
}

void HappyFlightProgressView::Tween(float time) {
    engine::GameObject* strip = background.Get();
    if (!strip) return;
    const int last = citiesSteps.empty() ? 0 : citiesSteps.back();
    // The target is counted from progress, not from where the strip is now, so an interrupted
    // tween loses no distance. It stops at the last city: with that at 24, 22 + 5 gives 24 steps.
    // Without cities the strip stays at 0.
    const int steps = std::clamp(currentProgress + currentBonusSteps, 0, std::max(last, 0));
    engine::Vector3 target = strip->localPosition();
    target.x = oneStepDistance * static_cast<float>(steps);
    if (time <= 0) {
        if (auto* tween = strip->GetComponent<engine::TweenPosition>()) tween->SetEnabled(false);
        strip->SetLocalPosition(target);
        return;
    }
    engine::TweenPosition* tween = engine::TweenPosition::Begin(strip, time, target);
    tween->method = engine::UITweener::Method::EaseInOut;
}

void HappyFlightProgressView::AddCurrentBonusSteps() {
    const int old = currentProgress;
    currentProgress = old + currentBonusSteps;
    // Only the first city beyond the old progress is checked, which relies on citiesSteps being
    // ascending. A city already booked by CheckCityChangesWhileTween equals the old progress and
    // is skipped, so it does not fire twice.
    for (std::size_t i = 0; i < citiesSteps.size(); ++i)
        if (citiesSteps[i] > old) {
            if (currentProgress >= citiesSteps[i]) FireCity(static_cast<int>(i));
            return;
        }
}

// Splits a move that goes beyond the next city. With a city at 6, progress 4 and a turbine's 5
// steps, progress becomes 6 and 3 steps remain, which are added on finishing to reach 9. The sum
// stays the same, so Tween's target does too. Landing exactly on the city is left to
// AddCurrentBonusSteps.
void HappyFlightProgressView::CheckCityChangesWhileTween() {
    for (std::size_t i = 0; i < citiesSteps.size(); ++i) {
        const int step = citiesSteps[i];
        if (step <= currentProgress) continue;
        if (currentProgress + currentBonusSteps <= step) return;
        currentBonusSteps -= step - currentProgress;
        currentProgress = step;
        StartCoroutine(WaitForCity(oneStepDistance * static_cast<float>(step), static_cast<int>(i)));
        return;
    }
}

engine::Routine HappyFlightProgressView::WaitForCity(float x, int index) {
    engine::Ref<engine::GameObject> strip = background;
    // The strip moves toward smaller x; one that moves the other way passes the city at once.
    while (strip.Get() && oneStepDistance < 0 && strip->localPosition().x > x) co_await engine::NextFrame{};
    // Also reached when the strip is gone, so the city still gets its turn.
    FireCity(index);
}

void HappyFlightProgressView::FireCity(int index) {
    engine::Animator* a = animator.Get();
    const std::string trigger = GetTriggerByIndex(index);
    if (a && !trigger.empty()) {
        a->SetTrigger(trigger);
        return;
    }
    // With nothing to play, the finish that normally arrives as a message is called directly.
    OnCitiesAnimationFinished();
}

// A booster beyond the list shares the last trigger; an empty list gives an empty string, which
// sends UseBuster to FlyWithoutAnimator.
std::string HappyFlightProgressView::GetAnimatorTrigger(std::uint8_t busterIndex) const {
    if (movementTriggers.empty()) return {};
    return busterIndex < movementTriggers.size() ? movementTriggers[busterIndex] : movementTriggers.back();
}

// Out-of-range indexes take the nearest end of the list, so several later cities can share the
// last trigger.
std::string HappyFlightProgressView::GetTriggerByIndex(int index) const {
    if (citiesTriggers.empty()) return {};
    if (index < 0) return citiesTriggers.front();
    return static_cast<std::size_t>(index) < citiesTriggers.size() ? citiesTriggers[static_cast<std::size_t>(index)]
                                                                   : citiesTriggers.back();
}

void HappyFlightProgressView::Reflect(engine::Fields& f) {
    LootProgressView::Reflect(f);
    f.Ref("background", background);
    f.Ref("animator", animator);
    f.Value("movementTriggers", movementTriggers);
    f.Value("citiesTriggers", citiesTriggers);
    f.Value("citiesSteps", citiesSteps);
    f.Value("turbineMovingTime", turbineMovingTime);
    f.Value("turbineStartingTime", turbineStartingTime);
    f.Value("propellerMovingTime", propellerMovingTime);
    f.Value("propellerStartingTime", propellerStartingTime);
    f.Value("oneStepDistance", oneStepDistance);
}
