/*
 * Plays rounds of the game on simulated time and checks their rules: ball timing, daubs, claims
 * and locks, places, the setup popup, rewards, and what leaving reports. A test usually opens a
 * room, fixes the ball order, buys cards and starts, then advances frames and reads the outcome
 * from controller events, popups, player statistics and the recording backend and analytics. The
 * order matters: the ball list needs an open room and must be set before the round starts. Event
 * subscriptions last as long as the object that holds them, so they are kept in locals or fixture
 * fields. Tests that open several rooms destroy the controller, step a frame and hide leftover
 * popups in between.
 */
#include "RoundFixture.h"

#include "core/InputManager.h"
#include "core/ScenesManager.h"
#include "core/config/GameFlow.h"
#include "engine/Debug.h"
#include "engine/ui/Input.h"
#include "ui/ConfirmGameExitPopupController.h"
#include "ui/SettingsPopup.h"
#include "engine/Time.h"
#include "player/RoundStatistic.h"

namespace round_test {
namespace {

using Rules = RoundTest;

// Horizontal 1 of FixedCards, and its four numbers other than 1.
const std::vector<std::uint8_t> kTopRow{1, 16, 31, 46, 61};

TEST_F(Rules, TheFirstBallComesAfterTheStartWaitAndTheNextAtTheSpeedsInterval) {
    OpenRoom();
    std::vector<double> times;
    StartRound(1, 0);
    const double start = engine::Time::time();
    called = controller->NumberWasCalled.Add([&](std::uint8_t) { times.push_back(engine::Time::time() - start); });
    // Read before the speed changes, because the same getter returns the new interval afterwards.
    const float interval = player->GetTimeBetweenCalls();
    RunBalls(2);
    player->SetGameSpeed(player->GameSpeed() + 1);
    const float faster = player->GetTimeBetweenCalls();
    // Without a real difference between the two intervals, the checks below could not tell which
    // one a ball used.
    ASSERT_LT(faster, interval);
    // The argument is the total called so far, not a further count: two balls are already out, so
    // this adds two and times ends with four entries.
    RunBalls(4);
    ASSERT_EQ(times.size(), 4u);
    // Time moves in whole frames, so a ball may land up to one frame off its due moment; 1e-6
    // absorbs rounding.
    EXPECT_NEAR(times[0], config->BingoGameConfig()->WaitToStart, kFrame + 1e-6);
    EXPECT_NEAR(times[1] - times[0], interval, kFrame + 1e-6);
    // The new speed counts from the next ball on: the one already timed keeps the old interval.
    EXPECT_NEAR(times[2] - times[1], interval, kFrame + 1e-6);
    EXPECT_NEAR(times[3] - times[2], faster, kFrame + 1e-6);
}

TEST_F(Rules, TheLastBallFollowsTheVoiceAndTheRoundEndsOneIntervalLater) {
    OpenRoom();
    // With true the listed numbers are the whole supply: the round runs out of balls after 7, 8
    // and 9.
    UseFixedRound({7, 8, 9}, true);
    StartRound(1, 0);
    double voice = -1, last = -1;
    // The "And" sound announces the last ball, so its request time is the reference point for both
    // checks below.
    auto andVoice = engine::SoundSystem::Get().PlayRequested.Add([&](std::string_view key, float) {
        if (key == "And") voice = engine::Time::time();
    });
    called = controller->NumberWasCalled.Add([&](std::uint8_t n) {
        if (n == 9) last = engine::Time::time();
    });
    RunBalls(2);
    // The frame cap stops a round that fails to end from hanging the test; the timing check below
    // would then report it.
    for (int i = 0; i < 200 && controller->InPlay; ++i) Step(kFrame);
    const double over = engine::Time::time();
    // Both times start at -1, so a positive value proves the sound was requested before it is used
    // in a subtraction.
    ASSERT_GT(voice, 0);
    EXPECT_NEAR(last - voice, 1.0, kFrame + 1e-6);
    // The end is measured from the voice, not from the last ball. The ball comes one second after
    // the voice, so what remains after the ball is the interval less that second.
    EXPECT_NEAR(over - voice, player->GetTimeBetweenCalls(), kFrame + 1e-6);
    EXPECT_EQ(controller->CalledBallsCount(), 3);
    // The balls ran out: the round-over notice, then the rewards at once when it hides.
    EXPECT_NE(popups->FindPopup<RoundOverPopupController>(), nullptr);
    EXPECT_FALSE(controller->RoundRewardsGranted());
    // Gives the notice time to hide, which is what releases the rewards.
    Run(2.5);
    EXPECT_TRUE(controller->RoundRewardsGranted());
}

// The handler acts inside the request for the "And" sound, when ball 8 is already announced but
// not yet called. Both ways of stopping must therefore cancel a ball that is under way, not just
// the ones after it.
TEST_F(Rules, NoBallIsCalledOnceTheRoundHasEndedOrWhileTheBallsArePaused) {
    for (bool finish : {true, false}) {
        SCOPED_TRACE(finish ? "finished" : "paused");
        OpenRoom();
        UseFixedRound({7, 8}, true);
        StartRound(1, 0);
        auto andVoice = engine::SoundSystem::Get().PlayRequested.Add([&](std::string_view key, float) {
            if (key != "And") return;
            if (finish)
                controller->FinishRound(false);
            else
                controller->PausedBingoBalls = true;
        });
        RunBalls(1);
        // Long enough for the pending ball to have come if the stop had not held.
        Run(10);
        EXPECT_EQ(controller->CalledBallsCount(), 1);
        EXPECT_EQ(Played("n8") + Played("n8_text"), 0);
        // The handler reaches through the controller, so it is dropped before the room is
        // destroyed.
        andVoice.Reset();
        engine::Destroy(&controller->gameObject());
        Step(kFrame);
        for (auto* popup : popups->Popups()) popups->HidePopup(popup, false);
    }
}

// A daub on a called number is final, while one on an uncalled number toggles. Each change raises
// its own event, so the recorded list shows both the outcome and the order.
TEST_F(Rules, DaubingAndUndaubing) {
    OpenRoom();
    UseFixedRound({16});
    StartRound(1, 0);
    std::vector<std::string> seen;
    auto marked = controller->CalledNumberWasMarked.Add(
        [&](std::uint8_t c, std::uint8_t n) { seen.push_back("marked " + std::to_string(c) + " " + std::to_string(n)); });
    auto wrong = controller->NotCalledNumberWasMarked.Add(
        [&](std::uint8_t c, std::uint8_t n) { seen.push_back("wrong " + std::to_string(c) + " " + std::to_string(n)); });
    auto unmarked = controller->NumberWasUnmarked.Add(
        [&](std::uint8_t c, std::uint8_t n) { seen.push_back("unmarked " + std::to_string(c) + " " + std::to_string(n)); });
    RunBalls(1);
    Daub(0, 16);
    Daub(0, 16);  // a good daub cannot be taken back
    EXPECT_TRUE(CellOf(0, 16)->IsDaubed());
    Daub(0, 2);
    EXPECT_TRUE(CellOf(0, 2)->IsDaubed());
    Daub(0, 2);  // a number not yet called is undaubed again
    EXPECT_FALSE(CellOf(0, 2)->IsDaubed());
    // Four taps leave three events: the second tap on 16 raises none.
    EXPECT_EQ(seen, (std::vector<std::string>{"marked 0 16", "wrong 0 2", "unmarked 0 2"}));
    // The two sounds are for 16 and 2. A wrong daub sounds like a good one, but the repeated tap
    // on 16 is silent.
    EXPECT_EQ(Played("Daubing"), 2);
    EXPECT_EQ(Played("UnDaubing"), 1);
    // The good daub earned experience for the round.
    EXPECT_EQ(controller->RoundReward().Rewards.CellDaubXP, RoomConfig().XPRewardPerGoodDaub);
}

// The player daubs the whole top row while 1 is still uncalled, then claims. The claim is judged
// by the calls, not by the daubs alone, so it costs a lock and a bad call instead of winning.
TEST_F(Rules, AClaimOverANumberNotCalledIsABadCallThatLocksTheCardForFifteenSeconds) {
    OpenRoom();
    UseFixedRound({16, 31, 46, 61, 1});
    StartRound(1, 0);
    std::vector<std::string> seen;
    auto blocked = controller->CardBlocked.Add([&](std::uint8_t c) { seen.push_back("blocked " + std::to_string(c)); });
    auto unblocked = controller->CardUnblocked.Add([&](std::uint8_t c) { seen.push_back("unblocked " + std::to_string(c)); });
    auto readyToClaim = controller->BingoIsReady.Add([&](std::uint8_t c) { seen.push_back("ready " + std::to_string(c)); });
    RunBalls(4);
    for (std::uint8_t n : {16, 31, 46, 61}) Daub(0, n);
    Daub(0, 1);  // before its call
    Card(0).OnBingoClick();
    // No "ready 0" appears although the row is fully daubed, since 1 has not been called.
    EXPECT_EQ(seen, std::vector<std::string>{"blocked 0"});
    EXPECT_TRUE(Card(0).IsLocked());
    EXPECT_EQ(player->Statistic().BadCall(), 1);
    EXPECT_EQ(player->Statistic().Bingo(), 0);
    // Taps and claims on the locked card are ignored.
    Card(0).OnBingoClick();
    Daub(0, 2);
    EXPECT_FALSE(CellOf(0, 2)->IsDaubed());
    // Meanwhile 1 is called; the card only tells once it unlocks.
    RunBalls(5);
    // The fifth ball has to fall inside the lock for this test to mean anything, so the lock is
    // confirmed before the event count.
    ASSERT_TRUE(Card(0).IsLocked());
    EXPECT_EQ(seen.size(), 1u);
    for (int i = 0; i < 300 && Card(0).IsLocked(); ++i) Step(kFrame);
    // The order counts: the card unlocks first and only then reports the bingo that 1 completed
    // meanwhile. The early daub on 1 survives the lock and needs no second tap.
    EXPECT_EQ(seen, (std::vector<std::string>{"blocked 0", "unblocked 0", "ready 0"}));
    Card(0).OnBingoClick();
    // The bad call took no place: the later valid claim is still first.
    EXPECT_EQ(controller->UserPlacesNumbers(), std::vector<int>{1});
    EXPECT_EQ(player->Statistic().Bingo(), 1);
}

TEST_F(Rules, TheCardStaysLockedForTheBadCallTimeEvenWithoutAnOverlay) {
    OpenRoom();
    UseFixedRound({16});
    StartRound(1, 0);
    RunBalls(1);
    // Taken just before the claim, so the measured span covers the entire lock.
    const double at = engine::Time::time();
    Card(0).OnBingoClick();
    // Read before another frame runs, so the countdown text must show the full time straight from
    // the click.
    EXPECT_EQ(Card(0).UnlockTimerText(), "00:15");
    for (int i = 0; i < 400 && Card(0).IsLocked(); ++i) Step(kFrame);
    EXPECT_FALSE(Card(0).IsLocked());
    EXPECT_NEAR(engine::Time::time() - at, GameController::BAD_CALL_LOCK_TIME, 2 * kFrame + 1e-6);
}

TEST_F(Rules, APlaceCountsTheBingosAlreadyTakenInTheRound) {
    // Nine bots of two cards and the player's one make 19 cards; half of them, rounded up, is 10.
    BingoRoomConfig& room = RoomConfig();
    // Equal minimum and maximum remove the random choice, which makes the bingo total predictable.
    // The settings are changed before the room opens.
    room.CardsPerPlayerMin = room.CardsPerPlayerMax = 2;
    room.BingosPerRoomPersentMin = room.BingosPerRoomPersentMax = 50;
    room.BotsCountMax = 40;
    OpenRoom();
    UseFixedRound(kTopRow);
    StartRound(1, 9);
    EXPECT_EQ(controller->CountAllBingo(), 10);
    // Two bots take places 1 and 2 by hand, so the player's bingo must come third without
    // depending on the bots' own luck.
    controller->AddCardToTop(Bot());
    controller->AddCardToTop(Bot());
    std::vector<int> places;
    auto bingo = controller->CardBingo.Add([&](std::uint8_t, int place) { places.push_back(place); });
    // Daubs and claims for the player, so the five balls of the top row are enough to win.
    PlayAlong();
    RunBalls(5);
    EXPECT_EQ(places, std::vector<int>{3});
    EXPECT_EQ(controller->TopUsersList().size(), 3u);
    // The list runs in order of place, so the newest winner is at the back.
    EXPECT_EQ(controller->TopUsersList().back(), controller->LocalUser());
    EXPECT_EQ(Played("ThirdPlaceBingo"), 1);
}

TEST_F(Rules, AnInstantBingoCellWinsOnTheDaubForThePlayerAndWithoutItForABot) {
    OpenRoom();
    UseFixedRound({20});
    StartRound(1, 0);
    auto instant = std::make_shared<PowerUpData>();
    instant->powerUpType = PowerUpType::InstantBingo;
    // The power-up is put straight on the cell's data, so no purchase or random placement is
    // involved.
    CellOf(0, 20)->CellData()->powerup = instant;
    std::vector<int> places;
    // Packs card and place into one number: card 0 in place 1 gives 1, while card 1 in place 1
    // would give 101.
    auto bingo = controller->CardBingo.Add([&](std::uint8_t card, int place) { places.push_back(card * 100 + place); });
    RunBalls(1);
    // Called, not daubed: a bot's card would win, the player's has not.
    EXPECT_FALSE(controller->HasBingo(*Card(0).CardData(), false));
    // With true the called numbers count without daubs, which is how a bot's card is judged; with
    // false the daub is needed too.
    EXPECT_TRUE(controller->HasBingo(*Card(0).CardData(), true));
    Daub(0, 20);
    // The daub alone brings the win: there is no claim click in this test.
    EXPECT_EQ(places, std::vector<int>{1});
    EXPECT_TRUE(Card(0).IsBingo());
    // The only card won: the round ends without the round-over notice, the rewards at once.
    EXPECT_FALSE(controller->InPlay);
    EXPECT_TRUE(controller->RoundRewardsGranted());
    EXPECT_EQ(popups->FindPopup<RoundOverPopupController>(), nullptr);
}

TEST_F(Rules, InSpecialModeOnlyThePatternsCellsCount) {
    OpenRoom();
    // MeadowFair's pattern is the four corners.
    UseFixedRound({1, 16, 31, 46, 61, 5, 65});
    // The mode is chosen in the setup popup, so this must come before the round starts.
    LetsPlay()->SelectMode(PatternsMode::Special);
    StartRound(1, 0);
    ASSERT_EQ(controller->SelectedMode, PatternsMode::Special);
    ASSERT_EQ(controller->Combinations().size(), 1u);
    EXPECT_TRUE(controller->Combinations()[0].Name.empty());
    EXPECT_EQ(controller->Combinations()[0].GridPositions,
              (std::vector<GridPosition>{{0, 0}, {4, 0}, {0, 4}, {4, 4}}));
    // The seven numbers are called before the first daub, so from here on only the daubs decide
    // whether the pattern is complete.
    RunBalls(7);
    for (std::uint8_t n : kTopRow) Daub(0, n);
    // The top row is complete, but it is not the pattern.
    EXPECT_FALSE(controller->HasBingo(*Card(0).CardData(), false));
    // The top row already holds the corners 1 and 61, and 5 makes three. Only 65 completes the
    // pattern.
    Daub(0, 5);
    EXPECT_FALSE(controller->HasBingo(*Card(0).CardData(), false));
    Daub(0, 65);
    EXPECT_TRUE(controller->HasBingo(*Card(0).CardData(), false));
}

TEST_F(Rules, CardIndexesInEventsArePositionsAmongTheActiveCards) {
    OpenRoom();
    UseFixedRound({16});
    StartRound(2, 0);
    ASSERT_EQ(controller->ActiveUserBingoCards.size(), 2u);
    std::vector<int> cards;
    auto marked = controller->CalledNumberWasMarked.Add([&](std::uint8_t c, std::uint8_t) { cards.push_back(c); });
    RunBalls(1);
    // The second card is daubed first, so the expected order 1, 0 shows that the index follows the
    // card and not the order of the taps.
    Daub(1, 16);
    Daub(0, 16);
    EXPECT_EQ(cards, (std::vector<int>{1, 0}));
    // The views beyond the round's cards are hidden and play no part.
    EXPECT_FALSE(controller->Cards[2]->gameObject().activeSelf());
}

TEST_F(Rules, ClaimsAndTapsOutsideTheRoundChangeNothing) {
    OpenRoom();
    UseFixedRound(kTopRow);
    StartRound(1, 0);
    // A card view outside the one-card round. It is dealt numbers by hand so that it has a real
    // cell for 16 to tap.
    BingoCardUIController& spare = *controller->Cards[3].Get();
    spare.BeginGame(std::make_shared<FixedCards>()->GetCard());
    BingoCardCellUIController* cell = nullptr;
    spare.TryGetCellByNumber(16, cell);
    ASSERT_NE(cell, nullptr);
    RunBalls(1);
    // The controller is called directly with the spare card, so it must itself reject a card that
    // is not among the active ones.
    controller->BingoClicked(spare);
    controller->ProcessCellClick(spare, *cell);
    EXPECT_FALSE(cell->IsDaubed());
    EXPECT_EQ(player->Statistic().BadCall(), 0);
    // From here the active card is tested after the round. 16 was called, so during play the tap
    // would have daubed it and the claim would have been a bad call.
    controller->FinishRound(false);
    Daub(0, 16);
    Card(0).OnBingoClick();
    EXPECT_FALSE(CellOf(0, 16)->IsDaubed());
    EXPECT_EQ(player->Statistic().BadCall(), 0);
}

// Each of the three values is out of range: -3 opponents become 0, 7 cards become 4 and a price of
// -5 becomes 0. The round starts all the same.
TEST_F(Rules, OutOfRangeSetupValuesAreClampedWithALog) {
    OpenRoom();
    LetsPlayPopupController* setup = LetsPlay();
    setup->UsersCount = -3;
    setup->CurrentCardsCount = 7;
    setup->CardsPrice = Price(EntityType::bingo, -5);
    // Capturing begins right before the start, so the three errors are one for each corrected
    // value.
    engine::LogCapture log;
    setup->StartGame();
    for (int i = 0; i < 30 && !controller->InPlay; ++i) Step(kFrame);
    ASSERT_TRUE(controller->InPlay);
    EXPECT_EQ(controller->SelectedAmountOfCards, 4);
    EXPECT_EQ(controller->UsersCountValue(), 0);
    ASSERT_TRUE(controller->SelectedPrice());
    EXPECT_EQ(controller->SelectedPrice()->entityCount, 0);
    EXPECT_EQ(log.Errors().size(), 3u);
}

TEST_F(Rules, ASetupTimeOutWithoutCardsLeavesTheRoundToALaterPurchase) {
    OpenRoom();
    LetsPlayPopupController* setup = LetsPlay();
    // Fires the time-out by hand instead of waiting for the countdown.
    setup->OnTimerOut();
    Run(2);
    EXPECT_FALSE(controller->InPlay);
    EXPECT_TRUE(controller->HasBoughtCards() == false);
    // Taken after the time-out, so the difference below is the price of the two cards alone.
    const std::int64_t chips = player->Bingo();
    setup->SkipPowerups = true;
    setup->SelectCards(2);
    EXPECT_EQ(player->Bingo(), chips - 2 * RoomConfig().CardPrice);
    EXPECT_TRUE(controller->HasBoughtCards());
    // The countdown is already spent, so a purchase now leads into the round after a short wait.
    Run(1.5);
    EXPECT_TRUE(controller->InPlay);
    EXPECT_EQ(controller->SelectedAmountOfCards, 2);
}

TEST_F(Rules, TheSetupCountsDownWholeSecondsFromItsRandomWait) {
    // Equal bounds fix the random wait at 3.2 seconds.
    config->BingoGameConfig()->MinWaitToStartSeconds = 3.2f;
    config->BingoGameConfig()->MaxWaitToStartSeconds = 3.2f;
    OpenRoom();
    LetsPlayPopupController* setup = LetsPlay();
    // Offers are indexed from zero, so index 3 is the four-card offer.
    EXPECT_EQ(setup->Offers()[3].price.entityCount, 4 * RoomConfig().CardPrice);
    setup->SelectCards(1);
    // A part of a second counts as a whole one: 3.2 is shown as 4.
    EXPECT_EQ(setup->LeftCountSeconds(), 4);
    EXPECT_EQ(setup->TimerText(), "Round starts in 4 seconds");
    // Three of the four shown seconds have passed, which leaves 1 and switches the text to the
    // singular.
    Run(3.05);
    EXPECT_EQ(setup->TimerText(), "Round starts in 1 second");
    EXPECT_FALSE(controller->InPlay);
    Run(1);
    // Time-out, then the ready message for a second.
    Run(1.2);
    EXPECT_TRUE(controller->InPlay);
}

TEST_F(Rules, IsLastAvailableGameNamesTheHighestUnlockedRoomAndIsFalseWithNone) {
    const GameList& rooms = GameContext::GameFlow()->Games();
    const int unlocked = GameContext::GameFlow()->GetUnlockedGamesAmount(player->Level());
    // With only one unlocked room, the first and the last would be the same and the second half of
    // the test would contradict the first.
    ASSERT_GT(unlocked, 1);
    // The count is one more than the last index: with 3 rooms unlocked, the highest is rooms[2].
    OpenRoom(rooms[unlocked - 1]);
    EXPECT_TRUE(controller->IsLastAvailableGame());
    engine::Destroy(&controller->gameObject());
    OpenRoom(rooms[0]);
    EXPECT_FALSE(controller->IsLastAvailableGame());
    // Lifts the requirement in each room above the player's level, so there is no highest unlocked
    // room to match.
    for (const auto& room : rooms) room->RoomConfig->LevelRequiredToUnlockRoom = 50;
    EXPECT_FALSE(controller->IsLastAvailableGame());
}

TEST_F(Rules, TheRoundStatisticIsFoldedWhenTheRoundFinishesAndNotWhenItIsLeft) {
    OpenRoom();
    UseFixedRound(kTopRow);
    StartRound(1, 0);
    PlayAlong();
    RunToRewards();
    EXPECT_EQ(player->Statistic().RoundsPlayed, 1);
    EXPECT_EQ(player->Statistic().CardsPlayed, 1);
    // The backend counts the statistics it is sent: one for the finished round.
    EXPECT_EQ(backend.statistics, 1);
    EXPECT_EQ(player->Statistic().LastGame(), Room()->Name);

    engine::Destroy(&controller->gameObject());
    Step(kFrame);
    for (auto* popup : popups->Popups()) popups->HidePopup(popup, false);
    OpenRoom();
    StartRound(1, 0);
    // Three balls make sure the second round is really under way when it is left.
    RunBalls(3);
    engine::Destroy(&controller->gameObject());
    Step(kFrame);
    // Still 1 from the first round: the abandoned one is neither counted nor sent.
    EXPECT_EQ(player->Statistic().RoundsPlayed, 1);
    EXPECT_EQ(backend.statistics, 1);
}

TEST_F(Rules, LeavingARoundInPlayReportsItUnfinishedAndGivesThePauseSwitchBack) {
    OpenRoom();
    StartRound(2, 0);
    EXPECT_FALSE(application->CanPauseGame());
    Run(20);
    // Destroying the controller is how these tests leave a room; the reports and the release of
    // the pause switch follow from it.
    engine::Destroy(&controller->gameObject());
    Step(kFrame);
    // The shared instance must not outlive its room, or later callers would reach a destroyed
    // controller.
    EXPECT_EQ(GameControllerBase::Instance(), nullptr);
    EXPECT_TRUE(application->CanPauseGame());
    const auto* end = analytics->Last("EndBingoRound");
    ASSERT_NE(end, nullptr);
    EXPECT_FALSE(end->success);
    // The number is the round's duration in seconds, here the 20 just run, give or take one.
    EXPECT_NEAR(end->number, 20, 1);
    // The first list holds what was spent, here two cards, and the second what was gained, which
    // is empty.
    EXPECT_EQ(Amount(end->first, "bingo_chips"), 2 * RoomConfig().CardPrice);
    EXPECT_TRUE(end->second.empty());
    // Being the last recorded call, the level report follows the round report.
    EXPECT_EQ(analytics->calls.back().what, "LevelQuit");
}

TEST_F(Rules, LeavingWithCardsBoughtBeforeTheFirstBallReportsThisRoundsSpendAndNoDuration) {
    OpenRoom();
    LetsPlay()->SelectCards(3);
    // Must stay shorter than the setup's wait; the next check catches a configuration where the
    // round has already begun.
    Run(5);
    ASSERT_FALSE(controller->InPlay);
    ASSERT_TRUE(controller->HasBoughtCards());
    engine::Destroy(&controller->gameObject());
    Step(kFrame);
    const auto* end = analytics->Last("EndBingoRound");
    ASSERT_NE(end, nullptr);
    // The duration counts from the start of play, so cards bought beforehand give a spend with
    // zero time.
    EXPECT_EQ(end->number, 0);
    EXPECT_EQ(Amount(end->first, "bingo_chips"), 3 * RoomConfig().CardPrice);
    // Without bought cards leaving reports no round at all.
    const int ends = analytics->CountCalls("EndBingoRound");
    OpenRoom();
    engine::Destroy(&controller->gameObject());
    Step(kFrame);
    EXPECT_EQ(analytics->CountCalls("EndBingoRound"), ends);
    // Both departures report leaving the level, though only the first reports a round.
    EXPECT_EQ(analytics->CountCalls("LevelQuit"), 2);
}

TEST_F(Rules, LeavingDuringTheRoundOverNoticeStillPaysTheRoundsRewards) {
    OpenRoom();
    // The first five numbers complete the top row, and 2 and 3 let the round go on after that win
    // until the supply is empty.
    UseFixedRound({16, 31, 46, 61, 1, 2, 3}, true);
    StartRound(2, 0);
    // The player plays the first card only, so the second never wins and the balls run out.
    called = controller->NumberWasCalled.Add([this](std::uint8_t number) {
        // A number that is not on the card gives no cell and is skipped.
        if (CellOf(0, number)) Daub(0, number);
    });
    ready = controller->BingoIsReady.Add([this](std::uint8_t index) { Card(index).OnBingoClick(); });
    for (int i = 0; i < 1000 && controller->InPlay; ++i) Step(kFrame);
    ASSERT_FALSE(controller->InPlay);
    ASSERT_EQ(controller->UserPlacesNumbers().size(), 1u);
    ASSERT_NE(popups->FindPopup<RoundOverPopupController>(), nullptr);
    // The point of the test is to leave in the gap between the end of the round and its payment,
    // so the rewards must still be outstanding here.
    ASSERT_FALSE(controller->RoundRewardsGranted());
    const std::int64_t coins = player->Coins();
    engine::Destroy(&controller->gameObject());
    Step(kFrame);
    // The coins rise on leaving, without waiting for the notice to hide.
    EXPECT_GT(player->Coins(), coins);
    EXPECT_EQ(analytic->Count("game_over"), 1);
    EXPECT_EQ(analytics->CountCalls("EndBingoRound"), 1);
    // The round had ended before the room was left, so it is reported as finished, unlike one left
    // in play.
    EXPECT_TRUE(analytics->Last("EndBingoRound")->success);
}

TEST_F(Rules, TheRoundsBackKeyAsksOnceCardsAreBoughtAndLeavesAtOnceWithout) {
    engine::GameObject::Create("InputManager")->AddComponent<InputManager>();
    auto* scenes = engine::GameObject::Create("ScenesManager")->AddComponent<ScenesManager>();
    // The key press is only seen when a frame runs, so each press is followed by one.
    auto back = [this] {
        engine::Input::Source().PressKey(engine::KeyCode::Escape);
        Step(kFrame);
    };
    // Gives null when the current popup is of another kind, so it serves both to find the question
    // and to show that none was asked.
    auto confirmation = [this] { return dynamic_cast<ConfirmGameExitPopupController*>(popups->GetCurrentPopup()); };
    OpenRoom();
    Step(kFrame);
    LetsPlay()->SelectCards(1);
    ASSERT_TRUE(controller->HasBoughtCards());
    back();
    ConfirmGameExitPopupController* asked = confirmation();
    ASSERT_NE(asked, nullptr);
    popups->HidePopup(asked, false);
    // Asking does not leave by itself: no lobby has been loaded yet.
    EXPECT_TRUE(scenes->LastLobby().empty());
    // A room that is gone no longer answers the key.
    engine::Destroy(&controller->gameObject());
    Step(kFrame);
    for (auto* open : popups->Popups()) popups->HidePopup(open, false);
    back();
    EXPECT_EQ(confirmation(), nullptr);
    EXPECT_TRUE(scenes->LastLobby().empty());
    // Without cards the key leaves for the lobby at once, the set-up popup open or not.
    OpenRoom();
    Step(kFrame);
    // A newly opened room starts without cards, even though some were bought in the one before.
    ASSERT_FALSE(controller->HasBoughtCards());
    back();
    EXPECT_EQ(confirmation(), nullptr);
    EXPECT_EQ(scenes->LastLobby(), Scene::Lobby);
}

TEST_F(Rules, TheRoundScreensShopAndMenuButtons) {
    OpenRoom();
    ASSERT_NE(controller->RoundScreen(), nullptr);
    controller->RoundScreen()->OnDaubsShopClicked();
    EXPECT_EQ(analytic->Count("store_open"), 1);
    StartRound(1, 0);
    ASSERT_NE(controller->PowerUpsView.Get(), nullptr);
    controller->PowerUpsView.Get()->OnBuyButtonClicked();
    // The count adds up over the test: one from the round screen and one from the power-ups view.
    EXPECT_EQ(analytic->Count("store_open"), 2);
    // The menu opens the settings as seen from a round: leaving it asks first while cards are bought.
    controller->RoundScreen()->OnMenuButtonClicked();
    Step(kFrame);
    auto* settings = popups->FindPopup<SettingsPopupController>();
    ASSERT_NE(settings, nullptr);
    // Opened from a round, the settings do not offer the speed change.
    EXPECT_FALSE(settings->CanChangeGameSpeed());
    // Raises the view's event directly, as its button would.
    dynamic_cast<ISettingsPopupView*>(settings->PopupView())->ReturnToLobby.Invoke();
    EXPECT_EQ(analytic->Count("round_exit_popup_show"), 1);
    EXPECT_NE(settings->ExitPopup(), nullptr);
}

// The finished round is counted before the interval is tested. With interval 3, one earlier round
// makes 2 and sends nothing, two make 3 and send, five make 6 and send, six make 7 and do not.
// Intervals 1 and 0 send after each round.
TEST_F(Rules, ChangesAreSentEveryConfiguredNumberOfRounds) {
    struct Case {
        int interval, roundsBefore;
        bool sends;
    };
    for (Case c : {Case{3, 1, false}, Case{3, 2, true}, Case{3, 5, true}, Case{3, 6, false}, Case{1, 0, true},
                   Case{0, 4, true}}) {
        SCOPED_TRACE(std::to_string(c.interval) + " after " + std::to_string(c.roundsBefore));
        config->BingoGameConfig()->SynchronizeBalanceRounds = c.interval;
        // The counter is static and outlives the room, so each case sets its own starting value.
        GameControllerBase::rounds = c.roundsBefore;
        backend.sendChanges = 0;
        OpenRoom();
        UseFixedRound(kTopRow);
        StartRound(1, 0);
        PlayAlong();
        RunToRewards();
        Run(2.5);
        EXPECT_EQ(GameControllerBase::rounds, c.roundsBefore + 1);
        EXPECT_EQ(backend.sendChanges, c.sends ? 1 : 0);
        engine::Destroy(&controller->gameObject());
        Step(kFrame);
        for (auto* popup : popups->Popups()) popups->HidePopup(popup, false);
    }
}

TEST_F(Rules, AnIntervalOfZeroSendsEveryRoundAndIsLoggedOnce) {
    config->BingoGameConfig()->SynchronizeBalanceRounds = 0;
    OpenRoom();
    // Opened once around both rounds, so a message repeated in the second round would be counted
    // too.
    engine::LogCapture log;
    for (int round = 0; round < 2; ++round) {
        UseFixedRound(kTopRow);
        if (round == 1) {
            // The setup returns only after the rewards popup is collected, so this keeps
            // collecting, one frame at a time, until it appears or 50 frames have passed.
            for (int i = 0; i < 50 && !LetsPlay(); ++i) {
                for (auto* popup : popups->Popups())
                    if (auto* rewards = dynamic_cast<RoundRewardsPopupController*>(popup)) rewards->Collect();
                Step(kFrame);
            }
        }
        StartRound(1, 0);
        PlayAlong();
        RunToRewards();
        Run(2.5);
    }
    EXPECT_EQ(backend.sendChanges, 2);
    int zero = 0;
    // Adds one for each matching message, so unrelated errors do not disturb the count.
    for (const auto& e : log.Errors()) zero += e.find("Synchronisation interval 0") != std::string::npos;
    EXPECT_EQ(zero, 1);
}

TEST_F(Rules, AfterTheRewardsPopupTheSetupOpensAgainAndTheGameMayPause) {
    OpenRoom();
    UseFixedRound(kTopRow);
    StartRound(1, 0);
    PlayAlong();
    RunToRewards();
    // The rewards have been granted, but the game stays unpausable until the wait below has
    // passed.
    EXPECT_FALSE(application->CanPauseGame());
    Run(2.5);
    EXPECT_TRUE(application->CanPauseGame());
    auto* rewards = popups->FindPopup<RoundRewardsPopupController>();
    ASSERT_NE(rewards, nullptr);
    // The next setup must wait while the rewards popup is open.
    EXPECT_EQ(LetsPlay(), nullptr);
    // The cards are hidden until the next round deals them.
    EXPECT_FALSE(controller->Cards[0]->gameObject().activeSelf());
    rewards->Collect();
    Step(kFrame);
    // The first round lifts a new player to level 2: its popup comes before the setup.
    EXPECT_EQ(LetsPlay(), nullptr);
    ASSERT_NE(popups->FindPopup<NewLevelPopupController>(), nullptr);
    // Closing the level popup is the last step before the setup; if it stayed open, the next round
    // could not be bought.
    CollectLevelUp();
    EXPECT_NE(LetsPlay(), nullptr);
    EXPECT_TRUE(controller->RoundScreen()->IsHudShown());
}

}  // namespace
}  // namespace round_test
