#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "StartUpFixture.h"
#include "content/DownloadManager.h"
#include "core/config/GameFlow.h"
#include "devtools/DeveloperScenes.h"
#include "devtools/TestScenes.h"
#include "engine/ui/DrawList.h"
#include "engine/ui/UISystem.h"
#include "lobby/RoomPopups.h"
#include "player/Player.h"
#include "player/PuzzlesUtility.h"
#include "round_ui/InfoPopups.h"
#include "round_ui/RewardData.h"
#include "round_ui/RoundRewardsPopup.h"
#include "ui/PuzzleViews.h"

namespace {

// The rooms' puzzle pictures in the popups of the running game, from the built-in room bundles.
class PuzzlePicturesTest : public StartUpTest {
protected:
    PuzzlePicturesTest() {
        EXPECT_TRUE(LaunchPastTheStartScene());
        PopupsManager::Instance()->HideAllPopups(false);
        Frame();
        room = GameContext::GameFlow()->Games().at(0);
    }

    // The part codes whose slot under parts holds its picture, in slot order.
    static std::vector<int> PartsShown(engine::GameObject* parts) {
        std::vector<int> codes;
        if (!parts) return codes;
        for (std::size_t i = 0; i < parts->childCount(); ++i) {
            engine::GameObject* slot = parts->GetChild(i);
            if (slot->Find("Puzzle_" + slot->name())) codes.push_back(std::stoi(slot->name()));
        }
        return codes;
    }
    static bool HasWholePicture(engine::GameObject* picture) { return picture && picture->Find("Puzzle"); }

    std::shared_ptr<Game> room;
};

TEST_F(PuzzlePicturesTest, TheRoomInfoPopupShowsTheCollectedPartsInTheirSlots) {
    Player* player = Player::Instance();
    player->SetPuzzles({{room->Name, 1 | 2 | 2048}});  // parts 11, 12 and 34
    PortalInfoPopupController* popup = PopupsManager::Instance()->ShowPortalInfoPopup(room, false, PopupMode::Unique, 0);
    ASSERT_NE(popup, nullptr);
    auto* view = popup->GetComponent<PortalInfoPopupView>();
    ASSERT_TRUE(view && view->puzzleView);
    engine::GameObject& puzzle = view->puzzleView->gameObject();
    EXPECT_TRUE(Until([&] { return PartsShown(puzzle.Find("Parts")).size() == 3; }));
    EXPECT_EQ(PartsShown(puzzle.Find("Parts")), (std::vector<int>{11, 12, 34}));
    EXPECT_FALSE(HasWholePicture(puzzle.Find("Picture")));
    EXPECT_EQ(view->puzzleView->countPuzzlePartsLabel->text(), "(3/12)");
    // The parts draw between the window and the puzzle's frame.
    auto* part = puzzle.Find("Parts/11/Puzzle_11")->GetComponent<engine::UIPanel>();
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->depth(), view->puzzlePanel->depth() - 1);
}

TEST_F(PuzzlePicturesTest, TheRoundsPuzzleInfoShowsACompletePuzzleAsOnePicture) {
    Player::Instance()->SetPuzzlesForGame(room->Name, PuzzlesUtility::FullCollectionPuzzlesCount);
    PuzzleInfoPopupController* popup = PopupsManager::Instance()->ShowPuzzleInfo(room);
    ASSERT_NE(popup, nullptr);
    auto* view = popup->GetComponent<PuzzleInfoPopupView>();
    ASSERT_TRUE(view && view->puzzleView);
    engine::GameObject& puzzle = view->puzzleView->gameObject();
    EXPECT_TRUE(Until([&] { return HasWholePicture(puzzle.Find("Picture")); }));
    EXPECT_EQ(PartsShown(puzzle.Find("Parts")), std::vector<int>{});
    EXPECT_EQ(view->puzzleView->countPuzzlePartsLabel->text(), "(12/12)");
}

TEST_F(PuzzlePicturesTest, TheRoundRewardsPlaceTheChestsPieceWhenItLands) {
    Player* player = Player::Instance();
    player->SetPuzzles({{room->Name, 1 | 16}});  // 11 and 21 held before the round...
    player->AddPartPuzzle(4, room->Name);        // ...and 13 brought by this round's chest
    // In a room the puzzle's bundle is open with the room's others.
    DownloadManager* downloads = DownloadManager::Instance();
    downloads->AddReferenceToAssetBundle(room->Puzzle->Url, "room");
    ASSERT_TRUE(Until([&] {
        const LoadedAssetBundleData* bundle = downloads->FindLoadedBundle(room->Puzzle->Url);
        return bundle && bundle->AssetBundle;
    }));
    auto chest = std::make_shared<ChestRewardData>();
    chest->Rewards.emplace_back(4, room->Name, EntityType::partPuzzle);
    RoundRewardsPopupController* popup = PopupsManager::Instance()->ShowRoundRewards(
        {chest}, room, PatternsMode::Standard, 0, 0, 4, {}, PopupMode::Unique);
    ASSERT_NE(popup, nullptr);
    engine::GameObject* parts = popup->gameObject().Find("Window/Puzzle/Parts");
    ASSERT_NE(parts, nullptr);
    // At first only what the player held before; the new piece arrives with its flight.
    EXPECT_EQ(PartsShown(parts), (std::vector<int>{11, 21}));
    // The flight runs on game time alone.
    for (int i = 0; i < 1200 && PartsShown(parts).size() != 3; ++i) Frame();
    EXPECT_EQ(PartsShown(parts), (std::vector<int>{11, 13, 21}));
}

}  // namespace

namespace {

// The sound-and-popup scene holds the first VIP room's puzzle bundle, so its sample rewards show the
// eleven parts the scene stores.
TEST_F(PuzzlePicturesTest, TheAudioScenesRoundRewardShowsTheVipRoomsParts) {
    RegisterDeveloperScenes(*world);
    world->LoadSceneAsync("TestAudio");
    auto* scene = [&]() -> TestAudioSceneController* {
        TestAudioSceneController* found = nullptr;
        Until([&] { return (found = world->FindObjectOfType<TestAudioSceneController>()) != nullptr; });
        return found;
    }();
    ASSERT_TRUE(scene && scene->game);
    DownloadManager* downloads = DownloadManager::Instance();
    ASSERT_TRUE(Until([&] {
        const LoadedAssetBundleData* bundle = downloads->FindLoadedBundle(scene->game->Puzzle->Url);
        return bundle && bundle->AssetBundle;
    }));
    auto* popup = dynamic_cast<RoundRewardsPopupController*>(scene->ShowRoundReward());
    ASSERT_NE(popup, nullptr);
    engine::GameObject* parts = popup->gameObject().Find("Window/Puzzle/Parts");
    EXPECT_EQ(PartsShown(parts).size(), 11u);
    // Drawn over their slots, not under them: in the draw list every picture inside the puzzle's
    // board comes after the board's own sprites.
    world->Device().screenWidth = 1280;
    world->Device().screenHeight = 720;
    Frame();
    engine::DrawList list = engine::UISystem::Get().BuildDrawList();
    const engine::Vector2 centre = engine::UISystem::Get().WorldToScreen(parts->position());
    auto inside = [&](const engine::DrawCommand& c) {
        return std::abs(c.x + c.w / 2 - centre.x) < 110 && std::abs(c.y + c.h / 2 - centre.y) < 85;
    };
    std::size_t lastSlot = 0;
    std::vector<std::size_t> pictures;
    for (std::size_t i = 0; i < list.commands.size(); ++i) {
        const engine::DrawCommand& c = list.commands[i];
        if (!inside(c)) continue;
        if (c.kind == engine::DrawCommand::Kind::Sprite) lastSlot = i;
        if (c.kind == engine::DrawCommand::Kind::Texture) pictures.push_back(i);
    }
    ASSERT_EQ(pictures.size(), 11u);
    int drawn = 0;
    for (std::size_t i : pictures) drawn += i > lastSlot;
    EXPECT_EQ(drawn, 11);
}

}  // namespace
