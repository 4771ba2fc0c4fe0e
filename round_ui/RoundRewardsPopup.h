/*
 * Replays a finished round's rewards in a popup, one reward source after another.
 * RoundRewardsPopupController takes in the reward data, the winners and the room's settings, and
 * RoundRewardsPopupView keeps the list of sources and one current widget. A widget built on
 * AWARewardUIController appears, sends its rewards flying and disappears, and it reports these
 * stages through events for which the view has matching handlers. Animation ends therefore move
 * the sequence on, while routines add the pauses. TopUsersScroll stands apart from this flow and
 * pages through the round's winners.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/config/Reward.h"
#include "core/config/XPMode.h"
#include "engine/Event.h"
#include "engine/GameObject.h"
#include "engine/Routine.h"
#include "engine/template/Template.h"
#include "game/UserData.h"
#include "player/PatternsMode.h"
#include "round_ui/RewardData.h"
#include "round_ui/TopUsers.h"
#include "ui/Pool.h"
#include "ui/PopupController.h"
#include "ui/PopupView.h"

namespace engine {
class Animator;
class Fields;
class UIButton;
class UICenterOnChild;
class UIGrid;
class UILabel;
class UIProgressBar;
class UISprite;
}  // namespace engine
class AnimatedCounter;
class DownloadManager;
class Game;
class ImageLoadersQueue;
class LevelsConfig;
class PatternView;
class Player;
class SpecialPattern;

// The widget template of one reward source (a template record).
struct RewardTypePrefab {
    // A record left at its defaults claims CountCards, so a record for another source has to set
    // rewardSource explicitly.
    engine::TemplatePtr prefab;
    ::RewardSource rewardSource = RewardSource::CountCards;
    void Reflect(engine::Fields& f);
};

// The level counter and the experience bar of one track.
class XPCounterView : public engine::Component {
public:
    // Both links are engine::Ref handles, so code that reads them has to allow for Get() giving
    // null.
    engine::Ref<engine::UIProgressBar> xpProgressBar;
    engine::Ref<AnimatedCounter> levelCounter;

    engine::UIProgressBar* XpProgressBar() const;
    AnimatedCounter* LevelCounter() const;

    void Reflect(engine::Fields& f);
};

// The flying icon of one reward.
class FlyRewardUIController : public engine::Component {
public:
    engine::Ref<engine::UISprite> rewardSprite;
    // Carries no argument, so a listener that needs to know which reward landed has to remember it
    // from the time of Setup.
    engine::Event<> onAnimationFinishedEvent;

    void Setup(const Reward& reward, XPMode mode);
    // Called by the flight animation when it lands.
    void OnAnimationFinish() { onAnimationFinishedEvent.Invoke(); }

    void Reflect(engine::Fields& f);

protected:
    void Awake() override;
};

// The widget of one reward source: it appears, sends its rewards flying one by one, and disappears.
// Its animations call the three On... operations at their ends.
class AWARewardUIController : public engine::Component {
public:
    // The two stage events are raised from the animation-end operations below, not by the Show...
    // calls that begin the animations. A listener has to be attached before the animation can end,
    // or it misses the stage.
    engine::Event<> AppearanceAnimationFinished;
    engine::Event<> DisappearanceAnimationFinished;
    // The reward arrives by reference, so a listener that needs it after the call should keep a
    // copy.
    engine::Event<const Reward&> RewardAnimationFinished;

    engine::TemplatePtr rewardPrefab;

    // Virtual because a widget may have more to do at each launch; WARewardChestUIController
    // overrides it and keeps a count beside the flights.
    virtual void PlayNextRewardAnimation();
    // Virtual because the view holds its widget as an AWARewardUIController: this is how the
    // labels of a concrete widget get filled without the caller knowing its type.
    virtual void Setup(RewardDataPtr rewardData, engine::GameObject* anchor, XPMode mode);

    bool HasRewards() const;
    void ShowAppearanceAnimation();
    void ShowDisappearanceAnimation();
    void OnAppearanceAnimationFinish() { AppearanceAnimationFinished.Invoke(); }
    // Raises DisappearanceAnimationFinished, then the widget goes.
    void OnDisappearanceAnimationFinish();
    void OnRewardAnimationFinished(const Reward& reward) { RewardAnimationFinished.Invoke(reward); }
    const RewardDataPtr& Data() const { return rewards; }
    // A launched reward has left the queue but has not landed yet. An empty queue therefore does
    // not mean that the widget has finished, and this count covers the difference.
    int FlightsInTheAir() const { return flightsInTheAir; }

    // A derived Reflect takes the place of this one, so it has to call it explicitly, as
    // RoundRewardsAlertPuzzleUIController does; otherwise the shared fields stay unbound.
    void Reflect(engine::Fields& f);

protected:
    void Awake() override;
    engine::Animator* Animator();
    // The next reward off the queue, flying from the anchor.
    void LaunchNextReward();

    RewardDataPtr rewards;
    engine::Ref<engine::GameObject> rewardsAnchorTransform;
    XPMode mode = XPMode::Classic;

private:
    void FlightLanded(const Reward& reward);

    engine::Ref<engine::Animator> animator;
    // An empty animator cannot tell a lookup not yet made from one that found nothing. The flag
    // keeps the two cases apart.
    bool animatorLooked = false;
    int flightsInTheAir = 0;
    bool destroyWhenLanded = false;
};

// Adds three labels and overrides Setup alone, so its rewards are launched by the base
// PlayNextRewardAnimation.
class WARewardCountCardsUIController : public AWARewardUIController {
public:
    engine::Ref<engine::UILabel> countCardsUILabel;
    engine::Ref<engine::UILabel> cardsTextUILabel;
    engine::Ref<engine::UILabel> playedTextUILabel;
    void Setup(RewardDataPtr rewardData, engine::GameObject* anchor, XPMode mode) override;
    void Reflect(engine::Fields& f);
};

// Differs from the base in its one label and its Setup; the launching of rewards is inherited.
class WARewardBingoUIController : public AWARewardUIController {
public:
    engine::Ref<engine::UILabel> placeNumberUILabel;
    void Setup(RewardDataPtr rewardData, engine::GameObject* anchor, XPMode mode) override;
    void Reflect(engine::Fields& f);
};

// Overrides the launch as well as Setup, because its number belongs to the running sequence and
// not just to the opening state.
class WARewardChestUIController : public AWARewardUIController {
public:
    engine::Ref<engine::UILabel> countChestsUILabel;
    void Setup(RewardDataPtr rewardData, engine::GameObject* anchor, XPMode mode) override;
    void PlayNextRewardAnimation() override;
    int CurrentCount() const { return currentCount; }
    void Reflect(engine::Fields& f);

private:
    void ShowCount();
    // A count of chests cannot be negative, so -1 stays distinct from a real count of 0 until a
    // value is assigned.
    int currentCount = -1;
};

// The pattern comes through Initialise and not through the shared Setup, whose parameters have no
// place for it. The caller therefore needs this concrete type, since the base class does not offer
// the call.
class RoundRewardsPatternUIController : public AWARewardUIController {
public:
    engine::Ref<PatternView> patternView;
    void Initialise(const SpecialPattern& pattern);
    void Reflect(engine::Fields& f);
};

class RoundRewardsAlertPuzzleUIController : public AWARewardUIController {
public:
    void Reflect(engine::Fields& f) { AWARewardUIController::Reflect(f); }
};

// The round's winners in a horizontal strip, one entry per bingo, paged three at a time.
class TopUsersScroll : public engine::Component {
public:
    // With five entries in view, an arrow step of 3 leaves two of them on screen: entries 0 to 4
    // give way to 3 to 7, and 3 and 4 remain as a point of reference.
    static constexpr int VISIBLE_ITEMS_COUNT = 5;

    engine::Ref<engine::UIGrid> grid;
    engine::TemplatePtr itemPrefab;
    engine::TemplatePtr viewPrefab;
    engine::Ref<ImageLoadersQueue> imageLoadersQueue;
    engine::Ref<engine::UICenterOnChild> centerOnChild;
    engine::Ref<engine::UIButton> leftButton;
    engine::Ref<engine::UIButton> rightButton;
    engine::Ref<engine::GameObject> minXAnchor;
    engine::Ref<engine::GameObject> maxXAnchor;

    TopUsersScroll();

    void Initialize(const std::vector<BingoUserPtr>& users);
    void Clear();
    // Pages by step items (the arrows use 3).
    void Move(int step);

    const std::vector<engine::Ref<TopUserItem>>& Items() const { return items; }

    void Reflect(engine::Fields& f);

protected:
    void Awake() override;
    void Start() override;
    void Update() override;

private:
    void AddItem(const BingoUserPtr& user, int position);

    // The pool deals in TopUserItemView while the strip's entries are TopUserItem, so an entry and
    // the view that draws it can have separate lifetimes.
    std::shared_ptr<::Pool<TopUserItemView>> viewsPool;
    std::vector<engine::Ref<TopUserItem>> items;
    std::vector<BingoUserPtr> users;
    float minXPosition = 0;
    float maxXPosition = 0;
};

// The view of the round-rewards popup: the level and experience of the track, the balances, the
// puzzle and the pattern of the room, and the replay of the round's rewards source by source.
class RoundRewardsPopupView : public PopupView {
public:
    // The gap for chests is twice the ordinary one. Three launches have two gaps between them,
    // which makes 2 x 0.3 = 0.6 for an ordinary source and 2 x 0.6 = 1.2 for chests.
    static constexpr float DELAY_BETWEEN_REWARDS = 0.3f;
    static constexpr float DELAY_BETWEEN_CHESTS = 0.6f;
    static constexpr float DELAY_BEFORE_FIRST_SOURCE = 1.2f;

    engine::Ref<XPCounterView> classicCounterView;
    engine::Ref<XPCounterView> vipCounterView;
    engine::Ref<engine::UISprite> bgPuzzleUISprite;
    engine::Ref<engine::Animator> moneyCounterAnimator;
    engine::Ref<engine::Animator> bingosCounterAnimator;
    engine::Ref<engine::Animator> powerupsCounterAnimator;
    engine::Ref<engine::Animator> puzzleGroupAnimator;
    engine::Ref<engine::Animator> patternsAnimator;
    engine::Ref<engine::Animator> puzzleAndPatternAnimator;
    engine::Ref<engine::GameObject> puzzleParent;
    // Where each puzzle part's picture goes: the part code (11..14, 21..24, 31..34) and its node.
    struct PuzzlePartTextureData {
        // The tens digit runs from 1 to 3 and the units digit from 1 to 4, which gives 3 x 4 = 12
        // codes. The default 11 is itself a real part, so a record that leaves it unset competes
        // with the record for part 11.
        int coordinate = 11;
        engine::Ref<engine::GameObject> puzzlePartParent;
        void Reflect(engine::Fields& f);
    };
    std::vector<PuzzlePartTextureData> puzzlePartsTextureData;
    engine::Ref<engine::GameObject> rewardsSourceAnchor;
    std::vector<RewardTypePrefab> rewardTypePrefabs;
    engine::Ref<engine::UILabel> userMoneyCountUILabel;
    engine::Ref<engine::UILabel> userBingosCountUILabel;
    engine::Ref<engine::UILabel> userPowerupCountUILabel;
    engine::Ref<engine::UILabel> patternProgress;
    engine::Ref<engine::GameObject> patternView;
    engine::Ref<PatternView> pattern;

    // The vector comes by value, so the view can shorten its own list without changing the
    // caller's. Several neighbouring parameters are plain ints and the controller's Setup orders
    // them differently, so a swapped pair would still compile.
    void Setup(std::vector<RewardDataPtr> rewards, std::shared_ptr<::Game> game, PatternsMode gameMode,
               int newPuzzleParts, std::shared_ptr<const LevelsConfig> levelsConfig, int notRewardedPatterns,
               int specialPatternTaskCount, Player* player, DownloadManager* downloadManager, int puzzlesDepth);

    // ----- state, for tests -----
    const std::vector<Reward>& AllRoundRewards() const { return allRoundRewards; }
    RewardSource CurrentRewardSource() const { return currentRewardSource; }
    // May be null when no widget is present. Ask again after each stage and do not store the
    // pointer, because widgets are replaced from source to source.
    AWARewardUIController* CurrentWidget() const { return currentWaRewardUIController.Get(); }
    std::size_t SourcesLeft() const { return roundRewards.size(); }
    XPCounterView* CurrentXpView() const { return currentXpView.Get(); }
    int CurrentLevel() const { return currentLevel; }
    float TargetXpProgressBarValue() const { return targetXpProgressBarValue; }
    // The sources in the order they were shown.
    const std::vector<RewardSource>& ShownSources() const { return shownSources; }

    // Folds the queues of the sources into one entry per (type, power-up type); puzzle parts by OR.
    static std::vector<Reward> CollectAllRoundRewards(const std::vector<RewardDataPtr>& sources);

    void Reflect(engine::Fields& f);

protected:
    void LateUpdate() override;

private:
    void SetupCounters(bool animated);
    void SetXpCounter(std::int64_t xpReward, bool animated);
    void InitializePuzzlesView(int newPuzzleParts);
    // Takes a mask, not the part code used in PuzzlePartTextureData. The two are both ints and
    // must not be mixed: code 11 read as a mask is binary 1011, which is three bits and not one
    // part.
    void PlacePuzzlePart(int mask);
    void PlaceFullPuzzle();
    engine::TemplatePtr PuzzleAsset(const std::string& name) const;
    void PreparePuzzlesAndPatternViews(RewardSource source);
    engine::Routine ShowFirstSourceLater();
    void ShowNextSource();
    // A routine, so that it can pause between launches without blocking the frame.
    engine::Routine LaunchRewards();
    // These three handlers answer the widget's three events. For one source the appearance ends
    // first, then rewards land one by one, and the end of the disappearance closes the source.
    void Widget_AppearanceAnimationFinished();
    void Widget_DisappearanceAnimationFinished();
    void RewardController_RewardAnimationFinished(const Reward& reward);
    engine::TemplatePtr PrefabOf(RewardSource source) const;
    engine::GameObject* RewardsSourceAnchorParent();

    // The player and the download manager are held by Ref handles and have to be checked on use,
    // while the shared pointers keep the game and the levels config alive as long as the view
    // holds them.
    engine::Ref<Player> player;
    std::shared_ptr<::Game> game;
    std::shared_ptr<const LevelsConfig> levelsConfig;
    engine::Ref<DownloadManager> downloadManager;
    XPMode xpMode = XPMode::Classic;
    PatternsMode patternsMode = PatternsMode::Standard;
    int specialPatternTaskCount = 0;
    int notRewardedPatterns = 0;
    int puzzlesDepth = 0;
    std::vector<RewardDataPtr> roundRewards;
    // Totals have to be folded before the widgets start taking rewards off the source queues, or
    // those rewards would be missing. Puzzle masks merge by OR, so 0011 and 0110 give 0111 and a
    // part named twice counts once.
    std::vector<Reward> allRoundRewards;
    engine::Ref<XPCounterView> currentXpView;
    int currentLevel = 0;
    // A progress bar's value normally lies between 0 and 1, so -1 can stand for no target.
    float targetXpProgressBarValue = -1;
    // Chest is a real source, so this starting value does not show whether anything has been
    // displayed. ShownSources() or CurrentWidget() answers that.
    RewardSource currentRewardSource = RewardSource::Chest;
    engine::Ref<AWARewardUIController> currentWaRewardUIController;
    engine::Ref<engine::GameObject> rewardsSourceAnchorParent;
    bool anchorParentLooked = false;
    std::vector<RewardSource> shownSources;
};

// The round-rewards popup (key "RoundRewards"): the player closes it; the round goes on once the
// popup queue is empty.
class RoundRewardsPopupController : public AnimatedPopupController {
public:
    engine::Ref<TopUsersScroll> topUsers;

    // The parameter topUsers hides the member of the same name: inside the body, plain topUsers
    // means the list of winners, and the scroll has to be reached as this->topUsers. The three
    // ints come in another order than in the view's Setup, so pass them on by name and not by
    // position.
    void Setup(std::vector<RewardDataPtr> rewardsTypesData, std::shared_ptr<Game> game, PatternsMode gameMode,
               int notRewardedPatterns, int specialPatternTaskCount, int newPuzzleParts,
               std::vector<BingoUserPtr> topUsers, Player* player);
    int SetDepth(int depth) override;
    // The close button's way: hide with the animation.
    void Collect() { HideInternal(true); }

    const std::vector<RewardDataPtr>& RewardsTypesData() const { return rewardsTypesData; }
    const std::vector<BingoUserPtr>& TopUsers() const { return users; }
    PatternsMode GameMode() const { return gameMode; }
    int NotRewardedPatterns() const { return notRewardedPatterns; }
    int NewPuzzleParts() const { return newPuzzleParts; }
    int PuzzlesDepth() const { return puzzlesDepth; }
    RoundRewardsPopupView* View() const;

    void Reflect(engine::Fields& f);

private:
    int puzzlesDepth = 0;
    std::vector<RewardDataPtr> rewardsTypesData;
    PatternsMode gameMode = PatternsMode::Standard;
    int notRewardedPatterns = 0;
    int newPuzzleParts = 0;
    std::vector<BingoUserPtr> users;
};
