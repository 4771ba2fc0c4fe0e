#include <string>
#include <vector>

#include "RoundScreenFixture.h"
#include "engine/animation/Animation.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UILabel.h"
#include "engine/ui/UIProgressBar.h"
#include "engine/ui/UIScrollView.h"
#include "engine/ui/UISprite.h"
#include "game/PowerUpUIController.h"
#include "core/config/PowerupsConfig.h"
#include "game/PowerUpsProvider.h"
#include "round_ui/BallsView.h"
#include "round_ui/CardsLayoutController.h"
#include "round_ui/GameUI.h"
#include "round_ui/RoundRewardsPopup.h"
#include "round_ui/TableOfNumbers.h"

namespace round_test {
namespace {

// The classic room's scene with the second skin's shipped round screen in place of the classic one.
class VerdaneRoundScreenTest : public RoundScreenTest {
protected:
    GameController& OpenVerdaneRoom() {
        room = engine::Instantiate(engine::Template::Load("Rooms/ClassicRoom"), &Screen());
        EXPECT_NE(room, nullptr);
        controller = room->GetComponent<GameController>();
        controller->gameUIPath = "Screens/GameUIVerdane";
        controller->SetBackendSession(&backend);
        controller->StartGame(Room());
        Step(kFrame);
        return *controller;
    }
    GameUIVerdane& Verdane() const {
        auto* screen = dynamic_cast<GameUIVerdane*>(controller->RoundScreen());
        EXPECT_NE(screen, nullptr);
        return *screen;
    }
    engine::GameObject& Node(const char* path) const {
        engine::GameObject* o = Verdane().gameObject().Find(path);
        EXPECT_NE(o, nullptr) << path;
        return *o;
    }
    AnimatedBallsView& Strip() const { return *Verdane().animatedBallsView.Get(); }
    static std::string Shows(BingoBall* ball) {
        if (!ball || !ball->gameObject().activeInHierarchy()) return "hidden";
        return ball->ballSprite->spriteName() + " " + ball->ballNumber->text();
    }
    // What the earlier views show, in order.
    std::vector<std::string> Earlier() const {
        std::vector<std::string> shown;
        for (auto& ref : Strip().ballViews) shown.push_back(Shows(ref.Get()));
        return shown;
    }
    engine::GameObject& CardObject(int index) const { return Card(index).gameObject(); }
    // Runs until the next ball is called and answers it.
    std::uint8_t NextCall() {
        std::uint8_t number = 0;
        auto seen = controller->NumberWasCalled.Add([&](std::uint8_t n) { number = n; });
        for (int i = 0; i < 20000 && !number && controller->InPlay; ++i) Step(kFrame);
        EXPECT_NE(number, 0);
        return number;
    }

    engine::GameObject* room = nullptr;
};

// The screen the room's controller makes lives at the scene root with the parts the skin adds: its
// strip replaces the room's, whose ball group and spawn spot are hidden; its card area holds the
// cards, and the room's own card lines stay empty.
TEST_F(VerdaneRoundScreenTest, TheShippedScreenLivesAtTheSceneRootWithItsOwnStripAndCardArea) {
    OpenVerdaneRoom();
    GameUIVerdane& screen = Verdane();
    EXPECT_EQ(screen.gameObject().parent(), nullptr);
    EXPECT_FALSE(room->Find("Balls/Group")->activeSelf());
    EXPECT_FALSE(room->Find("Balls/Spawn")->activeSelf());
    ASSERT_NE(screen.animatedBallsView.Get(), nullptr);
    EXPECT_EQ(controller->GetBallsView(), static_cast<IBallsView*>(screen.animatedBallsView.Get()));
    EXPECT_EQ(Strip().firstBallViews.size(), 2u);
    EXPECT_EQ(Strip().ballViews.size(), 3u);
    ASSERT_NE(screen.cardsScroll.Get(), nullptr);
    ASSERT_EQ(screen.cardsGrids.size(), 2u);
    ASSERT_NE(screen.cardsAspectRatioPosition.Get(), nullptr);
    EXPECT_EQ(controller->CardsLayout()->Scroller().CardScrollView(), screen.cardsScroll.Get());
    ASSERT_EQ(controller->Cards.size(), 4u);
    for (std::size_t i = 0; i < controller->Cards.size(); ++i)
        EXPECT_EQ(controller->Cards[i]->gameObject().parent(), screen.cardsGrids[i / 2].Get()) << i;
    EXPECT_TRUE(room->Find("Cards/View/Lines/Line1")->children().empty());
    EXPECT_TRUE(room->Find("Cards/View/Lines/Line2")->children().empty());
    EXPECT_EQ(controller->PowerUpsView.Get(), nullptr) << "made at the round start";
    StartRound(1, 0);
    EXPECT_NE(dynamic_cast<PowerUpUIControllerVerdane*>(controller->PowerUpsView.Get()), nullptr);
}

// A screen of the skin whose template has no strip of its own still hides the room's strip and
// answers a bare one, so the round's calls reach something.
TEST_F(VerdaneRoundScreenTest, AScreenWithoutItsStripMakesABareOne) {
    engine::GameObject* host = engine::GameObject::Create("Screen", &Screen());
    auto* screen = host->AddComponent<GameUIVerdane>();
    engine::GameObject* group = engine::GameObject::Create("Group", &Screen());
    IBallsView* strip = screen->CreateBallsView(group, nullptr, nullptr, nullptr);
    ASSERT_NE(strip, nullptr);
    EXPECT_FALSE(group->activeSelf());
    strip->Show();
    EXPECT_EQ(strip->CallNextNumber(75).ImageName, "ball_o");
    EXPECT_EQ(screen->BallsView(), strip);
}

// Each ball the round calls goes into every first view, and the earlier views show the balls before
// it, newest first, as far as there are any; each call plays "Show" (the newest ball grows onto its
// spot). A new round's strip starts empty.
TEST_F(VerdaneRoundScreenTest, TheStripShowsTheNewestBallFirstAndTheEarlierOnesNewestFirst) {
    OpenVerdaneRoom();
    UseFixedRound({1, 16, 31, 60, 75, 15});
    StartRound(1, 0);
    for (auto& ref : Strip().firstBallViews) EXPECT_EQ(Shows(ref.Get()), "hidden");
    EXPECT_EQ(Earlier(), (std::vector<std::string>{"hidden", "hidden", "hidden"}));
    engine::AnimationSettings::SetPlayback(engine::AnimationPlayback::Manual);
    engine::Animator& animator = *Strip().animator.Get();
    engine::GameObject& current = Node("Balls/Current");
    engine::GameObject& halo = Node("Balls/Halo");
    struct Case {
        int calls;
        std::string newest;
        std::vector<std::string> earlier;
    };
    const std::vector<Case> cases = {
        {1, "ball_b 1", {"hidden", "hidden", "hidden"}},
        {2, "ball_i 16", {"ball_b 1", "hidden", "hidden"}},
        {3, "ball_n 31", {"ball_i 16", "ball_b 1", "hidden"}},
        {4, "ball_g 60", {"ball_n 31", "ball_i 16", "ball_b 1"}},
        // Five calls on three earlier views: the three before the newest.
        {5, "ball_o 75", {"ball_g 60", "ball_n 31", "ball_i 16"}},
        {6, "ball_b 15", {"ball_o 75", "ball_g 60", "ball_n 31"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.calls);
        RunBalls(c.calls);
        ASSERT_EQ(controller->CalledBallsCount(), c.calls);
        for (auto& ref : Strip().firstBallViews) EXPECT_EQ(Shows(ref.Get()), c.newest);
        EXPECT_EQ(Earlier(), c.earlier);
        ASSERT_EQ(Strip().BallsData().size(), static_cast<std::size_t>(c.calls));
        // The call's "Show": the ball grows onto its spot inside its shrinking halo.
        engine::AnimationSettings::Step(0.1f);
        EXPECT_TRUE(animator.GetCurrentAnimatorStateInfo(0).IsName("Show"));
        EXPECT_LT(current.localScale().x, 0.9f);
        EXPECT_GT(halo.localScale().x, 1.5f);
        engine::AnimationSettings::Step(1);
        EXPECT_TRUE(animator.GetCurrentAnimatorStateInfo(0).IsName("Idle"));
        EXPECT_FLOAT_EQ(current.localScale().x, 1);
        EXPECT_GT(halo.localScale().x, 1.1f);
        EXPECT_LT(halo.localScale().x, 1.3f);
        EXPECT_FLOAT_EQ(Node("Balls/Row").localPosition().x, 0) << "the earlier balls back in their places";
    }
    engine::AnimationSettings::SetPlayback(engine::AnimationPlayback::Instant);

    controller->FinishRound(false);
    EXPECT_FALSE(Strip().gameObject().activeSelf());
    EXPECT_TRUE(Strip().BallsData().empty());
    ToNextSetup();
    UseFixedRound({40, 41});
    StartRound(1, 0);
    EXPECT_TRUE(Strip().gameObject().activeInHierarchy());
    for (auto& ref : Strip().firstBallViews) EXPECT_EQ(Shows(ref.Get()), "hidden");
    RunBalls(1);
    for (auto& ref : Strip().firstBallViews) EXPECT_EQ(Shows(ref.Get()), "ball_n 40");
    EXPECT_EQ(Earlier(), (std::vector<std::string>{"hidden", "hidden", "hidden"})) << "nothing of the last round";
}

// Rounds of 1, 2 and 4 cards lay the cards out in the screen's own scroll view and lines: the cards in
// play show inside its clipping, the rest are hidden; only a round of more than two cards gets the
// arrows (which scroll to the second line) and the layout button (which lays all four out at once).
TEST_F(VerdaneRoundScreenTest, RoundsOfOneTwoAndFourCardsUseTheScreensOwnLines) {
    OpenVerdaneRoom();
    GameUIVerdane& screen = Verdane();
    struct Case {
        int cards;
        std::vector<int> line1;  // cards shown on the first line when the round starts
        bool arrowDown;
        bool layoutButton;
    };
    const std::vector<Case> cases = {
        {1, {0}, false, false},
        {2, {0, 1}, false, false},
        {4, {0, 1}, true, true},
    };
    bool first = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cards);
        if (!first) {
            controller->FinishRound(false);
            ToNextSetup();
        }
        first = false;
        UseFixedRound({1, 16, 31, 46, 61});
        StartRound(c.cards, 0);
        Run(1);
        ASSERT_EQ(controller->ActiveUserBingoCards.size(), static_cast<std::size_t>(c.cards));
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            engine::GameObject& card = controller->Cards[i]->gameObject();
            EXPECT_EQ(card.parent(), screen.cardsGrids[i / 2].Get());
            const bool onFirstLine = std::find(c.line1.begin(), c.line1.end(), i) != c.line1.end();
            EXPECT_EQ(Shown(card), onFirstLine);
            if (i >= c.cards) {
                EXPECT_FALSE(card.activeSelf());
            }
        }
        EXPECT_FALSE(Node("RoundUI/CardsUp").activeInHierarchy());
        EXPECT_EQ(Node("RoundUI/CardsDown").activeInHierarchy(), c.arrowDown);
        EXPECT_EQ(Node("LayoutButton").activeInHierarchy(), c.layoutButton);
        EXPECT_EQ(screen.cardsScroll->enabled(), c.cards > 2) << "one line cannot be dragged";
    }
    // The four-card round: the arrow scrolls to the second line, the layout button shows all four.
    TapOn(Node("RoundUI/CardsDown"));
    Run(2);
    EXPECT_FALSE(Shown(CardObject(0)));
    EXPECT_TRUE(Shown(CardObject(2)));
    EXPECT_TRUE(Shown(CardObject(3)));
    TapOn(Node("LayoutButton"));
    Run(1);
    float lastRight = -1e9f;
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(CardObject(i).parent(), &Node(("MultiLine/Scaler/Table/Place" + std::to_string(i)).c_str()));
        EXPECT_TRUE(Shown(CardObject(i)));
        const auto corners = CardObject(i).GetComponent<engine::UIWidget>()->worldCorners();
        EXPECT_GT(corners[0].x, lastRight) << "the cards do not overlap";
        lastRight = corners[2].x;
    }
    EXPECT_FALSE(screen.cardsScroll->enabled());
    // Back to the lines, and a cell is daubed where it is drawn.
    TapOn(Node("LayoutButton"));
    Run(2);
    EXPECT_EQ(CardObject(0).parent(), screen.cardsGrids[0].Get());
    TapOn(Node("RoundUI/CardsUp"));
    Run(2);
    BingoCardCellUIController* cell = nullptr;
    for (int i = 0; i < 75 && !cell && controller->InPlay; ++i) cell = CellOf(0, NextCall());
    ASSERT_NE(cell, nullptr);
    TapOn(cell->gameObject());
    EXPECT_TRUE(cell->IsDaubed());
}

// Closing the table of numbers moves the screen's own card area to its closed-table place, and
// opening it brings the area back; the room's card area is not moved.
TEST_F(VerdaneRoundScreenTest, TheTableOfNumbersMovesTheScreensOwnCardArea) {
    OpenVerdaneRoom();
    StartRound(2, 0);
    ASSERT_NE(Verdane().PositionChanger(), nullptr);
    engine::GameObject& area = Node("Cards");
    engine::GameObject* roomArea = room->Find("Cards");
    const engine::Vector3 roomAt = roomArea->localPosition();
    TableOfNumbers* table = Verdane().tableOfNumbers.Get();
    ASSERT_NE(table, nullptr);
    table->Open(true);
    Run(1);
    TapOn(Node("TableOfNumbers/Panel/Close"));
    Run(1);
    EXPECT_FALSE(table->IsOpened());
    EXPECT_NEAR(area.localPosition().x, -110, 0.5f);
    EXPECT_NEAR(area.localPosition().y, 22, 0.5f);
    EXPECT_NEAR(area.localScale().x, 1.06f, 1e-3f);
    EXPECT_TRUE(Shown(CardObject(0)));
    EXPECT_TRUE(Shown(CardObject(1)));
    EXPECT_EQ(roomArea->localPosition(), roomAt);
    TapOn(Node("TableOfNumbers/Open"));
    Run(1);
    EXPECT_NEAR(area.localPosition().x, -100, 0.5f);
    EXPECT_NEAR(area.localPosition().y, 10, 0.5f);
    EXPECT_NEAR(area.localScale().x, 1, 1e-3f);
}

// The skin's power-up button fills one bar with the charge and drains the other through the
// cool-down, only the bar in use showing: a use with a power-up left drains the cool-down bar and
// then charges again from empty; the use of the last one leaves the cool-down bar full, and the
// button's face offers the buy button in place of its caption.
TEST_F(VerdaneRoundScreenTest, ThePowerUpButtonShowsTheChargeAndTheCoolDownOnItsTwoBars) {
    MathUtility::SetSeed(4);
    config->PowerupsConfig()->CountSteps = 2;
    config->PowerupsConfig()->Cooldown = 4;
    for (auto type : PowerUpsHelper::GetAllValidTypes()) player->SetPowerupsCount(type, 0);
    player->SetPowerupsCount(PowerUpType::DoubleXp, 2);
    OpenVerdaneRoom();
    UseFixedRound({1, 16, 2, 17, 3, 18, 4, 19});
    StartRound(4, 0);
    auto* button = dynamic_cast<PowerUpUIControllerVerdane*>(controller->PowerUpsView.Get());
    ASSERT_NE(button, nullptr);
    engine::UIProgressBar& active = *button->activeProgressBar.Get();
    engine::UIProgressBar& cooldown = *button->cooldownProgressBar.Get();
    using State = PowerUpUIControllerBase::State;
    auto bars = [&](float a, float c) {
        EXPECT_NEAR(active.value(), a, 0.02f);
        EXPECT_NEAR(cooldown.value(), c, 0.02f);
    };
    // Daubs every called number until the button is charged.
    auto charge = [&] {
        PlayAlong();
        for (int i = 0; i < 2000 && button->CurrentState() != State::FullyCharged; ++i) Step(kFrame);
        called.Reset();
        ready.Reset();
        ASSERT_EQ(button->CurrentState(), State::FullyCharged);
    };
    Step(kFrame);
    bars(0, 0);
    EXPECT_FALSE(button->buyButton->gameObject().activeInHierarchy());
    charge();
    bars(1, 0);
    EXPECT_EQ(button->CountText(), "2");
    TapOn(*button->Button());
    EXPECT_EQ(button->CurrentState(), State::FreezeCoolDown);
    EXPECT_EQ(button->CountText(), "1");
    Run(1);
    bars(0, 0.75f);
    Run(3.5);
    EXPECT_EQ(button->CurrentState(), State::Accumulation);
    bars(0, 0);
    charge();
    bars(1, 0);
    TapOn(*button->Button());
    Step(kFrame);
    EXPECT_EQ(button->CurrentState(), State::NoPowerUps);
    EXPECT_EQ(button->CountText(), "0");
    bars(0, 1);
    // With no boosters left the button's face offers the shop's boosters.
    engine::GameObject& buy = button->buyButton->gameObject();
    EXPECT_TRUE(buy.activeInHierarchy());
    EXPECT_FALSE(button->gameObject().Find("Button/Label")->activeInHierarchy());
    ASSERT_TRUE(Paint("verdane-round-no-boosters"));
    int buys = 0;
    auto bought = button->BuyButtonClicked.Add([&] { ++buys; });
    TapOn(buy);
    EXPECT_EQ(buys, 1);
}

// A round played along on the screen to its end opens the rewards popup, and the next round's setup
// follows once it is collected.
TEST_F(VerdaneRoundScreenTest, AFinishedRoundShowsItsRewardsAndThenTheNextSetup) {
    MathUtility::SetSeed(5);
    OpenVerdaneRoom();
    UseFixedRound({1, 16, 31, 46, 61, 2, 17});
    StartRound(2, 0);
    std::int64_t won = -1;
    auto shown = popups->PopupShown.Add([&](PopupController& p) {
        if (auto* r = dynamic_cast<RoundRewardsPopupController*>(&p))
            won = Sum(r->RewardsTypesData(), EntityType::bingo) + Sum(r->RewardsTypesData(), EntityType::money);
    });
    PlayAlong();
    for (int i = 0; i < 4000 && controller->InPlay; ++i) Step(kFrame);
    EXPECT_FALSE(controller->InPlay);
    EXPECT_TRUE(Card(0).IsBingo());
    EXPECT_TRUE(Card(1).IsBingo());
    EXPECT_FALSE(Strip().gameObject().activeSelf());
    EXPECT_FALSE(Verdane().IsUIShown());
    if (auto* offer = RunUntilShown<RoundOverExtraTimePopupController>(60)) TapIn(offer, "Window/Skip");
    ASSERT_NE(RunUntilShown<RoundRewardsPopupController>(), nullptr);
    EXPECT_GT(won, 0) << "the bingos' rewards";
    ToNextSetup();
    EXPECT_NE(LetsPlay(), nullptr);
}

// A round of one card and one of four on the screen, and the rewards popup, painted as the window
// draws them (kept in BINGO_SCREENSHOTS when that names a folder).
TEST_F(VerdaneRoundScreenTest, RoundsOfOneAndFourCardsArePainted) {
    MathUtility::SetSeed(3);
    OpenVerdaneRoom();
    UseFixedRound({1, 16, 2, 17, 3, 18, 47, 62});
    StartRound(1, 0);
    PlayAlong();
    RunBalls(5);
    Run(2);
    ASSERT_TRUE(Paint("verdane-round-one-card"));
    called.Reset();
    ready.Reset();
    controller->FinishRound(false);
    ToNextSetup();
    UseFixedRound({1, 16, 2, 17, 3, 18, 47, 62});
    StartRound(4, 0);
    PowerUpsProvider provider;
    PowerUpDataPtr data = provider.GetPowerUp(PowerUpType::MoneyCell, RoomConfig());
    data->countCellsInCard = 1;
    ASSERT_TRUE(controller->ApplyPowerUp(data, true));
    PlayAlong();
    RunBalls(6);
    Run(2);
    ASSERT_TRUE(Paint("verdane-round-four-cards"));
    TapOn(Node("LayoutButton"));
    Run(1);
    ASSERT_TRUE(Paint("verdane-round-four-cards-two-lines"));
    controller->FinishRound(false);
    RoundRewardsPopupController* rewards = RunUntilShown<RoundRewardsPopupController>();
    ASSERT_NE(rewards, nullptr);
    Run(3);
    ASSERT_TRUE(Paint("verdane-round-rewards"));
}

}  // namespace
}  // namespace round_test
