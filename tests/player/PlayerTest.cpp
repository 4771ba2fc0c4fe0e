/*
 * Runs a real player profile against a preference store, a device clock and recorded analytics,
 * and checks what one action leaves in all of them. A change goes into the live record, is
 * committed to the store with the data version and activity time, is then raised to the change
 * handlers, and may be reported to analytics, so many tests compare two or more of these stages.
 * Tests usually start the player first and attach the log afterwards, to keep the saves of the
 * start out of the counts. The later tests restart on the same store, or fill it with broken or
 * older keys before the start, to check how a profile is loaded. Expected numbers build on the
 * configured start of 10000 coins, 100 bingo chips and 5 keys.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "core/Persistence.h"
#include "core/config/Price.h"
#include "engine/Debug.h"
#include "player/PlayerFixture.h"
#include "player/RoundStatistic.h"

namespace player_test {
namespace {

using Field = PlayerField;

// Appends the two fields that accompany a change, in the order in which the player raises them.
// The results are compared as vectors, so the fields passed in must also be in raise order. The
// argument is taken by value, so the caller's list stays untouched.
std::vector<Field> WithBookkeeping(std::vector<Field> fields) {
    fields.push_back(Field::DataVersion);
    fields.push_back(Field::LastActivityDate);
    return fields;
}

// Counts the commits of the preference store, so a test sees that one save is one transaction.
class CountingPersistence : public PreferenceStorePersistance {
public:
    // Counts from the moment the object is installed, which includes the saves of the player's
    // start. A test sets it back to 0 before the part it measures.
    int saves = 0;
    void Save() override {
        // Counted before the real save runs, so a save that throws would be counted too.
        ++saves;
        PreferenceStorePersistance::Save();
    }
};

class PlayerTest : public PlayerFixture {};

TEST_F(PlayerTest, FirstRunCreatesTheProfileFromThePlayerConfiguration) {
    // The log is attached between construction and Initialize, so a change raised while the
    // profile is created would be caught here.
    ChangeLog log(CreatePlayer());
    Player& player = *Player::Instance();
    player.Initialize(*config, true);

    EXPECT_TRUE(player.IsInitialized());
    EXPECT_EQ(player.Coins(), 10000);
    EXPECT_EQ(player.Bingo(), 100);
    EXPECT_EQ(player.Keys(), 5);
    EXPECT_EQ(player.ExtraTimes(), 0);
    EXPECT_EQ(player.DailyPrizes().Spins, 1);
    EXPECT_EQ(player.GetPowerupsCount(PowerUpType::WildCell), 3);
    EXPECT_EQ(player.Powerups().size(), 7u);
    EXPECT_EQ(player.GamesData().GamesCount(), 4);
    EXPECT_EQ(player.GamesData().GamesCountVIP(), 1);
    EXPECT_EQ(player.GameSpeed(), 3);
    EXPECT_EQ(player.Statistic().LaunchNumber(), 1);
    EXPECT_EQ(*player.Statistic().LaunchDay(), "07/03/2024 14:05:09");
    EXPECT_TRUE(player.Statistic().WasCreatedFromRemoteConfig());
    // The gift time of a new profile is the current clock value in Unix seconds, not a moment in
    // the future.
    EXPECT_EQ(player.DailyPrizes().GiftNextTime, Start().ToUnixSeconds());
    EXPECT_EQ(player.PersonalData().CurrentName(), player.PersonalData().GuestName());
    // rfind limited to position 0 is a prefix test: it gives 0 when the name begins with the text
    // and npos otherwise, even if the text occurs further on.
    EXPECT_EQ(player.PersonalData().CurrentName()->rfind("Guest_", 0), 0u);
    EXPECT_FALSE(player.PersonalData().CurrentAvatar()->empty());

    // The creation itself raises nothing and leaves the version at 0; everything is committed.
    EXPECT_TRUE(log.raises.empty());
    EXPECT_EQ(player.DataVersion(), 0u);
    EXPECT_EQ(Store().PendingChanges(), 0u);
    // The fallback of -1 differs from the expected values, so a key that was never written fails
    // the check. The same holds for the other integer reads below.
    EXPECT_EQ(Store().GetInt("init_user", -1), 1);
    // The balances are stored as decimal strings, while power-up counts and the game speed are
    // stored as integers. Reading a key with the other getter would not test the stored form.
    EXPECT_EQ(Store().GetString("moneyCount"), "10000");
    EXPECT_EQ(Store().GetString("bingosCount"), "100");
    EXPECT_EQ(Store().GetString("unlockKeysCount"), "5");
    EXPECT_EQ(Store().GetString("timesCount"), "0");
    EXPECT_EQ(Store().GetInt("powerUpCountWildCell", -1), 3);
    EXPECT_EQ(Store().GetInt("powerUpCountDoubleMoney", -1),
              player.GetPowerupsCount(PowerUpType::DoubleMoney));
    EXPECT_EQ(Store().GetInt("GameSpeed", -1), 3);
    EXPECT_EQ(Store().GetString("DataVersion"), "0");
    EXPECT_EQ(Store().GetString("FileVersion"), "0");
    EXPECT_EQ(Store().GetInt("ConnectedToFacebook", -1), 0);
    EXPECT_EQ(Store().GetString("LastActivityDate"), "07/03/2024 14:05:09");
    EXPECT_EQ(Store().GetString("Experience"), R"({"Level":1,"Value":0,"LevelVIP":1,"ValueVIP":0})");
    EXPECT_EQ(Store().GetString("GamesData"), R"({"GamesCount":4,"GamesCountVIP":1})");
    EXPECT_TRUE(Store().HasKey("Statistic"));
    EXPECT_TRUE(Store().HasKey("PersonalData"));
    EXPECT_TRUE(Store().HasKey("Purchases"));
    EXPECT_TRUE(Store().HasKey("DailyPrizes"));
    EXPECT_TRUE(Store().HasKey("FacebookName"));
    EXPECT_EQ(analytic->Count("app_open"), 1);
}

TEST_F(PlayerTest, CoinsAddedBeforeTheProfileExistsAreCreditedOnce) {
    Player& player = CreatePlayer();
    // Coins given before Initialize are held back and credited once the profile exists: 10000 from
    // the configuration plus 250 gives 10250. Bingo chips get no such treatment and stay at 100.
    player.AddCoins(250, std::string("push"), false);
    player.AddBingos(30, std::string("push"), false);  // dropped: no profile yet
    ChangeLog log(player);
    player.Initialize(*config, false);

    EXPECT_EQ(player.Coins(), 10250);
    EXPECT_EQ(player.Bingo(), 100);
    ASSERT_EQ(log.raises.size(), 1u);
    EXPECT_EQ(log.raises[0].fields, WithBookkeeping({Field::Coins}));
    ASSERT_EQ(acquisitions().size(), 1u);
    // The credit is reported under the context of the start; the source "push" from the early call
    // does not survive. The reported balance already contains the 250.
    EXPECT_EQ(acquisitions()[0].transactionContext, "initialization");
    EXPECT_EQ(acquisitions()[0].amount, 250);
    EXPECT_EQ(acquisitions()[0].balance, 10250);
    // Creating the profile leaves the version at 0, so this 1 comes from the single save that
    // credits the waiting coins.
    EXPECT_EQ(player.DataVersion(), 1u);
}

TEST_F(PlayerTest, EveryChangeIsOneCommittedSaveAndOneEvent) {
    auto counting = std::make_unique<CountingPersistence>();
    // The manager takes ownership on the next line, so this raw pointer is the test's only way to
    // the counter. It must not be used once another persistence is installed.
    CountingPersistence* persistence = counting.get();
    // Installed before the player starts, so that the commits of this player go through the
    // counter.
    PersistenceManager::SetPersistence(std::move(counting));
    Player& player = StartPlayer();
    ChangeLog log(player);
    persistence->saves = 0;
    // Moves the clock from 14:05:09 to 14:05:39, so the activity time checked below can only come
    // from the new save and not from the start.
    Step(30);

    player.AddBingos(5, std::string("round_reward"), false);
    EXPECT_EQ(persistence->saves, 1);
    EXPECT_EQ(Store().PendingChanges(), 0u);
    EXPECT_EQ(Store().GetString("bingosCount"), "105");
    EXPECT_EQ(Store().GetString("DataVersion"), "1");
    EXPECT_EQ(Store().GetString("LastActivityDate"), "07/03/2024 14:05:39");
    ASSERT_EQ(log.raises.size(), 1u);
    EXPECT_EQ(log.raises[0].fields, WithBookkeeping({Field::BingoChips}));
    EXPECT_FALSE(log.raises[0].external);
    ASSERT_EQ(acquisitions().size(), 1u);
    EXPECT_EQ(acquisitions()[0].itemId, "bingo_chips");
    EXPECT_EQ(acquisitions()[0].balance, 105);

    // Two fields in one save raise the version once; no source sends no report.
    player.BingoBought(10, false);
    EXPECT_EQ(persistence->saves, 2);
    EXPECT_EQ(player.DataVersion(), 2u);
    EXPECT_EQ(log.raises.back().fields, WithBookkeeping({Field::BingoChips, Field::Statistic}));
    EXPECT_EQ(player.Statistic().BoughtBingosForCoinsInCurrentRound, 10);
    player.AddCoins(1, std::nullopt, false);
    // Still two reports, from AddBingos and BingoBought. The added coin carries no source and
    // changes the balance silently.
    EXPECT_EQ(acquisitions().size(), 2u);

    // A written version is stored as given.
    player.SetDataVersion(40);
    // The save that carries the written version does not add its own step, which would have given
    // 41.
    EXPECT_EQ(player.DataVersion(), 40u);
    EXPECT_EQ(Store().GetString("DataVersion"), "40");

    // A record's own change saves its field.
    player.Experience().SetValue(50);
    EXPECT_EQ(log.raises.back().fields, WithBookkeeping({Field::Experience}));
    EXPECT_EQ(Store().GetString("Experience"), R"({"Level":1,"Value":50,"LevelVIP":1,"ValueVIP":0})");
    // Takes the counting object out of the manager, so that it does not stay installed for the
    // tests that follow. The local pointer is not used after this.
    PersistenceManager::SetPersistence(nullptr);
}

TEST_F(PlayerTest, BalancesAndPrices) {
    Player& player = StartPlayer();
    // Setting a balance clamps at zero, whereas paying further down does not: 0 coins minus a
    // price of 10 gives -10.
    player.SetCoins(-5);
    EXPECT_EQ(player.Coins(), 0);
    EXPECT_EQ(Store().GetString("moneyCount"), "0");

    // Paying does not test the balance; the caller checks first.
    EXPECT_FALSE(player.CheckUserEntitiesCount(Price(EntityType::money, 10)));
    // A balance equal to the price is enough: 100 chips cover a price of 100. Experience is no
    // currency, so the check below refuses it even at a price of 0.
    EXPECT_TRUE(player.CheckUserEntitiesCount(Price(EntityType::bingo, 100)));
    EXPECT_FALSE(player.CheckUserEntitiesCount(Price(EntityType::xp, 0)));
    player.ConfirmPrice(Price(EntityType::money, 10), std::string("frame"), 1, "p-1");
    EXPECT_EQ(player.Coins(), -10);
    // The 4 does not multiply the price: 100 chips minus 40 leaves 60. Without a source the
    // payment is not reported, so the list of paid items still holds just the coin payment.
    player.ConfirmPrice(Price(EntityType::bingo, 40), std::nullopt, 4, "p-2");
    EXPECT_EQ(player.Bingo(), 60);
    ASSERT_EQ(paid().size(), 1u);
    EXPECT_EQ(paid()[0].currency, "coins");
    EXPECT_EQ(paid()[0].price, 10);

    // The true flag marks a purchase with real money. It selects the statistic for money instead
    // of the one for coins, the context "shop_rm" and the flag in the report.
    player.CoinsBought(500, true);
    EXPECT_EQ(player.Statistic().BoughtCoinsForMoneyInCurrentRound, 500);
    EXPECT_EQ(acquisitions().back().transactionContext, "shop_rm");
    EXPECT_TRUE(acquisitions().back().realMoney);

    // Written straight into the record. With VIP membership the call returns the largest 64-bit
    // value in place of the stored number of extra times, so callers must not add to the result.
    player.Purchases().InVIPClub = true;
    EXPECT_EQ(player.ExtraTimesOrVIPInfinity(), std::numeric_limits<std::int64_t>::max());
}

TEST_F(PlayerTest, UnlockingARoomWithKeys) {
    Player& player = StartPlayer();
    ChangeLog log(player);
    // Five keys do not cover a price of six. The refusal comes before anything is touched, so
    // there is no save, no event to the handlers and no analytics event.
    EXPECT_FALSE(player.UnlockGame("SnowPeak", 6));
    EXPECT_TRUE(log.raises.empty());
    EXPECT_EQ(analytic->Count("room_unlock_with_keys"), 0);

    EXPECT_TRUE(player.UnlockGame("SnowPeak", 3));
    EXPECT_EQ(player.Keys(), 2);
    EXPECT_TRUE(player.Purchases().HasUnlockedGame("SnowPeak"));
    ASSERT_EQ(log.raises.size(), 1u);
    // The unlocked room and the paid keys go into one save, so the store cannot hold one without
    // the other.
    EXPECT_EQ(log.raises[0].fields, WithBookkeeping({Field::Purchases, Field::Keys}));
    ASSERT_EQ(analytic->Count("room_unlock_with_keys"), 1);
    const auto& parameters = analytic->events.back().parameters;
    ASSERT_EQ(parameters.size(), 3u);
    // The parameters are checked by position: room, price, then the keys left after paying, 5 - 3
    // = 2. Reordering them in the player would break this test even if the names stayed right.
    EXPECT_EQ(std::get<std::string>(parameters[0].second), "SnowPeak");
    EXPECT_EQ(std::get<std::int64_t>(parameters[1].second), 3);
    EXPECT_EQ(std::get<std::int64_t>(parameters[2].second), 2);
}

TEST_F(PlayerTest, PublicAccountSavesOnceMoreAfterTheRecordsOwnSave) {
    Player& player = StartPlayer();
    ChangeLog log(player);
    // The first call changes the value, so the record saves itself and the player saves again:
    // version 0 becomes 2. The second call repeats the value, the record stays quiet and just the
    // player's save remains: 2 becomes 3.
    player.SetIsPublicAccount(false);
    EXPECT_EQ(player.DataVersion(), 2u);
    EXPECT_EQ(log.raises.size(), 2u);
    player.SetIsPublicAccount(false);
    EXPECT_EQ(player.DataVersion(), 3u);
    EXPECT_EQ(log.raises.size(), 3u);
}

TEST_F(PlayerTest, AFailingChangeHandlerStopsNoOtherHandler) {
    Player& player = StartPlayer();
    engine::LogCapture capture;
    int before = 0;
    int after = 0;
    auto first = player.EntitiesChanged.Add([&](const std::vector<Field>&, bool) { ++before; });
    // Added between two counting handlers, so the test covers handlers on both sides of the one
    // that throws.
    auto failing =
        player.EntitiesChanged.Add([](const std::vector<Field>&, bool) { throw std::runtime_error("boom"); });
    auto last = player.EntitiesChanged.Add([&](const std::vector<Field>&, bool) { ++after; });

    player.AddKeys(1, std::string("gift"), false);

    EXPECT_EQ(before, 1);
    EXPECT_EQ(after, 1);
    // The exception does not leave AddKeys. It ends as one log line with the exception's text and
    // as one analytics error.
    EXPECT_TRUE(capture.ContainsError("[UNGROUPED] Error in Player_EntitiesChanged Event Handler boom"));
    ASSERT_EQ(analytic->errors.size(), 1u);
    EXPECT_EQ(analytic->errors[0], "player_error_notify_changes");
    // The failure never undoes the save.
    EXPECT_EQ(Store().GetString("unlockKeysCount"), "6");
}

TEST_F(PlayerTest, AFailedSaveReachesTheCallerAndRaisesNoChange) {
    Player& player = StartPlayer();
    int raised = 0;
    auto counting = player.EntitiesChanged.Add([&](const std::vector<Field>&, bool) { ++raised; });
    const std::string before = Store().GetString("unlockKeysCount");

    engine::LogCapture capture;
    // Only the next save fails, so the second AddKeys further down can commit normally.
    Store().FailNextSavesForTests(1);
    EXPECT_THROW(player.AddKeys(1, std::string("gift"), false), PersistenceException);
    // Nothing reached the disk and nobody was told (the backend would sync an unsaved change).
    EXPECT_EQ(raised, 0);
    EXPECT_GT(Store().PendingChanges(), 0u);
    EXPECT_TRUE(capture.ContainsError("the changes stay pending"));
    // A second store opened on the same file reads what is on disk. Asking the live store would
    // show the pending value instead.
    EXPECT_EQ(engine::PreferenceStore(Store().File()).GetString("unlockKeysCount"), before);

    // The next save writes the pending change along with its own.
    player.AddKeys(1, std::string("gift"), false);
    EXPECT_EQ(raised, 1);
    EXPECT_EQ(Store().PendingChanges(), 0u);
    // The failed call had already changed the balance in memory. With 5 keys before, the two calls
    // together put 7 on disk, not 6.
    EXPECT_EQ(engine::PreferenceStore(Store().File()).GetString("unlockKeysCount"),
              std::to_string(std::stoll(before) + 2));
}

TEST_F(PlayerTest, ServerDataIsAppliedAsOneExternalChange) {
    Player& player = StartPlayer();
    // Server data is built from a snapshot of the live profile, so the fields not set below carry
    // the player's own values.
    auto server = player.ToData();
    server->SetCoins(777);
    server->SetDataVersion(90);
    server->SetPowerupsCount(PowerUpType::ChestCell, 12);
    server->MutablePuzzles()["CandyTown"] = 5;
    server->Experience().SetLevel(9);
    server->PersonalData().SetName("Server", true);
    server->SetLastActivityDateUtc(engine::DateTime(2024, 7, 1, 8, 0, 0, engine::DateTimeKind::Utc));
    // Must come after the snapshot is taken. That way the live profile has a room that the server
    // data lacks, and the merge of puzzles can be told apart from a replacement.
    player.AddPartPuzzle(2, "SeaBreeze");

    // Handlers that change the profile again would add their own saves; these only listen.
    ChangeLog log(player);
    player.SetValues(*server);

    ASSERT_EQ(log.raises.size(), 1u);
    EXPECT_TRUE(log.raises[0].external);
    // Applying server data raises the whole set of fields in one event, whether or not a value
    // differs. A new profile field that is synced changes this number.
    EXPECT_EQ(log.raises[0].fields.size(), 20u);
    EXPECT_EQ(player.Coins(), 777);
    // The server's version is taken over as it is, not raised to 91 by the save. The activity time
    // likewise comes from the server and not from the device clock.
    EXPECT_EQ(player.DataVersion(), 90u);
    EXPECT_EQ(player.Experience().Level(), 9);
    EXPECT_EQ(player.GetPowerupsCount(PowerUpType::ChestCell), 12);
    EXPECT_EQ(player.GetPuzzlesValue("CandyTown"), 5);
    EXPECT_EQ(player.GetPuzzlesValue("SeaBreeze"), 2);  // a room the server does not know keeps its mask
    EXPECT_EQ(*player.PersonalData().CurrentName(), "Server");
    EXPECT_EQ(Store().GetString("DataVersion"), "90");
    // Stored times put the month first: the first of July becomes 07/01.
    EXPECT_EQ(Store().GetString("LastActivityDate"), "07/01/2024 08:00:00");
    EXPECT_EQ(Store().GetString("moneyCount"), "777");
}

TEST_F(PlayerTest, TheSnapshotSharesNothingWithTheLiveProfile) {
    Player& player = StartPlayer();
    player.PersonalData().AddDevice("device-1");
    player.Purchases().AddFrame("gold.png", "reward", false, false);
    // The event has one step that asks for 3, so this call brings its progress to 1 without
    // completing it. The snapshot later writes 9 into its own list.
    player.Statistic().AddGameEventProgress(GameEvent{"stars", "CandyTown", {GameEventStep{{3}, {}}}}, 0);
    player.AddPartPuzzle(1, "CandyTown");
    DailyTasksData tasks;
    tasks.DailyTasksSequence.DayIndex = 1;
    player.SetDailyTasks(tasks);
    player.DailyPrizes().UpdateSendGifts({"friend"}, 100, GiftMode::Bingos);

    auto snapshot = player.ToData();
    // The backend decodes the server's data onto the snapshot.
    snapshot->PersonalData().AddDevice("device-2");
    snapshot->Purchases().Frames.push_back("silver.png");
    (*snapshot->Statistic().EventsProgress)["stars"].Progress[0] = 9;
    snapshot->MutablePuzzles()["CandyTown"] = 4095;
    // The same local object is changed after it was given to the player. The live day index
    // staying at 1 shows that the player keeps its own copy as well.
    tasks.DailyTasksSequence.DayIndex = 2;
    snapshot->SetDailyTasks(tasks);
    snapshot->DailyPrizes().UpdateSendGifts({"other"}, 200, GiftMode::Bingos);
    // The offer state is reached through a pointer, so copying just the pointer would let this
    // write show up in the live profile.
    snapshot->Statistic().SmartOfferState()->StateId = "server";

    EXPECT_EQ(player.PersonalData().Devices(), std::vector<std::string>{"device-1"});
    EXPECT_EQ(player.Purchases().Frames, std::vector<std::string>{"gold.png"});
    EXPECT_EQ((*player.Statistic().EventsProgress)["stars"].Progress[0], 1);
    EXPECT_EQ(player.GetPuzzlesValue("CandyTown"), 1);
    EXPECT_EQ(player.DailyTasks()->DailyTasksSequence.DayIndex, 1);
    EXPECT_EQ(player.DailyPrizes().SentBingosGifts().size(), 1u);
    // A live state with no id at all also passes; the check asks only that the snapshot's value
    // did not leak.
    EXPECT_NE(player.Statistic().SmartOfferState()->StateId, std::optional<std::string>("server"));
}

TEST_F(PlayerTest, PowerUps) {
    Player& player = StartPlayer();
    const std::int32_t total = player.PowerupsCount();
    // An undefined type is accepted, and the four power-ups still count towards the total. They
    // are reported under the type name "Undefined".
    player.AddPowerups(4, PowerUpType::Undefined, std::string("chest"), false);
    EXPECT_EQ(player.PowerupsCount(), total + 4);
    ASSERT_EQ(acquisitions().size(), 1u);
    EXPECT_EQ(acquisitions()[0].itemId, "power_ups");
    // Here the reported balance equals the total before the add, unlike the reports for coins and
    // chips, whose balance includes the new amount.
    EXPECT_EQ(acquisitions()[0].balance, total);
    EXPECT_EQ(acquisitions()[0].itemType, std::optional<std::string>("Undefined"));

    player.PowerUpBought(2, PowerUpType::DoubleXp, true);
    EXPECT_EQ(player.Statistic().BoughtBoostersForMoneyInCurrentRound, 2);
    EXPECT_EQ(acquisitions().back().transactionContext, "shop_rm");
    EXPECT_EQ(acquisitions().back().itemType, std::optional<std::string>("DoubleXp"));

    player.SetPowerupsCount(PowerUpType::MoneyCell, 0);
    // Removal does not stop at zero: the count goes from 0 to -1 and is stored that way. The
    // caller has to know that a power-up is there.
    player.RemoveUsedPowerUp(PowerUpType::MoneyCell);
    EXPECT_EQ(player.GetPowerupsCount(PowerUpType::MoneyCell), -1);
    EXPECT_EQ(Store().GetInt("powerUpCountMoneyCell", 0), -1);
}

TEST_F(PlayerTest, PuzzlesAndPatterns) {
    Player& player = StartPlayer();
    player.SetPuzzlesForGame("CandyTown", 12);
    // Puzzles are kept as one bit per part, so twelve parts give 2^12 - 1 = 4095. With no part
    // missing, the random pick returns -1.
    EXPECT_EQ(player.GetPuzzlesValue("CandyTown"), 4095);
    EXPECT_EQ(player.GetRandomMissingPuzzlePart("CandyTown", 0), -1);
    EXPECT_TRUE(player.HasCompletePuzzle("CandyTown", 0));

    player.AddPartPuzzle(1, "SeaBreeze");
    // The second argument is a mask of parts joined to the owned ones. The room holds part 1: 4093
    // | 1 is still 4093 and lacks the bit of value 2, while 4094 | 1 is the full 4095.
    EXPECT_FALSE(player.HasCompletePuzzle("SeaBreeze", 4094 - 1));
    EXPECT_TRUE(player.HasCompletePuzzle("SeaBreeze", 4094));
    // The pick is random, so it is repeated to make a wrong one likely to show. It must skip the
    // owned part 1 and also part 2, which is passed as taken, and return exactly one bit.
    for (int i = 0; i < 20; ++i) {
        std::int32_t part = player.GetRandomMissingPuzzlePart("SeaBreeze", 2);
        EXPECT_NE(part, 1);
        EXPECT_NE(part, 2);
        EXPECT_EQ(PuzzlesUtility::GetPuzzlesCount(part), 1);
    }
    EXPECT_EQ(player.GetPuzzlesCount("SeaBreeze"), 1);
    EXPECT_EQ(Store().GetInt("puzzleSeaBreeze", 0), 1);

    player.AddSpecialPattern("SeaBreeze", 2);
    EXPECT_EQ(Store().GetInt("patternSeaBreeze", 0), 2);
    // Clearing accepts a room without progress and must not create an entry for it; the two count
    // checks below depend on that.
    player.ClearProgressForGames({"SeaBreeze", "Unknown"});
    EXPECT_EQ(player.GetPuzzlesValue("SeaBreeze"), 0);
    EXPECT_EQ(player.GetSpecialPatterns("SeaBreeze"), 0);
    EXPECT_EQ(player.Puzzles().count("Unknown"), 0u);
    EXPECT_EQ(player.SpecialPatterns().Values.count("Unknown"), 0u);
}

TEST_F(PlayerTest, LevelsFollowTheActiveTrack) {
    Player& player = StartPlayer();
    ChangeLog log(player);
    // Level 1 uses up 100 of the 150 points, and the remaining 50 count towards level 2, which
    // asks 280. Progress is therefore 50 / 280.
    EXPECT_TRUE(player.AddXp(150));  // level 1 asks 100
    EXPECT_EQ(player.Level(), 2);
    EXPECT_EQ(player.Xp(), 50);
    EXPECT_FLOAT_EQ(player.LevelProgress(), 50.0f / 280.0f);
    EXPECT_EQ(log.raises.back().fields, WithBookkeeping({Field::Experience}));

    // The mode selects which pair of level and value the player reads and writes. The VIP track is
    // still at level 1 although the normal one has reached 2.
    player.ExperienceMode = XPMode::VIP;
    EXPECT_EQ(player.Level(), 1);
    player.AddXp(10);
    EXPECT_EQ(player.Experience().ValueVIP(), 10);
    // A mode outside the enumeration throws instead of falling back to one of the tracks.
    player.ExperienceMode = static_cast<XPMode>(5);
    EXPECT_THROW(player.Level(), std::out_of_range);
}

TEST_F(PlayerTest, CompletingAGameEventGrantsItsReward) {
    Player& player = StartPlayer();
    GameEvent event{"stars", "CandyTown", {GameEventStep{{2}, RewardItems{0, 100, 5, 3, 0, 0, 0, 0}}}};
    // Without recorded progress the event is not complete, so the call grants nothing and the
    // coins stay at 10000.
    player.CompleteGameEvent(event);
    EXPECT_EQ(player.Coins(), 10000);

    // The step asks for 2, so it takes both calls to make the event complete.
    player.Statistic().AddGameEventProgress(event, 0);
    player.Statistic().AddGameEventProgress(event, 0);
    const std::int32_t powerups = player.PowerupsCount();
    ChangeLog log(player);
    player.CompleteGameEvent(event);
    EXPECT_EQ(player.Coins(), 10100);
    EXPECT_EQ(player.Bingo(), 105);
    EXPECT_EQ(player.PowerupsCount(), powerups + 3);
    // The statistic is saved first and the rewards follow in saves of their own. A reader of the
    // events therefore sees the completion before the last reward arrives.
    ASSERT_EQ(log.raises.size(), 4u);
    EXPECT_EQ(log.raises[0].fields, WithBookkeeping({Field::Statistic}));
    EXPECT_EQ(log.raises[3].fields, WithBookkeeping({Field::Powerups}));
    EXPECT_EQ(acquisitions().back().transactionContext, "GameEvent");
}

TEST_F(PlayerTest, TheBonusWheel) {
    Player& player = StartPlayer();
    ChangeLog log(player);
    player.AddBonusWheelSpins();
    EXPECT_EQ(player.DailyPrizes().Spins, 2);
    EXPECT_EQ(player.Statistic().BonusWheelActivationDelay.Count, 1u);
    // Granted at 14:05:09 local (UTC in the tests): the rest of the day.
    EXPECT_DOUBLE_EQ(player.Statistic().BonusWheelActivationDelay.Value(), 9 * 3600 + 54 * 60 + 51);
    EXPECT_EQ(log.raises.back().fields, WithBookkeeping({Field::DailyPrizes, Field::Statistic}));

    // Taking the reward uses up one spin, 2 down to 1. Coins, chips and the spin share one save,
    // so a stored reward has its spin paid.
    player.AddBonusWheelReward(300, 7);
    EXPECT_EQ(player.DailyPrizes().Spins, 1);
    EXPECT_EQ(player.Coins(), 10300);
    EXPECT_EQ(player.Bingo(), 107);
    EXPECT_EQ(log.raises.back().fields,
              WithBookkeeping({Field::Coins, Field::BingoChips, Field::DailyPrizes}));
    // Looks at the report before the last one, as the reward sends reports for more than one
    // balance.
    EXPECT_EQ(acquisitions()[acquisitions().size() - 2].transactionContext, "bonus_wheel");
}

TEST_F(PlayerTest, InactivityRestartsTheStreakAndSavesIt) {
    Player& player = StartPlayer();
    int checks = 0;
    auto checking = player.InactivityTimeChecking.Add([&] { ++checks; });
    ChangeLog log(player);
    // The checking event is raised on a call that finds no inactivity too, but such a call saves
    // nothing.
    player.CheckInactivityTime();
    EXPECT_EQ(checks, 1);
    EXPECT_TRUE(log.raises.empty());

    // Three days without activity break the streak. Its tracking date restarts at the present
    // moment, and the new date is saved at once.
    deviceClock->Advance(engine::TimeSpan::FromDays(3));
    player.CheckInactivityTime();
    ASSERT_EQ(log.raises.size(), 1u);
    EXPECT_EQ(log.raises[0].fields, WithBookkeeping({Field::DailyPrizes}));
    EXPECT_EQ(player.DailyPrizes().StartTrackingDateUtc, deviceClock->UtcNow());
}

TEST_F(PlayerTest, DisconnectingFacebookBringsBackTheGuest) {
    Player& player = StartPlayer();
    player.SetConnectedToFacebook(true);
    player.PersonalData().SetCurrentName(std::string("Facebook Name"));
    player.SetFacebookData(FacebookData{"", "a@b.c", "Ann", "", "42", "Bee", "Ann Bee", "http://pic"});
    EXPECT_EQ(Store().GetString("FacebookName"), "Ann Bee");
    ChangeLog log(player);
    // The same data again is recognised as equal and causes no save, so repeated logins do not
    // raise the data version.
    player.SetFacebookData(FacebookData{"", "a@b.c", "Ann", "", "42", "Bee", "Ann Bee", "http://pic"});
    EXPECT_TRUE(log.raises.empty());

    // Disconnecting also puts the guest name back over the name set while connected.
    player.SetConnectedToFacebook(false);
    EXPECT_EQ(player.PersonalData().CurrentName(), player.PersonalData().GuestName());
    EXPECT_EQ(log.raises.back().fields, WithBookkeeping({Field::ConnectedToFacebook}));
    EXPECT_EQ(Store().GetInt("ConnectedToFacebook", -1), 0);
}

TEST_F(PlayerTest, RoundsFoldIntoTheSavedStatistics) {
    Player& player = StartPlayer();
    RoundStatistic round;
    // The number of cards played is taken from this field: it counts 2 although the list below
    // holds just one card.
    round.CardsCount = 2;
    round.cards.resize(1);
    round.cards[0].InfoByNumber[7].CalledTime = 2.0f;
    round.cards[0].InfoByNumber[7].CalledAndClicked = true;
    // Called but not clicked, so it counts as missed. With 7 clicked and 9 missed the rate is 1 of
    // 2, or 0.5; numbers without a called time are left out.
    round.cards[0].InfoByNumber[9].CalledTime = 3.0f;
    ChangeLog log(player);
    player.Statistic().AddRoundStatistic(&round, "CandyTown");

    EXPECT_EQ(player.Statistic().RoundsPlayed, 1);
    EXPECT_EQ(player.Statistic().CardsPlayed, 2);
    EXPECT_EQ(player.Statistic().NumbersMissedRate.Count, 2u);
    EXPECT_DOUBLE_EQ(player.Statistic().NumbersMissedRate.Value(), 0.5);
    ASSERT_EQ(log.raises.size(), 1u);
    EXPECT_EQ(log.raises[0].fields, WithBookkeeping({Field::Statistic}));
    const Json stored = JsonIO::Parse(Store().GetString("Statistic"));
    EXPECT_EQ(stored["RoundsPlayed"], 1);
    EXPECT_EQ(stored["NumbersMissedRate"]["Count"], 2);
    EXPECT_EQ(stored["MarkNumberDelays"].size(), 4u);
}

// ---- restart and the stored form --------------------------------------------------------------

TEST_F(PlayerTest, ARestartReloadsTheSamePlayer) {
    {
        Player& player = StartPlayer();
        // A negative amount takes coins away: 10000 - 400 = 9600 is expected after the restart.
        player.AddCoins(-400, std::string("shop"), false);
        player.AddKeys(2, std::nullopt, false);
        player.AddExtraTimes(3, std::nullopt, false);
        player.AddXp(150);
        player.AddPowerups(5, PowerUpType::ChestCell, std::nullopt, false);
        player.AddPartPuzzle(9, "CandyTown");
        player.AddPartPuzzle(4, "PharaohsTreasure");
        player.AddSpecialPattern("SeaBreeze", 3);
        player.PersonalData().SetName("Ann", true);
        player.PersonalData().SetDauber(Dauber{4, 2});
        player.Purchases().AddFrame("gold.png", "reward", false, false);
        player.Purchases().RegisterDynamicLink("token", 55);
        player.GamesData().SetLastGameUtcDateTime(Start());
        player.SetGameSpeed(2);
        player.SetDailyGiftTime(1234);
        DailyTasksData tasks;
        tasks.DailyTasks = {TaskInfo{"A", std::nullopt, 0, 1, std::nullopt, false, false},
                            TaskInfo{"B", std::nullopt, 0, 2, std::nullopt, false, false}};
        player.SetDailyTasks(tasks);
        player.Statistic().SetTutorialCompleted(true);
        player.SetFacebookData(FacebookData{"b", "e", "f", "g", "id", "l", "n", "p"});
    }
    // Version and name are copied before the restart, because references into the old player are
    // not used across it. The block above ends its own reference for the same reason.
    const std::uint64_t version = Player::Instance()->DataVersion();
    const std::string name = *Player::Instance()->PersonalData().CurrentName();
    Restart();
    // Moves the clock so that a loaded activity time can be told from a new one. It must still
    // equal the start time after loading.
    deviceClock->Advance(engine::TimeSpan::FromHours(5));

    Player& player = StartPlayer();
    player.ReloadGames(*MakeGameFlow());
    EXPECT_EQ(player.Coins(), 9600);
    EXPECT_EQ(player.Keys(), 7);
    EXPECT_EQ(player.ExtraTimes(), 3);
    EXPECT_EQ(player.Experience().Level(), 2);
    EXPECT_EQ(player.Experience().Value(), 50);
    // The five added power-ups come on top of those the configuration gives to a new profile, so
    // the expected number is derived from it.
    EXPECT_EQ(player.GetPowerupsCount(PowerUpType::ChestCell),
              5 + config->PlayerConfig()->InitChestCellPowerUps());
    EXPECT_EQ(player.GetPuzzlesValue("CandyTown"), 9);
    EXPECT_EQ(player.GetPuzzlesValue("PharaohsTreasure"), 4);
    EXPECT_EQ(player.GetSpecialPatterns("SeaBreeze"), 3);
    EXPECT_EQ(*player.PersonalData().CurrentName(), "Ann");
    EXPECT_EQ(name, "Ann");
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(player.PersonalData().Dauber(), (Dauber{4, 2}));
    EXPECT_EQ(player.Purchases().Frames, std::vector<std::string>{"gold.png"});
    std::int64_t used = 0;
    EXPECT_TRUE(player.Purchases().TryGetDynamicLink("token", used));
    EXPECT_EQ(used, 55);
    EXPECT_EQ(player.GamesData().GetLastGameUtcDateTime(), Start());
    EXPECT_EQ(player.GameSpeed(), 2);
    EXPECT_EQ(player.DailyPrizes().GiftNextTime, 1234);
    EXPECT_EQ(player.DailyTasks()->DailyTasks.at(1).NeededValue, 2);
    EXPECT_TRUE(player.Statistic().TutorialCompleted());
    EXPECT_EQ(player.FacebookData()->ID, "id");
    EXPECT_EQ(player.DataVersion(), version);
    EXPECT_EQ(player.LastActivityDateUtc(), Start());
    EXPECT_EQ(*player.Statistic().LaunchDay(), "07/03/2024 14:05:09");
    // The launch day stays that of the first start while the number goes on counting. The name of
    // the analytics event is built from that number.
    EXPECT_EQ(player.Statistic().LaunchNumber(), 2);
    EXPECT_EQ(analytic->Count("2_times_play"), 1);
}

// A start is kept as it is counted, also by a run in which nothing else changes: the third start of
// a player who only looked counts 3. It is no activity: the activity time, the data version and the
// player's events stay as they were.
TEST_F(PlayerTest, EveryStartIsKeptAsItIsCountedThoughNothingElseChanges) {
    StartPlayer();
    Restart();
    StartPlayer();
    const std::uint64_t version = Player::Instance()->DataVersion();
    const engine::DateTime activity = Player::Instance()->LastActivityDateUtc();
    Restart();
    // Without this step the activity time would be the same whether or not the start wrote a new
    // one, and the check below would prove nothing.
    deviceClock->Advance(engine::TimeSpan::FromHours(3));
    // Created and initialized in two steps, so the log is attached before loading begins and would
    // catch an event raised by it.
    Player& player = CreatePlayer();
    ChangeLog log(player);
    player.Initialize(*config, false);
    EXPECT_EQ(player.Statistic().LaunchNumber(), 3);
    EXPECT_EQ(player.DataVersion(), version);
    EXPECT_EQ(player.LastActivityDateUtc(), activity);
    EXPECT_TRUE(log.raises.empty());
    EXPECT_EQ(analytic->Count("3_times_play"), 1);
    // A start that is killed before it changes anything has its count in the store already.
    Restart();
    EXPECT_EQ(StartPlayer().Statistic().LaunchNumber(), 4);
}

TEST_F(PlayerTest, ARecordThatCannotBeReadFallsBackAloneToItsDefaults) {
    {
        Player& player = StartPlayer();
        player.AddXp(150);
        player.PersonalData().SetName("Ann", true);
        // Assigning the field does not save by itself; the gift time set on the next line saves
        // the record with both values.
        player.DailyPrizes().Spins = 4;
        player.SetDailyGiftTime(99);
    }
    // Five values are broken in different ways: cut-off JSON, a wrong type inside valid JSON, a
    // word for a number, an unclosed list and a word for a time.
    Store().SetString("Experience", R"({"Level": "high",)");
    Store().SetString("DailyPrizes", R"({"Spins": "many"})");
    Store().SetString("moneyCount", "lots");
    Store().SetString("DailyTasks", "[unclosed");
    Store().SetString("LastActivityDate", "yesterday");
    ASSERT_TRUE(Store().Save());
    Restart();

    engine::LogCapture capture;
    Player& player = StartPlayer();
    EXPECT_EQ(player.Experience().Level(), 1);
    EXPECT_EQ(player.Experience().Value(), 0);
    // The fallback is the record's own default, not the configured start: 0 spins rather than 1,
    // and 0 coins rather than 10000.
    EXPECT_EQ(player.DailyPrizes().Spins, 0);
    EXPECT_EQ(player.Coins(), 0);
    EXPECT_FALSE(player.DailyTasks().has_value());
    // The clock has not moved since the start, so this is also the present time, which replaces
    // the unreadable one.
    EXPECT_EQ(player.LastActivityDateUtc(), Start());
    // Everything else is as it was.
    EXPECT_EQ(*player.PersonalData().CurrentName(), "Ann");
    EXPECT_EQ(player.Bingo(), 100);
    EXPECT_EQ(player.Keys(), 5);
    EXPECT_EQ(player.GamesData().GamesCount(), 4);
    EXPECT_EQ(player.Statistic().LaunchNumber(), 2);

    int playerErrors = 0;
    int taskErrors = 0;
    for (const auto& line : capture.Errors()) {
        // The comparison adds 1 for a line that begins with the category and 0 otherwise.
        playerErrors += line.rfind("[PLAYER] ", 0) == 0;
        taskErrors += line.rfind("[DAILY_TASK] ", 0) == 0;
    }
    // Experience, daily prizes, coins and activity time are logged by the player, while the daily
    // tasks have their own category. One line for each broken value shows that none is dropped
    // silently.
    EXPECT_EQ(playerErrors, 4);
    EXPECT_EQ(taskErrors, 1);
}

TEST_F(PlayerTest, ReleasedRoomsThatDoNotReadAreCountedFromTheLevel) {
    {
        Player& player = StartPlayer();
        player.Experience().SetLevel(3);
    }
    // Only the room record is broken. The level is still readable, and the room count is worked
    // out from it.
    Store().SetString("GamesData", R"({"GamesCount": "seven"})");
    ASSERT_TRUE(Store().Save());
    Restart();

    engine::LogCapture capture;
    Player& player = StartPlayer();
    // Level 3 opens the two old rooms beside the four of the start: never zero released rooms.
    EXPECT_EQ(player.GamesData().GamesCount(), 6);
    EXPECT_EQ(player.GamesData().GamesCountVIP(), 1);
    EXPECT_TRUE(capture.ContainsError("[PLAYER] The stored released rooms do not read"));
}

TEST_F(PlayerTest, AStoreOfAnEarlierVersionReadsItsFallbackKeys) {
    // This key alone marks an existing profile, so the start loads instead of creating one. That
    // is why the coins below are 0 and not 10000.
    Store().SetInt("init_user", 1);
    ASSERT_TRUE(Store().Save());
    Player& player = StartPlayer();
    // With neither the record nor the earlier keys in the store, level, value and spins come out
    // as -1, which differs from the defaults used for a record that is broken.
    EXPECT_EQ(player.Experience().Level(), -1);
    EXPECT_EQ(player.Experience().Value(), -1);
    EXPECT_EQ(player.DailyPrizes().Spins, -1);
    EXPECT_EQ(player.Coins(), 0);
    EXPECT_EQ(player.PowerupsCount(), 0);
    // The table has an entry for seven types even when no count was stored, so the total of 0
    // comes from seven zeros.
    EXPECT_EQ(player.Powerups().size(), 7u);
    EXPECT_EQ(player.GameSpeed(), 3);
    EXPECT_EQ(player.GamesData().GamesCount(), 4);
    EXPECT_EQ(player.GamesData().GamesCountVIP(), 1);
    // A migrated player keeps a real launch day, in the store and in the record.
    EXPECT_EQ(Store().GetString("LaunchDay"), "07/03/2024 14:05:09");
    EXPECT_EQ(*player.Statistic().LaunchDay(), "07/03/2024 14:05:09");
    EXPECT_EQ(player.Statistic().GetLaunchDayTime(), Start());
    EXPECT_EQ(player.GetLaunchDayTime(), Start().ToUnixSeconds());
    deviceClock->Advance(engine::TimeSpan::FromDays(2));
    EXPECT_EQ(player.Statistic().GetDays(), 2);
}

TEST_F(PlayerTest, EarlierKeysOfLevelAndStatistics) {
    Store().SetInt("init_user", 1);
    Store().SetInt("expCount", 40);
    // A stored level of 0 is lifted to 1 on loading, while the experience of 40 is kept.
    Store().SetInt("level", 0);
    Store().SetInt("CardsPlayedStatistic", 37);
    Store().SetString("LaunchDay", "01/02/2024 10:00:00");
    Store().SetInt("LaunchNumber", 6);
    Store().SetInt("rateUsMissionComplete", 1);
    Store().SetString("current_active_product", "tier2");
    // A delay that is not a number becomes 0 by itself; the product and its expiration beside it
    // are still read.
    Store().SetString("current_product_conversion_delay", "oops");
    Store().SetString("current_active_product_expiration", "1700000000");
    Store().SetInt("RouletsCount", 3);
    ASSERT_TRUE(Store().Save());
    Player& player = StartPlayer();
    EXPECT_EQ(player.Experience().Level(), 1);
    EXPECT_EQ(player.Experience().Value(), 40);
    EXPECT_EQ(player.Statistic().CardsPlayed, 37);
    // The earlier count of 6 is continued by this start.
    EXPECT_EQ(player.Statistic().LaunchNumber(), 7);
    EXPECT_TRUE(player.Statistic().RateUsMissionComplete());
    EXPECT_EQ(*player.Statistic().LaunchDay(), "01/02/2024 10:00:00");
    EXPECT_EQ(player.Statistic().SmartOfferState()->StateId, std::optional<std::string>("tier2"));
    EXPECT_EQ(player.Statistic().SmartOfferState()->ConversionDelay, 0);
    EXPECT_EQ(player.Statistic().SmartOfferState()->StateExpiration, 1700000000);
    EXPECT_EQ(player.DailyPrizes().Spins, 3);

    // 37 cards of earlier versions count as rounds of four.
    RoundStatistic round;
    round.CardsCount = 3;
    player.Statistic().AddRoundStatistic(&round, "CandyTown");
    // 37 cards divided by four give 9 whole rounds, and the round just added makes 10. Its 3 cards
    // count as one round.
    EXPECT_EQ(player.Statistic().RoundsPlayed, 10);
}

TEST_F(PlayerTest, PuzzlesOfTheSixPartFormAreReadOnlyWhileTheCurrentFormDoesNotExist) {
    Store().SetInt("init_user", 1);
    Store().SetString("puzzlesLocations", "CandyTown,,SeaBreeze,");
    // Empty entries between commas are skipped. The three named parts become six bits of the
    // current form: 256 + 128 + 8 + 4 + 2 + 1 = 399.
    Store().SetString("puzzlesPartsLocation_CandyTown", "11,12,,13");
    Store().SetString("puzzlesPartsLocation_SeaBreeze", "x");
    ASSERT_TRUE(Store().Save());
    {
        // Opened before the player starts, so that messages from loading as well as from reading
        // the rooms are caught.
        engine::LogCapture capture;
        Player& player = StartPlayer();
        player.ReloadGames(*MakeGameFlow());
        EXPECT_EQ(player.GetPuzzlesValue("CandyTown"), 399);
        // A room whose parts do not read still gets an entry, with value 0. This differs from a
        // cleared room, which has no entry after the restart.
        EXPECT_EQ(player.Puzzles().count("SeaBreeze"), 1u);
        EXPECT_EQ(player.GetPuzzlesValue("SeaBreeze"), 0);
        EXPECT_TRUE(capture.ContainsError("[PLAYER] Puzzle part of SeaBreeze is not a number: x"));
        player.ClearProgressForGames({"CandyTown"});
    }
    Restart();
    Player& player = StartPlayer();
    player.ReloadGames(*MakeGameFlow());
    // Cleared puzzles do not come back from the earlier keys.
    EXPECT_EQ(player.GetPuzzlesValue("CandyTown"), 0);
    EXPECT_EQ(player.Puzzles().count("CandyTown"), 0u);
}

TEST_F(PlayerTest, ResetOfTheStartBalance) {
    Player& player = StartPlayer();
    player.AddCoins(-9000, std::nullopt, false);
    player.Statistic().SetGotFreeBonus(true);
    // The tags stand for remote values and reach the configuration through ReadConfig, so they
    // have to be set before that call.
    tags->SetObjectByTag("init_coins", 2000);
    tags->SetObjectByTag("init_bonus_coins", 300);
    tags->SetObjectByTag("start_games_count", 6);
    ReadConfig();
    ChangeLog log(player);
    player.UpdateStartBalance(*config);
    // The start balance replaces the remaining 1000 coins instead of adding to them. Because the
    // free bonus was already received, the bonus is included: 2000 + 300 = 2300.
    EXPECT_EQ(player.Coins(), 2300);
    EXPECT_EQ(player.GamesData().GamesCount(), 6);
    EXPECT_TRUE(player.Statistic().WasCreatedFromRemoteConfig());
    ASSERT_EQ(log.raises.size(), 1u);
    // The whole reset is one save, so the store never holds new coins beside old room counts. The
    // order of the fields is part of the comparison.
    EXPECT_EQ(log.raises[0].fields, WithBookkeeping({Field::Coins, Field::BingoChips, Field::DailyPrizes,
                                                     Field::Powerups, Field::GamesData, Field::Statistic}));
    EXPECT_EQ(Store().GetString("GamesData"), R"({"GamesCount":6,"GamesCountVIP":1})");
}

TEST_F(PlayerTest, RoomCountsFromTheExperience) {
    Player& player = StartPlayer();
    player.Experience().SetLevel(3);
    // The recount is asked for directly here, whereas a failed read of the room record causes it
    // during loading. Both lead to four starting rooms plus two, and the VIP count stays at 1.
    player.CalculateGamesDataFromExperience();
    // The first two rooms unlock at level 1.
    EXPECT_EQ(player.GamesData().GamesCount(), 6);
    EXPECT_EQ(player.GamesData().GamesCountVIP(), 1);
}

}  // namespace
}  // namespace player_test
