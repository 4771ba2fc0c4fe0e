/*
 * Tests the puzzle views from two sides: downloading and placing a room's picture, and showing the
 * rewards for completing it. In the first group the player's bit mask for the room decides what
 * Initialize() leads to: no entry means no download, some bits bring the matching parts, and all
 * twelve bring the whole picture. ServeBundle() has to run before Initialize() where a download is
 * expected, and the tests wait with Until() because the content arrives over several frames.
 * Held() shows whether the view still keeps the bundle in use. The reward tests need no server and
 * call InitializeReward() on widgets built by hand.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "content/ContentTestSupport.h"
#include "core/FormatUtility.h"
#include "core/GameContext.h"
#include "core/config/AssetBundleObject.h"
#include "core/config/BingoConfig.h"
#include "core/config/GameFlow.h"
#include "core/config/LocalTagConfigProvider.h"
#include "engine/storage/TextResources.h"
#include "engine/ui/UIGrid.h"
#include "engine/ui/UILabel.h"
#include "engine/ui/UIPanel.h"
#include "engine/ui/UISprite.h"
#include "player/Player.h"
#include "ui/PuzzleViews.h"
#include "ui/RewardView.h"

namespace {

// A room's puzzle bundle on the loopback server (the complete picture and the twelve parts, each a
// panel), a player and a classic puzzle view with a parent for the parts 11 and 12 only.
class PuzzleViewTest : public contenttest::ContentTest {
protected:
    // The bundle is only built here, not served, so each test can choose through ServeBundle()
    // whether it arrives at once or is held back.
    void SetUp() override {
        ContentTest::SetUp();
        MakeManager();
        testsupport::BundleBuilder bundle("rooms/meadowfair/puzzle");
        // Each template's panel starts at depth 1, so the depth of 40 found on placed pictures can
        // only come from the view.
        auto picture = [](const std::string& name) {
            return nlohmann::json{{"name", name}, {"components", nlohmann::json::array({{{"type", "UIPanel"}, {"depth", 1}}})}};
        };
        bundle.Template(AssetBundleObject::Puzzle, picture("Whole"));
        for (int row = 1; row <= 3; ++row)
            for (int column = 1; column <= 4; ++column) {
                // Row and column form the two digits: row 2, column 3 gives 23. The codes run 11
                // to 14, 21 to 24 and 31 to 34.
                std::string code = std::to_string(row * 10 + column);
                bundle.Template("Puzzle_" + code, picture("Part" + code));
            }
        bundleBytes = bundle.Build();
        room = std::make_shared<Game>();
        room->Name = "MeadowFair";
        // Has to name the same path that ServeBundle() serves and registers, as the tests look up
        // the loaded bundle by this URL.
        room->Puzzle = AssetBundleObject(server.Url("/rooms/meadowfair/puzzle.bundle"));

        GameContext::Reset();
        tags = std::make_unique<LocalTagConfigProvider>(*engine::TextResources::Load("Configuration/TagConfig"));
        config = std::make_shared<BingoConfig>();
        config->Initialize(*tags);
        player = engine::GameObject::Create("Player")->AddComponent<Player>();
        player->Initialize(*config, false);

        auto* root = engine::GameObject::Create("Puzzle");
        root->SetLayer(engine::Layers::UI);
        view = root->AddComponent<PuzzleView>();
        view->puzzleParent = engine::GameObject::Create("Whole", root);
        // The order matters to the tests, which read entry 0 as the parent of part 11 and entry 1
        // as that of part 12.
        for (int code : {11, 12}) {
            PuzzlePartTextureData data;
            data.coordinate = code;
            data.puzzlePartParent = engine::GameObject::Create("Parent" + std::to_string(code), root);
            view->puzzlePartsParentsData.push_back(data);
        }
        view->countPuzzlePartsLabel = engine::GameObject::Create("Count", root)->AddComponent<engine::UILabel>();
        view->collectionCompletionRewardsTable = engine::GameObject::Create("Rewards", root)->AddComponent<engine::UITable>();
        // Set before Initialize(), so that the pictures placed later take this depth.
        view->SetPuzzleDepth(40);
    }
    // Clears the game context first, while the base fixture that the rest was built on is still
    // up.
    void TearDown() override {
        GameContext::Reset();
        ContentTest::TearDown();
    }

    // The bundle is served at once, or held back until the server releases it.
    void ServeBundle(bool slow = false) {
        const std::string path = "/rooms/meadowfair/puzzle.bundle";
        if (slow)
            server.ServeSlow(path, bundleBytes);
        else
            server.ServeBytes(path, bundleBytes);
        // The URL keeps the leading slash of the path, while substr(1) drops it for the second
        // field, giving "rooms/meadowfair/puzzle.bundle".
        Register({AssetBundleData(server.Url(path), path.substr(1), 0, false, false)});
    }
    // False covers two cases: the manager has no record of the bundle, or it has one without the
    // puzzle view's key among the references.
    bool Held() const {
        const LoadedAssetBundleData* record = manager->FindLoadedBundle(room->Puzzle->Url);
        return record && record->References.count(PuzzleBaseView::DOWNLOAD_KEY);
    }
    // Null for no child and also for two or more, so a part placed twice fails the tests as well
    // as a missing one.
    static engine::GameObject* Only(engine::GameObject* parent) {
        return parent->childCount() == 1 ? parent->GetChild(0) : nullptr;
    }

    std::vector<std::uint8_t> bundleBytes;
    std::shared_ptr<Game> room;
    // Declared before config, which is initialized from it, and so destroyed after it.
    std::unique_ptr<LocalTagConfigProvider> tags;
    std::shared_ptr<BingoConfig> config;
    Player* player = nullptr;
    // Belongs to the game object and not to the fixture: once a test has destroyed that object,
    // this pointer must not be used.
    PuzzleView* view = nullptr;
};

// SetPuzzles() is not called, so the player has no entry for the room. That differs from an entry
// with few bits: Preload() gives null and the server is not asked at all.
TEST_F(PuzzleViewTest, WithoutAnEntryForTheRoomOnlyTheCounterAndTheRewardsShow) {
    ServeBundle();
    view->Initialize(room, player, 12);
    EXPECT_EQ(view->countPuzzlePartsLabel->text(), "(0/12)");
    EXPECT_EQ(view->Preload(), nullptr);
    // Gives an unwanted download a few frames to show itself before the hits are expected to be
    // zero.
    Frames(3);
    EXPECT_FALSE(Held());
    EXPECT_EQ(server.Hits("/rooms/meadowfair/puzzle.bundle"), 0);
}

TEST_F(PuzzleViewTest, CollectedPartsGoUnderTheirParentsOnTheViewsLayerAndDepth) {
    ServeBundle();
    // Bits count the parts row by row from 0: 1 is part 11, 2 is part 12, and 2048 is bit 11,
    // which is row 11 / 4 + 1 = 3 and column 11 % 4 + 1 = 4, so part 34. Three bits set make the
    // counter read 3.
    player->SetPuzzles({{"MeadowFair", 1 | 2 | 2048}});
    view->Initialize(room, player, 12);
    EXPECT_EQ(view->countPuzzlePartsLabel->text(), "(3/12)");
    // The parts arrive one request after another; part 34 is the last.
    ASSERT_TRUE(Until([&] { return world.FindObject("Part34") != nullptr; }));
    Frames(2);
    EXPECT_TRUE(Held());
    engine::GameObject* part11 = Only(view->puzzlePartsParentsData[0].puzzlePartParent.Get());
    ASSERT_NE(part11, nullptr);
    EXPECT_EQ(part11->name(), "Part11");
    EXPECT_EQ(part11->layer(), engine::Layers::UI);
    EXPECT_EQ(part11->GetComponent<engine::UIPanel>()->depth(), 40);
    EXPECT_EQ(Only(view->puzzlePartsParentsData[1].puzzlePartParent.Get())->name(), "Part12");
    // Part 34 has no parent entry: it is made at the root.
    engine::GameObject* part34 = world.FindObject("Part34");
    ASSERT_NE(part34, nullptr);
    EXPECT_EQ(part34->parent(), nullptr);
    // The parent of the whole picture stays empty while parts are still missing.
    EXPECT_EQ(view->puzzleParent->childCount(), 0u);

    // Going away lets the bundle go.
    engine::Destroy(&view->gameObject());
    // The bundle is looked at one frame after Destroy(), when the view's removal has had time to
    // take effect.
    Frame();
    EXPECT_FALSE(Held());
}

TEST_F(PuzzleViewTest, ACompletePuzzleShowsTheWholePictureInstead) {
    ServeBundle();
    // 4095 is 2^12 - 1, so the bits of all twelve parts are set.
    player->SetPuzzles({{"MeadowFair", 4095}});
    view->Initialize(room, player, 12);
    EXPECT_EQ(view->countPuzzlePartsLabel->text(), "(12/12)");
    ASSERT_TRUE(Until([&] { return view->puzzleParent->childCount() == 1; }));
    EXPECT_EQ(Only(view->puzzleParent.Get())->name(), "Whole");
    EXPECT_EQ(Only(view->puzzleParent.Get())->GetComponent<engine::UIPanel>()->depth(), 40);
    // Part 11 is collected too, yet its parent gets nothing, because the whole picture takes the
    // place of the parts.
    EXPECT_EQ(view->puzzlePartsParentsData[0].puzzlePartParent->childCount(), 0u);
}

TEST_F(PuzzleViewTest, AViewGoneBeforeTheBundleArrivesPlacesNothingAndHoldsNothing) {
    ServeBundle(true);
    player->SetPuzzles({{"MeadowFair", 1}});
    view->Initialize(room, player, 12);
    auto preload = view->Preload();
    ASSERT_NE(preload, nullptr);
    // Makes sure the request has reached the server and is waiting there. Destroying the view
    // earlier might only show a download that was not begun.
    ASSERT_TRUE(Until([&] { return server.Hits("/rooms/meadowfair/puzzle.bundle") == 1; }));
    engine::Destroy(&view->gameObject());
    Frame();
    server.ReleaseSlow();
    // The download still finishes after the view is gone, so the checks below speak of a bundle
    // that did arrive and not of one that is late.
    ASSERT_TRUE(Until([&] { return loaded.count(room->Puzzle->Url) > 0; }));
    Frames(5);
    EXPECT_FALSE(Held());
    EXPECT_EQ(world.FindObject("Part11"), nullptr);
}

// ----- the rewards of completing the collection -----

class PuzzleRewardsTest : public WorldTest {};

TEST_F(PuzzleRewardsTest, TheClassicTableHasOneRowPerReward) {
    struct Case {
        int rows;
        std::vector<Reward> rewards;
    };
    // Three rows for two rewards have to lose one, and one row for three rewards has to gain two.
    // The last case puts money second, which shows that rows follow the order of the rewards and
    // not their kind.
    const Case cases[] = {
        {3, {Reward(25000, EntityType::money), Reward(5, EntityType::bingo)}},
        {1, {Reward(1500, EntityType::money), Reward(2, EntityType::bingo), Reward(3, EntityType::powerup)}},
        {2, {Reward(7, EntityType::bingo), Reward(1000000, EntityType::money)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rows << " rows, " << c.rewards.size() << " rewards");
        auto* view = engine::GameObject::Create("Puzzle")->AddComponent<PuzzleView>();
        auto* table = engine::GameObject::Create("Rewards", &view->gameObject())->AddComponent<engine::UITable>();
        view->collectionCompletionRewardsTable = table;
        for (int i = 0; i < c.rows; ++i) {
            // Each row carries one sprite and one label, the two things the view fills in and the
            // checks below look up among the row's children.
            auto* row = engine::GameObject::Create("Row" + std::to_string(i), &table->gameObject());
            engine::GameObject::Create("Icon", row)->AddComponent<engine::UISprite>();
            engine::GameObject::Create("Count", row)->AddComponent<engine::UILabel>();
        }
        view->InitializeReward(c.rewards);
        // Lets a frame pass before counting, so that a surplus row has had time to go.
        Frame();
        // ASSERT, because the loop below fetches a child for each reward and must not run past the
        // end.
        ASSERT_EQ(table->gameObject().childCount(), c.rewards.size());
        for (std::size_t i = 0; i < c.rewards.size(); ++i) {
            engine::GameObject* row = table->gameObject().GetChild(i);
            EXPECT_EQ(row->GetComponentInChildren<engine::UISprite>()->spriteName(), c.rewards[i].GetSpriteName());
            EXPECT_EQ(row->GetComponentInChildren<engine::UILabel>()->text(),
                      FormatUtility::FormatWithThousandsSeparator(c.rewards[i].Count));
        }
        engine::Destroy(&view->gameObject());
        Frame();
    }
    // A table without rows stays empty.
    auto* view = engine::GameObject::Create("Puzzle")->AddComponent<PuzzleView>();
    view->collectionCompletionRewardsTable =
        engine::GameObject::Create("Rewards", &view->gameObject())->AddComponent<engine::UITable>();
    view->InitializeReward({Reward(10, EntityType::money)});
    EXPECT_EQ(view->collectionCompletionRewardsTable->gameObject().childCount(), 0u);
}

TEST_F(PuzzleRewardsTest, TheSecondSkinShowsTheLastCountOfEachKindAndItsOwnCounter) {
    auto* view = engine::GameObject::Create("Puzzle")->AddComponent<PuzzleViewVerdane>();
    auto* rewards = engine::GameObject::Create("Rewards", &view->gameObject())->AddComponent<RewardView>();
    view->rewardView = rewards;
    // Takes RewardView's own fields by reference, so one call creates a row with its label and
    // hooks both up to the view.
    auto row = [&](const char* name, engine::Ref<engine::GameObject>& object, engine::Ref<engine::UILabel>& label) {
        object = engine::GameObject::Create(name, &rewards->gameObject());
        label = engine::GameObject::Create("Label", object.Get())->AddComponent<engine::UILabel>();
    };
    row("Coins", rewards->coins, rewards->coinsLabel);
    row("Bingos", rewards->bingos, rewards->bingosLabel);
    row("Powerups", rewards->powerups, rewards->powerupsLabel);
    row("Keys", rewards->keys, rewards->keysLabel);
    // Money comes twice, and the later count replaces the earlier: 250, not 350. The xp reward has
    // no row here and is passed over without an error.
    view->InitializeReward({Reward(100, EntityType::money), Reward(9, EntityType::xp), Reward(250, EntityType::money),
                            Reward(4, EntityType::bingo)});
    EXPECT_EQ(rewards->coinsLabel->text(), "250");
    EXPECT_EQ(rewards->bingosLabel->text(), "4");
    // Kinds that are not among the rewards have their rows switched off instead of showing a zero.
    EXPECT_FALSE(rewards->powerups->activeSelf());
    EXPECT_FALSE(rewards->keys->activeSelf());
    // Unlike xp above, a value of 9 is not skipped but throws.
    EXPECT_THROW(view->InitializeReward({Reward(1, static_cast<EntityType>(9))}), std::out_of_range);
    // The second skin writes the counter without the parentheses of the classic view.
    EXPECT_EQ(view->GetPuzzlePartsFormattedText(3, 12), "3/12");
    EXPECT_EQ(engine::GameObject::Create("Classic")->AddComponent<PuzzleView>()->GetPuzzlePartsFormattedText(3, 12),
              "(3/12)");
}

}  // namespace
