#include "core/FormatUtility.h"
#include "core/config/LevelsConfig.h"
#include "core/config/SpecialPattern.h"
#include "engine/animation/Animation.h"
#include "engine/ui/Input.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UILabel.h"
#include "engine/ui/UIProgressBar.h"
#include "engine/ui/UIScrollView.h"
#include "engine/ui/UISprite.h"
#include "engine/ui/UISystem.h"
#include "engine/window/Window.h"
#include "game/AnimatedCounter.h"
#include "game/RoundFixture.h"
#include "round_ui/PatternView.h"
#include "round_ui/RoundRewardsPopup.h"

namespace round_test {
namespace {

// The round-rewards popup of the shipped templates (the classic one, or the second skin's on the VIP
// track) over a 1280x720 screen, opened with the rewards the round credited.
class RoundRewardsPopupTest : public RoundTest {
protected:
    void SetUp() override {
        RoundTest::SetUp();
        world->Device().screenWidth = 1280;
        world->Device().screenHeight = 720;
    }

    void UseTrack(XPMode mode) {
        player->ExperienceMode = mode;
        popups->SetCurrentMode(mode);
    }

    template <class T>
    static std::shared_ptr<T> Source(std::vector<Reward> rewards) {
        auto source = std::make_shared<T>();
        for (Reward& r : rewards) source->Rewards.push_back(std::move(r));
        return source;
    }

    RoundRewardsPopupView& Open(std::vector<RewardDataPtr> sources, PatternsMode mode = PatternsMode::Standard,
                                std::shared_ptr<Game> game = nullptr, int taskCount = 0,
                                std::vector<BingoUserPtr> winners = {}) {
        popup = popups->ShowRoundRewards(std::move(sources), game ? game : Room(), mode, 0, taskCount, 0,
                                         std::move(winners), PopupMode::Unique);
        EXPECT_NE(popup, nullptr);
        Step(kFrame);
        return *popup->View();
    }

    static std::string Text(const engine::Ref<engine::UILabel>& label) {
        return label.Get() ? label->text() : std::string("<no label>");
    }
    static std::string Number(std::int64_t value) { return FormatUtility::FormatWithThousandsSeparator(value); }
    static std::string LevelText(RoundRewardsPopupView& view) {
        XPCounterView* xp = view.CurrentXpView();
        return xp && xp->LevelCounter() ? xp->LevelCounter()->progressLabel->text() : std::string("<no counter>");
    }
    static float Bar(RoundRewardsPopupView& view) {
        XPCounterView* xp = view.CurrentXpView();
        return xp && xp->XpProgressBar() ? xp->XpProgressBar()->value() : -1.0f;
    }
    // The experience track's own level and value.
    void SetExperience(std::int32_t level, std::int64_t xp) {
        if (player->ExperienceMode == XPMode::VIP) {
            player->Experience().SetLevelVIP(level);
            player->Experience().SetValueVIP(xp);
        } else {
            player->Experience().SetLevel(level);
            player->Experience().SetValue(xp);
        }
    }
    void TapOn(engine::GameObject& object) {
        auto* widget = object.GetComponent<engine::UIWidget>();
        ASSERT_NE(widget, nullptr) << object.name();
        engine::Input::Source().Tap(engine::UISystem::Get().WorldToScreen(widget->worldCenter()));
        Step(kFrame);
    }

    RoundRewardsPopupController* popup = nullptr;
};

// The rewards were credited when the round ended: the popup opens on the balances, the level and
// the experience before the round, and each reward that lands counts its counter up until every
// counter shows the balance the player has. The experience of the round crosses a level: the lower
// level shows first, the level changes as the experience lands, and the bar starts again from 0.
TEST_F(RoundRewardsPopupTest, TheBalancesCountUpFromBeforeTheRoundAndTheLevelFollowsTheExperience) {
    for (XPMode track : {XPMode::Classic, XPMode::VIP}) {
        SCOPED_TRACE(track == XPMode::VIP ? "second skin" : "classic");
        UseTrack(track);
        const LevelsConfig& levels = *config->LevelsConfig();
        const std::int32_t request = levels.GetRequestExpForLevelUp(track, 3);
        ASSERT_GT(request, 10);
        ASSERT_GT(levels.GetRequestExpForLevelUp(track, 4), 15);
        SetExperience(4, 15);  // from level 3 with 10 to go, 25 experience later
        player->SetCoins(10160);
        player->SetBingo(105);
        const std::int64_t powerupsNow = player->PowerupsCount();
        auto cards = Source<CountCardsRewardData>({Reward(50, EntityType::money), Reward(10, EntityType::xp)});
        cards->CountCards = 2;
        auto bingo = Source<BingoRewardData>(
            {Reward(100, EntityType::money), Reward(15, EntityType::xp), Reward(5, EntityType::bingo)});
        bingo->PlaceNumber = 1;
        auto chest = Source<ChestRewardData>(
            {Reward(10, EntityType::money), Reward(1, PowerUpType::WildCell, EntityType::powerup)});
        RoundRewardsPopupView& view = Open({cards, bingo, chest});

        // The template gives the view every part it draws.
        ASSERT_NE(view.classicCounterView.Get(), nullptr);
        ASSERT_NE(view.vipCounterView.Get(), nullptr);
        EXPECT_EQ(view.classicCounterView->gameObject().activeSelf(), track == XPMode::Classic);
        EXPECT_EQ(view.vipCounterView->gameObject().activeSelf(), track == XPMode::VIP);
        for (const auto* animator : {&view.moneyCounterAnimator, &view.bingosCounterAnimator,
                                     &view.powerupsCounterAnimator, &view.puzzleGroupAnimator,
                                     &view.patternsAnimator, &view.puzzleAndPatternAnimator})
            EXPECT_NE(animator->Get(), nullptr);

        EXPECT_EQ(Text(view.userMoneyCountUILabel), Number(10000));
        EXPECT_EQ(Text(view.userBingosCountUILabel), Number(100));
        EXPECT_EQ(Text(view.userPowerupCountUILabel), Number(powerupsNow - 1));
        EXPECT_EQ(LevelText(view), "3");
        EXPECT_NEAR(Bar(view), static_cast<float>(request - 10) / static_cast<float>(request), 1e-4f);

        std::vector<std::string> levelsShown{LevelText(view)};
        std::int64_t lastCoins = 10000;
        bool barRestarted = false;
        for (int i = 0; i < 200; ++i) {
            Step(kFrame);
            const std::int64_t coins = std::stoll(
                [&] { std::string t = Text(view.userMoneyCountUILabel); std::erase(t, ','); return t; }());
            EXPECT_GE(coins, lastCoins) << "a counter only counts up";
            lastCoins = coins;
            if (LevelText(view) != levelsShown.back()) {
                levelsShown.push_back(LevelText(view));
                barRestarted = Bar(view) < 0.01f;
            }
        }
        EXPECT_EQ(levelsShown, (std::vector<std::string>{"3", "4"}));
        EXPECT_TRUE(barRestarted) << "the bar starts again at the new level";
        EXPECT_EQ(Text(view.userMoneyCountUILabel), Number(10160));
        EXPECT_EQ(Text(view.userBingosCountUILabel), Number(105));
        EXPECT_EQ(Text(view.userPowerupCountUILabel), Number(powerupsNow));
        EXPECT_NEAR(Bar(view), 15.0f / static_cast<float>(levels.GetRequestExpForLevelUp(track, 4)), 1e-3f);
        EXPECT_EQ(view.ShownSources(),
                  (std::vector<RewardSource>{RewardSource::CountCards, RewardSource::Bingo, RewardSource::Chest}));
        popup->Collect();
        Run(1);
    }
}

// The entries fold into one per kind (puzzle parts by their masks, power-ups per kind), and the
// completed puzzle plays after the chest that brought its last part.
TEST_F(RoundRewardsPopupTest, TheRewardsMergeByKindAndTheCompletedPuzzleFollowsItsChest) {
    auto firstChest = Source<ChestRewardData>({Reward(4, EntityType::partPuzzle), Reward(50, EntityType::money),
                                               Reward(1, PowerUpType::WildCell, EntityType::powerup)});
    auto secondChest = Source<ChestRewardData>({Reward(16, EntityType::partPuzzle), Reward(20, EntityType::money),
                                                Reward(1, PowerUpType::ChestCell, EntityType::powerup)});
    const std::vector<Reward> merged = RoundRewardsPopupView::CollectAllRoundRewards({firstChest, secondChest});
    auto entry = [&](EntityType type, PowerUpType kind = PowerUpType::Undefined) -> std::int32_t {
        for (const Reward& r : merged)
            if (r.Type == type && (type != EntityType::powerup || r.PowerUpType == kind)) return r.Count;
        return -1;
    };
    EXPECT_EQ(merged.size(), 4u);
    EXPECT_EQ(entry(EntityType::partPuzzle), 4 | 16);
    EXPECT_EQ(entry(EntityType::money), 70);
    EXPECT_EQ(entry(EntityType::powerup, PowerUpType::WildCell), 1);
    EXPECT_EQ(entry(EntityType::powerup, PowerUpType::ChestCell), 1);
    EXPECT_EQ(firstChest->Rewards.size(), 3u) << "the sources keep their rewards";

    auto cards = Source<CountCardsRewardData>({Reward(10, EntityType::xp)});
    auto bingo = Source<BingoRewardData>({Reward(5, EntityType::bingo)});
    auto puzzle = Source<CompletePuzzleRewardData>({Reward(100, EntityType::money)});
    auto chest = Source<ChestRewardData>({Reward(1, EntityType::partPuzzle)});
    RoundRewardsPopupView& view = Open({cards, bingo, puzzle, chest});
    Run(8);
    EXPECT_EQ(view.ShownSources(), (std::vector<RewardSource>{RewardSource::CountCards, RewardSource::Bingo,
                                                               RewardSource::Chest, RewardSource::Puzzle}));
    EXPECT_TRUE(popup->IsShowing()) << "the last widget stays until the player collects";
}

// In a special-pattern round the pattern takes the puzzle's place, drawn with its progress; the part
// a bingo brought counts the progress up, never past the task's count; the chests show the puzzle.
TEST_F(RoundRewardsPopupTest, ASpecialPatternRoundShowsThePatternAndItsProgress) {
    std::shared_ptr<Game> game;
    for (const auto& g : GameContext::GameFlow()->Games())
        if (!game && g->SpecialPattern && !g->SpecialPattern->GetValue().empty()) game = g;
    ASSERT_NE(game, nullptr);
    struct Case {
        std::int32_t patternsNow;
        std::vector<std::string> progress;  // at the opening, and once the part has landed
    };
    for (const Case& c : {Case{3, {"2/5", "3/5"}}, Case{9, {"5/5", "5/5"}}}) {
        SCOPED_TRACE(c.patternsNow);
        player->AddSpecialPattern(game->Name, c.patternsNow - player->GetSpecialPatterns(game->Name));
        auto bingo = Source<BingoRewardData>({Reward(1, EntityType::partPattern), Reward(100, EntityType::money)});
        bingo->PlaceNumber = 1;
        auto chest = Source<ChestRewardData>({Reward(10, EntityType::money)});
        RoundRewardsPopupView& view = Open({bingo, chest}, PatternsMode::Special, game, 5);
        Step(kFrame);
        engine::GameObject* pattern = popup->gameObject().Find("Window/Pattern");
        engine::GameObject* puzzle = popup->gameObject().Find("Window/Puzzle");
        ASSERT_TRUE(pattern && puzzle);
        EXPECT_TRUE(pattern->activeInHierarchy());
        EXPECT_FALSE(puzzle->activeInHierarchy());
        ASSERT_NE(view.pattern.Get(), nullptr);
        EXPECT_EQ(view.pattern->Items().size(), game->SpecialPattern->GetValue().size());
        EXPECT_EQ(Text(view.patternProgress), c.progress[0]);
        for (int i = 0; i < 400 && view.ShownSources().size() < 2; ++i) Step(kFrame);
        Step(kFrame);
        EXPECT_EQ(Text(view.patternProgress), c.progress[1]);
        EXPECT_FALSE(pattern->activeInHierarchy()) << "the chests bring the puzzle back";
        EXPECT_TRUE(puzzle->activeInHierarchy());
        popup->Collect();
        Run(1);
    }
}

// Every reward the popup sends flying has its picture in the atlas of the flying template, the
// second track's experience included.
TEST_F(RoundRewardsPopupTest, EveryFlyingRewardHasItsPicture) {
    engine::GameObject* made = engine::Instantiate(engine::Template::Load("Popups/Round/Rewards/Fly"));
    ASSERT_NE(made, nullptr);
    auto* fly = made->GetComponent<FlyRewardUIController>();
    ASSERT_NE(fly, nullptr);
    for (XPMode mode : {XPMode::Classic, XPMode::VIP})
        for (EntityType type : {EntityType::money, EntityType::xp, EntityType::powerup, EntityType::partPuzzle,
                                EntityType::bingo, EntityType::partPattern}) {
            fly->Setup(Reward(1, type), mode);
            EXPECT_NE(fly->rewardSprite->GetAtlasSprite(), nullptr)
                << static_cast<int>(type) << " " << fly->rewardSprite->spriteName();
        }
}

// The winners strip pages three at a time with its arrows, and not at all with three winners or fewer.
TEST_F(RoundRewardsPopupTest, TheWinnersArrowsPageThroughTheWinners) {
    auto winners = [](int n) {
        std::vector<BingoUserPtr> list;
        for (int i = 0; i < n; ++i) list.push_back(Bot());
        return list;
    };
    RoundRewardsPopupView& few = Open({}, PatternsMode::Standard, nullptr, 0, winners(3));
    (void)few;
    TopUsersScroll* strip = popup->topUsers.Get();
    ASSERT_NE(strip, nullptr);
    ASSERT_EQ(strip->Items().size(), 3u);
    engine::GameObject* centredBefore = strip->centerOnChild->centeredObject();
    TapOn(*popup->gameObject().Find("Window/Winners/Right"));
    EXPECT_EQ(strip->centerOnChild->centeredObject(), centredBefore);
    popups->HidePopup(popup, false);
    Step(kFrame);

    Open({Source<CountCardsRewardData>({Reward(10, EntityType::xp)})}, PatternsMode::Standard, nullptr, 0,
         winners(10));
    strip = popup->topUsers.Get();
    ASSERT_EQ(strip->Items().size(), 10u);
    auto centred = [&] {
        engine::GameObject* o = strip->centerOnChild->centeredObject();
        for (std::size_t i = 0; i < strip->Items().size(); ++i)
            if (o && strip->Items()[i].Get() && &strip->Items()[i]->gameObject() == o) return static_cast<int>(i);
        return -1;
    };
    // From the winner centred (the second one when none is), three on; never past the last but one.
    std::vector<int> seen;
    for (int tap = 0; tap < 3; ++tap) {
        const int from = centred();
        TapOn(*popup->gameObject().Find("Window/Winners/Right"));
        seen.push_back(centred());
        EXPECT_EQ(seen.back(), std::min((from < 0 ? 1 : from) + 3, 8));
    }
    EXPECT_EQ(seen.back(), 8);
    TapOn(*popup->gameObject().Find("Window/Winners/Left"));
    EXPECT_EQ(centred(), 5);
    // The items the strip shows are the ones between its anchors.
    Run(1);
    int shown = 0;
    for (auto& item : strip->Items()) shown += item.Get() && item->View() ? 1 : 0;
    EXPECT_GT(shown, 0);
    EXPECT_LE(shown, TopUsersScroll::VISIBLE_ITEMS_COUNT);
}

// With nothing to replay the popup closes itself once its first wait is over.
TEST_F(RoundRewardsPopupTest, AnEmptyListClosesThePopupAfterItsWait) {
    Open({});
    engine::Ref<RoundRewardsPopupController> ref(popup);
    Run(1.0);
    ASSERT_TRUE(ref.Get());
    EXPECT_TRUE(popup->IsShowing());
    Run(1.0);
    EXPECT_TRUE(!ref.Get() || !ref->IsShowing());
}

// A reward source's words read as one line in each skin's shipped widget, measured as the window draws
// them: "4 cards played" and "1st place bingo!" with a word space between the words, no wider.
TEST_F(RoundRewardsPopupTest, ASourcesWordsAreSpacedAsOneLine) {
    auto painter = engine::Painter::CreateOffscreen(1280, 720);  // the window's own font measures
    ASSERT_TRUE(painter);
    auto cards = std::make_shared<CountCardsRewardData>();
    cards->CountCards = 4;
    auto bingo = std::make_shared<BingoRewardData>();
    bingo->PlaceNumber = 1;
    struct Case {
        const char* path;
        RewardDataPtr data;
        std::vector<const char*> words;
    };
    for (const char* folder : {"Popups/Round/Rewards/", "Popups/Round/Rewards/Verdane/"})
        for (const Case& c : {Case{"CountCards", cards, {"Row/Count", "Row/Cards", "Row/Played"}},
                              Case{"Bingo", bingo, {"Row/Place", "Row/Caption"}}}) {
            SCOPED_TRACE(std::string(folder) + c.path);
            engine::GameObject* widget = engine::Instantiate(engine::Template::Load(std::string(folder) + c.path));
            ASSERT_NE(widget, nullptr);
            auto* controller = widget->GetComponent<AWARewardUIController>();
            ASSERT_NE(controller, nullptr);
            controller->Setup(c.data, nullptr, XPMode::Classic);
            Step(kFrame);
            std::string line;
            float right = 0;
            for (std::size_t i = 0; i < c.words.size(); ++i) {
                engine::GameObject* word = widget->Find(c.words[i]);
                ASSERT_NE(word, nullptr) << c.words[i];
                auto* label = word->GetComponent<engine::UILabel>();
                ASSERT_NE(label, nullptr);
                // Centred words, placed in the row.
                const float left = label->gameObject().localPosition().x - static_cast<float>(label->width()) / 2;
                if (i > 0) {
                    EXPECT_GE(left - right, 3.0f) << label->text();
                    EXPECT_LE(left - right, 14.0f) << label->text();
                }
                right = left + static_cast<float>(label->width());
                line += (i ? " " : "") + label->text();
            }
            EXPECT_TRUE(line == "4 cards played" || line == "1st place bingo!") << line;
            engine::DestroyImmediate(widget);
        }
}

}  // namespace
}  // namespace round_test
