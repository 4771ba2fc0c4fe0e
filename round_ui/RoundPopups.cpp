/*
 * Runs the extra-time offer that ends a round and holds the small setup and closing steps of
 * several other round popups. The offer reports one result, either from a button or from being
 * hidden without one, and a pair of flags keeps those paths apart. The reward and location popups
 * store what they are given here, and the location popup also records the player's choice before
 * it hides. The booster notice moves to its target and hides itself after a delay. The last
 * function registers the round screen's component kinds under the names that stand for them.
 */
#include "round_ui/RoundPopups.h"

#include "analytics/Analytic.h"
#include "engine/template/ComponentRegistry.h"
#include "engine/template/Fields.h"
#include "game/CardViews.h"
#include "game/CombinationView.h"
#include "game/GameController.h"
#include "game/PowerUpUIController.h"
#include "player/Player.h"
#include "round_ui/BallsView.h"
#include "round_ui/CardsLayoutController.h"
#include "round_ui/GameUI.h"
#include "round_ui/LetsPlayPopupController.h"
#include "round_ui/TopUsers.h"

// ----- RoundOverExtraTimePopupController -----

void RoundOverExtraTimePopupController::Initialize(Player* playerData, PopupsManager* manager) {
    player = playerData;
    popupsManager = manager;
}

// The countdown starts after the base class has shown the popup. The handle check keeps a repeated
// Show from starting a second countdown beside the first.
void RoundOverExtraTimePopupController::Show() {
    AnimatedPopupController::Show();
    Analytic::SendEvent("extra_time_timer_show");
    if (!autoHide) autoHide = StartCoroutine(AutoHide());
}

// Clears its own handle before hiding, so a later StopAutoHide does not try to stop a routine that
// is already finishing. It reports nothing itself: the result of running out comes from OnHidden.
engine::Routine RoundOverExtraTimePopupController::AutoHide() {
    co_await engine::WaitForSeconds{autoHideDuration};
    autoHide = {};
    if (!closedByButton) HideInternal(true);
}

// Sets the flag that AddTime, Skip and OnHidden test. Once it is set, further button presses
// return early and hiding no longer reports a result.
void RoundOverExtraTimePopupController::StopAutoHide() {
    closedByButton = true;
    if (autoHide) StopCoroutine(autoHide);
    autoHide = {};
}

// The result follows the stock at the moment of the press: a count of 1 reports HasExtraTime,
// while 0 or a missing player reports NoExtraTime. The report goes out before the popup starts to
// hide.
void RoundOverExtraTimePopupController::AddTime() {
    if (closedByButton) return;
    StopAutoHide();
    Player* p = player.Get();
    Report(p && p->ExtraTimesOrVIPInfinity() > 0 ? RoundOverResult::HasExtraTime : RoundOverResult::NoExtraTime);
    HideInternal(true);
}

void RoundOverExtraTimePopupController::Skip() {
    if (closedByButton) return;
    StopAutoHide();
    Report(RoundOverResult::NoExtraTime);
    HideInternal(true);
}

// With no button pressed, hiding counts as a refusal, whether the countdown or something else hid
// the popup.
void RoundOverExtraTimePopupController::OnHidden() {
    AnimatedPopupController::OnHidden();
    if (!closedByButton) Report(RoundOverResult::NoExtraTime);
}

// The flag is set before the event is raised, so a handler that leads back here cannot cause a
// second report.
void RoundOverExtraTimePopupController::Report(RoundOverResult result) {
    if (reported) return;
    reported = true;
    ResultSelected.Invoke(result);
}

void RoundOverExtraTimePopupController::Reflect(engine::Fields& f) {
    AnimatedPopupController::Reflect(f);
    f.Value("duration", autoHideDuration);
}

// ----- RoundRewardsPopupController -----

void RoundRewardsPopupController::Setup(std::vector<RewardDataPtr> rewards, std::shared_ptr<Game> currentGame,
                                        PatternsMode mode, int notRewarded, int taskCount, int puzzleParts,
                                        std::vector<BingoUserPtr> users, Player* /*player*/) {
    rewardsTypesData = std::move(rewards);
    game = std::move(currentGame);
    gameMode = mode;
    notRewardedPatterns = notRewarded;
    specialPatternTaskCount = taskCount;
    newPuzzleParts = puzzleParts;
    topUsers = std::move(users);
}

// ----- UnlockLocationPopupController -----

void UnlockLocationPopupController::Setup(std::shared_ptr<Game> unlockedGame, bool /*isSlot*/) {
    game = std::move(unlockedGame);
}

void UnlockLocationPopupController::PlayLater() {
    // The choice is stored before hiding starts, so code that runs because of the hiding already
    // reads the right result.
    result = Result::PlayLater;
    HideInternal(true);
}

void UnlockLocationPopupController::LoadGame() {
    result = Result::LoadGame;
    HideInternal(true);
}

// ----- CantUseBoosterController -----

void CantUseBoosterController::Setup(engine::TemplatePtr /*character*/, engine::GameObject* target) {
    positionTarget = target;
    // The position is taken once, so the notice does not follow a target that moves later. Without
    // a target it stays where its template put it.
    if (target) gameObject().SetPosition(target->position());
}

void CantUseBoosterController::Show() {
    AnimatedPopupController::Show();
    StartCoroutine(HideLater());
}

engine::Routine CantUseBoosterController::HideLater() {
    co_await engine::WaitForSeconds{autoHideDuration};
    HideInternal(true);
}

void CantUseBoosterController::Reflect(engine::Fields& f) {
    AnimatedPopupController::Reflect(f);
    // The template key is "duration" although the member has another name; renaming the key would
    // cut off the value in existing templates.
    f.Value("duration", autoHideDuration);
}

// ----- registration -----

void RegisterRoundComponents() {
    using R = engine::ComponentRegistry;
    R::RegisterWithoutValues<LetsPlayPopupController>("LetsPlayPopupController");
    R::Register<ReadyPopupController>("ReadyPopupController");
    R::Register<GoPopupController>("GoPopupController");
    R::Register<ExtraTimeMessagePopupController>("ExtraTimeMessagePopupController");
    R::Register<DoubleXPPopupController>("DoubleXPPopupController");
    R::Register<DoublePayoutPopupController>("DoublePayoutPopupController");
    R::Register<RoundOverPopupController>("RoundOverPopupController");
    R::Register<RoundOverExtraTimePopupController>("RoundOverExtraTimePopupController");
    R::Register<RoundRewardsPopupController>("RoundRewardsPopupController");
    R::Register<UnlockLocationPopupController>("UnlockLocationPopupController");
    R::Register<CantUseBoosterController>("CantUseBoosterController");
    R::Register<GameUI>("GameUI");
    R::Register<CardsLayoutController>("CardsLayoutController");
    R::Register<BallsView>("BallsView");
    R::Register<TopUsers>("TopUsers");
    R::Register<CombinationView>("CombinationView");
    R::Register<BingoCardCellUIController>("BingoCardCellUIController");
    R::Register<BingoCardUIController>("BingoCardUIController");
    R::Register<PowerUpUIController>("PowerUpUIController");
    R::Register<PowerUpUIControllerVerdane>("PowerUpUIControllerVerdane");
    R::Register<ProfitCellUIController>("ProfitCellUIController");
    R::Register<ObjectCreator>("ObjectCreator");
    R::Register<GameController>("GameController");
}
