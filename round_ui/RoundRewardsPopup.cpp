/*
 * Replays the rewards of a finished round, source by source, while the player's counters climb to
 * their final values. The popup view takes a source from its queue, creates the matching widget
 * and waits for its appearance to finish; the widget then sends its rewards flying one after
 * another, and a landed reward comes back to the view as an event. The view keeps the merged sum
 * of rewards that have not landed and shows the player's totals minus that sum. When a widget has
 * disappeared the next source starts, while the last widget stays on screen. Widgets, flights and
 * views hold one another by weak handles, because their lifetimes overlap. A separate strip shows
 * the round's winners and scrolls through them.
 */
#include "round_ui/RoundRewardsPopup.h"

#include <algorithm>
#include <cmath>

#include "content/DownloadManager.h"
#include "content/LoadersQueues.h"
#include "core/AudioManager.h"
#include "core/FormatUtility.h"
#include "core/GameContext.h"
#include "core/Logger.h"
#include "core/RoutineUtility.h"
#include "core/config/BingoConfig.h"
#include "core/config/GameFlow.h"
#include "core/config/LevelsConfig.h"
#include "core/config/Localisation.h"
#include "core/config/SpecialPattern.h"
#include "engine/Time.h"
#include "engine/animation/Animation.h"
#include "engine/runtime/Format.h"
#include "engine/template/Fields.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UIGrid.h"
#include "engine/ui/UILabel.h"
#include "engine/ui/UIPanel.h"
#include "engine/ui/UIProgressBar.h"
#include "engine/ui/UIScrollView.h"
#include "engine/ui/UISprite.h"
#include "game/AnimatedCounter.h"
#include "player/Player.h"
#include "player/PuzzlesUtility.h"
#include "ui/DepthUtility.h"
#include "round_ui/PatternView.h"

namespace {

// The order matters: RewardTypePrefab::Reflect passes these names by position as the names of the
// RewardSource values.
const char* const kSourceNames[] = {"CountCards", "Bingo", "Chest", "Puzzle", "SpecialPattern"};

// The names double as animator trigger names in LaunchNextReward, so changing one here also means
// changing the flight's animator. A value outside the cases gives an empty string.
const char* EntityTypeName(EntityType type) {
    switch (type) {
        case EntityType::undefined:
            return "undefined";
        case EntityType::money:
            return "money";
        case EntityType::xp:
            return "xp";
        case EntityType::powerup:
            return "powerup";
        case EntityType::partPuzzle:
            return "partPuzzle";
        case EntityType::chest:
            return "chest";
        case EntityType::bingo:
            return "bingo";
        case EntityType::roulette:
            return "roulette";
        case EntityType::partPattern:
            return "partPattern";
    }
    return "";
}

// Templates may leave out an animator or a parameter: the trigger is then skipped without an
// error.
void Trigger(engine::Animator* animator, const char* name) {
    if (animator && animator->HasParameter(name)) animator->SetTrigger(name);
}

// These are the types that SetupCounters adds up, and the two lists must stay in step. Puzzle
// parts are left out because their Count is a bit mask, from which a plain subtraction would make
// no sense.
bool IsCounted(EntityType type) {
    return type == EntityType::money || type == EntityType::xp || type == EntityType::powerup ||
           type == EntityType::bingo || type == EntityType::partPattern;
}

}  // namespace

// ----- records -----

void RewardTypePrefab::Reflect(engine::Fields& f) {
    f.Asset("prefab", prefab);
    f.Enum("rewardSource", rewardSource, {kSourceNames[0], kSourceNames[1], kSourceNames[2], kSourceNames[3], kSourceNames[4]});
}

engine::UIProgressBar* XPCounterView::XpProgressBar() const {
    return xpProgressBar.Get();
}

AnimatedCounter* XPCounterView::LevelCounter() const {
    return levelCounter.Get();
}

void XPCounterView::Reflect(engine::Fields& f) {
    f.Ref("xpProgressBar", xpProgressBar);
    f.Ref("levelCounter", levelCounter);
}

void RoundRewardsPopupView::PuzzlePartTextureData::Reflect(engine::Fields& f) {
    f.Value("coordinate", coordinate);
    f.Ref("puzzlePartParent", puzzlePartParent);
}

// ----- FlyRewardUIController -----

void FlyRewardUIController::Awake() {
    // The message name is a contract with whatever sends it, so it has to stay the same on both
    // sides. Its optional text argument is ignored.
    RegisterMessage("OnAnimationFinish", [this](const std::optional<std::string>&) { OnAnimationFinish(); });
}

void FlyRewardUIController::Setup(const Reward& reward, XPMode mode) {
    engine::UISprite* sprite = rewardSprite.Get();
    if (!sprite) return;
    // Experience gets its own icon in VIP mode; any other combination uses the sprite name the
    // reward supplies. The resize comes after the name is set, so that it works from the new
    // sprite.
    sprite->SetSpriteName(reward.Type == EntityType::xp && mode == XPMode::VIP ? std::string("icon_xp_vip")
                                                                              : reward.GetSpriteName());
    sprite->MakePixelPerfect();
}

void FlyRewardUIController::Reflect(engine::Fields& f) {
    f.Ref("rewardSprite", rewardSprite);
}

// ----- AWARewardUIController -----

void AWARewardUIController::Awake() {
    RegisterMessage("OnAppearanceAnimationFinish",
                    [this](const std::optional<std::string>&) { OnAppearanceAnimationFinish(); });
    RegisterMessage("OnDisappearanceAnimationFinish",
                    [this](const std::optional<std::string>&) { OnDisappearanceAnimationFinish(); });
}

// The lookup happens on first use and its outcome is remembered by a separate flag, so a widget
// without an animator does not search again on each call.
engine::Animator* AWARewardUIController::Animator() {
    if (!animatorLooked) {
        animatorLooked = true;
        animator = GetComponent<engine::Animator>();
    }
    return animator.Get();
}

// The widget keeps the pointer it is given and later removes rewards from that same data as it
// launches them. The anchor is the parent of the flights, not of the widget.
void AWARewardUIController::Setup(RewardDataPtr rewardData, engine::GameObject* anchor, XPMode xpMode) {
    rewards = std::move(rewardData);
    rewardsAnchorTransform = anchor;
    mode = xpMode;
}

bool AWARewardUIController::HasRewards() const {
    return rewards && !rewards->Rewards.empty();
}

void AWARewardUIController::ShowAppearanceAnimation() {
    Trigger(Animator(), "appearance");
}

void AWARewardUIController::ShowDisappearanceAnimation() {
    Trigger(Animator(), "disappearance");
}

// The event is raised first, so the view can already start the next source while rewards of this
// widget are still in the air. The widget must live until they land, because FlightLanded passes
// their landing on to the view.
void AWARewardUIController::OnDisappearanceAnimationFinish() {
    DisappearanceAnimationFinished.Invoke();
    // Rewards still flying land first: the widget goes out of sight and is destroyed after them.
    if (flightsInTheAir > 0) {
        destroyWhenLanded = true;
        gameObject().SetActive(false);
        return;
    }
    engine::Destroy(&gameObject());
}

// The landing is announced before the widget is destroyed, so the last reward still reaches the
// counters. The handlers may have destroyed the widget themselves, hence the check before doing it
// here.
void AWARewardUIController::FlightLanded(const Reward& reward) {
    if (flightsInTheAir > 0) --flightsInTheAir;
    OnRewardAnimationFinished(reward);
    if (destroyWhenLanded && flightsInTheAir == 0 && !IsDestroyed()) engine::Destroy(&gameObject());
}

void AWARewardUIController::PlayNextRewardAnimation() {
    LaunchNextReward();
}

// Takes the reward off the list before trying to build its flight. A flight that cannot be created
// therefore still shortens the list, and the loop in LaunchRewards, which runs until the list is
// empty, comes to an end.
void AWARewardUIController::LaunchNextReward() {
    if (!HasRewards()) return;
    Reward reward = rewards->Rewards.front();
    rewards->Rewards.pop_front();
    // The view passes an anchor outside the widget, so flights parented there stay active when the
    // widget is switched off to wait for them.
    engine::GameObject* parent = rewardsAnchorTransform ? rewardsAnchorTransform.Get() : &gameObject();
    engine::GameObject* flight = rewardPrefab ? engine::Instantiate(rewardPrefab, parent) : nullptr;
    if (!flight) return;
    flight->SetLayerRecursively(parent->layer());
    // A flight is counted just when it has the component that can announce its end; counting
    // another kind would keep a finished widget waiting forever.
    if (auto* fly = flight->GetComponent<FlyRewardUIController>()) {
        fly->Setup(reward, mode);
        ++flightsInTheAir;
        // The handler holds the widget and the flight weakly and the reward by value, since either
        // object may be gone when the animation ends while the reward has already left the list.
        engine::Ref<AWARewardUIController> self(this);
        engine::Ref<engine::GameObject> flightRef(flight);
        fly->onAnimationFinishedEvent.AddToken([self, reward, flightRef] {
            if (engine::GameObject* o = flightRef.Get()) engine::Destroy(o);
            if (AWARewardUIController* widget = self.Get()) widget->FlightLanded(reward);
        });
    }
    if (auto* a = flight->GetComponent<engine::Animator>()) {
        if (a->HasParameter("puzzleReward")) a->SetBool("puzzleReward", false);
        // The reward's type selects the flight animation, for example the trigger "money" for
        // coins. A type the animator does not know leaves it in its current state.
        if (a->HasParameter(EntityTypeName(reward.Type))) a->SetTrigger(EntityTypeName(reward.Type));
    }
}

void AWARewardUIController::Reflect(engine::Fields& f) {
    f.Asset("rewardPrefab", rewardPrefab);
}

// ----- the widgets -----

void WARewardCountCardsUIController::Setup(RewardDataPtr rewardData, engine::GameObject* anchor, XPMode xpMode) {
    // The cast has to come before the base Setup, because the pointer is moved away there and
    // would be null afterwards. Data of another kind counts as zero cards.
    auto* cards = dynamic_cast<CountCardsRewardData*>(rewardData.get());
    AWARewardUIController::Setup(std::move(rewardData), anchor, xpMode);
    const int count = cards ? cards->CountCards : 0;
    if (engine::UILabel* label = countCardsUILabel.Get()) label->SetText(std::to_string(count));
    // The singular text is used for exactly 1; 0 and 2 both take the plural.
    if (engine::UILabel* label = cardsTextUILabel.Get())
        label->SetText(Localisation::GetString(count == 1 ? "WinLoseAlert_card" : "WinLoseAlert_cards"));
    if (engine::UILabel* label = playedTextUILabel.Get()) label->SetText(Localisation::GetString("WinLoseAlert_played"));
}

void WARewardCountCardsUIController::Reflect(engine::Fields& f) {
    AWARewardUIController::Reflect(f);
    f.Ref("countCardsUILabel", countCardsUILabel);
    f.Ref("cardsTextUILabel", cardsTextUILabel);
    f.Ref("playedTextUILabel", playedTextUILabel);
}

// Reads the place through a cast made before the pointer is moved on, and falls back to place 0
// when the data is not of the bingo kind.
void WARewardBingoUIController::Setup(RewardDataPtr rewardData, engine::GameObject* anchor, XPMode xpMode) {
    auto* bingo = dynamic_cast<BingoRewardData*>(rewardData.get());
    AWARewardUIController::Setup(std::move(rewardData), anchor, xpMode);
    if (engine::UILabel* label = placeNumberUILabel.Get())
        label->SetText(FormatUtility::PlaceNumber(bingo ? bingo->PlaceNumber : 0));
}

void WARewardBingoUIController::Reflect(engine::Fields& f) {
    AWARewardUIController::Reflect(f);
    f.Ref("placeNumberUILabel", placeNumberUILabel);
}

void WARewardChestUIController::ShowCount() {
    if (engine::UILabel* label = countChestsUILabel.Get()) label->SetText(engine::Format("x{0}", currentCount));
}

// The count is the length of the reward list, so one reward stands for one chest. It is read from
// the stored member, since the parameter has been moved away by then.
void WARewardChestUIController::Setup(RewardDataPtr rewardData, engine::GameObject* anchor, XPMode xpMode) {
    AWARewardUIController::Setup(std::move(rewardData), anchor, xpMode);
    currentCount = rewards ? static_cast<int>(rewards->Rewards.size()) : 0;
    ShowCount();
}

// Lowers the number at launch and not at landing: with three rewards the label starts at "x3" and
// reads "x2" as soon as the first one takes off.
void WARewardChestUIController::PlayNextRewardAnimation() {
    currentCount -= 1;
    ShowCount();
    Trigger(Animator(), "decreaseCounter");
    LaunchNextReward();
}

void WARewardChestUIController::Reflect(engine::Fields& f) {
    AWARewardUIController::Reflect(f);
    f.Ref("countChestsUILabel", countChestsUILabel);
}

void RoundRewardsPatternUIController::Initialise(const SpecialPattern& specialPattern) {
    // The pattern is drawn through a separate call after Setup, because the common Setup carries
    // no pattern.
    if (PatternView* view = patternView.Get()) view->Initialize(specialPattern);
}

void RoundRewardsPatternUIController::Reflect(engine::Fields& f) {
    AWARewardUIController::Reflect(f);
    f.Ref("patternView", patternView);
}

// ----- TopUsersScroll -----

TopUsersScroll::TopUsersScroll() : viewsPool(std::make_shared<::Pool<TopUserItemView>>(VISIBLE_ITEMS_COUNT)) {}

void TopUsersScroll::Awake() {
    // The winners' pictures load through a queue of the strip's own when the popup gives none.
    if (!imageLoadersQueue) imageLoadersQueue = gameObject().AddComponent<ImageLoadersQueue>();
}

void TopUsersScroll::Start() {
    engine::Ref<TopUsersScroll> self(this);
    // The buttons keep a weak handle, so a click after the strip is gone does nothing. One click
    // moves by three winners.
    EngineObjectUtility::SetClickHandler(leftButton.Get(), [self] {
        if (TopUsersScroll* s = self.Get()) s->Move(-3);
    });
    EngineObjectUtility::SetClickHandler(rightButton.Get(), [self] {
        if (TopUsersScroll* s = self.Get()) s->Move(3);
    });
}

// Builds an item even without a prefab: a bare object under the grid gets the component added.
// Positions count from 1, and Move relies on that when it turns a position back into an index.
void TopUsersScroll::AddItem(const BingoUserPtr& user, int position) {
    engine::UIGrid* g = grid.Get();
    if (!g) return;
    engine::GameObject* made = itemPrefab ? engine::Instantiate(itemPrefab, &g->gameObject()) : nullptr;
    if (!made) made = engine::GameObject::Create("Winner", &g->gameObject());
    TopUserItem* item = made->GetComponent<TopUserItem>();
    if (!item) item = made->AddComponent<TopUserItem>();
    item->Initialize(TopUserItem::ViewData{viewPrefab, viewsPool, imageLoadersQueue}, TopUserModel{user, position});
    items.emplace_back(item);
}

void TopUsersScroll::Initialize(const std::vector<BingoUserPtr>& winners) {
    users = winners;
    // Starts after the items that already exist, so calling this again with a longer list adds
    // just the new winners: with 5 items and 8 winners, indexes 5 to 7 are created with positions
    // 6 to 8.
    for (std::size_t i = items.size(); i < users.size(); ++i) AddItem(users[i], static_cast<int>(i) + 1);
    if (engine::UIGrid* g = grid.Get()) g->Reposition();
}

// The anchors are read again on each update, so the visible range follows them when they move. An
// item counts as visible strictly between them: with limits -2 and 2, an item at 0 is visible and
// one at exactly 2 is not.
void TopUsersScroll::Update() {
    if (engine::GameObject* o = maxXAnchor.Get()) maxXPosition = o->position().x;
    if (engine::GameObject* o = minXAnchor.Get()) minXPosition = o->position().x;
    if (users.size() > items.size()) {
        for (std::size_t i = items.size(); i < users.size(); ++i) AddItem(users[i], static_cast<int>(i) + 1);
        if (engine::UIGrid* g = grid.Get()) g->Reposition();
    }
    for (auto& ref : items)
        if (TopUserItem* item = ref.Get()) {
            const float x = item->gameObject().position().x;
            item->UpdateVisibility(x > minXPosition && x < maxXPosition);
        }
}

void TopUsersScroll::Clear() {
    for (auto& ref : items)
        if (TopUserItem* item = ref.Get()) item->FreeView();
    items.clear();
}

// Scrolls by centring another item. The index is kept between 1 and n - 2, so the centred item has
// a neighbour on both sides. With 10 items and position 4 centred, the index is 3 and a step of 3
// gives 6; another step gives 9, which is cut to 8. Three items or fewer do not scroll.
void TopUsersScroll::Move(int step) {
    const int n = static_cast<int>(items.size());
    if (n <= 3) return;
    // With nothing centred yet, the move counts from the second item.
    int index = 1;
    engine::UICenterOnChild* center = centerOnChild.Get();
    if (engine::GameObject* centered = center ? center->centeredObject() : nullptr)
        if (auto* item = centered->GetComponent<TopUserItem>()) index = item->Model().Position - 1;
    index += step;
    if (index <= 0) index = 1;
    if (index > n - 2) index = n - 2;
    TopUserItem* target = items[static_cast<std::size_t>(index)].Get();
    if (center && target) center->CenterOn(&target->gameObject());
}

void TopUsersScroll::Reflect(engine::Fields& f) {
    f.Ref("grid", grid);
    f.Asset("itemPrefab", itemPrefab);
    f.Asset("viewPrefab", viewPrefab);
    f.Ref("imageLoadersQueue", imageLoadersQueue);
    f.Ref("centerOnChild", centerOnChild);
    f.Ref("leftButton", leftButton);
    f.Ref("rightButton", rightButton);
    f.Ref("minXAnchor", minXAnchor);
    f.Ref("maxXAnchor", maxXAnchor);
}

// ----- RoundRewardsPopupView -----

std::vector<Reward> RoundRewardsPopupView::CollectAllRoundRewards(const std::vector<RewardDataPtr>& sources) {
    // Rewards merge when both their type and their power-up type match, so two kinds of power-up
    // stay separate entries. Amounts are added, as 100 and 50 coins become 150.
    std::vector<Reward> merged;
    for (const auto& source : sources) {
        if (!source) continue;
        for (const Reward& item : source->Rewards) {
            auto it = std::find_if(merged.begin(), merged.end(), [&](const Reward& r) {
                return r.Type == item.Type && r.PowerUpType == item.PowerUpType;
            });
            if (it == merged.end()) {
                merged.emplace_back(item.Count, item.PowerUpType, item.GameName, item.Type);
                continue;
            }
            // Puzzle parts are bit masks and are joined with OR: masks 1 and 2 give 3, and a part
            // that turns up twice stays one part, where adding 2 and 2 would give 4, a different
            // part.
            if (item.Type == EntityType::partPuzzle)
                it->Count |= item.Count;
            else
                it->Count += item.Count;
        }
    }
    return merged;
}

// The order of steps matters. The player, levels, experience mode and chosen counter view must be
// in place before SetupCounters reads them, and the rewards are merged before the replay starts to
// empty their lists. The first SetupCounters call is not animated, so the counters begin at their
// values from before the rewards.
void RoundRewardsPopupView::Setup(std::vector<RewardDataPtr> rewards, std::shared_ptr<::Game> currentGame,
                                  PatternsMode gameMode, int newPuzzleParts,
                                  std::shared_ptr<const LevelsConfig> levels, int notRewarded, int taskCount,
                                  Player* playerData, DownloadManager* manager, int depth) {
    roundRewards = std::move(rewards);
    game = std::move(currentGame);
    patternsMode = gameMode;
    levelsConfig = std::move(levels);
    notRewardedPatterns = notRewarded;
    specialPatternTaskCount = taskCount;
    player = playerData;
    downloadManager = manager;
    puzzlesDepth = depth;
    xpMode = playerData ? playerData->ExperienceMode : XPMode::Classic;
    XPCounterView* shown = xpMode == XPMode::VIP ? vipCounterView.Get() : classicCounterView.Get();
    XPCounterView* other = xpMode == XPMode::VIP ? classicCounterView.Get() : vipCounterView.Get();
    if (shown) shown->gameObject().SetActive(true);
    if (other) other->gameObject().SetActive(false);
    currentXpView = shown;
    allRoundRewards = CollectAllRoundRewards(roundRewards);
    SetupCounters(false);
    InitializePuzzlesView(newPuzzleParts);
    PreparePuzzlesAndPatternViews(RewardSource::CountCards);
    if (patternsMode == PatternsMode::Special && game && game->SpecialPattern)
        if (PatternView* view = pattern.Get()) view->Initialize(*game->SpecialPattern);
    // The routine is started just when the object is active in the hierarchy; on an inactive popup
    // this call leaves the replay unstarted.
    if (gameObject().activeInHierarchy()) StartCoroutine(ShowFirstSourceLater());
}

engine::Routine RoundRewardsPopupView::ShowFirstSourceLater() {
    co_await engine::WaitForSeconds{DELAY_BEFORE_FIRST_SOURCE};
    ShowNextSource();
}

// The player's totals are taken to include the round's rewards already, so what has not landed is
// subtracted. With 1500 coins and 200 still to land the label shows 1300; after 50 of them land it
// shows 1350. Nothing is written to the player here.
void RoundRewardsPopupView::SetupCounters(bool animated) {
    std::int64_t money = 0, xp = 0, powerups = 0, bingos = 0, patterns = 0;
    for (const Reward& r : allRoundRewards) switch (r.Type) {
            case EntityType::money:
                money += r.Count;
                break;
            case EntityType::xp:
                xp += r.Count;
                break;
            case EntityType::powerup:
                powerups += r.Count;
                break;
            case EntityType::bingo:
                bingos += r.Count;
                break;
            case EntityType::partPattern:
                patterns += r.Count;
                break;
            default:
                break;
        }
    SetXpCounter(xp, animated);
    Player* p = player.Get();
    if (!p) return;
    if (engine::UILabel* label = patternProgress.Get()) {
        // Leaves out the pattern parts still to land and those not rewarded, then keeps the number
        // inside the task: 5 made, 1 pending and 1 not rewarded show "3/4" for a task of 4. The
        // inner max keeps the upper limit from falling below 0, which std::clamp does not allow.
        const std::int64_t made = p->GetSpecialPatterns(game ? game->Name : std::string()) - patterns - notRewardedPatterns;
        const std::int64_t shown = std::clamp<std::int64_t>(made, 0, std::max(0, specialPatternTaskCount));
        label->SetText(engine::Format("{0}/{1}", shown, specialPatternTaskCount));
    }
    if (engine::UILabel* label = userMoneyCountUILabel.Get())
        label->SetText(FormatUtility::FormatWithThousandsSeparator(p->Coins() - money));
    if (engine::UILabel* label = userBingosCountUILabel.Get())
        label->SetText(FormatUtility::FormatWithThousandsSeparator(p->Bingo() - bingos));
    if (engine::UILabel* label = userPowerupCountUILabel.Get())
        label->SetText(FormatUtility::FormatWithThousandsSeparator(p->PowerupsCount() - powerups));
}

// Works back to the level and experience from before the pending reward. The player's experience
// counts from the start of the level, so it is first made absolute. If level 5 starts at 1000 and
// the player has 50 in it with 200 pending, the result is 850; if level 4 starts at 600, that is
// 250 into level 4, and with 400 needed for the next level the bar stands at 0.625.
void RoundRewardsPopupView::SetXpCounter(std::int64_t xpReward, bool animated) {
    Player* p = player.Get();
    XPCounterView* view = currentXpView.Get();
    if (!p || !levelsConfig || !view) return;
    int level = 0;
    std::int64_t xp = 0;
    try {
        const std::int64_t before = p->Xp() + levelsConfig->GetAbsoluteXpCount(xpMode, p->Level()) - xpReward;
        const int levelBefore = levelsConfig->GetLevelByExpCount(xpMode, before);
        const std::int64_t xpBefore = before - levelsConfig->GetAbsoluteXpCount(xpMode, levelBefore);
        // The shown level does not go above the player's real one; if the calculation lands
        // higher, the player's own level and experience are used.
        level = p->Level() < levelBefore ? p->Level() : levelBefore;
        xp = p->Level() < levelBefore ? p->Xp() : xpBefore;
    } catch (const std::exception& e) {
        // A failed calculation is logged and leaves the counter as it was, so the remaining
        // counters and the replay carry on.
        Logger::LogError(std::string("The experience counter cannot be shown ") + e.what(), LoggerGroups::UNGROUPED);
        return;
    }
    engine::UIProgressBar* bar = view->XpProgressBar();
    // A new level starts with an empty bar. Without this, going from 0.9 on one level to 0.1 on
    // the next would slide the bar backwards.
    if (level != currentLevel && bar) bar->SetValue(0);
    currentLevel = level;
    if (AnimatedCounter* counter = view->LevelCounter())
        counter->SetValue(FormatUtility::FormatWithThousandsSeparator(level), animated);
    const std::int32_t request = levelsConfig->GetRequestExpForLevelUp(xpMode, level);
    // A requirement of zero or less would make the division meaningless, so the bar is shown
    // empty.
    const float value = request > 0 ? static_cast<float>(xp) / static_cast<float>(request) : 0.0f;
    if (!animated) {
        if (bar) bar->SetValue(value);
        // The value -1 means there is no target, so LateUpdate leaves the bar alone.
        targetXpProgressBarValue = -1;
    } else {
        targetXpProgressBarValue = value;
    }
}

// Moves the bar towards its target at one full bar per second of game time. At 0.02 seconds a
// frame, going from 0.3 to 0.5 takes about ten frames. Once the gap is no larger than one step the
// exact target is set, so the bar does not swing around it.
void RoundRewardsPopupView::LateUpdate() {
    if (targetXpProgressBarValue <= 0) return;
    XPCounterView* view = currentXpView.Get();
    engine::UIProgressBar* bar = view ? view->XpProgressBar() : nullptr;
    if (!bar) return;
    const float step = engine::Time::deltaTime();
    const float current = bar->value();
    if (std::fabs(current - targetXpProgressBarValue) > step)
        bar->SetValue(current + (targetXpProgressBarValue > current ? step : -step));
    else
        bar->SetValue(targetXpProgressBarValue);
}

// ----- the puzzle -----

engine::TemplatePtr RoundRewardsPopupView::PuzzleAsset(const std::string& name) const {
    DownloadManager* manager = downloadManager.Get();
    // Puzzle art comes from the bundle at the puzzle's address. Without a manager, game, puzzle or
    // address the result is null, and both callers then place nothing.
    if (!manager || !game || !game->Puzzle || game->Puzzle->Url.empty()) return nullptr;
    return manager->LoadAssetFromAssetBundle<engine::Template>(name, game->Puzzle->Url);
}

// Turns the part's mask into a coordinate code and looks for the slot with that code; the same
// mask also gives the template name. A part with no slot or no template is skipped.
void RoundRewardsPopupView::PlacePuzzlePart(int mask) {
    const int code = PuzzlesUtility::GetPuzzleCodeByMask(mask);
    engine::GameObject* parent = nullptr;
    for (const auto& entry : puzzlePartsTextureData)
        if (entry.coordinate == code) {
            parent = entry.puzzlePartParent.Get();
            break;
        }
    if (!parent) return;
    engine::TemplatePtr prefab = PuzzleAsset(PuzzlesUtility::GetPuzzlePartTemplateName(mask));
    if (!prefab) return;
    if (engine::GameObject* made = engine::Instantiate(prefab, parent)) {
        made->SetLayerRecursively(parent->layer());
        // Puts the art at the depth the popup passed in through Setup, which lies above the
        // popup's own panels.
        if (auto* panel = made->GetComponentInChildren<engine::UIPanel>(true)) DepthUtility::SetDepth(panel, puzzlesDepth);
    }
}

void RoundRewardsPopupView::PlaceFullPuzzle() {
    engine::GameObject* parent = puzzleParent.Get();
    engine::TemplatePtr prefab = parent ? PuzzleAsset(AssetBundleObject::Puzzle) : nullptr;
    if (!prefab) return;
    if (engine::GameObject* made = engine::Instantiate(prefab, parent)) {
        made->SetLayerRecursively(parent->layer());
        if (auto* panel = made->GetComponentInChildren<engine::UIPanel>(true)) DepthUtility::SetDepth(panel, puzzlesDepth);
    }
}

// Shows the puzzle as it stood before the round. Parts won in this round are held back, because
// they appear when their reward lands: if the player owns masks 1, 2 and 4 and 4 is new, just 1
// and 2 are placed. This also holds for a puzzle completed in this round.
void RoundRewardsPopupView::InitializePuzzlesView(int newPuzzleParts) {
    Player* p = player.Get();
    if (!p || !game) return;
    const auto& puzzles = p->Puzzles();
    auto it = puzzles.find(game->Name);
    const bool complete = p->HasCompletePuzzle(game->Name, 0);
    if (it != puzzles.end() && (newPuzzleParts > 0 || !complete)) {
        for (int part : PuzzlesUtility::Puzzles)
            if ((it->second & part) == part && (newPuzzleParts & part) == 0) PlacePuzzlePart(part);
        return;
    }
    // A puzzle that was complete before the round is shown whole, with its background sprite
    // hidden.
    if (newPuzzleParts == 0 && complete) {
        if (engine::UISprite* bg = bgPuzzleUISprite.Get()) bg->gameObject().SetActive(false);
        PlaceFullPuzzle();
    }
}

// In special mode the pattern and the puzzle take turns, and the source decides which one is
// wanted. The current state is read from the pattern object, so a switch is not triggered again
// when the right one is already showing. The two completion sources also play a voice and an
// appearance animation.
void RoundRewardsPopupView::PreparePuzzlesAndPatternViews(RewardSource source) {
    if (patternsMode == PatternsMode::Special) {
        const bool patternShown = patternView && patternView->activeSelf();
        if (source == RewardSource::CountCards || source == RewardSource::Bingo ||
            source == RewardSource::SpecialPattern) {
            if (!patternShown) Trigger(puzzleAndPatternAnimator.Get(), "Pattern");
        } else if (patternShown) {
            Trigger(puzzleAndPatternAnimator.Get(), "PatternToPuzzle");
        }
    }
    if (source == RewardSource::SpecialPattern) {
        AudioManager::PlayVoice("CollectionCompleted");
        Trigger(patternsAnimator.Get(), "appearance");
    } else if (source == RewardSource::Puzzle) {
        // The whole picture must exist before the group's appearance is triggered, as that
        // animation presents it.
        PlaceFullPuzzle();
        AudioManager::PlayVoice("CollectionCompleted");
        Trigger(puzzleGroupAnimator.Get(), "appearance");
    }
}

// ----- the replay -----

engine::TemplatePtr RoundRewardsPopupView::PrefabOf(RewardSource source) const {
    // The first entry for a source wins. A null result makes ShowNextSource log an error and go on
    // to the next source.
    for (const auto& entry : rewardTypePrefabs)
        if (entry.rewardSource == source) return entry.prefab;
    return nullptr;
}

// Gives the flights a parent one level above the widgets, so that they do not disappear together
// with a widget. If the anchor or its parent is missing, the popup itself serves. The answer is
// looked up once and kept.
engine::GameObject* RoundRewardsPopupView::RewardsSourceAnchorParent() {
    if (!anchorParentLooked) {
        anchorParentLooked = true;
        engine::GameObject* anchor = rewardsSourceAnchor.Get();
        rewardsSourceAnchorParent = anchor && anchor->parent() ? anchor->parent() : &gameObject();
    }
    return rewardsSourceAnchorParent.Get();
}

// Goes through the queue until one source has a working widget, then returns; the next call comes
// when that widget has disappeared. Null entries and sources without a widget are passed over, so
// a gap in the templates does not stop the replay. An empty queue closes the popup.
void RoundRewardsPopupView::ShowNextSource() {
    while (true) {
        if (roundRewards.empty()) {
            OnCloseClicked();
            return;
        }
        std::size_t index = 0;
        // The chest that completed the puzzle plays before the completion.
        if (roundRewards[0] && roundRewards[0]->RewardSource() == RewardSource::Puzzle && roundRewards.size() > 1)
            index = 1;
        RewardDataPtr data = roundRewards[index];
        // The source leaves the queue before it plays, so during its turn an empty queue means
        // that it is the last one. LaunchRewards depends on this.
        roundRewards.erase(roundRewards.begin() + static_cast<std::ptrdiff_t>(index));
        if (!data) continue;
        currentRewardSource = data->RewardSource();
        shownSources.push_back(currentRewardSource);
        engine::TemplatePtr prefab = PrefabOf(currentRewardSource);
        engine::GameObject* parent = rewardsSourceAnchor ? rewardsSourceAnchor.Get() : &gameObject();
        engine::GameObject* made = prefab ? engine::Instantiate(prefab, parent) : nullptr;
        AWARewardUIController* widget = made ? made->GetComponent<AWARewardUIController>() : nullptr;
        if (!widget) {
            Logger::LogError("The round rewards have no widget for the source " +
                                 std::to_string(static_cast<int>(currentRewardSource)),
                             LoggerGroups::UNGROUPED);
            if (made) engine::Destroy(made);
            continue;
        }
        made->SetLayerRecursively(parent->layer());
        // The widget gets its data and its handlers before its appearance is triggered, so its
        // finish events find both in place.
        widget->Setup(data, RewardsSourceAnchorParent(), xpMode);
        if (currentRewardSource == RewardSource::SpecialPattern && game && game->SpecialPattern)
            if (auto* patternWidget = dynamic_cast<RoundRewardsPatternUIController*>(widget))
                patternWidget->Initialise(*game->SpecialPattern);
        currentWaRewardUIController = widget;
        // Handlers by weak handle: a widget may outlive its turn until its last reward has landed.
        engine::Ref<RoundRewardsPopupView> self(this);
        widget->AppearanceAnimationFinished.AddToken([self] {
            if (RoundRewardsPopupView* view = self.Get()) view->Widget_AppearanceAnimationFinished();
        });
        widget->DisappearanceAnimationFinished.AddToken([self] {
            if (RoundRewardsPopupView* view = self.Get()) view->Widget_DisappearanceAnimationFinished();
        });
        widget->RewardAnimationFinished.AddToken([self](const Reward& reward) {
            if (RoundRewardsPopupView* view = self.Get()) view->RewardController_RewardAnimationFinished(reward);
        });
        widget->ShowAppearanceAnimation();
        PreparePuzzlesAndPatternViews(currentRewardSource);
        return;
    }
}

// The widget is in place now, so its rewards can start. An inactive popup starts no routine.
void RoundRewardsPopupView::Widget_AppearanceAnimationFinished() {
    if (gameObject().activeInHierarchy()) StartCoroutine(LaunchRewards());
}

// Launches the first reward at once and waits before each further one, so three rewards take two
// waits. The widget is held in a local handle and fetched again after a wait, because it may have
// been destroyed in the meantime and the member may point to another one.
engine::Routine RoundRewardsPopupView::LaunchRewards() {
    engine::Ref<AWARewardUIController> widget = currentWaRewardUIController;
    const float delay = currentRewardSource == RewardSource::Chest ? DELAY_BETWEEN_CHESTS : DELAY_BETWEEN_REWARDS;
    if (AWARewardUIController* w = widget.Get()) w->PlayNextRewardAnimation();
    while (AWARewardUIController* w = widget.Get()) {
        if (!w->HasRewards()) break;
        co_await engine::WaitForSeconds{delay};
        if (AWARewardUIController* next = widget.Get()) next->PlayNextRewardAnimation();
    }
    // The last source is not sent away. Its widget stays visible, no disappearance event follows,
    // and so the popup does not close itself at this point.
    if (AWARewardUIController* w = widget.Get(); w && !roundRewards.empty()) w->ShowDisappearanceAnimation();
}

void RoundRewardsPopupView::Widget_DisappearanceAnimationFinished() {
    // The handle is cleared first, because ShowNextSource may set it to the next widget.
    currentWaRewardUIController = nullptr;
    ShowNextSource();
}

// Takes the landed reward out of the pending sum, and SetupCounters then shows the higher totals.
// With 200 coins pending, a landing of 50 leaves 150 and raises the coin label by 50. The matching
// rule is the same as in CollectAllRoundRewards, so the entry found is the one the reward was
// merged into.
void RoundRewardsPopupView::RewardController_RewardAnimationFinished(const Reward& reward) {
    auto it = std::find_if(allRoundRewards.begin(), allRoundRewards.end(), [&](const Reward& r) {
        return r.Type == reward.Type && r.PowerUpType == reward.PowerUpType;
    });
    if (it != allRoundRewards.end() && IsCounted(reward.Type)) it->Count -= reward.Count;
    SetupCounters(true);
    switch (reward.Type) {
        case EntityType::money:
            Trigger(moneyCounterAnimator.Get(), "increase");
            break;
        case EntityType::powerup:
            Trigger(powerupsCounterAnimator.Get(), "increase");
            break;
        case EntityType::bingo:
            Trigger(bingosCounterAnimator.Get(), "increase");
            break;
        case EntityType::partPuzzle:
            // For a puzzle part the Count is its mask. The part is placed before the animator is
            // told its coordinate and triggered, so the animation has something to show.
            PlacePuzzlePart(reward.Count);
            if (engine::Animator* a = puzzleGroupAnimator.Get()) {
                if (a->HasParameter("coord")) a->SetInteger("coord", PuzzlesUtility::GetPuzzleCodeByMask(reward.Count));
                Trigger(a, "partAppearance");
            }
            break;
        case EntityType::partPattern:
            Trigger(patternsAnimator.Get(), "partAppearance");
            break;
        default:
            break;
    }
}

void RoundRewardsPopupView::Reflect(engine::Fields& f) {
    // The base fields are read first. The names below are the keys used in templates, so they have
    // to match them exactly.
    PopupView::Reflect(f);
    f.Ref("classicCounterView", classicCounterView);
    f.Ref("vipCounterView", vipCounterView);
    f.Ref("bgPuzzleUISprite", bgPuzzleUISprite);
    f.Ref("moneyCounterAnimator", moneyCounterAnimator);
    f.Ref("bingosCounterAnimator", bingosCounterAnimator);
    f.Ref("powerupsCounterAnimator", powerupsCounterAnimator);
    f.Ref("puzzleGroupAnimator", puzzleGroupAnimator);
    f.Ref("patternsAnimator", patternsAnimator);
    f.Ref("puzzleAndPatternAnimator", puzzleAndPatternAnimator);
    f.Ref("puzzleParent", puzzleParent);
    f.Records("puzzlePartsTextureData", puzzlePartsTextureData);
    f.Ref("rewardsSourceAnchor", rewardsSourceAnchor);
    f.Records("rewardTypePrefabs", rewardTypePrefabs);
    f.Ref("userMoneyCountUILabel", userMoneyCountUILabel);
    f.Ref("userBingosCountUILabel", userBingosCountUILabel);
    f.Ref("userPowerupCountUILabel", userPowerupCountUILabel);
    f.Ref("patternProgress", patternProgress);
    f.Ref("patternView", patternView);
    f.Ref("pattern", pattern);
}

// ----- RoundRewardsPopupController -----

RoundRewardsPopupView* RoundRewardsPopupController::View() const {
    return GetComponent<RoundRewardsPopupView>();
}

// Places the puzzle art at the depth that follows the popup's own and reserves two steps for it:
// if the base class returns 10, the puzzle uses 10 and the caller continues from 12. It must run
// before Setup, which copies the depth to the view; a later change does not reach the view.
int RoundRewardsPopupController::SetDepth(int depth) {
    const int next = AnimatedPopupController::SetDepth(depth);
    puzzlesDepth = next;
    return next + 2;
}

void RoundRewardsPopupController::Setup(std::vector<RewardDataPtr> rewards, std::shared_ptr<Game> game,
                                        PatternsMode mode, int notRewarded, int taskCount, int puzzleParts,
                                        std::vector<BingoUserPtr> winners, Player* player) {
    // Copies the list of pointers before it is moved to the view. Both lists point to the same
    // reward data, so the reward lists seen through this member shrink as the replay launches
    // them.
    rewardsTypesData = rewards;
    gameMode = mode;
    notRewardedPatterns = notRewarded;
    newPuzzleParts = puzzleParts;
    users = winners;
    std::shared_ptr<const LevelsConfig> levels;
    // Without a configuration the levels stay null; the view then leaves the experience counter
    // untouched and still shows the others.
    if (const auto& config = GameContext::BingoConfig()) levels = config->LevelsConfig();
    if (RoundRewardsPopupView* view = View())
        view->Setup(std::move(rewards), std::move(game), mode, puzzleParts, levels, notRewarded, taskCount, player,
                    DownloadManager::Instance(), puzzlesDepth);
    if (TopUsersScroll* strip = topUsers.Get()) strip->Initialize(winners);
}

void RoundRewardsPopupController::Reflect(engine::Fields& f) {
    AnimatedPopupController::Reflect(f);
    f.Ref("topUsers", topUsers);
}
