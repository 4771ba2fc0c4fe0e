#include "ExoticFixture.h"

#include <map>

#include "game/variants/HappyFlightProgressView.h"
#include "game/variants/ProgressGames.h"

namespace round_test {
namespace {

class ProgressGamesTest : public ExoticTest {
protected:
    // Alone and playing along the player wins a bingo; in a full room without a daub the round still
    // ends, won by the bots. Whether the bots finish depends on the seed and the frame length (half of
    // the upgrade room's seeds end with no winner at all), so each room names a seed where they do.
    template <class C>
    void SeededRoundsEndWonAndLost(const std::string& room, std::uint32_t seed = 31) {
        for (bool play : {true, false}) {
            SCOPED_TRACE(room + (play ? " won" : " lost"));
            MathUtility::SetSeed(seed);
            auto& c = Open<C>(room);
            Buy(2, play ? 0 : -1);
            engine::Subscription along;
            if (play) along = PlayAlongOn(c);
            RunOut(c);
            EXPECT_FALSE(c.InPlay);
            EXPECT_TRUE(c.RoundRewardsGranted());
            EXPECT_EQ(c.UserPlacesNumbers().empty(), !play);
            if (!play) {
                EXPECT_FALSE(c.TopUsersList().empty());
            }
            EXPECT_LE(static_cast<int>(c.TopUsersList().size()), c.CountAllBingo());
            along.Reset();
            Leave();
        }
    }

    // Marks the number called and taps its cell.
    template <class Card>
    static void Tap(Card& card, std::uint8_t number) {
        ProgressCellView* cell = nullptr;
        ASSERT_TRUE(card.TryGetCellByNumber(number, cell)) << int(number);
        cell->SetNumberWasCalled(true);
        cell->OnCellCardClicked();
    }
};

TEST_F(ProgressGamesTest, UpgradeRoomPlaysSeededRounds) { SeededRoundsEndWonAndLost<UpgradeGameController>("PizzaTime", 7); }
TEST_F(ProgressGamesTest, TwoColumnsRoomPlaysSeededRounds) {
    SeededRoundsEndWonAndLost<TwoColumnsGameController>("GiraffeFamily");
}
TEST_F(ProgressGamesTest, FlightRoomPlaysSeededRounds) {
    SeededRoundsEndWonAndLost<HappyFlightGameController>("HappyFlight");
}

// The upgrade card is won only once the progress view's animation of the last track has ended, and
// a tap on a number not called only plays the wrong daub.
TEST_F(ProgressGamesTest, UpgradeBingoComesAfterTheProgressAnimation) {
    MathUtility::SetSeed(5);
    auto& c = Open<UpgradeGameController>("PizzaTime");
    Buy(1, 0);
    ProgressCardView& card = *c.ActiveUserBingoCards.at(0).Get();
    auto* data = dynamic_cast<UpgradeData*>(card.ProgressData.get());
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(data->ProgressIndexByNumber().size(), 9u);
    ProgressCellView* open = card.GetCell(0, 0);
    open->SetNumberWasCalled(false);
    open->OnCellCardClicked();
    EXPECT_FALSE(open->IsDaubed());
    EXPECT_FALSE(card.IsLocked());
    std::vector<std::uint8_t> bound;
    for (const auto& [number, track] : data->ProgressIndexByNumber()) bound.push_back(number);
    for (std::size_t i = 0; i + 1 < bound.size(); ++i) Tap(card, bound[i]);
    Run(1.0);
    EXPECT_FALSE(card.IsBingo());
    Tap(card, bound.back());
    EXPECT_TRUE(data->IsBingo());
    EXPECT_FALSE(card.IsBingo()) << "declared before the view showed the last track full";
    Run(1.0);
    EXPECT_TRUE(card.IsBingo());
    EXPECT_EQ(c.UserPlacesNumbers().size(), 1u);
    RunOut(c);
    Leave();
}

// A two-columns daub whose column does not grow starts no animation; the controller's three tracks
// take columns 3 and 4 too.
TEST_F(ProgressGamesTest, TwoColumnsOnlyAGrowingColumnAnimates) {
    MathUtility::SetSeed(6);
    auto& c = Open<TwoColumnsGameController>("GiraffeFamily");
    Buy(1, 0);
    ProgressCardView& card = *c.ActiveUserBingoCards.at(0).Get();
    int finished = 0;
    auto counting = card.AnimationFinished.Add([&](ProgressCardViewGeneric<ProgressCellView>&) { ++finished; });
    auto tap = [&](int column, int row) {
        ProgressCellView* cell = card.GetCell(column, row);
        cell->SetNumberWasCalled(true);
        cell->OnCellCardClicked();
        Run(0.5);
    };
    tap(4, 0);  // column 4 stays at 0: nothing moves
    EXPECT_EQ(finished, 0);
    tap(4, 4);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(card.ProgressData->Progress()[4], 1);
    tap(4, 3);
    tap(4, 1);
    EXPECT_EQ(card.ProgressData->Progress()[4], 2);
    EXPECT_EQ(finished, 2);
    tap(4, 2);
    EXPECT_EQ(card.ProgressData->Progress()[4], 5);
    EXPECT_EQ(finished, 3);
    Leave();
}

// The flight card wins by its own progress: two turbines and fourteen propellers make 24.
TEST_F(ProgressGamesTest, FlightWinsAtTwentyFour) {
    MathUtility::SetSeed(8);
    auto& c = Open<HappyFlightGameController>("HappyFlight");
    Buy(1, 0);
    HappyFlightCardView& card = *c.ActiveUserBingoCards.at(0).Get();
    auto* data = dynamic_cast<HappyFlightData*>(card.ProgressData.get());
    ASSERT_NE(data, nullptr);
    std::vector<std::uint8_t> turbines, propellers;
    for (const auto& [number, booster] : data->BonusByNumber())
        (booster == HappyFlightData::HappyFlightBuster::Turbine ? turbines : propellers).push_back(number);
    ASSERT_EQ(turbines.size(), 2u);
    for (auto n : turbines) Tap(card, n);
    for (int i = 0; i < 13; ++i) Tap(card, propellers[static_cast<std::size_t>(i)]);
    Run(2.0);
    EXPECT_EQ(data->Progress()[0], 23);
    EXPECT_FALSE(card.IsBingo());
    Tap(card, propellers[13]);
    Run(2.0);
    EXPECT_TRUE(card.IsBingo());
    Leave();
}

// Boosters daubed one after another fly on the same loot objects: each flight moves the plane by
// its own booster once, and a loot that flies again hears its arrival no more often than before.
TEST_F(ProgressGamesTest, FlightCountsEachBoosterOnceWhenItsLootFliesAgain) {
    MathUtility::SetSeed(8);
    auto& c = OpenFromTemplate<HappyFlightGameController>("HappyFlight");
    Buy(1, 0);
    HappyFlightCardView& card = *c.ActiveUserBingoCards.at(0).Get();
    auto* data = dynamic_cast<HappyFlightData*>(card.ProgressData.get());
    auto* view = dynamic_cast<HappyFlightProgressView*>(card.progressView.Get());
    ASSERT_NE(data, nullptr);
    ASSERT_NE(view, nullptr);
    std::vector<std::uint8_t> turbines, propellers;
    for (const auto& [number, booster] : data->BonusByNumber())
        (booster == HappyFlightData::HappyFlightBuster::Turbine ? turbines : propellers).push_back(number);
    ASSERT_GE(propellers.size(), 3u);
    ASSERT_GE(turbines.size(), 1u);
    const std::vector<std::uint8_t> daubs = {propellers[0], turbines[0], propellers[1], propellers[2]};
    std::map<LootCell*, std::size_t> listeners;
    for (std::uint8_t number : daubs) {
        SCOPED_TRACE(int(number));
        const int before = view->CurrentProgress();
        Tap(card, number);
        ProgressCellView* cell = nullptr;
        ASSERT_TRUE(card.TryGetCellByNumber(number, cell));
        engine::GameObject* group = cell->FilledGroup() ? cell->FilledGroup() : &cell->gameObject();
        LootCell* loot = group->GetChild(group->childCount() - 1)->GetComponent<LootCell>();
        ASSERT_NE(loot, nullptr);
        EXPECT_TRUE(loot->gameObject().activeSelf());
        if (!listeners.count(loot)) listeners[loot] = loot->TweenFinished.Count();
        EXPECT_EQ(loot->TweenFinished.Count(), listeners[loot]);
        Run(6.0);
        EXPECT_FALSE(view->IsAnimated());
        EXPECT_GT(view->CurrentProgress(), before);
        EXPECT_EQ(view->CurrentProgress(), data->Progress()[0]) << "the plane moved by this booster alone";
    }
    EXPECT_EQ(view->MadeLootsCount(), 2u) << "one loot object a booster kind";
    Leave();
}

// A bot uses a power-up every CountSteps daubs while it has any, and only then.
TEST(ProgressBots, UseAPowerUpEveryCountStepsDaubs) {
    auto shared = std::make_shared<PowerupsSharedData>();
    shared->PowerupsCountSteps = 3;
    shared->Powerups = {{PowerUpType::WildCell, 1}};
    ProgressUserData bot("00", "", true, "", shared);
    EXPECT_EQ(bot.PowerUps().Count, 1);
    const std::vector<int> left = {2, 1, 3, 2, 1, 0, -1};
    for (int expected : left) {
        bot.ProcessCellDaub();
        EXPECT_EQ(bot.LeftStepsForActivatePowerUp(), expected);
    }
    EXPECT_EQ(bot.PowerUps().Count, 0);
}

}  // namespace
}  // namespace round_test
