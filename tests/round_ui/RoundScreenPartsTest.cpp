#include "RoundScreenFixture.h"
#include "core/FormatUtility.h"
#include "core/Persistence.h"
#include "engine/bundle/AssetBundle.h"
#include "engine/storage/FileSystem.h"
#include "ui/AspectRatio.h"
#include "ui/GameCharacterProvider.h"
#include "core/config/LevelsConfig.h"
#include "core/config/RoomsConfig.h"
#include "engine/animation/Animation.h"
#include "core/config/SpecialPattern.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UILabel.h"
#include "engine/ui/UIScrollView.h"
#include "engine/ui/UISprite.h"
#include "game/CombinationView.h"
#include "game/PowerUpsProvider.h"
#include "round_ui/BallsView.h"
#include "round_ui/CardsLayoutController.h"
#include "round_ui/InfoPopups.h"
#include "round_ui/PatternView.h"
#include "round_ui/RoundRewardsPopup.h"
#include "round_ui/TableOfNumbers.h"
#include "game/AnimatedCounter.h"
#include "engine/ui/UIProgressBar.h"

namespace round_test {
namespace {

class RoundScreenPartsTest : public RoundScreenTest {
protected:
    engine::GameObject& Node(const char* path) const {
        engine::GameObject* o = Ui().gameObject().Find(path);
        EXPECT_NE(o, nullptr) << path;
        return *o;
    }
    LayoutButtonController& LayoutButton() const { return *Ui().layoutAspectRatioButton.Get(); }
    std::string LayoutLabel() const {
        return Node("LayoutButton/Label").GetComponent<engine::UILabel>()->text();
    }
    bool ArrowShown(const char* name) const { return Node(name).activeInHierarchy(); }
    engine::GameObject& CardObject(int index) const { return Card(index).gameObject(); }
    // The first room of the configuration with a special pattern.
    std::shared_ptr<Game> PatternRoom() const {
        for (const auto& game : GameContext::GameFlow()->Games())
            if (game->SpecialPattern && !game->SpecialPattern->GetValue().empty()) return game;
        ADD_FAILURE() << "no room with a special pattern";
        return Room();
    }
};

// The shipped screen's layout button: a four-card round opens with two cards at a time, the arrows
// moving between the lines; the button lays all four out at once, playable there, and back again;
// the choice is kept. A round of two cards hides the button and goes back to the one-line layout.
TEST_F(RoundScreenPartsTest, TheLayoutButtonSwitchesAFourCardRoundToTwoLinesAndBack) {
    OpenScreenRoom();
    UseFixedRound({1, 16, 31, 46, 61});
    EXPECT_FALSE(Node("LayoutButton").activeSelf()) << "hidden outside a round";
    StartRound(4, 0);
    CardsLayoutController& layout = *controller->CardsLayout();
    engine::GameObject* line1 = controller->gameObject().Find("Cards/View/Lines/Line1");
    ASSERT_NE(line1, nullptr);
    EXPECT_TRUE(Node("LayoutButton").activeInHierarchy());
    EXPECT_EQ(LayoutLabel(), "2 cards");
    EXPECT_EQ(layout.CurrentLayoutAspectRatioType(), LayoutAspectRatioType::OneLine);
    Run(1);
    EXPECT_TRUE(Shown(CardObject(0)));
    EXPECT_TRUE(Shown(CardObject(1)));
    EXPECT_FALSE(Shown(CardObject(2))) << "the second line waits below the first";
    EXPECT_FALSE(ArrowShown("RoundUI/CardsUp"));
    EXPECT_TRUE(ArrowShown("RoundUI/CardsDown"));

    // The arrows scroll to the second line and back.
    TapOn(Node("RoundUI/CardsDown"));
    Run(2);
    EXPECT_FALSE(Shown(CardObject(0)));
    EXPECT_TRUE(Shown(CardObject(2)));
    EXPECT_TRUE(Shown(CardObject(3)));
    EXPECT_TRUE(ArrowShown("RoundUI/CardsUp"));
    EXPECT_FALSE(ArrowShown("RoundUI/CardsDown"));
    TapOn(Node("RoundUI/CardsUp"));
    Run(2);
    EXPECT_TRUE(Shown(CardObject(0)));
    EXPECT_FALSE(Shown(CardObject(2)));
    EXPECT_TRUE(ArrowShown("RoundUI/CardsDown"));

    // All four at once: one row, side by side, each in sight, no arrows; the layout is kept.
    TapOn(Node("LayoutButton"));
    Run(1);
    EXPECT_EQ(LayoutLabel(), "4 cards");
    EXPECT_EQ(layout.CurrentLayoutAspectRatioType(), LayoutAspectRatioType::TwoLine);
    EXPECT_EQ(PersistenceManager::GetString(CardsLayoutController::LAYOUT_KEY, std::string()), "TwoLine");
    EXPECT_FALSE(ArrowShown("RoundUI/CardsUp"));
    EXPECT_FALSE(ArrowShown("RoundUI/CardsDown"));
    EXPECT_FALSE(layout.Scroller().CardScrollView()->enabled());
    float lastRight = -1e9f;
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(CardObject(i).parent(), &Node(("MultiLine/Scaler/Table/Place" + std::to_string(i)).c_str()));
        EXPECT_TRUE(Shown(CardObject(i)));
        auto corners = CardObject(i).GetComponent<engine::UIWidget>()->worldCorners();
        EXPECT_GT(corners[0].x, lastRight) << "the cards do not overlap";
        lastRight = corners[2].x;
        EXPECT_NEAR(corners[2].y - corners[0].y, 286, 1) << "scaled to the area's height";
    }
    // A called number is daubed where the card now lies.
    RunUntilCalled(16);
    BingoCardCellUIController* cell = CellOf(2, 16);
    ASSERT_NE(cell, nullptr);
    TapOn(cell->gameObject());
    EXPECT_TRUE(cell->IsDaubed());

    // And back to the lines, on the line the player left.
    TapOn(Node("LayoutButton"));
    Run(2);
    EXPECT_EQ(LayoutLabel(), "2 cards");
    EXPECT_EQ(CardObject(0).parent(), line1);
    EXPECT_TRUE(Shown(CardObject(0)));
    EXPECT_TRUE(layout.Scroller().CardScrollView()->enabled());
    EXPECT_EQ(PersistenceManager::GetString(CardsLayoutController::LAYOUT_KEY, std::string()), "OneLine");

    // The next round, of two cards, has no button and no arrows.
    TapOn(Node("LayoutButton"));
    controller->FinishRound(false);
    EXPECT_FALSE(Node("LayoutButton").activeSelf());
    ToNextSetup();
    StartRound(2, 0);
    EXPECT_FALSE(Node("LayoutButton").activeSelf());
    EXPECT_EQ(layout.CurrentLayoutAspectRatioType(), LayoutAspectRatioType::OneLine);
    EXPECT_EQ(CardObject(1).parent(), line1);
    EXPECT_FALSE(ArrowShown("RoundUI/CardsUp"));
    EXPECT_FALSE(ArrowShown("RoundUI/CardsDown"));
    EXPECT_FALSE(layout.Scroller().CardScrollView()->enabled());
}

// The shipped table of numbers closes with its arrow and opens with its tab, the choice kept; with
// the table closed the cards grow into the room it leaves, and they go back when it opens. Opening
// a table that was never closed moves nothing.
TEST_F(RoundScreenPartsTest, ClosingTheTableOfNumbersGivesTheCardsMoreRoom) {
    OpenScreenRoom();
    UseFixedRound({1, 16, 31, 46, 61});
    StartRound(2, 0);
    engine::GameObject* cards = controller->gameObject().Find("Cards");
    ASSERT_NE(cards, nullptr);
    TableOfNumbers* table = Ui().tableOfNumbers.Get();
    ASSERT_NE(table, nullptr);
    auto at = [&](float x, float y, float scale) {
        EXPECT_NEAR(cards->localPosition().x, x, 0.5f);
        EXPECT_NEAR(cards->localPosition().y, y, 0.5f);
        EXPECT_NEAR(cards->localScale().x, scale, 1e-3f);
        EXPECT_NEAR(cards->localScale().y, scale, 1e-3f);
    };
    at(-100, 10, 1);
    table->Open(true);
    Run(1);
    at(-100, 10, 1);
    EXPECT_TRUE(Node("TableOfNumbers/Panel").activeInHierarchy());
    EXPECT_FALSE(Node("TableOfNumbers/Open").activeSelf());

    TapOn(Node("TableOfNumbers/Panel/Close"));
    Run(1);
    EXPECT_FALSE(table->IsOpened());
    EXPECT_FALSE(PersistenceManager::GetBool(TableOfNumbers::KEY, true));
    EXPECT_FALSE(Node("TableOfNumbers/Panel").activeInHierarchy());
    EXPECT_TRUE(Node("TableOfNumbers/Open").activeInHierarchy());
    at(-110, 22, 1.06f);
    // Grown, the cards stay clear of the patterns panel below them and of the screen's top.
    const float patternsTop = Node("RoundUI/Combinations").GetComponent<engine::UIWidget>()->worldCorners()[1].y;
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(Shown(CardObject(i)));
        const auto corners = CardObject(i).GetComponent<engine::UIWidget>()->worldCorners();
        EXPECT_GT(corners[0].y, patternsTop);
        EXPECT_GT(engine::UISystem::Get().WorldToScreen(corners[1]).y, 100.0f) << "below the ball strip";
    }
    ASSERT_TRUE(Paint("round-table-closed"));
    // A called number is daubed on the grown card.
    RunUntilCalled(16);
    BingoCardCellUIController* cell = CellOf(0, 16);
    ASSERT_NE(cell, nullptr);
    TapOn(cell->gameObject());
    EXPECT_TRUE(cell->IsDaubed());

    TapOn(Node("TableOfNumbers/Open"));
    Run(1);
    EXPECT_TRUE(table->IsOpened());
    EXPECT_TRUE(PersistenceManager::GetBool(TableOfNumbers::KEY, false));
    EXPECT_TRUE(Node("TableOfNumbers/Panel").activeInHierarchy());
    EXPECT_FALSE(Node("TableOfNumbers/Open").activeSelf());
    at(-100, 10, 1);
}

// Power-ups that lie on cells show their marks there (after their flight from the button), and a
// daub of the cell once its number is called pays what the mark shows.
TEST_F(RoundScreenPartsTest, APowerUpLyingOnACellShowsItsMarkAndPaysWhenDaubed) {
    OpenScreenRoom();
    UseFixedRound({});
    RoomConfig().InitialChestCellsMin = RoomConfig().InitialChestCellsMax = 0;
    RoomConfig().InitialCoinCellsMin = RoomConfig().InitialCoinCellsMax = 0;
    player->SetGameSpeed(5);
    StartRound(1, 0);
    struct Case {
        PowerUpType type;
        const char* sprite;
        BingoCardCellUIController* cell = nullptr;
    };
    std::vector<Case> cases{{PowerUpType::MoneyCell, "coin"}, {PowerUpType::ChestCell, "chest"},
                            {PowerUpType::InstantBingo, "star"}};
    PowerUpsProvider provider;
    int coinsOnCell = 0;
    for (Case& c : cases) {
        PowerUpDataPtr data = provider.GetPowerUp(c.type, RoomConfig());
        ASSERT_NE(data, nullptr);
        data->countCellsInCard = 1;
        if (data->reward && c.type == PowerUpType::MoneyCell) coinsOnCell = data->reward->Count;
        ASSERT_TRUE(controller->ApplyPowerUp(data, true));
    }
    Run(2);  // the marks fly from the button to their cells
    for (Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        for (int column = 0; column < 5 && !c.cell; ++column)
            for (int row = 0; row < 5; ++row) {
                BingoCardCellUIController* cell = Card(0).Cells[column][row].Get();
                if (cell && cell->CellData() && cell->CellData()->powerup &&
                    cell->CellData()->powerup->powerUpType == c.type)
                    c.cell = cell;
            }
        ASSERT_NE(c.cell, nullptr);
        engine::GameObject* anchor = c.cell->PowerupAnchor();
        ASSERT_EQ(anchor->childCount(), 1u) << "one mark, on the cell";
        auto* icon = anchor->GetChild(0)->GetComponentInChildren<engine::UISprite>();
        ASSERT_NE(icon, nullptr);
        EXPECT_EQ(icon->spriteName(), c.sprite);
        EXPECT_TRUE(Shown(icon->gameObject()));
    }
    ASSERT_GT(coinsOnCell, 0);

    // The coins and the chest pay as their cells are daubed; the instant bingo wins the card. What a
    // daub pays shows on the cell for as long as its animation plays.
    engine::AnimationSettings::SetPlayback(engine::AnimationPlayback::Normal);
    int chests = 0;
    auto chest = controller->ChestCollected.Add([&] { ++chests; });
    for (int step : {0, 1, 2}) {
        Case& c = cases[static_cast<std::size_t>(step)];
        SCOPED_TRACE(static_cast<int>(c.type));
        if (!c.cell->NumberWasCalled()) RunUntilCalled(c.cell->CellData()->number);
        const std::int32_t coinsBefore = controller->RoundReward().Rewards.CoinCellDaubByBooster;
        TapOn(c.cell->gameObject());
        EXPECT_TRUE(c.cell->IsDaubed());
        if (c.type == PowerUpType::InstantBingo) {
            EXPECT_TRUE(Card(0).IsBingo());
            continue;
        }
        ProfitCellUIController* profit = c.cell->PowerupAnchor()->GetComponentInChildren<ProfitCellUIController>();
        ASSERT_NE(profit, nullptr) << "what the daub paid shows on the cell";
        if (c.type == PowerUpType::MoneyCell) {
            EXPECT_EQ(controller->RoundReward().Rewards.CoinCellDaubByBooster - coinsBefore, coinsOnCell);
            EXPECT_EQ(profit->CoinsText(), "+" + std::to_string(coinsOnCell));
            EXPECT_TRUE(profit->LastTrigger() == "Money" || profit->LastTrigger() == "MoneyAndXp");
        } else {
            EXPECT_EQ(chests, 1);
            EXPECT_EQ(controller->RoundReward().Chests(), 1);
            EXPECT_TRUE(profit->LastTrigger() == "Chest" || profit->LastTrigger() == "ChestAndXp");
        }
    }
    // The round ends with the card won and pays the coins of the cell.
    for (int i = 0; i < 100 && controller->InPlay; ++i) Step(kFrame);
    EXPECT_FALSE(controller->InPlay);
    EXPECT_GE(controller->RoundReward().GetCoins(), coinsOnCell);
}

// The patterns panel of the shipped screen shows the classic lines or draws the room's special
// pattern, and a tap opens the popup of the round's rules and reports it.
TEST_F(RoundScreenPartsTest, ThePatternsButtonOpensTheRulesOfTheRound) {
    struct Case {
        const char* name;
        PatternsMode mode;
        const char* gameType;
    };
    for (const Case& c : {Case{"winning lines", PatternsMode::Standard, "Standard"},
                          Case{"special pattern", PatternsMode::Special, "Special"}}) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<Game> game = c.mode == PatternsMode::Special ? PatternRoom() : Room();
        engine::GameObject* room = engine::Instantiate(engine::Template::Load("Rooms/ClassicRoom"), &Screen());
        controller = room->GetComponent<GameController>();
        controller->SetBackendSession(&backend);
        controller->StartGame(game);
        Step(kFrame);
        LetsPlayPopupController* setup = LetsPlay();
        ASSERT_NE(setup, nullptr);
        setup->UsersCount = 0;
        setup->SkipPowerups = true;
        if (game->SpecialPattern) setup->SelectMode(c.mode);
        setup->SelectCards(1);
        for (int i = 0; i < 100 && !controller->InPlay; ++i) Step(kFrame);
        ASSERT_TRUE(controller->InPlay);
        Step(kFrame);

        CombinationView* view = Ui().CombinationView();
        ASSERT_NE(view, nullptr);
        EXPECT_TRUE(Shown(view->gameObject()));
        EXPECT_EQ(view->CurrentMode(), c.mode);
        EXPECT_EQ(view->standardPicture->activeSelf(), c.mode == PatternsMode::Standard);
        PatternView* pattern = view->specialPatternView.Get();
        ASSERT_NE(pattern, nullptr);
        EXPECT_EQ(pattern->gameObject().activeSelf(), c.mode == PatternsMode::Special);
        if (c.mode == PatternsMode::Special) {
            EXPECT_EQ(pattern->Items().size(), game->SpecialPattern->GetValue().size()) << "one dot per cell";
            for (auto& dot : pattern->Items()) EXPECT_TRUE(Shown(dot->gameObject()));
        }

        const std::size_t events = analytics->events.size();
        TapOn(view->gameObject());
        if (c.mode == PatternsMode::Special) {
            auto* popup = popups->FindPopup<SpecialCombinationPopupController>();
            ASSERT_NE(popup, nullptr);
            auto* shown = dynamic_cast<SpecialCombinationPopupView*>(popup->PopupView());
            ASSERT_NE(shown, nullptr);
            ASSERT_NE(shown->patternView.Get(), nullptr);
            EXPECT_EQ(shown->patternView->Items().size(), game->SpecialPattern->GetValue().size());
        } else {
            EXPECT_NE(popups->FindPopup<CombinationsPopupController>(), nullptr);
        }
        const auto* sent = analytics->LastEvent("help_popup_show");
        ASSERT_NE(sent, nullptr);
        EXPECT_GT(analytics->events.size(), events);
        const AnalyticValue* type = Parameter(sent->parameters, "game_type");
        const AnalyticValue* name = Parameter(sent->parameters, "game_name");
        ASSERT_TRUE(type && name);
        EXPECT_EQ(std::get<std::string>(*type), c.gameType);
        EXPECT_EQ(std::get<std::string>(*name), game->Name);

        for (auto* popup : popups->Popups()) popups->HidePopup(popup, false);
        engine::Destroy(room);
        Step(kFrame);
    }
}

}  // namespace
}  // namespace round_test

namespace round_test {
namespace {

// A seeded special-pattern round played along to its end on the shipped screen: the rewards popup
// opens on the balances the player had when the round started (plus what levels reached brought,
// which their own popup shows), counts them up to the balances the player has, and shows the level,
// the experience bar and the pattern's progress.
TEST_F(RoundScreenPartsTest, AfterASeededRoundTheRewardsCountUpFromTheBalancesBeforeIt) {
    MathUtility::SetSeed(21);
    std::shared_ptr<Game> game = PatternRoom();
    engine::GameObject* room = engine::Instantiate(engine::Template::Load("Rooms/ClassicRoom"), &Screen());
    controller = room->GetComponent<GameController>();
    controller->SetBackendSession(&backend);
    controller->StartGame(game);
    Step(kFrame);
    LetsPlayPopupController* setup = LetsPlay();
    ASSERT_NE(setup, nullptr);
    setup->SkipPowerups = true;
    setup->SelectMode(PatternsMode::Special);
    setup->SelectCards(2);
    std::int64_t coins = -1, chips = -1, powerups = -1;
    std::int32_t level = 0;
    auto started = controller->RoundStarted.Add([&] {
        coins = player->Coins();
        chips = player->Bingo();
        powerups = player->PowerupsCount();
        level = player->Level();
    });
    for (int i = 0; i < 100 && !controller->InPlay; ++i) Step(kFrame);
    ASSERT_TRUE(controller->InPlay);
    PlayAlong();
    RunToRewards();
    RoundRewardsPopupController* popup = RunUntilShown<RoundRewardsPopupController>();
    ASSERT_NE(popup, nullptr);
    RoundRewardsPopupView& view = *popup->View();
    for (std::int32_t reached = level + 1; reached <= player->Level(); ++reached) {
        const LevelConfig& row = config->LevelsConfig()->GetConfigForLevel(player->ExperienceMode, reached);
        coins += row.LevelUpRewardCoins;
        chips += row.LevelUpRewardBingoChips;
    }
    auto number = [](std::int64_t v) { return FormatUtility::FormatWithThousandsSeparator(v); };
    EXPECT_EQ(view.userMoneyCountUILabel->text(), number(coins));
    EXPECT_EQ(view.userBingosCountUILabel->text(), number(chips));
    EXPECT_EQ(view.userPowerupCountUILabel->text(), number(powerups));
    EXPECT_TRUE(Shown(view.patternProgress->gameObject())) << "the pattern takes the puzzle's place";

    for (int i = 0; i < 800 && view.SourcesLeft() > 0; ++i) Step(kFrame);
    Run(3);
    EXPECT_EQ(view.userMoneyCountUILabel->text(), number(player->Coins()));
    EXPECT_EQ(view.userBingosCountUILabel->text(), number(player->Bingo()));
    EXPECT_EQ(view.userPowerupCountUILabel->text(), number(player->PowerupsCount()));
    XPCounterView* xp = view.CurrentXpView();
    ASSERT_NE(xp, nullptr);
    EXPECT_TRUE(Shown(xp->LevelCounter()->progressLabel->gameObject()));
    EXPECT_EQ(xp->LevelCounter()->progressLabel->text(), number(player->Level()));
    const float request = static_cast<float>(
        config->LevelsConfig()->GetRequestExpForLevelUp(player->ExperienceMode, player->Level()));
    EXPECT_NEAR(xp->XpProgressBar()->value(), static_cast<float>(player->Xp()) / request, 1e-3f);
    const int task = config->RoomsConfig()->SpecialPatternTaskCount;
    const int made = std::clamp(player->GetSpecialPatterns(game->Name), 0, task);
    EXPECT_EQ(view.patternProgress->text(), std::to_string(made) + "/" + std::to_string(task));
}

// The room's scene as its shipped bundle brings it: the screen fixes the background for the screen
// ratio it was drawn for (a hair larger at 16:9, so no seam shows), and on a wider screen the
// background still covers the screen's whole width.
TEST_F(RoundScreenPartsTest, TheRoomsBackgroundCoversTheScreen) {
    for (engine::Component* kept : std::initializer_list<engine::Component*>{
             player, overlay, popups, audio, application, GameCharacterProvider::Instance()})
        if (kept) kept->gameObject().DontDestroyOnLoad();
    const std::shared_ptr<Game> game = Room();
    ASSERT_TRUE(game->Scene);
    std::string error;
    // Without a server the address is the file's own name.
    const std::string file = game->Scene->GetFileName().empty() ? game->Scene->Url : game->Scene->GetFileName();
    auto bundle = engine::AssetBundle::LoadFromFile(engine::FileSystem::ShippedDataPath() / file, 0, &error);
    ASSERT_TRUE(bundle) << error;
    struct Case {
        int width;
        float scale;
    };
    for (const Case& c : {Case{1280, 1.002f}, Case{1560, 1.219f}}) {
        SCOPED_TRACE(c.width);
        world->Device().screenWidth = c.width;
        world->Device().screenHeight = 720;
        engine::SceneManager::LoadSceneAsync(game->Scene->Name);
        for (int i = 0; i < 3; ++i) Step(kFrame);
        controller = world->FindObjectOfType<GameController>();
        ASSERT_NE(controller, nullptr);
        controller->SetBackendSession(&backend);
        controller->StartGame(game);
        Step(kFrame);
        AspectRatioPosition* background = nullptr;
        for (auto* position : controller->gameObject().root().GetComponentsInChildren<AspectRatioPosition>(true))
            if (position->gameObject().name() == "BgGroup") background = position;
        ASSERT_NE(background, nullptr);
        EXPECT_NEAR(background->gameObject().localScale().x, c.scale, 1e-3f);
        EXPECT_NEAR(background->gameObject().localScale().y, c.scale, 1e-3f);
        auto* picture = background->gameObject().GetComponentInChildren<engine::UIWidget>();
        ASSERT_NE(picture, nullptr);
        const auto corners = picture->worldCorners();
        EXPECT_LE(engine::UISystem::Get().WorldToScreen(corners[0]).x, 0.5f);
        EXPECT_GE(engine::UISystem::Get().WorldToScreen(corners[2]).x, c.width - 0.5f);
    }
    bundle->Unload(true);
}

// A four-card round with a power-up lying on a cell, in both layouts, and its rewards popup, painted
// as the window draws them.
TEST_F(RoundScreenPartsTest, AFourCardRoundWithAPowerUpOnACellAndItsRewardsArePainted) {
    MathUtility::SetSeed(3);
    OpenScreenRoom();
    UseFixedRound({1, 16, 2, 17, 3, 18, 47, 62});
    StartRound(4);
    PowerUpsProvider provider;
    PowerUpDataPtr data = provider.GetPowerUp(PowerUpType::MoneyCell, RoomConfig());
    data->countCellsInCard = 1;
    ASSERT_TRUE(controller->ApplyPowerUp(data, true));
    PlayAlong();
    RunBalls(6);
    Run(2);
    ASSERT_TRUE(Paint("round-one-line"));
    TapOn(Node("LayoutButton"));
    Run(1);
    ASSERT_TRUE(Paint("round-two-lines"));
    controller->FinishRound(false);
    RoundRewardsPopupController* rewards = RunUntilShown<RoundRewardsPopupController>();
    ASSERT_NE(rewards, nullptr);
    Run(3);
    ASSERT_TRUE(Paint("round-rewards"));
}

// A special-pattern round on the second skin's track: the patterns panel draws the pattern, a daub
// of a coin cell shows what it paid, and the rewards popup shows the pattern's progress.
TEST_F(RoundScreenPartsTest, ASpecialPatternRoundAndItsRewardsArePainted) {
    MathUtility::SetSeed(3);
    player->ExperienceMode = XPMode::VIP;
    popups->SetCurrentMode(XPMode::VIP);
    std::shared_ptr<Game> game = PatternRoom();
    engine::GameObject* room = engine::Instantiate(engine::Template::Load("Rooms/ClassicRoom"), &Screen());
    controller = room->GetComponent<GameController>();
    controller->SetBackendSession(&backend);
    controller->StartGame(game);
    Step(kFrame);
    UseFixedRound({1, 16, 2, 17, 3, 18, 47, 62});
    LetsPlayPopupController* setup = LetsPlay();
    ASSERT_NE(setup, nullptr);
    setup->SkipPowerups = true;
    setup->SelectMode(PatternsMode::Special);
    setup->SelectCards(2);
    for (int i = 0; i < 100 && !controller->InPlay; ++i) Step(kFrame);
    ASSERT_TRUE(controller->InPlay);
    PowerUpsProvider provider;
    PowerUpDataPtr data = provider.GetPowerUp(PowerUpType::MoneyCell, RoomConfig());
    data->countCellsInCard = 1;
    ASSERT_TRUE(controller->ApplyPowerUp(data, false));
    BingoCardCellUIController* coin = nullptr;
    for (int column = 0; column < 5 && !coin; ++column)
        for (int row = 0; row < 5; ++row)
            if (auto* cell = Card(0).Cells[column][row].Get(); cell && cell->CellData()->powerup) coin = cell;
    ASSERT_NE(coin, nullptr);
    RunUntilCalled(coin->CellData()->number);
    engine::AnimationSettings::SetPlayback(engine::AnimationPlayback::Normal);
    TapOn(coin->gameObject());
    Step(0.2);
    ASSERT_TRUE(Paint("round-special"));
    TapOn(Ui().CombinationView()->gameObject());
    Run(1);
    ASSERT_NE(popups->FindPopup<SpecialCombinationPopupController>(), nullptr);
    ASSERT_TRUE(Paint("round-special-popup"));
    for (auto* popup : popups->Popups()) popups->HidePopup(popup, false);
    controller->FinishRound(false);
    RoundRewardsPopupController* rewards = RunUntilShown<RoundRewardsPopupController>();
    ASSERT_NE(rewards, nullptr);
    Run(2);
    ASSERT_TRUE(Paint("round-special-rewards"));
}

// The classic room's strip of called balls ends between two balls at rest, so its last ball shows
// whole: the shipped room's clipped strip and the shipped ball, a ball to every slot from the newest.
TEST_F(RoundScreenPartsTest, TheBallStripEndsBetweenTwoBalls) {
    engine::GameObject* room = engine::Instantiate(engine::Template::Load("Rooms/ClassicRoom"));
    ASSERT_NE(room, nullptr);
    auto* strip = room->Find("Balls")->GetComponent<engine::UIPanel>();
    ASSERT_NE(strip, nullptr);
    engine::GameObject* ball = engine::Instantiate(engine::Template::Load("Screens/Ball"));
    ASSERT_NE(ball, nullptr);
    const float radius = static_cast<float>(ball->GetComponent<engine::UISprite>()->width()) / 2;
    const engine::Vector4 clip = strip->baseClipRegion();
    const float left = clip.x - clip.z / 2, right = clip.x + clip.z / 2;
    EXPECT_LE(left, -radius);  // the newest ball, on the spawn
    int whole = 0;
    for (int slot = 0; slot < 40; ++slot) {
        const float lo = BallsView::BALL_SPACING * static_cast<float>(slot) - radius;
        const float hi = BallsView::BALL_SPACING * static_cast<float>(slot) + radius;
        EXPECT_FALSE(lo < right && hi > right) << "slot " << slot << " is cut";
        whole += hi <= right;
    }
    EXPECT_GE(whole, 9);
    engine::DestroyImmediate(ball);
    engine::DestroyImmediate(room);
}

}  // namespace
}  // namespace round_test
