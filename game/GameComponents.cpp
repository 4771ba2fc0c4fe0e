/*
 * Fills the engine's component registry with the round's style and auto-daub managers and the
 * exotic rooms' classes, each under a string name. It only registers, and creates no component
 * itself.
 */
#include "game/GameComponents.h"

#include "engine/template/ComponentRegistry.h"
#include "game/AutoDaubersManager.h"
#include "game/DaubersStyleManager.h"
#include "game/variants/HappyFlightProgressView.h"
#include "game/variants/MultiBingo.h"
#include "game/variants/ProgressGames.h"
#include "game/variants/WalkGame.h"

// Each string matches its class name but is a separate literal, so renaming a class in code
// doesn't change the name templates use. Keep the string when renaming, or update the templates
// with it.
void RegisterGameComponents() {
    using R = engine::ComponentRegistry;
    R::Register<DaubersStyleManager>("DaubersStyleManager");
    R::Register<AutoDaubersManager>("AutoDaubersManager");
    // The exotic rooms: controllers, cards and cells.
    R::Register<MultiBingoGameController>("MultiBingoGameController");
    R::Register<MultiBingoCardView>("MultiBingoCardView");
    R::Register<MultiBingoCell>("MultiBingoCell");
    R::Register<MultiBingoCardAnimator>("MultiBingoCardAnimator");
    // Controllers that differ only in their room's rules still need an entry each, because a name
    // stands for exactly one class.
    R::Register<UpgradeGameController>("UpgradeGameController");
    R::Register<TwoColumnsGameController>("TwoColumnsGameController");
    R::Register<HappyFlightGameController>("HappyFlightGameController");
    R::Register<ProgressCardView>("ProgressCardView");
    R::Register<HappyFlightCardView>("HappyFlightCardView");
    R::Register<ProgressCellView>("ProgressCellView");
    R::Register<ProgressCardAnimator>("ProgressCardAnimator");
    R::Register<AIGameController>("AIGameController");
    R::Register<AICardView>("AICardView");
    R::Register<AICellView>("AICellView");
    R::Register<AICardAnimator>("AICardAnimator");
    R::Register<AIDwarf>("AIDwarf");
    R::Register<ChameleonAI>("ChameleonAI");
    R::Register<AIStork>("AIStork");
    // Their progress and loot views.
    R::Register<SocketView>("SocketView");
    R::Register<AnimatedProgressView>("AnimatedProgressView");
    // Has its own name beside AnimatedProgressView, so a template chooses between the two by name
    // alone.
    R::Register<AnimatedProgressViewWithSoundsStopping>("AnimatedProgressViewWithSoundsStopping");
    R::Register<LootProgressView>("LootProgressView");
    R::Register<HappyFlightProgressView>("HappyFlightProgressView");
    R::Register<LootCell>("LootCell");
    R::Register<CurveLootCell>("CurveLootCell");
    R::Register<AILootCell>("AILootCell");
    // The only entry here that goes through RegisterWithoutValues instead of Register.
    R::RegisterWithoutValues<LootCellAnimationEvents>("LootCellAnimationEvents");
}
