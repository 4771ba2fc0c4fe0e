/*
 * Taps the buttons of the TestAudio scene and checks which popups open, in which mode and with
 * which rewards. SetUp registers the scenes, loads this one and looks up its controller, which the
 * tests then use to reach the buttons. A tap goes through the simulated input source, and its
 * effect is read after a frame has been stepped. The reward tests depend on the puzzle stored for
 * the scene's VIP room, because that decides which piece the sample can give.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "devtools/DeveloperScenes.h"
#include "devtools/DevtoolsComponents.h"
#include "devtools/TestScenes.h"
#include "engine/Debug.h"
#include "engine/ui/Input.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UISystem.h"
#include "engine/ui/UIWidget.h"
#include "game/RoundFixture.h"
#include "player/PuzzlesUtility.h"
#include "progression/ProgressionComponents.h"
#include "round_ui/RewardData.h"
#include "round_ui/RoundRewardsPopup.h"
#include "round_ui/UnlockLocationPopup.h"

namespace round_test {
namespace {

// The sound-and-popup scene over a started player, the game's rooms and the popups manager.
class AudioSceneTest : public RoundTest {
protected:
    // The base set-up comes first because the world used below is its work. Loading is
    // asynchronous, so frames are stepped before the lookup; a controller not found leaves scene
    // null, which is why each test asserts it first.
    void SetUp() override {
        RoundTest::SetUp();
        world->Device().screenWidth = 1280;
        world->Device().screenHeight = 720;
        RegisterDeveloperScenes(*world);
        RegisterProgressionScenes(*world);
        world->LoadSceneAsync("TestAudio");
        Step(kFrame);
        Step(kFrame);
        scene = world->FindObjectOfType<TestAudioSceneController>();
    }

    // Taps the screen position of the widget's centre instead of calling the handler, so a button
    // that is covered or off screen would not react. A null button ends only this helper, and the
    // calling test goes on.
    void Tap(engine::UIButton* button) {
        ASSERT_NE(button, nullptr);
        auto* widget = button->GetComponent<engine::UIWidget>();
        engine::Input::Source().Tap(engine::UISystem::Get().WorldToScreen(widget->worldCenter()));
        Step(kFrame);
    }
    void CloseAll() {
        popups->HideAllPopups(false);
        Step(kFrame);
    }

    TestAudioSceneController* scene = nullptr;
};

TEST_F(AudioSceneTest, ItsButtonsOpenTheVipPopupsAndTheKittyShop) {
    ASSERT_NE(scene, nullptr);
    ASSERT_NE(scene->game, nullptr);
    EXPECT_EQ(scene->game, GameContext::GameFlow()->GamesVIP().front());

    // Level up: the VIP templates, the current level's rewards, the level before it as the old one.
    Tap(scene->levelUpButton.Get());
    EXPECT_EQ(popups->CurrentMode(), XPMode::VIP);
    EXPECT_NE(popups->FindPopup<NewLevelVIPPopupController>(), nullptr);
    CloseAll();

    // Going back to Classic first makes sure that the VIP mode seen next comes from this button
    // and is not left over from the level-up tap.
    popups->SetCurrentMode(XPMode::Classic);
    Tap(scene->newLevelButton.Get());
    EXPECT_EQ(popups->CurrentMode(), XPMode::VIP);
    auto* unlock = popups->FindPopup<UnlockLocationPopupController>();
    ASSERT_NE(unlock, nullptr);
    EXPECT_EQ(unlock->UnlockedGame(), GameContext::GameFlow()->AllGames().at(1));
    CloseAll();

    // The two buttons without a purpose open nothing.
    const std::size_t open = popups->Popups().size();
    Tap(scene->specialBonusButton.Get());
    Tap(scene->daubCoinsButton.Get());
    EXPECT_EQ(popups->Popups().size(), open);

    Tap(scene->kittyShopButton.Get());
    // The scene change gets one frame more than the one Tap steps before the active scene is read.
    Step(kFrame);
    EXPECT_EQ(world->ActiveSceneName(), "KittyGiftShop");
}

TEST_F(AudioSceneTest, TheRoundRewardSampleCompletesThePuzzleOfTheVipRoom) {
    ASSERT_NE(scene, nullptr);
    const std::string room = scene->game->Name;
    for (int run = 0; run < 3; ++run) {  // the missing piece is chosen at random
        SCOPED_TRACE(run);
        Tap(scene->roundRewardButton.Get());
        auto* rewards = popups->FindPopup<RoundRewardsPopupController>();
        ASSERT_NE(rewards, nullptr);
        // Eleven pieces stored, so the chest's piece is the twelfth and completes the picture.
        EXPECT_EQ(player->GetPuzzlesCount(room), 11);
        // The piece and the stored value are bit masks. An AND of zero means the player does not
        // own the piece yet, and the OR shows that it is the only one missing.
        const std::int32_t piece = rewards->NewPuzzleParts();
        EXPECT_GT(piece, 0);
        EXPECT_EQ(player->GetPuzzlesValue(room) & piece, 0);
        EXPECT_EQ(player->GetPuzzlesValue(room) | piece, PuzzlesUtility::ALL_COLLECTED_VALUE);

        std::vector<RewardSource> sources;
        for (const auto& entry : rewards->RewardsTypesData()) sources.push_back(entry->RewardSource());
        EXPECT_EQ(sources, (std::vector<RewardSource>{RewardSource::CountCards, RewardSource::Bingo,
                                                      RewardSource::Bingo, RewardSource::SpecialPattern,
                                                      RewardSource::Puzzle, RewardSource::Chest}));
        // The casts below are unchecked and rest on the order of sources compared just above:
        // index 0 is the card count, 1 and 2 are the bingos, 5 is the chest.
        const auto& data = rewards->RewardsTypesData();
        EXPECT_EQ(static_cast<CountCardsRewardData&>(*data[0]).CountCards, 4);
        EXPECT_EQ(static_cast<BingoRewardData&>(*data[1]).PlaceNumber, 3);
        EXPECT_EQ(static_cast<BingoRewardData&>(*data[2]).PlaceNumber, 4);
        for (int i : {1, 2}) {
            std::vector<EntityType> kinds;
            for (const Reward& r : data[i]->Rewards) kinds.push_back(r.Type);
            EXPECT_EQ(kinds, (std::vector<EntityType>{EntityType::partPattern, EntityType::xp, EntityType::bingo,
                                                      EntityType::money}));
        }
        const auto& chest = data[5]->Rewards;
        // For a puzzle part, Count carries the mask of the piece and not an amount, so it must
        // equal the value the popup reports.
        EXPECT_TRUE(std::any_of(chest.begin(), chest.end(), [&](const Reward& r) {
            return r.Type == EntityType::partPuzzle && r.Count == piece && r.GameName == room;
        }));
        EXPECT_EQ(rewards->GameMode(), PatternsMode::Standard);
        EXPECT_EQ(rewards->NotRewardedPatterns(), 11);
        EXPECT_EQ(rewards->TopUsers().size(), 5u);
        // Closed before the next run, so that FindPopup there cannot return this popup again.
        CloseAll();
    }
}

TEST_F(AudioSceneTest, APieceThatLeavesThePuzzleOpenBringsNoCompletedPuzzle) {
    ASSERT_NE(scene, nullptr);
    // With 3 stored, a single further piece cannot finish the picture, so the list must have no
    // Puzzle entry.
    player->SetPuzzlesForGame(scene->game->Name, 3);
    std::int32_t piece = 0;
    // The argument is an output: it receives the piece given, or 0 when none is left.
    auto list = scene->SampleRewards(piece);
    EXPECT_GT(piece, 0);
    EXPECT_TRUE(std::none_of(list.begin(), list.end(),
                             [](const RewardDataPtr& r) { return r->RewardSource() == RewardSource::Puzzle; }));
    // A full puzzle has no piece left to give.
    player->SetPuzzlesForGame(scene->game->Name, PuzzlesUtility::FullCollectionPuzzlesCount);
    // piece still holds the positive value of the first call, so the 0 below proves that it is
    // written even when nothing can be given. The chest still closes the list.
    list = scene->SampleRewards(piece);
    EXPECT_EQ(piece, 0);
    EXPECT_EQ(list.back()->RewardSource(), RewardSource::Chest);
}

}  // namespace
}  // namespace round_test
