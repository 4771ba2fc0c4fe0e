/*
 * Runs the level-up popup in a classic and a VIP form. The views turn button clicks into events,
 * and the controllers subscribe to those events in Initialize, after handing the view the level
 * and amounts. Classic ends at Collect, which only closes the popup. VIP goes from the bonus
 * button to the wheel, where Spin draws a sector and fixes the prize; then either CollectWheel
 * credits what exceeds the level's own rewards, or the end of the bonus animation loads the gift
 * shop and leaves the popup hidden until a game scene is back.
 */
#include "progression/NewLevelPopup.h"

#include "analytics/Analytic.h"
#include "core/FormatUtility.h"
#include "core/Logger.h"
#include "core/MathUtility.h"
#include "core/ScenesManager.h"
#include "core/config/BingoResourcesManager.h"
#include "core/config/ConfigChecks.h"
#include "core/config/GameFlow.h"
#include "core/config/Reward.h"
#include "core/config/RewardUtility.h"
#include "engine/animation/Animation.h"
#include "engine/template/Fields.h"
#include "engine/template/Template.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UIGrid.h"
#include "engine/ui/UILabel.h"
#include "engine/ui/UISprite.h"
#include "monetization/GameLogicAdapter.h"
#include "player/Player.h"
#include "ui/PopupsManager.h"
#include "ui/RewardView.h"

namespace {

// The event is given as a member pointer, so one helper serves every button of both views.
template <class View>
void Route(engine::UIButton* button, View* view, engine::Event<> View::*event) {
    // A layout may lack the button. The handler keeps a Ref and resolves it on each click, so a
    // view that is gone by then gets no event.
    if (!button) return;
    engine::Ref<View> self(view);
    engine::EventDelegate::Add(button->onClick, [self, event] {
        if (View* v = self.Get()) (v->*event).Invoke();
    });
}

// Works in float, so amounts above 16,777,216 may lose exactness before rounding. For example, 150
// with multiplier 1.5 gives 225.
std::int32_t Scale(std::int32_t amount, float multiplier) {
    return MathUtility::RoundToInt(static_cast<float>(amount) * multiplier);
}

}  // namespace

// ---- classic ----

void NewLevelPopupView::Start() {
    // Buttons are joined here and not in Setup, so calling Setup again adds no second handler.
    PopupView::Start();
    Route(collectButton.Get(), this, &NewLevelPopupView::CollectClicked);
}

void NewLevelPopupView::Reflect(engine::Fields& f) {
    // Without the base call the fields of PopupView would be left out.
    PopupView::Reflect(f);
    f.Ref("levelCounterTextLabel", levelCounterTextLabel);
    f.Ref("collectButton", collectButton);
    f.Ref("gridWithRewardsCounters", gridWithRewardsCounters);
}

void NewLevelPopupViewVerdane::Reflect(engine::Fields& f) {
    NewLevelPopupView::Reflect(f);
    f.Ref("rewardView", rewardView);
}

// The rewards go through the virtual SetupRewards, so the derived skin shows them its own way
// while the level label is filled here for both.
void NewLevelPopupView::Setup(std::int32_t level, std::int32_t coins, std::int32_t bingoChips) {
    if (auto* label = levelCounterTextLabel.Get()) label->SetText(std::to_string(level));
    SetupRewards(coins, bingoChips);
}

void NewLevelPopupView::SetupRewards(std::int32_t coins, std::int32_t bingoChips) {
    engine::UIGrid* grid = gridWithRewardsCounters.Get();
    // The first child is the pattern for further cells, so a grid without children has nothing to
    // copy.
    if (!grid || grid->gameObject().childCount() == 0) return;
    engine::GameObject& gridObject = grid->gameObject();
    // One cell for each positive amount: 500 coins and 0 chips need 1, both positive need 2.
    const std::size_t needed = static_cast<std::size_t>((coins > 0) + (bingoChips > 0));
    while (gridObject.childCount() < needed)
        engine::Instantiate(engine::Template::FromObject(*gridObject.GetChild(0)), &gridObject);
    auto fill = [&](std::size_t index, EntityType type, std::int32_t amount) {
        engine::GameObject* cell = gridObject.GetChild(index);
        if (!cell) return;
        if (auto* sprite = cell->GetComponentInChildren<engine::UISprite>(true)) {
            // The sprite is named before MakePixelPerfect, which takes the size from the sprite
            // then set.
            sprite->SetSpriteName(Reward::GetSpriteName(type));
            sprite->MakePixelPerfect();
        }
        if (auto* label = cell->GetComponentInChildren<engine::UILabel>(true)) label->SetText(std::to_string(amount));
    };
    // The index moves on only when coins took a cell. With 0 coins and 20 chips, the chips go into
    // cell 0 and leave no gap.
    std::size_t next = 0;
    if (coins > 0) fill(next++, EntityType::money, coins);
    if (bingoChips > 0) fill(next, EntityType::bingo, bingoChips);
    // Comes last, so the layout takes in the cells added above.
    grid->Reposition();
}

void NewLevelPopupViewVerdane::SetupRewards(std::int32_t coins, std::int32_t bingoChips) {
    // GetReward takes chips before coins, the reverse of this method's parameters.
    if (auto* view = rewardView.Get()) view->Initialize(RewardUtility::GetReward(bingoChips, coins), 1);
}

void NewLevelPopupController::Initialize(Player* player, std::int32_t coins, std::int32_t bingoChips,
                                         ScenesManager* /*scenesManager*/, std::int32_t /*oldPlayerLevel*/) {
    // The level is read from the player at this moment, or shown as 1 without a player. The last
    // two parameters matter only to the VIP override.
    if (auto* view = GetComponent<NewLevelPopupView>()) {
        view->Setup(player ? player->Level() : 1, coins, bingoChips);
        collectClicked = view->CollectClicked.Add([this] { Collect(); });
    }
}

void NewLevelPopupController::Collect() {
    // Unsubscribes before hiding, so another click while the popup closes does not reach Collect
    // again.
    collectClicked.Reset();
    HideInternal(true);
}

// ---- VIP ----

void NewLevelVIPPopupView::Start() {
    PopupView::Start();
    Route(getYourBonusButton.Get(), this, &NewLevelVIPPopupView::GetYourBonusButtonClicked);
    Route(spinButton.Get(), this, &NewLevelVIPPopupView::SpinButtonClicked);
    Route(collectButton.Get(), this, &NewLevelVIPPopupView::CollectButtonClicked);
}

void NewLevelVIPPopupView::Reflect(engine::Fields& f) {
    PopupView::Reflect(f);
    f.Ref("levelCounterLabel", levelCounterLabel);
    f.Ref("getYourBonusButton", getYourBonusButton);
    f.Ref("spinButton", spinButton);
    f.Ref("collectButton", collectButton);
    f.Ref("coinsRewardLabel", coinsRewardLabel);
    f.Ref("bingoRewardLabel", bingoRewardLabel);
    f.Ref("rewardTable", rewardTable);
    f.Refs("sectorLabels", sectorLabels);
}

void NewLevelVIPPopupView::Setup(std::int32_t level, const std::vector<std::int32_t>& sectors) {
    if (auto* label = levelCounterLabel.Get()) label->SetText(std::to_string(level));
    // Label k shows sector k + 1; sector 0 gets no label. With 5 sectors and 8 labels, labels 0 to
    // 3 are filled and the rest keep their text. Adding 1 to k, not subtracting from size, keeps
    // the unsigned test right for an empty list.
    for (std::size_t k = 0; k < sectorLabels.size() && k + 1 < sectors.size(); ++k)
        if (auto* label = sectorLabels[k].Get()) label->SetText(FormatUtility::FormatWithThousandsSeparator(sectors[k + 1]));
}

void NewLevelVIPPopupView::SetReward(std::int32_t coins, std::int32_t bingoChips) {
    if (auto* label = coinsRewardLabel.Get()) label->SetText(std::to_string(coins));
    if (auto* label = bingoRewardLabel.Get()) label->SetText(std::to_string(bingoChips));
    if (auto* table = rewardTable.Get()) table->Reposition();
}

// Keeps the order of the sectors, one value each, which Setup's indexing relies on. With 200
// coins, multipliers 0, 1.5 and 2 give 0, 300 and 400.
std::vector<std::int32_t> NewLevelVIPPopupController::SectorValues(const std::vector<Sector>& sectors,
                                                                   std::int32_t coins) {
    std::vector<std::int32_t> values;
    for (const auto& s : sectors) values.push_back(Scale(coins, s.Multiplier));
    return values;
}

void NewLevelVIPPopupController::Awake() {
    NewLevelPopupController::Awake();
    // The wheel's bonus animation calls this at its end.
    RegisterMessage("BonusAnimationFinished", [this](const std::optional<std::string>&) { BonusAnimationFinished(); });
}

NewLevelVIPPopupView* NewLevelVIPPopupController::View() { return GetComponent<NewLevelVIPPopupView>(); }

void NewLevelVIPPopupController::Fire(const std::string& trigger) {
    if (engine::Animator* animator = Animator()) animator->SetTrigger(trigger);
}

void NewLevelVIPPopupController::Initialize(Player* levelPlayer, std::int32_t levelCoins, std::int32_t levelChips,
                                            ScenesManager* scenes, std::int32_t oldPlayerLevel) {
    // These amounts stay as the baseline: Spin multiplies them and CollectWheel subtracts them
    // from the result. The base Initialize is not called, since this view has its own type and
    // events.
    player = levelPlayer;
    coins = levelCoins;
    bingoChips = levelChips;
    scenesManager = scenes;
    prevPlayerLevel = oldPlayerLevel;
    const ITagConfigProvider* tags = tagConfigProvider ? tagConfigProvider : BingoResourcesManager::Instance();
    // A failed read is logged and leaves the list empty; the popup still opens, but Spin then
    // returns at once.
    try {
        if (tags) sectors = tags->GetRequiredObjectByTag<std::vector<Sector>>("level_up_vip_sectors");
    } catch (const std::exception& e) {
        Logger::LogError(std::string("FAILURE: the VIP level-up wheel has no sectors: ") + e.what(), "LEVEL_UP");
        sectors.clear();
    }
    // Runs before the labels are computed and before Spin draws, so both use the checked numbers.
    // The path names the entry, such as level_up_vip_sectors[2].Multiplier.
    for (std::size_t i = 0; i < sectors.size(); ++i) {
        const std::string at = "level_up_vip_sectors[" + std::to_string(i) + "].";
        sectors[i].Multiplier = ConfigCheck::AmountOr(at + "Multiplier", sectors[i].Multiplier, 0.0f);
        sectors[i].Probability = ConfigCheck::AmountOr(at + "Probability", sectors[i].Probability, 0.0f);
    }
    if (NewLevelVIPPopupView* view = View()) {
        view->Setup(levelPlayer ? levelPlayer->Level() : 1, SectorValues(sectors, coins));
        bonusClicked = view->GetYourBonusButtonClicked.Add([this] { GetYourBonus(); });
        spinClicked = view->SpinButtonClicked.Add([this] { Spin(); });
        collectClicked = view->CollectButtonClicked.Add([this] { CollectWheel(); });
    }
}

void NewLevelVIPPopupController::GetYourBonus() {
    if (bonusShown) return;
    bonusShown = true;
    bonusClicked.Reset();
    Fire("wheel");
}

void NewLevelVIPPopupController::Spin() {
    // An empty list returns before the flag is set, so no draw is recorded.
    if (spun || sectors.empty()) return;
    spun = true;
    spinClicked.Reset();
    const Sector sector = Sector::GetSector(sectors);
    // With 300 coins, 20 chips and multiplier 2 the prize is 600 and 40. A multiplier of 0 leaves
    // both prizes at 0 and the labels untouched; only the animation is fired.
    if (sector.Multiplier > 0) {
        rewardBingo = Scale(bingoChips, sector.Multiplier);
        rewardCoins = Scale(coins, sector.Multiplier);
        if (NewLevelVIPPopupView* view = View()) view->SetReward(rewardCoins, rewardBingo);
    }
    Fire(sector.AnimationName);
}

void NewLevelVIPPopupController::CollectWheel() {
    // The method is public, so the flag, and not just the dropped subscription, keeps the prize
    // from being credited twice.
    if (collected) return;
    collected = true;
    collectClicked.Reset();
    Analytic::SendEvent("level_up_vip_wheel", AnalyticParameters{{"coins", static_cast<std::int64_t>(rewardCoins)},
                                                                 {"bingo_chips", static_cast<std::int64_t>(rewardBingo)},
                                                                 {"bonus", false}});
    // The level's own rewards came with the round; what the wheel shows beyond them is the prize.
    const std::int32_t extraCoins = std::max(0, rewardCoins - coins);
    // Only the surplus counts: 300 coins turned into 600 add 300. Multiplier 0.5 gives 150 - 300,
    // held at 0, so nothing already credited is taken back.
    const std::int32_t extraChips = std::max(0, rewardBingo - bingoChips);
    if (extraCoins > 0 || extraChips > 0)
        GameLogicAdapter::AddReward(RewardUtility::GetReward(extraChips, extraCoins), "level_up_vip_wheel", false, false, 1);
    HideInternal(true);
}

void NewLevelVIPPopupController::BonusAnimationFinished() {
    Analytic::SendEvent("level_up_vip_wheel", AnalyticParameters{{"coins", static_cast<std::int64_t>(rewardCoins)},
                                                                 {"bingo_chips", static_cast<std::int64_t>(rewardBingo)},
                                                                 {"bonus", true}});
    ScenesManager* scenes = scenesManager.Get();
    if (scenes) {
        // Subscribed before the load starts, so its event cannot be missed. Loads for which IsGame
        // is false are passed over; the first game scene ends the subscription and closes the
        // popup.
        levelLoaded = scenes->LevelLoaded.Add([this] {
            ScenesManager* s = scenesManager.Get();
            if (!s || !s->IsGame()) return;
            levelLoaded.Reset();
            HideInternal(false);
        });
        // Passes the level from before the level-up, which the shop keeps as its old player level.
        scenes->LoadKittyGiftShop(prevPlayerLevel);
    }
    // The popup is hidden with its children and not closed here, because the handler above belongs
    // to it and closes it later.
    if (PopupsManager* popups = PopupsManager::Instance()) gameObject().SetLayerRecursively(popups->HiddenLayer());
}
