/*
 * Adds the component classes of the round's screens, popups and slot rooms to the engine's
 * component registry, each under a string name. It is one flat run of calls, with the slot rooms'
 * classes added through a function of their own. No call here uses the result of another, so the
 * groups serve the reader and not the program.
 */
#include "engine/template/ComponentRegistry.h"
#include "game/AnimatedCounter.h"
#include "game/CardViews.h"
#include "game/CombinationView.h"
#include "game/GameController.h"
#include "game/PowerUpUIController.h"
#include "round_ui/BallsView.h"
#include "round_ui/CardsLayoutController.h"
#include "round_ui/GameUI.h"
#include "round_ui/LetsPlayPopupView.h"
#include "round_ui/PatternView.h"
#include "round_ui/RoundPopups.h"
#include "round_ui/Slots.h"
#include "round_ui/TableOfNumbers.h"
#include "round_ui/TopUsers.h"

// Has to run before a template that names one of these components is built. Each string here
// equals its class name, but the compiler doesn't check that: a misspelt string still compiles and
// puts the class under the wrong name. If a class is renamed, its string must keep matching what
// the templates say.
void RegisterRoundComponents() {
    using R = engine::ComponentRegistry;
    // The round screen.
    R::Register<GameUI>("GameUI");
    // The variant has a name of its own beside GameUI, so both can be registered together and a
    // template selects one by name.
    R::Register<GameUIVerdane>("GameUIVerdane");
    R::Register<MultiLineLayoutPanel>("MultiLineLayoutPanel");
    R::Register<LayoutButtonController>("LayoutButtonController");
    R::Register<LayoutButtonView>("LayoutButtonView");
    R::Register<BingoBall>("BingoBall");
    R::Register<AnimatedBallsView>("AnimatedBallsView");
    R::Register<TableNumber>("TableNumber");
    R::Register<TableOfNumbers>("TableOfNumbers");
    R::Register<TopUsers>("TopUsers");
    R::Register<TopUserItem>("TopUserItem");
    R::Register<TopUserItemView>("TopUserItemView");
    R::Register<PatternView>("PatternView");
    // PatternView takes its dots from the pool as PoolableObject, so a dot template has to be able
    // to name this component.
    R::Register<PoolableObject>("PoolableObject");
    R::Register<CombinationCell>("CombinationCell");
    // Shares a header with PatternView and CombinationCell, but each is a separate component with
    // its own entry. CellPowerupField has none, because it is a plain record read through
    // CellPowerup's Reflect.
    R::Register<CellPowerup>("CellPowerup");
    R::Register<AnimatedCounter>("AnimatedCounter");
    R::Register<AnimationEvents>("AnimationEvents");
    // The round setup.
    R::Register<LetsPlayPopupController>("LetsPlayPopupController");
    R::Register<ClassicLetsPlayPopupView>("ClassicLetsPlayPopupView");
    R::Register<VerdaneLetsPlayPopupView>("VerdaneLetsPlayPopupView");
    R::Register<LetsPlayPopupTitle>("LetsPlayPopupTitle");
    R::Register<LetsPlayPowerupsView>("LetsPlayPowerupsView");
    R::Register<LetsPlayPowerupView>("LetsPlayPowerupView");
    // The round's messages.
    R::Register<ReadyPopupController>("ReadyPopupController");
    R::Register<GoPopupController>("GoPopupController");
    R::Register<ExtraTimeMessagePopupController>("ExtraTimeMessagePopupController");
    R::Register<ReadyPopupView>("ReadyPopupView");
    R::Register<GoPopupView>("GoPopupView");
    R::Register<ExtraTimeMessagePopupView>("ExtraTimeMessagePopupView");
    R::Register<DoublePayoutPopupController>("DoublePayoutPopupController");
    // The controller looks this view up with GetComponent and skips the multiplier text if it
    // finds none. A lost entry would therefore show as a label that never changes, not as an error
    // from the controller.
    R::Register<DoublePayoutPopupView>("DoublePayoutPopupView");
    R::Register<DoubleXPPopupController>("DoubleXPPopupController");
    R::Register<DoubleXPPopupView>("DoubleXPPopupView");
    R::Register<CantUseBoosterController>("CantUseBoosterController");
    R::Register<CantUseBoosterView>("CantUseBoosterView");
    // How a round ends.
    R::Register<RoundOverExtraTimePopupController>("RoundOverExtraTimePopupController");
    // The offer's controller subscribes to this view's button events in Start. Without the view no
    // tap reaches it, and the offer can still run out on its timer.
    R::Register<RoundOverExtraTimePopupView>("RoundOverExtraTimePopupView");
    R::Register<RoundOverPopupController>("RoundOverPopupController");
    R::Register<RoundOverPopupView>("RoundOverPopupView");
    R::Register<WatchVideoAdToContinuePopupController>("WatchVideoAdToContinuePopupController");
    // Its controller connects to the view in Setup; with no view found, neither the ad nor the VIP
    // button can start an offer.
    R::Register<WatchVideoAdToContinuePopupView>("WatchVideoAdToContinuePopupView");
    // The round's rewards.
    R::Register<RoundRewardsPopupController>("RoundRewardsPopupController");
    R::Register<RoundRewardsPopupView>("RoundRewardsPopupView");
    R::Register<XPCounterView>("XPCounterView");
    R::Register<FlyRewardUIController>("FlyRewardUIController");
    R::Register<WARewardCountCardsUIController>("WARewardCountCardsUIController");
    R::Register<WARewardBingoUIController>("WARewardBingoUIController");
    R::Register<WARewardChestUIController>("WARewardChestUIController");
    R::Register<RoundRewardsPatternUIController>("RoundRewardsPatternUIController");
    R::Register<RoundRewardsAlertPuzzleUIController>("RoundRewardsAlertPuzzleUIController");
    R::Register<TopUsersScroll>("TopUsersScroll");
    // Rules and information.
    R::Register<CombinationsPopupController>("CombinationsPopupController");
    R::Register<CombinationsPopupView>("CombinationsPopupView");
    R::Register<SpecialCombinationPopupController>("SpecialCombinationPopupController");
    R::Register<SpecialCombinationPopupView>("SpecialCombinationPopupView");
    R::Register<HowToPlayExoticBingoPopupController>("HowToPlayExoticBingoPopupController");
    R::Register<HowToPlayExoticBingoPopupView>("HowToPlayExoticBingoPopupView");
    R::Register<PatternInfoPopupController>("PatternInfoPopupController");
    R::Register<PatternInfoPopupView>("PatternInfoPopupView");
    R::Register<PuzzleInfoPopupController>("PuzzleInfoPopupController");
    R::Register<PuzzleInfoPopupView>("PuzzleInfoPopupView");
    R::Register<PuzzleInfoPopupViewVerdane>("PuzzleInfoPopupViewVerdane");
    R::Register<SpecialBonusPopupController>("SpecialBonusPopupController");
    R::Register<SpecialBonusPopupView>("SpecialBonusPopupView");
    R::Register<SpecialBonusView>("SpecialBonusView");
    // The new room.
    R::Register<UnlockLocationPopupController>("UnlockLocationPopupController");
    // Here it is the controller that has a variant, while the list holds a single view name for
    // this popup.
    R::Register<UnlockLocationPopupControllerVerdane>("UnlockLocationPopupControllerVerdane");
    R::Register<UnlockLocationPopupView>("UnlockLocationPopupView");
    // The slot rooms' parts.
    RegisterSlotComponents();
    // The round engine's own parts.
    R::Register<CombinationView>("CombinationView");
    R::Register<BingoCardCellUIController>("BingoCardCellUIController");
    R::Register<BingoCardUIController>("BingoCardUIController");
    R::Register<PowerUpUIController>("PowerUpUIController");
    R::Register<PowerUpUIControllerVerdane>("PowerUpUIControllerVerdane");
    R::Register<ProfitCellUIController>("ProfitCellUIController");
    R::Register<ObjectCreator>("ObjectCreator");
    // A new round component needs an entry like these before a template can name it.
    R::Register<GameController>("GameController");
}
