/*
 * Checks the records that make up a player's profile one at a time, without a world, a player
 * object or a preference store. A typical test builds a record, attaches a Changes counter to its
 * Changed event, calls a few operations and compares the values, the running number of raises and
 * sometimes the exact stored JSON. The counts accumulate through a test, so adding or moving a
 * call shifts the later expectations. Tests that depend on the date run on a manual device clock
 * installed by the fixture, while the puzzle mask and running mean tests need no fixture at all.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

#include "backend/DeviceClock.h"
#include "backend/TimeManager.h"
#include "core/config/DailyPrizeConfig.h"
#include "core/config/ImagesConfiguration.h"
#include "core/config/LevelsConfig.h"
#include "core/config/LocalTagConfigProvider.h"
#include "engine/Debug.h"
#include "engine/runtime/FormatException.h"
#include "player/DailyPrizes.h"
#include "player/Experience.h"
#include "player/GamesData.h"
#include "player/MiddleValue.h"
#include "player/PersonalData.h"
#include "player/PlayerFixture.h"
#include "player/PlayerStatistic.h"
#include "player/PurchasesStatistic.h"
#include "player/PuzzlesUtility.h"
#include "player/RoundStatistic.h"
#include "player/SpecialPatterns.h"

namespace {

using engine::DateTime;
using engine::DateTimeKind;
using engine::TimeSpan;

// Counts a record's Changed raises.
struct Changes {
    // Raises since this object was built; anything done to the record earlier is not counted. The
    // handler captures this, so the counter must stay where it was constructed.
    int count = 0;
    engine::Subscription subscription;
    explicit Changes(engine::Event<>& event) : subscription(event.Add([this] { ++count; })) {}
};

// The records read the game clock; the tests set the device's time (the zone is UTC).
class RecordTest : public ::testing::Test {
protected:
    // Runs after the members are constructed, so the manual clock is already installed when the
    // time manager drops what an earlier test left in it.
    void SetUp() override { TimeManager::ResetForTests(); }
    // Sets the very clock object that the scoped guard installed, so the next call on a record
    // sees the new time. A test can jump across days this way between two calls.
    void At(DateTime utc) { clock->SetUtc(utc); }

    // Noon on 1 July 2024 is the time for tests that never call At; the launch day and purchase
    // time expectations below rely on it. It is declared before the guard because the guard is
    // initialised from it.
    std::shared_ptr<ManualDeviceClock> clock =
        std::make_shared<ManualDeviceClock>(DateTime(2024, 7, 1, 12, 0, 0, DateTimeKind::Utc));
    ScopedDeviceClock scoped{clock};
};

// Both arguments are pasted into the document unquoted, so each must be JSON text of a whole array
// of rows. A quote or bracket missing in either breaks the parse of both tables.
LevelsConfig Levels(const std::string& classic, const std::string& vip) {
    LevelsConfig levels;
    levels.Initialize(
        LocalTagConfigProvider(R"({"levels_config": )" + classic + R"(, "vip_levels_config": )" + vip + "}"));
    return levels;
}

// ---- experience --------------------------------------------------------------------------------

TEST_F(RecordTest, ExperienceTakesEveryLevelItCompletes) {
    // The classic table has no row for level 3 on purpose, and the VIP table has a single row, so
    // gaps and levels past the end are both exercised.
    const LevelsConfig levels = Levels(
        R"([{"Level": 1, "XPRequiredToCompleteLevel": 100}, {"Level": 2, "XPRequiredToCompleteLevel": 200},
            {"Level": 4, "XPRequiredToCompleteLevel": 300}])",
        R"([{"Level": 1, "XPRequiredToCompleteLevel": 10}])");
    Experience experience;
    Changes changes(experience.Changed);

    // Exactly the required 100 completes level 1 and leaves 0 towards level 2, so the requirement
    // is inclusive.
    EXPECT_TRUE(experience.AddExp(100, levels));
    EXPECT_EQ(experience.Level(), 2);
    EXPECT_EQ(experience.Value(), 0);
    EXPECT_EQ(changes.count, 1);

    // Levels 2 and 3 ask 200 each (row 2 covers level 3), level 4 asks 300; past the table 300 too.
    EXPECT_TRUE(experience.AddExp(200 + 200 + 300 + 300 + 5, levels));
    // Starting from level 2 with nothing collected, 1005 falls to 805, 605, 305 and then 5 while
    // the level goes 3, 4, 5, 6. The four levels gained in one call raise Changed once.
    EXPECT_EQ(experience.Level(), 6);
    EXPECT_EQ(experience.Value(), 5);
    EXPECT_EQ(changes.count, 2);

    // Adding nothing completes no level, yet it still raises Changed.
    EXPECT_FALSE(experience.AddExp(0, levels));
    EXPECT_EQ(changes.count, 3);

    // The VIP track has its own level, value and table: 25 pays 10 for level 1 and 10 for level 2,
    // leaving 5 at level 3. The classic level stays at 6.
    EXPECT_TRUE(experience.AddExpVIP(25, levels));
    EXPECT_EQ(experience.LevelVIP(), 3);
    EXPECT_EQ(experience.ValueVIP(), 5);
    EXPECT_EQ(experience.Level(), 6);
}

TEST_F(RecordTest, ATableWithoutARequirementIsAConfigurationErrorNotALoop) {
    // A table that was never read answers an all-zero row for every level.
    const LevelsConfig unread;
    Experience experience;
    engine::LogCapture capture;
    // Taking 0 off the value for each level would never use it up, so AddExp has to stop at such a
    // row. The 50 points are kept, the level stays 1 and one error is logged.
    EXPECT_FALSE(experience.AddExp(50, unread));
    EXPECT_EQ(experience.Level(), 1);
    EXPECT_EQ(experience.Value(), 50);
    ASSERT_EQ(capture.Errors().size(), 1u);
    // Finding the text at position 0 makes this a prefix check, so the rest of the message may
    // change freely.
    EXPECT_EQ(capture.Errors()[0].rfind("[PLAYER] The classic level table asks 0 experience for level 1", 0),
              0u);
}

TEST_F(RecordTest, ExperienceLevelsAndTheirStoredForm) {
    Experience experience;
    Changes changes(experience.Changed);
    // 0 is turned into 1, which is the level a new record already has, so nothing changes and
    // nothing is raised.
    experience.SetLevel(0);
    EXPECT_EQ(experience.Level(), 1);
    EXPECT_EQ(changes.count, 0);  // 1 already
    // Only 0 is corrected; a negative level is stored as given.
    experience.SetLevel(-1);
    EXPECT_EQ(experience.Level(), -1);
    EXPECT_EQ(changes.count, 1);

    // Reading the stored form applies the same correction, so a stored level of 0 comes back as 1
    // while the other values are taken unchanged.
    Experience read =
        JSONDataSerializer::FromJson<Experience>(R"({"Level":0,"Value":7,"LevelVIP":3,"ValueVIP":1})");
    EXPECT_EQ(read.Level(), 1);
    EXPECT_EQ(read.Value(), 7);
    EXPECT_EQ(read.LevelVIP(), 3);

    // Copying takes the values as they are.
    Experience source;
    source.SetLevel(-1);
    Experience copy;
    copy.SetValues(source);
    EXPECT_EQ(copy.Level(), -1);
}

// ---- daily prizes ------------------------------------------------------------------------------

TEST_F(RecordTest, AWholeDayWithoutPlayRestartsTheStreak) {
    // Monday 1 July 2024, 23:00.
    const DateTime lastActivity(2024, 7, 1, 23, 0, 0, DateTimeKind::Utc);
    struct Case {
        DateTime now;
        bool restarts;
    };
    // The last activity was late on Monday, so Tuesday is the day that must pass without play.
    // Midnight at the start of Wednesday still keeps the streak and one second later restarts it,
    // which makes the comparison strict.
    const Case cases[] = {
        {DateTime(2024, 7, 2, 0, 0, 0, DateTimeKind::Utc), false},
        {DateTime(2024, 7, 2, 23, 59, 59, DateTimeKind::Utc), false},
        {DateTime(2024, 7, 3, 0, 0, 0, DateTimeKind::Utc), false},
        {DateTime(2024, 7, 3, 0, 0, 1, DateTimeKind::Utc), true},
    };
    for (const auto& c : cases) {
        DailyPrizes prizes;
        prizes.StartTrackingDateUtc = DateTime(2024, 6, 20, 0, 0, 0, DateTimeKind::Utc);
        At(c.now);
        EXPECT_EQ(prizes.CheckDay(lastActivity), c.restarts) << c.now.ToString();
        // A restart moves the start of tracking to the current time. In the other cases it must
        // not equal the current time, which shows CheckDay left it alone.
        EXPECT_EQ(prizes.StartTrackingDateUtc == c.now, c.restarts);
    }
}

TEST_F(RecordTest, SpinsGrowWithTheStreak) {
    DailyPrizes prizes;
    Changes changes(prizes.Changed);
    // The day tracking starts counts as day 1, so 18:00 on day n of July gives a streak of n.
    prizes.StartTrackingDateUtc = DateTime(2024, 7, 1, 18, 0, 0, DateTimeKind::Utc);
    for (int day = 1; day <= 6; ++day) {
        At(DateTime(2024, 7, day, 18, 0, 0, DateTimeKind::Utc));
        EXPECT_EQ(prizes.GetDayInRow(), day);
        const int before = prizes.Spins;
        prizes.AddBonusWheelSpins();
        // Days 1 to 4 grant one spin each and days 5 and 6 two each, so six days give eight spins.
        EXPECT_EQ(prizes.Spins - before, day > 4 ? 2 : 1) << day;
    }
    // Granting spins changes the record without raising Changed, unlike clearing the wheel time
    // further down.
    EXPECT_EQ(changes.count, 0);
    // Granted at 18:00: six hours of the day were left.
    EXPECT_DOUBLE_EQ(prizes.GetBonusWheelActivationDelay(), 21600);

    DailyPrizeConfig config;
    config.DailyPrizeDelay = 3600;
    // The clock still stands at the moment of the last grant, so the whole configured delay
    // remains.
    EXPECT_EQ(prizes.GetRemainingTime(config), TimeSpan::FromSeconds(3600));
    prizes.ClearBonusWheelTime();
    EXPECT_EQ(prizes.GetRemainingTime(config), TimeSpan::Zero);
    EXPECT_EQ(changes.count, 1);

    // A record that never gave spins can be cleared too.
    DailyPrizes fresh;
    fresh.ClearBonusWheelTime();
    // MinValue is the earliest date there is, so a clear has nothing to move it back to and must
    // leave it there without throwing.
    EXPECT_EQ(fresh.LastRewardDateUtc(), DateTime::MinValue);
}

TEST_F(RecordTest, GiftBookkeeping) {
    DailyPrizes prizes;
    Changes changes(prizes.Changed);
    prizes.UpdateSendGifts({"a", "b"}, 100, GiftMode::Powerups);
    EXPECT_EQ(prizes.SentPowerupsGifts().at("b"), 100);
    // A mode value that has no gift map throws before anything is written: neither map gains the
    // friend and the count stays at 1.
    EXPECT_THROW(prizes.UpdateSendGifts({"c"}, 200, static_cast<GiftMode>(2)), std::out_of_range);
    EXPECT_EQ(prizes.SentPowerupsGifts().count("c"), 0u);
    EXPECT_EQ(prizes.SentBingosGifts().count("c"), 0u);
    EXPECT_EQ(changes.count, 1);

    const std::vector<ClaimedGift> bingoGifts = {{"x", true}, {"y", false}};
    const std::vector<ClaimedGift> none;
    // A null list means that kind of gift was not claimed, so its last claim time is untouched. In
    // a given list only entries flagged true get the time, here x but not y.
    prizes.UpdateClaimGiftsTime(&bingoGifts, nullptr, 300);
    EXPECT_EQ(prizes.SentBingosGifts().at("x"), 300);
    EXPECT_EQ(prizes.SentBingosGifts().count("y"), 0u);
    EXPECT_EQ(prizes.LastClaimBingosGiftsTime(), 300);
    EXPECT_EQ(prizes.LastClaimPowerupsGiftsTime(), 0);
    // An empty list differs from a null one: it names no friend but still stamps the claim time.
    // Both claim calls raise Changed, taking the count from 1 to 3.
    prizes.UpdateClaimGiftsTime(nullptr, &none, 400);
    EXPECT_EQ(prizes.LastClaimPowerupsGiftsTime(), 400);
    EXPECT_EQ(changes.count, 3);

    // The first call raises Changed and the equal second one does not. The bingo gift time set
    // after them adds no raise either, so the count only goes from 3 to 4.
    prizes.SetLastClaimGameGiftTime(5);
    prizes.SetLastClaimGameGiftTime(5);
    prizes.SetLastClaimBingosGiftsTime(9);
    EXPECT_EQ(changes.count, 4);
}

TEST_F(RecordTest, DailyPrizesStoredForm) {
    DailyPrizes prizes;
    prizes.Spins = 2;
    prizes.StartTrackingDateUtc = DateTime(2024, 7, 3, 14, 5, 9, DateTimeKind::Utc);
    prizes.UpdateSendGifts({"f"}, 7, GiftMode::Bingos);
    const std::string text = JSONDataSerializer::ToJson(prizes);
    // The whole text is compared, so renaming, reordering or adding a stored field fails here. A
    // UTC date ends in Z, while the reward date that was never set is written without a zone.
    EXPECT_EQ(text,
              R"({"Spins":2,"StartTrackingDateUtc":"2024-07-03T14:05:09Z","GiftNextTime":0,)"
              R"("LastRewardDateUtc":"0001-01-01T00:00:00","SentBingosGifts":{"f":7},"SentPowerupsGifts":{},)"
              R"("LastClaimBingosGiftsTime":0,"LastClaimPowerupsGiftsTime":0,"LastClaimGameGiftTime":0,)"
              R"("LastClaimVIPGiftTime":0})");
    DailyPrizes read = JSONDataSerializer::FromJson<DailyPrizes>(text);
    EXPECT_EQ(read.StartTrackingDateUtc, prizes.StartTrackingDateUtc);
    // The Z in the text brings the UTC kind back, which is checked apart from the date value.
    EXPECT_EQ(read.StartTrackingDateUtc.Kind(), DateTimeKind::Utc);
    EXPECT_EQ(read.SentBingosGifts().at("f"), 7);
    // A date that can't be parsed fails the read instead of falling back to a default.
    EXPECT_THROW(JSONDataSerializer::FromJson<DailyPrizes>(R"({"LastRewardDateUtc":"soon"})"), JsonException);
}

// ---- personal data -----------------------------------------------------------------------------

TEST_F(RecordTest, PersonalDataFillsWhatANewPlayerLacks) {
    PersonalData data;
    EXPECT_EQ(data.Frame(), "default.png");
    // Values that were never set, such as the names and avatars, are left out of the text instead
    // of being written as null.
    EXPECT_EQ(JSONDataSerializer::ToJson(data),
              R"({"Devices":[],"TagConfigVersion":0,"DoNotSellMyPersonalInformation":false,)"
              R"("Dauber":{"Number":0,"Color":0},"Frame":"default.png","IsPublic":true})");

    ImagesConfiguration images;
    images.defaultImagesCount = 3;
    images.defaultImageUrlTemplate = "avatar_{0}.png";
    // Set before the counter is attached, so this change is not part of the counts below.
    data.SetCurrentName(std::string("Ann"));
    Changes changes(data.Changed);
    // Only gaps are filled. A current name exists, so it is kept and no guest name is made up; the
    // missing avatar is generated once and used as both current and guest avatar, all in one
    // raise.
    data.GenerateFields(images);
    EXPECT_EQ(changes.count, 1);
    EXPECT_EQ(*data.CurrentName(), "Ann");
    EXPECT_FALSE(data.GuestName().has_value());
    EXPECT_EQ(data.CurrentAvatar(), data.GuestAvatar());
    EXPECT_EQ(data.CurrentAvatar()->rfind("avatar_", 0), 0u);
    // Nothing is missing any more, so a second call changes and raises nothing. Without this,
    // repeated calls could replace the player's avatar.
    data.GenerateFields(images);
    EXPECT_EQ(changes.count, 1);

    data.AddDevice("d1");
    data.AddDevice("d1");
    EXPECT_EQ(data.Devices().size(), 1u);
    EXPECT_EQ(changes.count, 2);

    data.SetDauber(Dauber{2, 1});
    data.SetDauber(Dauber{2, 1});
    EXPECT_EQ(changes.count, 3);
    EXPECT_EQ(data.Dauber().GetSpriteName(), "daub-2-1");
    // 2 * 397 is 794, and 794 ^ 1 is 795. The multiplication keeps the two parts of a dauber from
    // being interchangeable in the hash.
    EXPECT_EQ(data.Dauber().GetHashCode(), 1 ^ (2 * 397));
}

TEST_F(RecordTest, TheTagConfigurationInUse) {
    PersonalData data;
    Changes changes(data.Changed);
    // One call sets the general description, the Android description and the address, and raises
    // Changed once for all three.
    data.SetTagConfig("remote 1.2", "config_12.zip");
    EXPECT_EQ(changes.count, 1);
    EXPECT_EQ(*data.TagConfigDescription(), "remote 1.2");
    EXPECT_EQ(*data.AndroidTagConfigDescription(), "remote 1.2");
    EXPECT_EQ(*data.TagConfigUrl(), "config_12.zip");

    data.SetTagConfig("remote 1.2", "config_12.zip");
    EXPECT_EQ(changes.count, 1);

    // An empty description clears the general one but not the Android one, which keeps the last
    // text it was given. The address is updated either way.
    data.SetTagConfig("", "config_13.zip");
    EXPECT_EQ(changes.count, 2);
    EXPECT_EQ(*data.TagConfigUrl(), "config_13.zip");
    EXPECT_EQ(*data.TagConfigDescription(), "");
    EXPECT_EQ(*data.AndroidTagConfigDescription(), "remote 1.2");
}

// ---- released rooms, purchases, patterns -------------------------------------------------------

TEST_F(RecordTest, ReleaseTimesAreKeptInTheInvariantForm) {
    GamesData games;
    Changes changes(games.Changed);
    games.AddGamesCount(1, DateTime(2025, 2, 28, 9, 5, 3, DateTimeKind::Utc));
    EXPECT_EQ(games.GamesCount(), 1);
    // The date is stored as text with the day first and a two-digit year, whatever the locale of
    // the device.
    EXPECT_EQ(games.LastGameUtcTime(), "28.02.25 09:05:03");
    EXPECT_EQ(changes.count, 1);
    // The VIP time was never set, and asking for it as a date throws instead of returning a
    // default.
    EXPECT_THROW(games.GetLastGameUtcDateTimeVIP(), engine::FormatException);

    GamesData source;
    source.SetLastGameUtcTime(std::string("01.03.25 10:00:00"));
    // Copying replaces the whole record, so the source's count of 0 overwrites the 1 added above.
    games.SetValues(source);
    EXPECT_EQ(games.GetLastGameUtcDateTime(), DateTime(2025, 3, 1, 10, 0, 0, DateTimeKind::Utc));
    EXPECT_EQ(games.GamesCount(), 0);

    GamesData read =
        JSONDataSerializer::FromJson<GamesData>(R"({"GamesCount":3,"LastGameUtcTime":"02.01.24 00:00:01"})");
    EXPECT_EQ(read.GamesCount(), 3);
    // 02.01.24 would also be valid with the month first; the expected 2 January proves the order
    // used when reading.
    EXPECT_EQ(read.GetLastGameUtcDateTime(), DateTime(2024, 1, 2, 0, 0, 1, DateTimeKind::Utc));
}

TEST_F(RecordTest, PurchasesRecord) {
    auto recording = std::make_shared<player_test::RecordingAnalytic>();
    Analytic::SetServices({recording});
    // Removes the recording service in its destructor, so later tests don't report to it even if
    // an exception ends this one early.
    struct Clear {
        ~Clear() { Analytic::ClearServices(); }
    } clear;
    std::vector<player_test::ItemAcquiredReport>& reports = recording->acquired;
    PurchasesStatistic purchases;
    Changes changes(purchases.Changed);

    // Time is added to the later of now and the current end. The first grant starts from now, 1000
    // + 3600 = 4600; the second finds an end of 1100 still ahead and gives 1100 + 3600 = 4700.
    purchases.AddAutoDaubs(3600, 1000, "reward", false, false);
    EXPECT_EQ(purchases.AutoDaubsTime, 4600);
    purchases.AutoDaubsTime = 1100;
    purchases.AddAutoDaubs(3600, 1000, "reward", true, true);
    EXPECT_EQ(purchases.AutoDaubsTime, 4700);
    // The two flags decide the reported context: both set gives shop_rm, only the first gives
    // shop, and with neither the caller's own text is passed on.
    EXPECT_EQ(reports.back().transactionContext, "shop_rm");
    EXPECT_EQ(reports.back().balance, 4700);
    purchases.AddDaubHints(60, 10, "bonus", false, false);
    EXPECT_EQ(reports.back().itemId, "daub_hint");
    EXPECT_EQ(reports.back().transactionContext, "bonus");

    EXPECT_TRUE(purchases.AddFrame("gold.png", "reward", true, false));
    // A frame already owned returns false and is neither reported nor raised, so there are four
    // reports and four raises in total.
    EXPECT_FALSE(purchases.AddFrame("gold.png", "reward", true, false));
    EXPECT_EQ(reports.size(), 4u);
    EXPECT_EQ(reports.back().transactionContext, "shop");
    EXPECT_EQ(changes.count, 4);

    // Unlocking a game raises nothing even the first time, and a repeated name is not stored
    // twice.
    purchases.AddUnlockedGame("SnowPeak");
    purchases.AddUnlockedGame("SnowPeak");
    EXPECT_EQ(purchases.UnlockedList.size(), 1u);
    EXPECT_EQ(changes.count, 4);

    // Starts at a value other than 0 to show that a failed lookup overwrites the output argument
    // with 0.
    std::int64_t last = 9;
    EXPECT_FALSE(purchases.TryGetDynamicLink("t", last));
    EXPECT_EQ(last, 0);
    purchases.RegisterDynamicLink("t", 77);
    EXPECT_TRUE(purchases.TryGetDynamicLink("t", last));
    EXPECT_EQ(last, 77);
    purchases.SetMaxPurchase(MaxPurchaseData{"pack", 2});
    purchases.SetMaxPurchase(MaxPurchaseData{"pack", 2});
    EXPECT_EQ(changes.count, 7);

    // A new record leaves out the largest purchase and the dynamic links; they are written once
    // they hold something, which the round trip below checks.
    EXPECT_EQ(JSONDataSerializer::ToJson(PurchasesStatistic()),
              R"({"UnlockedList":[],"Frames":[],"Daubers":[],"InVIPClub":false,"WasInVIPClub":false,)"
              R"("AutoDaubsTime":0,"DaubHintsTime":0})");
    PurchasesStatistic read =
        JSONDataSerializer::FromJson<PurchasesStatistic>(JSONDataSerializer::ToJson(purchases));
    EXPECT_EQ(read.MaxPurchase(), purchases.MaxPurchase());
    EXPECT_EQ(read.DynamicLinks, purchases.DynamicLinks);
}

TEST_F(RecordTest, SpecialPatternCounts) {
    SpecialPatterns patterns;
    Changes changes(patterns.Changed);
    // Counts add up per room, 2 + 1 = 3, and a room never recorded answers 0.
    patterns.AddSpecialPattern("CandyTown", 2);
    patterns.AddSpecialPattern("CandyTown", 1);
    EXPECT_EQ(patterns.GetSpecialPatterns("CandyTown"), 3);
    EXPECT_EQ(patterns.GetSpecialPatterns("Unknown"), 0);
    EXPECT_EQ(changes.count, 2);
}

// ---- puzzle masks ------------------------------------------------------------------------------

TEST(PuzzlesUtilityTest, MasksCodesAndNames) {
    // A single bit maps to a row and column in rows of four: bit 8 (256) is row 3, column 1, hence
    // 31, and bit 11 (2048) is 34. A mask with two bits set names no single part and gives 0, or
    // an empty template name.
    EXPECT_EQ(PuzzlesUtility::GetPuzzleCodeByMask(3), 0);
    EXPECT_EQ(PuzzlesUtility::GetPuzzleCodeByMask(256), 31);
    EXPECT_EQ(PuzzlesUtility::GetPuzzleCodeByMask(1), 11);
    EXPECT_EQ(PuzzlesUtility::GetPuzzleCodeByMask(2048), 34);
    EXPECT_EQ(PuzzlesUtility::GetPuzzlePartTemplateName(8), "Puzzle_14");
    EXPECT_EQ(PuzzlesUtility::GetPuzzlePartTemplateName(6), "");
    // The mask has the lowest n bits set, so 12 gives 4096 - 1 = 4095. A count of 31 fills a
    // signed 32-bit value without its sign bit, and zero or negative counts give an empty mask.
    EXPECT_EQ(PuzzlesUtility::GetMaskByPuzzlesCount(12), 4095);
    EXPECT_EQ(PuzzlesUtility::GetMaskByPuzzlesCount(0), 0);
    EXPECT_EQ(PuzzlesUtility::GetMaskByPuzzlesCount(-3), 0);
    EXPECT_EQ(PuzzlesUtility::GetMaskByPuzzlesCount(31), std::numeric_limits<std::int32_t>::max());
    // One old code can cover several of the present parts. Together these three give 399 = 256 +
    // 128 + 15, while 23 below gives 2112 = 2048 + 64, the parts 34 and 23. An unknown old code
    // gives 0.
    EXPECT_EQ(PuzzlesUtility::GetMaskByOldPuzzle6Code(11) | PuzzlesUtility::GetMaskByOldPuzzle6Code(12) |
                  PuzzlesUtility::GetMaskByOldPuzzle6Code(13),
              399);
    EXPECT_EQ(PuzzlesUtility::GetMaskByOldPuzzle6Code(14), 0);
    EXPECT_EQ(PuzzlesUtility::GetMaskByOldPuzzle6Code(23), 2112);
    EXPECT_EQ(PuzzlesUtility::GetPuzzlesCount(4095), 12);
    // Every bit of the part must be present: 5 lies wholly within 7, but 9 shares only its lowest
    // bit with 7 and is refused.
    EXPECT_TRUE(PuzzlesUtility::HasPuzzlePart(7, 5));
    EXPECT_FALSE(PuzzlesUtility::HasPuzzlePart(7, 9));
    // Completion needs all twelve low bits; extra higher bits, as in 8191, do no harm, while 4094
    // lacks the lowest bit and does not count.
    EXPECT_EQ(PuzzlesUtility::GetCollectionsCompletedCount({{"a", 8191}, {"b", 4095}, {"c", 4094}}), 2);
}

// ---- running means and the play statistics ----------------------------------------------------

TEST(MiddleValueTest, SamplesAndMerges) {
    MiddleValue mean;
    mean.Add(2);
    mean.Add(4);
    EXPECT_EQ(mean.Count, 2u);
    EXPECT_DOUBLE_EQ(mean.Value(), 3);
    // A NaN sample is dropped; taken in, it would turn the mean into NaN for good.
    mean.Add(std::nan(""));
    EXPECT_EQ(mean.Count, 2u);

    MiddleValue other;
    other.Count = 2;
    other.SetValue(6);
    // Means merge weighted by their counts: (2 * 3 + 2 * 6) / 4 = 4.5.
    mean.Merge(other);
    EXPECT_EQ(mean.Count, 4u);
    EXPECT_DOUBLE_EQ(mean.Value(), 4.5);

    MiddleValue empty;
    // With a count of 0 the 100 carries no weight, so this merge leaves the count at 4 and the
    // next one brings it to 7.
    empty.SetValue(100);
    mean.Merge(empty);
    MiddleValue nanMean;
    nanMean.Count = 3;
    nanMean.SetValue(std::nan(""));
    EXPECT_EQ(nanMean.Value(), 0);
    mean.Merge(nanMean);
    EXPECT_EQ(mean.Count, 7u);  // a NaN written as the mean is stored as 0 and merges as 0
    EXPECT_EQ(JSONDataSerializer::ToJson(other), R"({"Count":2,"Value":6.0})");
}

class StatisticTest : public RecordTest {
protected:
    // Sets only the number of cards and the mode. The per-card records in cards stay empty, and a
    // test that needs them resizes that list itself; the two sizes are not tied together.
    static RoundStatistic Round(std::int32_t cards, PatternsMode mode = PatternsMode::Standard) {
        RoundStatistic round;
        round.CardsCount = cards;
        round.PatternsMode = mode;
        return round;
    }
};

TEST_F(StatisticTest, TheFirstFoldOfANewProfile) {
    PlayerStatistic statistic;
    statistic.SetLaunchDay(DateTime(2024, 7, 1, 9, 0, 0).ToString());
    Changes changes(statistic.Changed);
    RoundStatistic round = Round(4);
    round.MarkNumberDelays[1].Add(1.5);
    round.BoostersPurchasedInRound = 2;
    round.IsLastAvailableGame = true;
    round.cards.resize(2);
    round.cards[0].AvailableBingoTime = 10;
    round.cards[0].BingoClaimed = true;
    round.cards[1].AvailableBingoTime = 12;
    round.badCallCount = 1;
    statistic.BoughtCoinsForMoneyInCurrentRound = 500;

    statistic.AddRoundStatistic(&round, "CandyTown");

    ASSERT_TRUE(statistic.MarkNumberDelays.has_value());
    // The delay means don't exist until the first fold creates all four; the sample put in slot 1
    // of the round lands in the same slot here.
    EXPECT_EQ(statistic.MarkNumberDelays->size(), 4u);
    EXPECT_EQ((*statistic.MarkNumberDelays)[1].Count, 1u);
    EXPECT_EQ(statistic.RoundsPlayed, 1);
    EXPECT_EQ(statistic.CardsPlayed, 4);
    // Both card records had a bingo available and one was never claimed, so the two samples
    // average 0.5. The mode is standard, so the special-pattern mean gets no sample.
    EXPECT_DOUBLE_EQ(statistic.MissedBingoRateStandardPatterns.Value(), 0.5);
    EXPECT_EQ(statistic.MissedBingoRateStandardPatterns.Count, 2u);
    EXPECT_DOUBLE_EQ(statistic.BingoCombinationDefinitionErrorStandardPatterns.Value(), 0.5);
    EXPECT_EQ(statistic.MissedBingoRateSpecialPattern.Count, 0u);
    EXPECT_DOUBLE_EQ(statistic.BoostersPurchasedInRound.Value(), 2);
    EXPECT_DOUBLE_EQ(statistic.LastRoomPlayRate.Value(), 1);
    // The coins bought during the round become one sample, and the running amount is then set back
    // to 0 so that the next round doesn't count them again.
    EXPECT_DOUBLE_EQ(statistic.BoughtCoinsForMoneyPerRound.Value(), 500);
    EXPECT_EQ(statistic.BoughtCoinsForMoneyInCurrentRound, 0);
    EXPECT_EQ(statistic.FreeBingoPerRound.Count, 1u);
    // Days are numbered from the launch day, which is itself day 1.
    EXPECT_EQ(statistic.LastPlayRoundDay, 1);
    EXPECT_EQ(changes.count, 1);

    // A null round is accepted: it folds nothing and leaves the round count alone, but still
    // raises Changed.
    statistic.AddRoundStatistic(nullptr, "CandyTown");
    EXPECT_EQ(changes.count, 2);
    EXPECT_EQ(statistic.RoundsPlayed, 1);
}

TEST_F(StatisticTest, RoundsPerDayCountTheRoundsAfterEachDaysFirst) {
    PlayerStatistic statistic;
    statistic.SetLaunchDay(DateTime(2024, 7, 1, 9, 0, 0).ToString());
    RoundStatistic round = Round(1);
    for (int i = 0; i < 3; ++i) statistic.AddRoundStatistic(&round, "");
    At(DateTime(2024, 7, 2, 10, 0, 0, DateTimeKind::Utc));
    // The first round on the new day closes the old one: three rounds were played, the first is
    // not counted, so 2 becomes the sample. The second round then brings the new day's own count
    // to 1.
    for (int i = 0; i < 2; ++i) statistic.AddRoundStatistic(&round, "");
    EXPECT_EQ(statistic.RoundsPerDay.Count, 1u);
    EXPECT_DOUBLE_EQ(statistic.RoundsPerDay.Value(), 2);
    EXPECT_EQ(statistic.RoundsInCurrentDay, 1);
    EXPECT_EQ(statistic.LastPlayRoundDay, 2);
    EXPECT_EQ(statistic.RoundsPlayed, 5);
}

TEST_F(StatisticTest, AnExoticRoundFoldsItsFirstMeansThenLogs) {
    PlayerStatistic statistic;
    Changes changes(statistic.Changed);
    RoundStatistic round = Round(2, PatternsMode::Exotic);
    round.MarkNumberDelays[0].Add(1);
    round.FixUncalledNumberDelay.Add(2);
    engine::LogCapture capture;
    // The delay means are folded before the exotic mode ends in a logged error, and they are not
    // rolled back. The card and round counts come later, so they stay at 0, and Changed is not
    // raised.
    statistic.AddRoundStatistic(&round, "PizzaTime");
    EXPECT_EQ((*statistic.MarkNumberDelays)[0].Count, 1u);
    EXPECT_EQ(statistic.FixUncalledNumberDelay.Count, 1u);
    EXPECT_EQ(statistic.CardsPlayed, 0);
    EXPECT_EQ(statistic.RoundsPlayed, 0);
    EXPECT_EQ(changes.count, 0);
    ASSERT_EQ(capture.Errors().size(), 1u);
    EXPECT_EQ(capture.Errors()[0].rfind("[UNGROUPED] Error AddRoundStatistic ", 0), 0u);
}

TEST_F(StatisticTest, TheRoundsComputedMeans) {
    RoundStatistic round;
    round.cards.resize(2);
    // Entries are keyed by the called number. Those with -1 first were never called but marked
    // anyway, which is why they carry a mark error and a time of their own.
    auto& first = round.cards[0].InfoByNumber;
    first[1] = {2.0f, true, RoundStatistic::UncalledMarkError::None, -1};
    first[2] = {3.0f, false, RoundStatistic::UncalledMarkError::None, -1};
    first[3] = {-1, false, RoundStatistic::UncalledMarkError::Temporary, 4.0f};
    auto& second = round.cards[1].InfoByNumber;
    second[1] = {2.0f, true, RoundStatistic::UncalledMarkError::None, -1};
    second[4] = {-1, false, RoundStatistic::UncalledMarkError::Permanently, 5.0f};

    // Only called numbers count: 1 and 2 on the first card and 1 on the second, of which two were
    // marked, so 2 / 3.
    MiddleValue marked = round.GetMarkedShare();
    EXPECT_EQ(marked.Count, 3u);
    EXPECT_NEAR(marked.Value(), 2.0 / 3.0, 1e-6);
    // Here the base is the marks made: two correct ones and two on uncalled numbers, so 2 / 4. The
    // called number left unmarked is not part of it.
    MiddleValue wrong = round.GetWrongMarkShare();
    EXPECT_EQ(wrong.Count, 4u);
    EXPECT_DOUBLE_EQ(wrong.Value(), 0.5);

    // Nothing called on enabled cards: count 0, which the fold then ignores.
    RoundStatistic quiet;
    quiet.cards.resize(1);
    quiet.cards[0].InfoByNumber[5] = {};
    EXPECT_EQ(quiet.GetMarkedShare().Count, 0u);
    EXPECT_EQ(quiet.GetCombinationError().Count, 0u);
}

TEST_F(StatisticTest, ConsentLogKeepsTheLast29) {
    PlayerStatistic statistic;
    Changes changes(statistic.Changed);
    std::vector<std::string> log;
    for (int i = 1; i <= 29; ++i) log.push_back("record " + std::to_string(i));
    // Exactly fills the log, and the whole batch raises Changed once.
    statistic.AddPrivacyPolicyConsent(log, 0);
    EXPECT_EQ(changes.count, 1);
    // A record already in the log with an unchanged policy version is not added again and raises
    // nothing.
    statistic.AddPrivacyPolicyConsent({"record 3"}, 0);
    EXPECT_EQ(changes.count, 1);
    // The thirtieth record pushes out the oldest, so the log keeps its 29 entries and now begins
    // with record 2.
    statistic.AddPrivacyPolicyConsent({"record 30"}, 0);
    ASSERT_EQ(statistic.GDPRConsentLog()->size(), 29u);
    EXPECT_EQ(statistic.GDPRConsentLog()->front(), "record 2");
    EXPECT_EQ(statistic.GDPRConsentLog()->back(), "record 30");
    // A new policy version is a change of its own, even with no records to add.
    statistic.AddPrivacyPolicyConsent({}, 4);
    EXPECT_EQ(statistic.PrivacyPolicyVersion(), 4);
    EXPECT_EQ(changes.count, 3);
    statistic.WithdrawConsent("record 30");
    EXPECT_EQ(changes.count, 4);
}

TEST_F(StatisticTest, PropertiesSmartOfferStateAndStoredForm) {
    PlayerStatistic statistic;
    Changes changes(statistic.Changed);
    // The setter accepts text that is no date; reading it as a time then answers MinValue instead
    // of throwing.
    statistic.SetLaunchDay(std::string("not a date"));
    EXPECT_EQ(statistic.GetLaunchDayTime(), DateTime::MinValue);
    statistic.SetWasCreatedFromRemoteConfig(true);
    statistic.SetLastPurchaseTime(std::string("x"));
    EXPECT_EQ(changes.count, 1);
    statistic.SetDatabaseStatistic(DatabaseStatistic{1, 2, 3});
    statistic.SetDatabaseStatistic(DatabaseStatistic{1, 2, 3});
    EXPECT_EQ(changes.count, 2);

    // Any change of the smart-offer state, also of one put in later, raises the statistics' change.
    statistic.SmartOfferState()->OnChanged();
    EXPECT_EQ(changes.count, 3);
    auto replaced = std::make_shared<SmartOfferState>();
    // Keeps the replaced state alive so that it can still be raised. Neither the replacement nor a
    // raise of the old state reaches the statistics; only the new state does, taking the count
    // from 3 to 4.
    auto old = statistic.SmartOfferState();
    statistic.SetSmartOfferState(replaced);
    old->OnChanged();
    replaced->OnChanged();
    EXPECT_EQ(changes.count, 4);

    statistic.AddPurchase();
    EXPECT_EQ(statistic.PurchaseCount(), 1);
    // Recording a purchase overwrites the text set above with the current game time, still the
    // fixture's noon.
    EXPECT_EQ(*statistic.LastPurchaseTime(), "07/01/2024 12:00:00");

    replaced->StateId = "tier";
    PlayerStatistic read =
        JSONDataSerializer::FromJson<PlayerStatistic>(JSONDataSerializer::ToJson(statistic));
    EXPECT_EQ(read.SmartOfferState()->StateId, std::optional<std::string>("tier"));
    EXPECT_EQ(read.DatabaseStatistic(), statistic.DatabaseStatistic());
    EXPECT_EQ(read.PurchaseCount(), 1);
    // Writing the copy again must give the same text, which also covers the fields not compared
    // one by one.
    EXPECT_EQ(JSONDataSerializer::ToJson(read), JSONDataSerializer::ToJson(statistic));
    // The copy watches its own state.
    Changes readChanges(read.Changed);
    replaced->OnChanged();
    EXPECT_EQ(readChanges.count, 0);
    read.SmartOfferState()->OnChanged();
    EXPECT_EQ(readChanges.count, 1);
}

// ---- room game events --------------------------------------------------------------------------

TEST_F(StatisticTest, GameEventProgressAndSteps) {
    // The first step needs 4 and 3 on two counters and pays 10 coins; the second adds a third
    // counter, needs 1, 1 and 2, and pays 20.
    GameEvent event{"stars",
                    "CandyTown",
                    {GameEventStep{{4, 3}, RewardItems{0, 10, 0, 0, 0, 0, 0, 0}},
                     GameEventStep{{1, 1, 2}, RewardItems{0, 20, 0, 0, 0, 0, 0, 0}}}};
    PlayerStatistic statistic;
    // Asking about an event without progress answers zeros sized to its first step and stores
    // nothing.
    EXPECT_EQ(statistic.GetProgressForEvent(event).Progress, (std::vector<std::int32_t>{0, 0}));
    EXPECT_FALSE(statistic.EventsProgress.has_value());

    for (int i = 0; i < 5; ++i) statistic.AddGameEventProgress(event, 0);
    for (int i = 0; i < 3; ++i) statistic.AddGameEventProgress(event, 1);
    statistic.AddGameEventProgress(event, 2);  // beyond the counters: nothing
    EXPECT_EQ(statistic.GetProgressForEvent(event).Progress, (std::vector<std::int32_t>{5, 3}));

    // Completing a step subtracts its requirements and carries the surplus over: 5 - 4 = 1 and 3 -
    // 3 = 0. The second step still lacks progress, so another call right away returns no reward.
    auto reward = statistic.CompleteEventStep(event);
    ASSERT_TRUE(reward.has_value());
    EXPECT_EQ(reward->Coins, 10);
    EventProgress progress = statistic.GetProgressForEvent(event);
    EXPECT_EQ(progress.Step, 1);
    EXPECT_EQ(progress.Progress, (std::vector<std::int32_t>{1, 0}));
    EXPECT_FALSE(statistic.CompleteEventStep(event).has_value());

    // The next step's extra counter arrives with the next progress.
    statistic.AddGameEventProgress(event, 2);
    EXPECT_EQ(statistic.GetProgressForEvent(event).Progress, (std::vector<std::int32_t>{1, 0, 1}));
    // These two calls bring the counters to exactly 1, 1 and 2, which is enough to complete the
    // step.
    statistic.AddGameEventProgress(event, 1);
    statistic.AddGameEventProgress(event, 2);
    reward = statistic.CompleteEventStep(event);
    ASSERT_TRUE(reward.has_value());
    EXPECT_EQ(reward->Coins, 20);
    // Past the last step the last one repeats.
    EXPECT_EQ(statistic.GetProgressForEvent(event).Step, 1);
}

}  // namespace
