/*
 * Checks the puzzle and pattern groups of the profile's collections on hand-made rooms, without
 * the popup around them. Each group is built with its toggle and progress label and then
 * initialized with a player, a room list, a level and a full count; the tests read back the label,
 * the item models and the group's visibility. The toggle works in reverse: on means collapsed, off
 * means expanded.
 */
#include <gtest/gtest.h>

#include "core/config/AssetBundleObject.h"
#include "core/config/RoomsConfig.h"
#include "core/config/SpecialPattern.h"
#include "engine/ui/UILabel.h"
#include "engine/ui/UIToggle.h"
#include "player/PlayerFixture.h"
#include "progression/ProfileCollections.h"

using namespace ProfilePopup;

namespace {

class ProfileCollectionsTest : public player_test::PlayerFixture {
protected:
    void SetUp() override {
        PlayerFixture::SetUp();
        player = &StartPlayer();
    }

    // A room with just the parts the groups look at: an optional puzzle, an optional special
    // pattern and the level that unlocks it.
    static std::shared_ptr<Game> Room(const std::string& name, bool puzzle, bool pattern, std::int32_t level = 1) {
        auto game = std::make_shared<Game>();
        game->Name = name;
        if (puzzle) game->Puzzle = AssetBundleObject{};
        if (pattern) game->SpecialPattern = std::make_shared<SpecialPattern>();
        auto config = std::make_shared<RoomConfig>();
        config->LevelRequiredToUnlockRoom = level;
        game->RoomConfig = config;
        return game;
    }

    // The toggle and label have to be in place before Initialize, which writes the progress text
    // and reads whether the group is collapsed.
    template <class Tab>
    Tab& MakeTab(bool collapsed) {
        engine::GameObject* object = engine::GameObject::Create("Group");
        auto* tab = object->AddComponent<Tab>();
        tab->toogle = engine::GameObject::Create("Toggle", object)->AddComponent<engine::UIToggle>();
        tab->toogle->Set(collapsed, false);
        tab->progressLabel = engine::GameObject::Create("Progress", object)->AddComponent<engine::UILabel>();
        return *tab;
    }

    Player* player = nullptr;
};

TEST_F(ProfileCollectionsTest, PuzzleGroupsCountCompleteRoomsAndMakeTheirItemsWhenFirstExpanded) {
    // Twenty rooms, fifteen with a puzzle, three of them complete.
    GameList rooms;
    std::map<std::string, std::int32_t> puzzles;
    for (int i = 0; i < 20; ++i) {
        rooms.push_back(Room("Room" + std::to_string(i), i < 15, false, i == 4 ? 10 : 1));
        // Each set bit is one piece: 0xFFF has twelve, the full puzzle.
        if (i < 3) puzzles["Room" + std::to_string(i)] = 0xFFF;
    }
    // Three pieces of twelve: counted on the item, but not as a complete room.
    puzzles["Room3"] = 0b111;
    player->SetPuzzles(puzzles);
    auto& group = MakeTab<CollectionsSubTab>(true);
    int changes = 0;
    auto changed = group.Changed.Add([&] { ++changes; });
    group.Initialize({}, {}, player, rooms, 9, 12, nullptr);
    // The total is all 20 rooms, not only the 15 that have a puzzle.
    EXPECT_EQ(group.progressLabel->text(), "3/20");
    // Collapsed: nothing is made until the group is first expanded.
    EXPECT_FALSE(group.HasItems());
    group.toogle->Set(false);
    EXPECT_EQ(changes, 1);
    ASSERT_TRUE(group.HasItems());
    ASSERT_EQ(group.Models().size(), 15u);
    // The count is the number of set bits, so 0b111 gives 3 and not 7.
    EXPECT_EQ(group.Models()[3].Count, 3);
    EXPECT_EQ(group.Models()[3].MaxCount, 12);
    // A room of level 10 in a group for a level-9 player is locked.
    EXPECT_TRUE(group.Models()[4].IsLocked);
    EXPECT_FALSE(group.Models()[5].IsLocked);
    // Collapsing and expanding again keeps the items made once.
    group.toogle->Set(true);
    group.toogle->Set(false);
    EXPECT_EQ(group.Models().size(), 15u);
}

TEST_F(ProfileCollectionsTest, PatternGroupsCountOnlyPatternRoomsPlaceThreePerRowAndHideWithoutAny) {
    GameList rooms;
    // Room1 gets no pattern, which leaves six of the seven rooms.
    for (int i = 0; i < 7; ++i) rooms.push_back(Room("Room" + std::to_string(i), false, i != 1));
    // 5 wins of the 5 needed complete this room; Room2 below stays at 2.
    player->AddSpecialPattern("Room0", 5);
    player->AddSpecialPattern("Room2", 2);
    auto& group = MakeTab<PatternsSubTab>(false);
    group.Initialize({}, {}, player, rooms, 1, 5);
    EXPECT_EQ(group.progressLabel->text(), "1/6");
    ASSERT_EQ(group.Models().size(), 6u);
    // Rooms without a pattern are skipped, so index 1 is Room2.
    EXPECT_EQ(group.Models()[1].Count, 2);
    // Three to a row: index 3 starts the second row at x 0, and index 4 stands one column, 455, to
    // its right.
    EXPECT_EQ(PatternsSubTab::ItemPosition(3), (engine::Vector2{0, -640}));
    EXPECT_EQ(PatternsSubTab::ItemPosition(4), (engine::Vector2{455, -640}));

    auto& empty = MakeTab<PatternsSubTab>(false);
    // The only room has a puzzle but no pattern, so the group has nothing to list and switches its
    // object off.
    empty.Initialize({}, {}, player, GameList{Room("Plain", true, false)}, 1, 5);
    EXPECT_FALSE(empty.gameObject().activeSelf());
}

}  // namespace
