/*
 * Plays rounds with bots and checks how many bingos a round has to give, who takes them and what
 * follows when they run out. The budget comes from the cards in play and falls with each bingo of
 * a bot or the player. At zero the balls pause, and after a short wait comes an extra-time offer
 * or the end of the round. Tests often call AddCardToTop to use up the budget without playing for
 * it. Those that open several rooms destroy the controller and hide the popups between them, so
 * nothing carries over.
 */
#include "RoundFixture.h"

#include "engine/Debug.h"

namespace round_test {
namespace {

using Bots = RoundTest;
using ExtraTimeRound = RoundTest;

// 35 % of 11 is 3.85 and gives 4, and 5 % of 3 is 0.15 and still gives 1. 10 % of 10 is the
// delicate case: it must stay exactly 1, as a product a hair above it would be rounded up to 2.
TEST(BingoBudget, IsTheCeilingOfTheShareInSinglePrecision) {
    struct Case {
        int percent;
        std::int64_t cards;
        int budget;
    };
    // 3 bots with 2, 3 and 4 cards and a player with 2 make 11 cards.
    for (Case c : {Case{35, 11, 4}, Case{10, 10, 1}, Case{12, 41, 5}, Case{5, 3, 1}, Case{100, 3, 3}, Case{0, 40, 0},
                   Case{50, 19, 10}})
        EXPECT_EQ(GameController::CalculateBingoBudget(c.percent, c.cards), c.budget) << c.percent << " of " << c.cards;
}

TEST_F(Bots, TheBotsCardsAndTheShareMakeTheBudgetTheScreenShows) {
    BingoRoomConfig& room = RoomConfig();
    // Equal minimum and maximum leave nothing to chance: each bot has 3 cards, so 4 bots and the
    // player's 2 cards make 14. The bingo share below is pinned in the same way.
    room.CardsPerPlayerMin = room.CardsPerPlayerMax = 3;
    room.BingosPerRoomPersentMin = room.BingosPerRoomPersentMax = 35;
    OpenRoom();
    GameContext::SetCurrentGamePlayerCount(7);
    StartRound(2, 4);
    ASSERT_EQ(controller->botsData.size(), 4u);
    for (const auto& bot : controller->botsData) EXPECT_EQ(bot->Cards.size(), 3u);
    EXPECT_EQ(controller->CountAllBingo(), 5);  // ceiling of 0.35 x 14
    EXPECT_EQ(controller->CountLeftBingo(), 5);
    EXPECT_EQ(controller->RoundScreen()->CountLeftBingoText(), "5");
    // The 4 bots and the player. The count of 7 set before the round does not appear here.
    EXPECT_EQ(controller->RoundScreen()->PlayersCountText(), "5");
    EXPECT_EQ(controller->RoundScreen()->CardsCountText(), "14");
    // Later rounds in the room take the room's own player count.
    EXPECT_EQ(GameContext::CurrentGamePlayerCount(), -1);
}

// The first round has six bots so that the second can show none of them is left. With 3 cards and
// no opponents the budget is then 3 + 1 = 4.
TEST_F(Bots, WithoutOtherPlayersTheBudgetIsTheCardsPlusOneAndNoEarlierBotPlaysOn) {
    OpenRoom();
    UseFixedRound({16, 31, 46, 61, 1});
    StartRound(1, 6);
    EXPECT_EQ(controller->botsData.size(), 6u);
    PlayAlong();
    RunToRewards();
    // Collects the rewards until the popup for the next round appears. The limit of 50 frames
    // makes a popup that never comes fail the test instead of hanging it.
    for (int i = 0; i < 50 && !LetsPlay(); ++i) {
        for (auto* popup : popups->Popups())
            if (auto* rewards = dynamic_cast<RoundRewardsPopupController*>(popup)) rewards->Collect();
        Step(kFrame);
    }
    StartRound(3, 0);
    EXPECT_TRUE(controller->botsData.empty());
    EXPECT_EQ(controller->CountAllBingo(), 4);
    EXPECT_EQ(controller->CountLeftBingo(), 4);
}

TEST_F(Bots, BotsWearTheFacesTheBackendSawLast) {
    // The start shared by the default picture addresses. The user whose picture is mark + "3" must
    // therefore count as having a default avatar, though it came from the backend like the others.
    const std::string mark = engine::Format(config->ImagesConfiguration()->defaultImageUrlTemplate, std::string());
    struct Case {
        const char* what;
        std::optional<std::vector<User>> users;
        int opponents;
        std::vector<std::string> countries;
        std::vector<bool> defaultAvatars;
    };
    // Bots take the users in list order. Bots beyond the end of the list get a default avatar,
    // with the country of the one listed user in the second case. No list and an empty list must
    // behave alike, with "00" as the country.
    const std::vector<Case> cases{
        {"more users than bots", std::vector<User>{{"a1", "FR", "f1"}, {mark + "3", "IT", "f2"}, {"a3", "ES", "f3"}}, 2,
         {"FR", "IT"}, {false, true}},
        {"fewer users than bots", std::vector<User>{{"a1", "FR", "f1"}}, 3, {"FR", "FR", "FR"}, {false, true, true}},
        {"no users", std::nullopt, 2, {"00", "00"}, {true, true}},
        {"an empty list", std::vector<User>{}, 2, {"00", "00"}, {true, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Set before the room opens, so that the bots of this case are made from this case's
        // users.
        backend.users = c.users;
        OpenRoom();
        StartRound(1, c.opponents);
        ASSERT_EQ(controller->botsData.size(), c.countries.size());
        for (std::size_t i = 0; i < c.countries.size(); ++i) {
            const UserData& bot = *controller->botsData[i];
            EXPECT_EQ(bot.Country(), c.countries[i]);
            EXPECT_EQ(bot.HasDefaultAvatar(), c.defaultAvatars[i]);
            EXPECT_FALSE(bot.AvatarUrl().empty());
            // Only bots with a user of their own have a known frame to compare. The check also
            // keeps the index inside the list, or away from it when there is none.
            if (i < (c.users ? c.users->size() : 0)) {
                EXPECT_EQ(bot.FrameUrl(), (*c.users)[i].Frame);
            }
        }
        engine::Destroy(&controller->gameObject());
        Step(kFrame);
        for (auto* popup : popups->Popups()) popups->HidePopup(popup, false);
    }
}

TEST_F(Bots, WithoutErrorsEveryBotDaubsEveryCalledNumberAndAWonCardLeavesItsHand) {
    // A copy of the tag's rows, changed and then put back with SetTag before the room opens.
    Json levels = tags->Tags()["levels_config"];
    for (auto& row : levels) row["BotsErrorRate"] = 0;
    SetTag("levels_config", levels);
    BingoRoomConfig& room = RoomConfig();
    room.CardsPerPlayerMin = room.CardsPerPlayerMax = 2;
    // A share of 100 % makes the budget equal to all 7 cards, 6 of the bots and 1 of the player. A
    // smaller share could run out before all six bot cards have won.
    room.BingosPerRoomPersentMin = room.BingosPerRoomPersentMax = 100;
    OpenRoom();
    UseFixedRound({16, 31, 46, 61, 1, 2, 3});
    StartRound(1, 3);
    ASSERT_EQ(controller->BotErrorProbability(), 0.0f);
    RunBalls(4);
    // Bots daub some time after a call, so the round runs on before their cells are checked.
    Run(5);
    for (const auto& bot : controller->botsData)
        for (const auto& card : bot->Cards)
            for (std::uint8_t n : {16, 31, 46, 61}) {
                CellData* cell = nullptr;
                ASSERT_TRUE(card->TryGetCellByNumber(n, cell));
                EXPECT_TRUE(cell->numberWasCalled && cell->clickedPosition);
            }
    // Ball 1 completes the top row of every bot card (they are all the same card): each wins once and
    // goes.
    RunBalls(5);
    Run(6);
    int tops = 0;
    // Each winning card has its own entry, so 3 bots with 2 cards make 6. The player's entries are
    // left out of the count.
    for (const auto& user : controller->TopUsersList()) tops += user != controller->LocalUser();
    EXPECT_EQ(tops, 6);
    for (const auto& bot : controller->botsData) EXPECT_TRUE(bot->Cards.empty());
    EXPECT_GE(Played("OthersgettingBingo_1") + Played("OthersgettingBingo_2"), 1);
}

TEST_F(Bots, ABotBingoAfterTheBudgetIsGoneAddsNothing) {
    // One card without opponents gives a budget of 2, so the two bingos below use it up.
    OpenRoom();
    StartRound(1, 0);
    controller->AddCardToTop(Bot());
    controller->AddCardToTop(Bot());
    ASSERT_EQ(controller->CountLeftBingo(), 0);
    EXPECT_TRUE(controller->PausedBingoBalls);
    // Cleared so that the last check sees only the sound of the late bingo, which is still played
    // although the list of winners doesn't grow.
    played.clear();
    controller->ProcessBotCardBingo(Bot());
    EXPECT_EQ(controller->TopUsersList().size(), 2u);
    EXPECT_EQ(played, std::vector<std::string>{"OthersgettingBingo"});
}

TEST_F(ExtraTimeRound, TakingTheOfferCallsTheConfiguredBallsThenEndsWithTheRoundOverNotice) {
    OpenRoom();
    player->SetExtraTimes(2);
    StartRound(1, 0);
    RunBalls(3);
    controller->AddCardToTop(Bot());
    controller->AddCardToTop(Bot());
    const int before = controller->CalledBallsCount();
    // The offer must not be there after 1.5 seconds but must be after 2.5. No ball may be called
    // in between, which the count kept in before proves.
    Run(1.5);
    EXPECT_EQ(popups->FindPopup<RoundOverExtraTimePopupController>(), nullptr);
    Run(1);
    auto* offer = popups->FindPopup<RoundOverExtraTimePopupController>();
    ASSERT_NE(offer, nullptr);
    EXPECT_EQ(controller->CalledBallsCount(), before);
    EXPECT_EQ(analytic->Count("extra_time_timer_show"), 1);
    offer->AddTime();
    // Taking the offer costs one of the two extra times.
    EXPECT_EQ(player->ExtraTimes(), 1);
    ASSERT_TRUE(controller->CurrentExtraTime());
    EXPECT_EQ(controller->CountLeftBingo(), 1);  // the card without a bingo
    EXPECT_FALSE(controller->PausedBingoBalls);
    EXPECT_NE(popups->FindPopup<ExtraTimeMessagePopupController>(), nullptr);
    // Plays up to 1000 frames and leaves as soon as the round ends. The number of balls called by
    // then must be the earlier count plus the configured extra balls.
    for (int i = 0; i < 1000 && controller->InPlay; ++i) Step(kFrame);
    EXPECT_EQ(controller->CalledBallsCount(), before + config->BingoGameConfig()->ExtraTimeBalls());
    EXPECT_NE(popups->FindPopup<RoundOverPopupController>(), nullptr);
}

TEST_F(ExtraTimeRound, AClubMemberKeepsTheExtraTimesAndNoBotPlaysInExtraTime) {
    player->Purchases().InVIPClub = true;
    // None in stock, yet the member gets the offer and the count stays at 0 after taking it.
    player->SetExtraTimes(0);
    OpenRoom();
    StartRound(1, 5);
    while (controller->CountLeftBingo() > 0) controller->AddCardToTop(Bot());
    // Nobody daubs for the player in this test, so a longer list after the extra time could only
    // come from a bot.
    const std::size_t winners = controller->TopUsersList().size();
    Run(2.5);
    auto* offer = popups->FindPopup<RoundOverExtraTimePopupController>();
    ASSERT_NE(offer, nullptr);
    offer->AddTime();
    EXPECT_EQ(player->ExtraTimes(), 0);
    EXPECT_TRUE(controller->botsData.empty());
    Run(40);
    EXPECT_EQ(controller->TopUsersList().size(), winners);
}

TEST_F(ExtraTimeRound, DecliningOrLettingTheOfferRunOutEndsTheRoundWithoutTheNotice) {
    // Both ways must end alike: out of play, rewards granted and no notice. The clean-up at the
    // end of the loop lets the second pass open a fresh room.
    for (bool skip : {true, false}) {
        SCOPED_TRACE(skip ? "skipped" : "ran out");
        OpenRoom();
        StartRound(1, 0);
        controller->AddCardToTop(Bot());
        controller->AddCardToTop(Bot());
        Run(2.5);
        auto* offer = popups->FindPopup<RoundOverExtraTimePopupController>();
        ASSERT_NE(offer, nullptr);
        if (skip)
            offer->Skip();
        else
            Run(3.5);
        EXPECT_FALSE(controller->InPlay);
        EXPECT_TRUE(controller->RoundRewardsGranted());
        EXPECT_EQ(popups->FindPopup<RoundOverPopupController>(), nullptr);
        engine::Destroy(&controller->gameObject());
        Step(kFrame);
        for (auto* popup : popups->Popups()) popups->HidePopup(popup, false);
    }
}

TEST_F(ExtraTimeRound, NoOfferWhenEveryCardHasWonOrNoBallIsLeft) {
    // The last card's bingo takes the last bingo of the budget: the round is over, no offer follows.
    OpenRoom();
    UseFixedRound({16, 31, 46, 61, 1});
    StartRound(1, 0);
    // The bot takes one of the budget's two bingos. The fifth ball then completes the player's top
    // row, and that claim takes the other.
    controller->AddCardToTop(Bot());
    PlayAlong();
    RunBalls(5);
    EXPECT_EQ(controller->CountLeftBingo(), 0);
    EXPECT_FALSE(controller->InPlay);
    Run(3);
    EXPECT_EQ(popups->FindPopup<RoundOverExtraTimePopupController>(), nullptr);
    EXPECT_EQ(popups->FindPopup<RoundOverPopupController>(), nullptr);

    // The budget runs out with every ball called: the round-over notice instead of the offer.
    engine::Destroy(&controller->gameObject());
    Step(kFrame);
    for (auto* popup : popups->Popups()) popups->HidePopup(popup, false);
    OpenRoom();
    // These two balls are the whole draw, so once both are called there is none left for extra
    // time to call.
    UseFixedRound({2, 3}, true);
    StartRound(1, 0);
    RunBalls(2);
    controller->AddCardToTop(Bot());
    controller->AddCardToTop(Bot());
    Run(2.5);
    EXPECT_EQ(popups->FindPopup<RoundOverExtraTimePopupController>(), nullptr);
    EXPECT_NE(popups->FindPopup<RoundOverPopupController>(), nullptr);
}


// Seeded four-card rounds played to their end, daubing and claiming along and taking every extra time
// offered, in the plain and the special-pattern mode of a classic room.
class BingoPlaces : public RoundTest {
protected:
    // Gives the first room that has a special pattern. Without one it records a failure and falls
    // back to the plain room, because gtest's fatal assertions can't be used in a function that
    // returns a value.
    std::shared_ptr<Game> PatternRoom() const {
        for (const auto& game : GameContext::GameFlow()->Games())
            if (game->SpecialPattern && !game->SpecialPattern->GetValue().empty()) return game;
        ADD_FAILURE() << "no room with a special pattern";
        return Room();
    }

    void PlaySeeded(int seed, bool special, PlaceCheck::Totals& totals) {
        SCOPED_TRACE(testing::Message() << "seed " << seed << (special ? ", special pattern" : ""));
        // Seeded before the room opens, so that random choices made while opening and starting
        // follow the seed too.
        MathUtility::SetSeed(seed);
        OpenRoom(special ? PatternRoom() : Room());
        LetsPlayPopupController* setup = LetsPlay();
        ASSERT_NE(setup, nullptr);
        if (special) setup->SelectMode(PatternsMode::Special);
        StartRound(4);
        PlayAlong();
        // Made after the start and before play, so that it sees the round's bingos from the first
        // one. The places it works out must match those the controller kept.
        PlaceCheck check(*controller, totals);
        RunTakingExtraTime(*controller, totals);
        EXPECT_EQ(controller->UserPlacesNumbers(), check.places);
        called.Reset();
        ready.Reset();
        engine::Destroy(&controller->gameObject());
        Step(kFrame);
        for (auto* popup : popups->Popups()) popups->HidePopup(popup, false);
        Step(kFrame);
    }
};

TEST_F(BingoPlaces, APlaceIsOneAfterEveryBingoAlreadyTakenWithExtraTimeOrWithout) {
    player->Purchases().InVIPClub = true;
    for (bool special : {false, true}) {
        // New totals for each mode, so the plain rounds can't make up for special-pattern rounds
        // that had too few bingos or extra times.
        PlaceCheck::Totals totals;
        for (int seed = 1; seed <= 30; ++seed) PlaySeeded(seed, special, totals);
        // The seeds reach what the rule is about: rounds with extra time, many bingos.
        EXPECT_GT(totals.extraTimes, 10) << special;
        EXPECT_GT(totals.bingos, 30) << special;
    }
}

// One ball wins three cards while one bingo of the budget is left: the first claim takes it, the two
// after it still take the places after it, while the balls wait for the extra-time offer.
TEST_F(BingoPlaces, ClaimsAfterTheBudgetRanOutTakeTheNextPlaces) {
    OpenRoom();
    UseFixedRound({16, 31, 46, 61, 1});
    StartRound(3, 0);
    ASSERT_EQ(controller->CountAllBingo(), 4);
    // Three bots take places 1 to 3 of the four, so the player's three cards win on the same ball
    // with one bingo left.
    for (int i = 0; i < 3; ++i) controller->AddCardToTop(Bot());
    PlayAlong();
    RunBalls(5);
    EXPECT_EQ(controller->UserPlacesNumbers(), (std::vector<int>{4, 5, 6}));
    // Three bots and three claims make 6 taken, two more than the budget. The list of winners
    // stops at 4, so the last two claims get a place but no entry.
    EXPECT_EQ(controller->CountTakenBingo(), 6);
    EXPECT_EQ(controller->TopUsersList().size(), 4u);
}

}  // namespace
}  // namespace round_test
