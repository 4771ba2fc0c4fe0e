/*
 * Plays bingo rounds frame by frame through a shared fixture and checks what they leave behind:
 * the sounds played, the analytics reports and the play statistics. Voices, Reports and Recorder
 * are aliases of one fixture, so the suites get separate names but the same setup. A typical round
 * test opens the room, fixes or seeds the balls, starts the round, then advances time and daubs
 * before it reads the recorded values. Where UseFixedRound is used, it comes before StartRound,
 * and the round's statistic is fetched from the controller after the start.
 */
#include "RoundFixture.h"

#include "core/config/SoundConfiguration.h"
#include "engine/Debug.h"
#include "engine/Time.h"
#include "game/SoundsUtility.h"
#include "player/RoundStatistic.h"

namespace round_test {
namespace {

using Voices = RoundTest;
using Reports = RoundTest;
using Recorder = RoundTest;

TEST_F(Voices, BallCallsWithAndWithoutRhymes) {
    auto sounds = std::make_shared<SoundConfiguration>();
    sounds->FirstBingoBallWithText = 10;
    // One chance per game speed, counted from 1: speeds 1 and 2 have an entry, speed 3 is already
    // past the end. Both chances are 1, so the choice of the rhyme does not depend on a random
    // draw.
    sounds->BallWithTextProbability = {1.0f, 1.0f};
    SoundsUtility utility(sounds);
    Step(kFrame);  // the audio manager reads its switches when it starts
    const BallData b7 = BallData::GetBallData(7);
    const BallData n42 = BallData::GetBallData(42);
    // Calls 1 to 9 come before FirstBingoBallWithText, so they stay plain although the chance for
    // speed 1 is 1. Call 10 is the first that may rhyme.
    for (int call = 1; call <= 9; ++call) utility.PlayNumberVoice(b7, call, 1);
    utility.PlayNumberVoice(n42, 10, 2);
    // The call number and the speed would still allow a rhyme here, so the plain n42 that follows
    // is due to the switch alone.
    audio->SetRhymes(false);
    utility.PlayNumberVoice(n42, 11, 2);
    EXPECT_EQ(Played("b7"), 9);
    EXPECT_EQ(Played("n42_text"), 1);
    EXPECT_EQ(Played("n42"), 1);
    // A game speed the table has no chance for calls plainly and is logged once.
    audio->SetRhymes(true);
    // The capture starts just before the two calls outside the table. Speeds 3 and 5 both fall
    // back to the plain voice, which takes n42 from 1 to 3, yet they leave one error between them.
    engine::LogCapture log;
    utility.PlayNumberVoice(n42, 12, 3);
    utility.PlayNumberVoice(n42, 13, 5);
    EXPECT_EQ(Played("n42"), 3);
    EXPECT_EQ(log.Errors().size(), 1u);
    // With voices off nothing is said.
    audio->SetVoice(false);
    // The earlier calls are still in the list; without clearing it the check for silence would
    // fail.
    played.clear();
    utility.PlayNumberVoice(b7, 1, 1);
    EXPECT_TRUE(played.empty());
}

TEST_F(Voices, PlacesBingosLeftAndOtherPlayersBingos) {
    struct Place {
        int place;
        const char* voice;
    };
    // Places 1 to 10 have a voice of their own, while 11 and 0 fall back to the plain Bingo. The
    // strings are sound keys and must match to the letter, including the spelling of
    // NinethPlaceBingo.
    for (Place p : {Place{1, "FirstPlaceBingo"}, Place{2, "SecondPlaceBingo"}, Place{3, "ThirdPlaceBingo"},
                    Place{4, "FourthPlaceBingo"}, Place{5, "FifthPlaceBingo"}, Place{6, "SixthPlaceBingo"},
                    Place{7, "SeventhPlaceBingo"}, Place{8, "EighthPlaceBingo"}, Place{9, "NinethPlaceBingo"},
                    Place{10, "TenthPlaceBingo"}, Place{11, "Bingo"}, Place{0, "Bingo"}})
        EXPECT_EQ(SoundsUtility::BingoPlaceVoice(p.place), p.voice);
    struct Left {
        int left;
        const char* sound;
    };
    // For 1 to 7 bingos left the suffix is 8 minus the count, so 3 left gives _5 and the number
    // rises as the bingos run out. Counts outside that range, here 8 and 0, use the name without a
    // suffix.
    for (Left l : {Left{1, "OthersgettingBingo_7"}, Left{2, "OthersgettingBingo_6"}, Left{3, "OthersgettingBingo_5"},
                   Left{4, "OthersgettingBingo_4"}, Left{5, "OthersgettingBingo_3"}, Left{6, "OthersgettingBingo_2"},
                   Left{7, "OthersgettingBingo_1"}, Left{8, "OthersgettingBingo"}, Left{0, "OthersgettingBingo"}})
        EXPECT_EQ(SoundsUtility::OthersGettingBingoSound(l.left), l.sound);
    // The countdown sounds need no sound configuration, so a null one is enough here.
    SoundsUtility utility(nullptr);
    Step(kFrame);
    // The sound is tied to the exact counts 10 and 5. The neighbours 11, 9 and 4 show that it is
    // not repeated for values above or below them.
    for (int left : {11, 10, 9, 5, 4}) utility.PlayBingosLeftCountSound(left);
    EXPECT_EQ(played, (std::vector<std::string>{"TenBingosLeft", "FiveBingosLeft"}));
}

TEST_F(Reports, TheRoundStartIsReportedWithThePlayersBalances) {
    OpenRoom();
    EXPECT_EQ(analytics->calls.front().what, "LevelStart");
    EXPECT_EQ(analytics->calls.front().game, Room()->Name);
    EXPECT_EQ(analytics->calls.front().number, player->Coins());
    // Read before StartRound, because the start takes the price of three cards; the reported
    // balance_bingos must be the balance after that payment.
    const std::int64_t chipsBefore = player->Bingo();
    StartRound(3, 0);
    const auto* start = analytics->LastEvent("game_start");
    ASSERT_NE(start, nullptr);
    std::vector<std::string> keys;
    for (const auto& [key, value] : start->parameters) keys.push_back(key);
    // Compares the names as an ordered list, so a parameter that is added, dropped or moved fails
    // the test even if its value is right.
    EXPECT_EQ(keys, (std::vector<std::string>{"level_name", "lobby", "cards_count", "daub_hint", "auto_daub",
                                              "spend_bingos", "balance_coins", "balance_boosters", "balance_puzzles",
                                              "balance_bingos", "balance_xp_level", "balance_xp_value",
                                              "balance_xp_level_vip", "balance_xp_value_vip", "game_type"}));
    EXPECT_EQ(std::get<std::string>(*Parameter(start->parameters, "lobby")), "Classic");
    EXPECT_EQ(Number(start->parameters, "cards_count"), 3);
    EXPECT_EQ(Number(start->parameters, "spend_bingos"), 3 * RoomConfig().CardPrice);
    EXPECT_EQ(Number(start->parameters, "balance_bingos"), chipsBefore - 3 * RoomConfig().CardPrice);
    EXPECT_EQ(Number(start->parameters, "daub_hint"), 0);
    EXPECT_EQ(std::get<std::string>(*Parameter(start->parameters, "game_type")), "Standard");
    const auto* round = analytics->Last("StartBingoRound");
    ASSERT_NE(round, nullptr);
    EXPECT_EQ(round->number, player->GameSpeed());
    EXPECT_EQ(round->game, Room()->Name);
    EXPECT_EQ(controller->StartRoundTime(), TimeManager::UnixTime());
}

TEST_F(Reports, TheRoundEndListsEachActiveCardsPlace) {
    OpenRoom();
    UseFixedRound({16, 31, 46, 61, 1, 2, 3, 4, 5});
    StartRound(3, 0);
    // The budget is 4: two bingos of others go first, so the player's places are 1 and 4.
    ASSERT_EQ(controller->CountAllBingo(), 4);
    RunBalls(4);
    Daub(0, 1);
    Daub(1, 2);
    for (std::uint8_t n : {16, 31, 46, 61}) {
        Daub(0, n);
        Daub(1, n);
    }
    RunBalls(5);
    Card(0).OnBingoClick();
    // Places are handed out in the order in which cards reach the top list. The player's first
    // card has taken place 1, the two bots take 2 and 3, and the second card is left with 4, the
    // last of the budget.
    controller->AddCardToTop(Bot());
    controller->AddCardToTop(Bot());
    // Vertical 1 on the second card needs 1..5.
    for (std::uint8_t n : {1, 3, 4, 5}) Daub(1, n);
    RunBalls(9);
    Card(1).OnBingoClick();
    ASSERT_EQ(controller->UserPlacesNumbers(), (std::vector<int>{1, 4}));
    // The budget is gone while the third card plays on: the player declines extra time.
    Run(2.5);
    auto* offer = popups->FindPopup<RoundOverExtraTimePopupController>();
    ASSERT_NE(offer, nullptr);
    offer->Skip();
    ASSERT_TRUE(controller->RoundRewardsGranted());
    const auto* over = analytics->LastEvent("game_over");
    ASSERT_NE(over, nullptr);
    EXPECT_EQ(Number(over->parameters, "place_0"), 1);
    EXPECT_EQ(Number(over->parameters, "place_1"), 4);
    // The third card never got a bingo and is still listed, with 0 as its place.
    EXPECT_EQ(Number(over->parameters, "place_2"), 0);
    EXPECT_EQ(Number(over->parameters, "spend_boosters_sum"), 0);
    EXPECT_EQ(Number(over->parameters, "balance_coins"), player->Coins());
    const auto* end = analytics->Last("EndBingoRound");
    ASSERT_NE(end, nullptr);
    EXPECT_TRUE(end->success);
    // In this report first holds what the round cost and second what it brought in, so the card
    // price and the reward are checked on different sides.
    EXPECT_EQ(Amount(end->first, "bingo_chips"), 3 * RoomConfig().CardPrice);
    EXPECT_EQ(Amount(end->second, "coins"), controller->RoundReward().GetCoins());
    EXPECT_EQ(Amount(end->second, "bingo_chips"), controller->RoundReward().GetBingos());
}

TEST_F(Reports, ALevelUpOnTheVIPTrackReportsTheBalanceAndOnTheClassicTrackTheLevel) {
    for (XPMode track : {XPMode::Classic, XPMode::VIP}) {
        SCOPED_TRACE(static_cast<int>(track));
        player->ExperienceMode = track;
        OpenRoom();
        UseFixedRound({16, 31, 46, 61, 1});
        StartRound(1, 0);
        // Enough experience to force a level-up on either track, whatever the played balls add to
        // it.
        controller->RoundReward().AddXPFromBingo(100000);
        PlayAlong();
        RunToRewards();
        ASSERT_GT(controller->RoundReward().Rewards.NewLevel, 0);
        // The level-up report follows the round's other reports, so it is the last call. It
        // carries the balances on both tracks, but the level is checked on the classic one alone.
        const auto& last = analytics->calls.back();
        EXPECT_EQ(last.what, track == XPMode::Classic ? "LevelUp" : "CurrentBalance");
        if (track == XPMode::Classic) {
            EXPECT_EQ(last.number, player->Level());
        }
        EXPECT_EQ(Amount(last.first, "coins"), player->Coins());
        EXPECT_EQ(Amount(last.first, "bingo_chips"), player->Bingo());
        EXPECT_EQ(Amount(last.first, "power_ups"), player->PowerupsCount());
        // Both passes share one fixture. The old controller is destroyed, a frame passes and the
        // open popups are hidden, so that the VIP pass does not start on top of the classic round.
        engine::Destroy(&controller->gameObject());
        Step(kFrame);
        for (auto* popup : popups->Popups()) popups->HidePopup(popup, false);
    }
}

TEST_F(Recorder, MarksAreTimedFromTheirCallsPerCard) {
    OpenRoom();
    UseFixedRound({16, 2, 3});
    StartRound(3, 0);
    RoundStatistic* stats = controller->CurrentRoundStatistic();
    ASSERT_NE(stats, nullptr);
    EXPECT_EQ(stats->CardsCount, 3);
    RunBalls(1);
    // The same number marked on three cards in turn fills the buckets 0, 1 and 2.
    for (int card = 0; card < 3; ++card) {
        Run(0.5);
        Daub(card, 16);
    }
    EXPECT_EQ(stats->MarkNumberDelays[0].Count, 1u);
    EXPECT_EQ(stats->MarkNumberDelays[1].Count, 1u);
    EXPECT_EQ(stats->MarkNumberDelays[2].Count, 1u);
    EXPECT_NEAR(stats->MarkNumberDelays[2].Value(), 1.5, 1e-3);
    // A wrong mark taken back 1.5 s later.
    Daub(0, 5);
    Run(1.5);
    Daub(0, 5);
    EXPECT_EQ(stats->FixUncalledNumberDelay.Count, 1u);
    EXPECT_NEAR(stats->FixUncalledNumberDelay.Value(), 1.5, 1e-3);
    // Taking back a mark that was never wrong counts 0.
    controller->NumberWasUnmarked.Invoke(0, 17);
    EXPECT_EQ(stats->FixUncalledNumberDelay.Count, 2u);
    EXPECT_NEAR(stats->FixUncalledNumberDelay.Value(), 0.75, 1e-3);
    // A number the card does not hold fails alone, with its error text.
    engine::LogCapture log;
    controller->CalledNumberWasMarked.Invoke(0, 75);
    ASSERT_EQ(log.Errors().size(), 1u);
    // rfind with position 0 is a test for the prefix; the rest of the message is left open.
    EXPECT_EQ(log.Errors()[0].rfind("[UNGROUPED] Error Game_CalledNumberWasMarked ", 0), 0u);
}

TEST_F(Recorder, ABlockedCardMissesItsCallsAndABadCallMakesItsWrongMarksPermanent) {
    OpenRoom();
    UseFixedRound({16, 2});
    StartRound(1, 0);
    RoundStatistic* stats = controller->CurrentRoundStatistic();
    Daub(0, 2);  // before its call
    // The card has no finished pattern, so this click is a bad call. It locks the card and turns
    // the state of the early mark on 2 into Permanently.
    Card(0).OnBingoClick();
    EXPECT_EQ(stats->badCallCount, 1);
    EXPECT_EQ(stats->cards[0].InfoByNumber[2].UncalledMarkErrorState, RoundStatistic::UncalledMarkError::Permanently);
    RunBalls(1);
    // Ball 16 was called while the card was locked, so its call time keeps the unset value -1. The
    // later mark on 16 then has no start to measure from and adds no delay.
    EXPECT_EQ(stats->cards[0].InfoByNumber[16].CalledTime, -1);
    // Waits for the lock to end, with a limit of 300 frames so that a card that stays locked
    // cannot hang the test.
    for (int i = 0; i < 300 && Card(0).IsLocked(); ++i) Step(kFrame);
    Daub(0, 16);
    EXPECT_EQ(stats->MarkNumberDelays[0].Count, 0u);
    // Taking the wrong mark back no longer clears its state.
    Daub(0, 2);
    EXPECT_EQ(stats->cards[0].InfoByNumber[2].UncalledMarkErrorState, RoundStatistic::UncalledMarkError::Permanently);
    EXPECT_EQ(stats->GetCombinationError().Value(), 1.0);
}

TEST_F(Recorder, APowerUpUsedBeforeAnyWasReadyIsTimedFromTheRoundsStart) {
    // This offset makes a wrong starting point visible: measured from the application's start, the
    // first delay would be above 30 seconds instead of 3.
    Run(30);  // the application has run a while before the room opened
    OpenRoom();
    StartRound(1, 0);
    RoundStatistic* stats = controller->CurrentRoundStatistic();
    Run(3);
    controller->PowerUpWasUsed.Invoke(PowerUpType::DoubleXp);
    ASSERT_EQ(stats->BoosterActivationDelay.Count, 1u);
    EXPECT_NEAR(stats->BoosterActivationDelay.Value(), 3, 0.2);
    // From here the delay runs from the ready event. The second sample is 2 seconds, so the
    // average becomes (3 + 2) / 2 = 2.5.
    controller->PowerUpIsReady.Invoke();
    Run(2);
    controller->PowerUpWasUsed.Invoke(PowerUpType::DoubleXp);
    EXPECT_NEAR(stats->BoosterActivationDelay.Value(), 2.5, 0.2);
}

TEST_F(Recorder, ClaimDelaysAndMissedBingosFoldIntoThePlayStatistics) {
    OpenRoom();
    UseFixedRound({16, 31, 46, 61, 1});
    StartRound(2, 0);
    // Both cards are daubed from the call event itself, so they complete on the same fifth ball
    // and BingoIsReady is raised twice.
    called = controller->NumberWasCalled.Add([this](std::uint8_t n) {
        Daub(0, n);
        Daub(1, n);
    });
    std::vector<float> readyAt;
    ready = controller->BingoIsReady.Add([&](std::uint8_t) { readyAt.push_back(static_cast<float>(engine::Time::time())); });
    RunBalls(5);
    ASSERT_EQ(readyAt.size(), 2u);
    Run(2);
    Card(0).OnBingoClick();
    RoundStatistic* stats = controller->CurrentRoundStatistic();
    EXPECT_NEAR(stats->ClaimBingoDelay.Value(), 2, 0.2);
    // Two bingos were ready and one was claimed. The unclaimed card counts as 1 and the claimed
    // card as 0, which gives two samples with an average of 0.5.
    EXPECT_EQ(stats->GetMissedBingoRate().Count, 2u);
    EXPECT_NEAR(stats->GetMissedBingoRate().Value(), 0.5, 1e-6);
    // Finishing folds the round's samples into the player's statistic and leaves the controller
    // without a current one, so the checks below read the folded values and no longer use stats.
    controller->FinishRound(true);
    const PlayerStatistic& folded = player->Statistic();
    EXPECT_EQ(folded.RoundsPlayed, 1);
    EXPECT_EQ(folded.MissedBingoRateStandardPatterns.Count, 2u);
    EXPECT_NEAR(folded.ClaimBingoDelayStandardPatterns.Value(), 2, 0.2);
    EXPECT_EQ(controller->CurrentRoundStatistic(), nullptr);
}

// One whole round against bots, from the room's opening to its rewards: the player's balances, the
// play statistics and the reports at the end.
TEST_F(Reports, ASeededRoundFromTheSetupToTheRewards) {
    // The seed is set before the room opens, since the draws from the opening onwards must match
    // in the replay below. The balances are read before the cards are paid for.
    MathUtility::SetSeed(2024);
    const std::int64_t chips = player->Bingo();
    const std::int64_t coins = player->Coins();
    const std::int64_t xp = player->Xp();
    OpenRoom();
    LetsPlayPopupController* setup = LetsPlay();
    ASSERT_NE(setup, nullptr);
    // Copied before SelectCards moves on from the setup, and compared later with the number of
    // bots that really joined.
    const int opponents = setup->UsersCount;
    EXPECT_GE(opponents, RoomConfig().BotsCountMin);
    EXPECT_LE(opponents, RoomConfig().BotsCountMax);
    setup->SelectCards(2);
    EXPECT_EQ(player->Bingo(), chips - 2 * RoomConfig().CardPrice);
    for (int i = 0; i < 400 && !controller->InPlay; ++i) Step(kFrame);
    ASSERT_TRUE(controller->InPlay);
    EXPECT_EQ(controller->botsData.size(), static_cast<std::size_t>(opponents));
    PlayAlong();
    RunToRewards();
    ASSERT_TRUE(controller->RoundRewardsGranted());
    const RoundRewards& rewards = controller->RoundReward();
    EXPECT_EQ(player->Coins(), coins + rewards.GetCoins());
    EXPECT_EQ(player->Bingo(), chips - 2 * RoomConfig().CardPrice + rewards.GetBingos());
    // A level-up uses up experience, so the plain sum holds just for a round that gained no level.
    if (rewards.Rewards.NewLevel == 0) {
        EXPECT_EQ(player->Xp(), xp + rewards.GetXp());
    }
    EXPECT_GT(rewards.Rewards.CellDaubXP, 0);
    const PlayerStatistic& statistic = player->Statistic();
    EXPECT_EQ(statistic.RoundsPlayed, 1);
    EXPECT_EQ(statistic.CardsPlayed, 2);
    EXPECT_EQ(statistic.Bingo(), static_cast<int>(controller->UserPlacesNumbers().size()));
    EXPECT_EQ(statistic.CardsPerRound.Count, 1u);
    EXPECT_EQ(statistic.NumbersMissedRate.Count > 0, true);
    EXPECT_EQ(backend.statistics, 1);
    std::vector<std::string> order;
    for (const auto& call : analytics->calls) order.push_back(call.what);
    // Opening the room, starting and ending the round give the first three calls in this order.
    // Reports such as a level-up may follow, so the length of the list is not fixed.
    EXPECT_EQ(order.front(), "LevelStart");
    EXPECT_EQ(order[1], "StartBingoRound");
    EXPECT_EQ(order[2], "EndBingoRound");
    EXPECT_EQ(analytic->Count("game_start"), 1);
    EXPECT_EQ(analytic->Count("game_over"), 1);
    EXPECT_NE(std::find(analytics->unique.begin(), analytics->unique.end(), "rounds_played_1"), analytics->unique.end());
    // The rewards popup shows the round's entries and its winners; collecting opens the next setup.
    Run(2.5);
    auto* popup = popups->FindPopup<RoundRewardsPopupController>();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->RewardsTypesData().size(), rewards.WinPopupRewards.size());
    EXPECT_EQ(popup->TopUsers().size(), controller->TopUsersList().size());
    popup->Collect();
    Step(kFrame);
    EXPECT_NE(LetsPlay(), nullptr);
    EXPECT_EQ(GameControllerBase::rounds, 1);

    // The same seed and the same taps play the same round.
    const int balls = controller->CalledBallsCount();
    const auto places = controller->UserPlacesNumbers();
    // The bots' error rate follows the player's level: back to the level the first round began at.
    player->Experience().SetLevel(1);
    player->Experience().SetValue(xp);
    engine::Destroy(&controller->gameObject());
    Step(kFrame);
    for (auto* open : popups->Popups()) popups->HidePopup(open, false);
    // Seeded again at the same point as in the first run, just before OpenRoom. A draw made
    // between the seed and the opening would shift the whole replay.
    MathUtility::SetSeed(2024);
    OpenRoom();
    LetsPlay()->SelectCards(2);
    for (int i = 0; i < 400 && !controller->InPlay; ++i) Step(kFrame);
    PlayAlong();
    RunToRewards();
    EXPECT_EQ(controller->CalledBallsCount(), balls);
    EXPECT_EQ(controller->UserPlacesNumbers(), places);
}

}  // namespace
}  // namespace round_test
