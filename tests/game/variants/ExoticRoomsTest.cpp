#include "ExoticFixture.h"
#include "engine/Debug.h"
#include "game/CombinationView.h"
#include "game/variants/MultiBingo.h"
#include "game/variants/ProgressGames.h"
#include "game/variants/WalkGame.h"

namespace round_test {
namespace {

class ExoticRoomsTest : public ExoticTest {
protected:
    // The room from its template, alone, playing along to the end of a seeded round: a card won,
    // no error logged, the cards drawn from the room's own card template, and the special-bonus
    // popup after the round exactly when the room has a game event.
    template <class C>
    void PlaysARoundFromItsTemplate(const std::string& name, const std::string& cardTitle, bool hasBonus) {
        SCOPED_TRACE(name);
        MathUtility::SetSeed(17);
        engine::LogCapture log;
        auto& c = OpenFromTemplate<C>(name);
        Buy(2, 0);
        ASSERT_EQ(c.ActiveUserBingoCards.size(), 2u);
        engine::GameObject* title = c.ActiveUserBingoCards[0]->gameObject().Find("Header/Title");
        ASSERT_NE(title, nullptr) << "the card comes from the room's card template";
        EXPECT_EQ(title->GetComponent<engine::UILabel>()->text(), cardTitle);
        auto along = PlayAlongOn(c);
        for (int i = 0; i < 1000 && c.CalledBallsCount() < 6; ++i) Step(kFrame);
        Step(kFrame);
        // The drawn card shows its numbers in the template's own cells.
        auto* cell = c.ActiveUserBingoCards[0]->GetCell(0, 0);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->gameObject().name(), "00");
        engine::UILabel* number = cell->GetNotDaubedLabel();
        ASSERT_NE(number, nullptr);
        EXPECT_EQ(number->text(), std::to_string(cell->CellData()->number));
        EXPECT_TRUE(Paint("exotic-" + name));
        for (int i = 0; i < 100000 && (c.InPlay || !c.RoundRewardsGranted()); ++i) Step(kFrame);
        // Through the round's popups to the next setup; the bonus popup and a level reached wait
        // behind the rewards (on the hidden layer until their turn).
        bool bonusShown = false;
        for (int i = 0; i < 400 && !LetsPlay(); ++i) {
            if (auto* rewards = popups->FindPopup<RoundRewardsPopupController>()) rewards->Collect();
            if (auto* levelUp = popups->FindPopup<NewLevelPopupController>();
                levelUp && levelUp->gameObject().layer() != engine::Layers::Hidden)
                popups->HidePopup(levelUp, false);
            if (auto* bonus = popups->FindPopup<SpecialBonusPopupController>()) {
                bonusShown = true;
                popups->HidePopup(bonus, false);
            }
            Step(kFrame);
        }
        EXPECT_NE(LetsPlay(), nullptr);
        EXPECT_FALSE(c.InPlay);
        EXPECT_FALSE(c.UserPlacesNumbers().empty()) << "the player won";
        EXPECT_EQ(bonusShown, hasBonus);
        EXPECT_TRUE(log.Errors().empty()) << log.Errors().front();
        along.Reset();
        Leave();
    }
};

TEST_F(ExoticRoomsTest, EveryExoticRoomPlaysARoundFromItsTemplate) {
    PlaysARoundFromItsTemplate<MultiBingoGameController>("PharaohsTreasure", "MULTI BINGO", false);
    PlaysARoundFromItsTemplate<UpgradeGameController>("PizzaTime", "PIZZA TIME", true);
    PlaysARoundFromItsTemplate<TwoColumnsGameController>("GiraffeFamily", "GIRAFFE FAMILY", false);
    PlaysARoundFromItsTemplate<HappyFlightGameController>("HappyFlight", "HAPPY FLIGHT", false);
    PlaysARoundFromItsTemplate<AIGameController>("DwarfsKingdom", "DWARFS KINGDOM", true);
    EXPECT_EQ(GameContext::GameFlow()->ExoticGames().size(), 5u);
}

// The first opening of a game shows its rules (the game's rules panel in the popup) before the round
// setup, once: the next opening goes to the setup at once.
TEST_F(ExoticRoomsTest, TheFirstOpeningShowsTheRulesOnce) {
    auto& c = OpenFromTemplate<UpgradeGameController>("PizzaTime", false);
    Step(kFrame);
    auto* rules = popups->FindPopup<HowToPlayExoticBingoPopupController>();
    ASSERT_NE(rules, nullptr);
    EXPECT_EQ(LetsPlay(), nullptr);
    auto* view = dynamic_cast<HowToPlayExoticBingoPopupView*>(rules->PopupView());
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->Rules(), nullptr);
    EXPECT_EQ(view->Rules()->name(), "PizzaTimeRules");
    Run(1.0);
    EXPECT_TRUE(Paint("exotic-rules-PizzaTime"));
    EXPECT_TRUE(PersistenceManager::GetBool("PizzaTimeHowToPlay", false));
    popups->HidePopup(rules, false);
    Step(kFrame);
    EXPECT_NE(LetsPlay(), nullptr);
    (void)c;
    Leave();

    OpenFromTemplate<UpgradeGameController>("PizzaTime", false);
    Step(kFrame);
    EXPECT_EQ(popups->FindPopup<HowToPlayExoticBingoPopupController>(), nullptr);
    EXPECT_NE(LetsPlay(), nullptr);
    Leave();
}

// Closing the watch-ad popup leaves the room instead of opening the setup; leaving the room while it
// is open closes it with the room.
TEST_F(ExoticRoomsTest, TheWatchAdPopupGatesTheNextRound) {
    auto& c = Open<UpgradeGameController>("PizzaTime");
    Step(kFrame);
    ASSERT_NE(LetsPlay(), nullptr);
    popups->HidePopup(LetsPlay(), false);
    Step(kFrame);
    c.ShowWatchAdPopup();
    Step(kFrame);
    auto* gate = popups->FindPopup<WatchVideoAdToContinuePopupController>();
    ASSERT_NE(gate, nullptr);
    EXPECT_EQ(c.WatchAdPopup(), gate);
    popups->HidePopup(gate, false);
    Step(kFrame);
    EXPECT_EQ(c.WatchAdPopup(), nullptr);
    EXPECT_EQ(LetsPlay(), nullptr) << "a closed gate opens no round";

    c.ShowWatchAdPopup();
    Step(kFrame);
    ASSERT_NE(popups->FindPopup<WatchVideoAdToContinuePopupController>(), nullptr);
    engine::Destroy(&c.gameObject());
    base = nullptr;
    Step(kFrame);
    Step(kFrame);
    EXPECT_EQ(popups->FindPopup<WatchVideoAdToContinuePopupController>(), nullptr);
    Leave();
}

// The setup of a room with a game event opens the event's bonus popup from its bonus button; a room
// without one opens nothing.
TEST_F(ExoticRoomsTest, TheSetupOpensTheRoomsBonus) {
    for (const char* name : {"PizzaTime", "GiraffeFamily"}) {
        SCOPED_TRACE(name);
        const bool hasEvent = std::string(name) == "PizzaTime";
        if (hasEvent)
            OpenFromTemplate<UpgradeGameController>(name);
        else
            OpenFromTemplate<TwoColumnsGameController>(name);
        Step(kFrame);
        LetsPlayPopupController* setup = LetsPlay();
        ASSERT_NE(setup, nullptr);
        setup->SpecialBonusClicked.Invoke();
        Step(kFrame);
        auto* bonus = popups->FindPopup<SpecialBonusPopupController>();
        EXPECT_EQ(bonus != nullptr, hasEvent);
        if (bonus) {
            auto* view = dynamic_cast<SpecialBonusPopupView*>(bonus->PopupView());
            ASSERT_NE(view, nullptr);
            ASSERT_NE(view->BonusView(), nullptr);
            EXPECT_EQ(view->BonusView()->counters.size(), 3u);
        }
        Leave();
    }
}

// In a round of an exotic room the round screen's patterns panel opens the game's rules, and the
// opening is reported as an exotic game's help.
TEST_F(ExoticRoomsTest, ThePatternsButtonOpensTheGamesRules) {
    auto& c = OpenFromTemplate<UpgradeGameController>("PizzaTime");
    Step(kFrame);
    Buy(1, 0);
    CombinationView* view = c.RoundScreen() ? c.RoundScreen()->CombinationView() : nullptr;
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->patternsButton.Get(), nullptr) << "the shipped screen has the button";
    TapOn(view->gameObject());
    auto* rules = popups->FindPopup<HowToPlayExoticBingoPopupController>();
    ASSERT_NE(rules, nullptr);
    auto* shown = dynamic_cast<HowToPlayExoticBingoPopupView*>(rules->PopupView());
    ASSERT_NE(shown, nullptr);
    EXPECT_NE(shown->Rules(), nullptr) << "the game's rules panel";
    const auto* sent = analytics->LastEvent("help_popup_show");
    ASSERT_NE(sent, nullptr);
    EXPECT_EQ(std::get<std::string>(*Parameter(sent->parameters, "game_type")), "Exotic");
    EXPECT_EQ(std::get<std::string>(*Parameter(sent->parameters, "game_name")), "PizzaTime");
    Leave();
}

}  // namespace
}  // namespace round_test
