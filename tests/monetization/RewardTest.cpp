/*
 * Checks how reward dictionaries are read, put into text, multiplied and granted to a player. The
 * RewardUtilityTest cases work on JSON alone, while RewardGrantTest starts a player, notes the
 * balances, passes rewards to GameLogicAdapter::AddReward and compares balances, end times and
 * acquisition reports. The two sides treat bad input differently: a reader logs an unreadable
 * amount and returns zero, but AddReward refuses the whole reward. A negative amount is milder and
 * costs only its own entry.
 */
#include <gtest/gtest.h>

#include "core/GameContext.h"
#include "core/config/RewardUtility.h"
#include "engine/Debug.h"
#include "monetization/GameLogicAdapter.h"
#include "monetization/VIPManager.h"
#include "player/PlayerFixture.h"

using engine::LogCapture;

namespace {

// The text must be valid JSON. The broken rewards further down are well formed too, and wrong only
// in the type or range of a value.
RewardDictionary Parse(const char* text) { return Json::parse(text); }

TEST(RewardUtilityTest, ReadsEveryKindAndReadsMissingValuesAsNothing) {
    // Amounts may arrive as text, fractions or booleans: "120" reads as 120 and true as 1. A
    // power-up's type may be given by number or by name, and 4 is the same type as "WildCell".
    RewardDictionary reward = Parse(R"({"Coins": "120", "Bingos": 7.5, "Keys": 2, "Times": true,
        "DaubHints": 60, "AutoDaubs": 30, "Frame": "gold.png", "VIP": {"Duration": 86400},
        "Powerups": [{"Type": 4, "Count": 2}, {"Type": "DoubleXp", "Count": 3}]})");
    EXPECT_EQ(RewardUtility::GetCoins(reward), 120);
    EXPECT_EQ(RewardUtility::GetBingoChips(reward), 8);  // halves go to the even neighbour
    EXPECT_EQ(RewardUtility::GetKeys(reward), 2);
    EXPECT_EQ(RewardUtility::GetExtraTime(reward), 1);
    EXPECT_EQ(RewardUtility::GetDaubHints(reward), 60);
    EXPECT_EQ(RewardUtility::GetAutoDaubs(reward), 30);
    EXPECT_EQ(RewardUtility::GetFrame(reward), "gold.png");
    EXPECT_EQ(RewardUtility::GetVIP(reward)->Duration, 86400);
    // The counts of all entries are added, whatever their type: 2 + 3 = 5.
    EXPECT_EQ(RewardUtility::GetPowerupsCount(reward), 5);
    EXPECT_EQ(RewardUtility::GetPowerupsStatistic(reward), "WildCell - 2, DoubleXp - 3");

    // A null reward, an empty one and one with unusable values read alike, so callers need no
    // check of their own: amounts are 0 and the optional kinds have no value. A number in place of
    // the power-up list counts as no list.
    for (const RewardDictionary& nothing : {Json(), Parse("{}"), Parse(R"({"Coins": null, "Powerups": 3})")}) {
        EXPECT_EQ(RewardUtility::GetCoins(nothing), 0);
        EXPECT_FALSE(RewardUtility::GetPowerups(nothing).has_value());
        EXPECT_FALSE(RewardUtility::GetFrame(nothing).has_value());
        EXPECT_FALSE(RewardUtility::GetVIP(nothing).has_value());
        EXPECT_EQ(RewardUtility::GetPrize(nothing), 0);
    }
    EXPECT_TRUE(RewardUtility::IsEmpty(Parse("{}")));
    // IsEmpty goes by keys, not by what could be granted: MainCurrency alone gives the player
    // nothing, but the reward is not empty.
    EXPECT_FALSE(RewardUtility::IsEmpty(Parse(R"({"MainCurrency": "Coins"})")));
}

TEST(RewardUtilityTest, AnUnreadableValueIsLoggedAndReadAsZero) {
    LogCapture log;
    EXPECT_EQ(RewardUtility::GetCoins(Parse(R"({"Coins": "lots"})")), 0);
    // The amount is above the 32-bit limit of 2147483647, so it is refused like unreadable text
    // instead of wrapping round to some other number.
    EXPECT_EQ(RewardUtility::GetCoins(Parse(R"({"Coins": 3000000000})")), 0);
    ASSERT_EQ(log.Errors().size(), 2u);
    EXPECT_NE(log.Errors()[0].find("[REWARDS] FAILURE: read reward: \"Coins\""), std::string::npos);
}

TEST(RewardUtilityTest, HeadlineAmountAndText) {
    // A kind with amount 0 is passed over, so the headline here is the 5 bingos and not the 0
    // coins.
    EXPECT_EQ(RewardUtility::GetPrize(Parse(R"({"Coins": 0, "Bingos": 5})")), 5);
    EXPECT_EQ(RewardUtility::GetPrize(Parse(R"({"Powerups": [{"Type": 0, "Count": 4}]})")), 4);

    struct Case {
        const char* reward;
        const char* context;
        const char* text;
    };
    // A label from the context replaces the number, but only for the kind that was chosen: with
    // 25000 coins and 3 keys the coins win, and the keys' label is ignored. Keys and extra times
    // add their unit after the label, coins do not. Plain numbers get thousands separators.
    const Case cases[] = {
        {R"({"Coins": 0, "Bingos": 5})", "{}", "5"},
        {R"({"Keys": 3})", R"({"KeysLabelText": "3"})", "3 keys"},
        {R"({"Times": 2})", R"({"TimesLabelText": "Two"})", "Two extra times"},
        {R"({"Coins": 25000, "Keys": 3})", R"({"KeysLabelText": "3"})", "25,000"},
        {R"({"Coins": 25000})", R"({"CoinsLabelText": "Lots"})", "Lots"},
        {R"({"AutoDaubs": 600})", "{}", "600"},
        {R"({"Keys": 0, "Frame": "a.png"})", "{}", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RewardUtility::GetPrizeText(Parse(c.reward), Parse(c.context)), c.text) << c.reward;
}

TEST(RewardUtilityTest, MultiplierBuildersAndTemplates) {
    RewardDictionary reward = Parse(R"({"Coins": 25, "Bingos": 3, "Keys": 4})");
    // Changes the reward in place. Halves go up here, unlike in the readers: 25 x 1.5 = 37.5 gives
    // 38, and 3 x 1.5 = 4.5 gives 5 where the even neighbour would be 4. Keys are not multiplied.
    RewardUtility::ApplyMultiplier(reward, 1.5);
    EXPECT_EQ(reward, Parse(R"({"Coins": 38, "Bingos": 5, "Keys": 4})"));
    // A zero amount must stay zero, whatever the multiplier.
    RewardDictionary none = Parse(R"({"Coins": 0})");
    RewardUtility::ApplyMultiplier(none, 2);
    EXPECT_EQ(none, Parse(R"({"Coins": 0})"));

    // Mind the argument order: a single argument means coins, but with two or three the bingos
    // come first, then coins, then power-ups. Comparing the dumped text also fixes the key order
    // and shows that a zero is written out.
    EXPECT_EQ(RewardUtility::GetReward(10).dump(), R"({"Coins":10})");
    EXPECT_EQ(RewardUtility::GetReward(2, 0).dump(), R"({"Coins":0,"Bingos":2})");
    RewardDictionary three = RewardUtility::GetReward(1, 2, 3);
    // The third argument is only a count, so the power-ups carry the Undefined type.
    EXPECT_EQ(RewardUtility::GetPowerups(three), (std::vector<Powerups>{{PowerUpType::Undefined, 3}}));
    // A placeholder is replaced wherever it occurs, so the second {@Coins} is filled in as well.
    EXPECT_EQ(RewardUtility::ReplaceReward("Got {@Coins} coins, {@Bingos} chips and {@Powerups} boosts {@Coins}",
                                           three),
              "Got 2 coins, 1 chips and 3 boosts 2");
    EXPECT_EQ(RewardUtility::ConvertPowerupsToStatistic({}), "");
}

class RewardGrantTest : public player_test::PlayerFixture {
protected:
    void SetUp() override {
        PlayerFixture::SetUp();
        player = &StartPlayer();
        // Drops whatever the player's start reported, so each test counts only its own grants.
        acquisitions().clear();
        // The starting balances are noted because the checks compare against them rather than
        // assume that a player begins with nothing.
        coins = player->Coins();
        bingos = player->Bingo();
        keys = player->Keys();
    }
    void TearDown() override {
        // Sources are static callbacks that outlive a test. Clearing them here also works when the
        // test that set them has failed.
        GameLogicAdapter::Sources() = {};
        PlayerFixture::TearDown();
    }

    Player* player = nullptr;
    std::int64_t coins = 0, bingos = 0, keys = 0;
};

TEST_F(RewardGrantTest, MultiplierAppliesToCoinsButNotToKeys) {
    EXPECT_TRUE(GameLogicAdapter::AddReward(Parse(R"({"Coins": 100, "Keys": 2})"), "Gift", false, false, 3));
    EXPECT_EQ(player->Coins(), coins + 300);
    EXPECT_EQ(player->Keys(), keys + 2);
    ASSERT_EQ(acquisitions().size(), 2u);
    EXPECT_EQ(acquisitions()[0].itemId, "coins");
    // The report carries the multiplied amount, 100 x 3, which is what the balance received.
    EXPECT_EQ(acquisitions()[0].amount, 300);
    EXPECT_EQ(acquisitions()[1].itemId, "keys");
    EXPECT_EQ(acquisitions()[1].transactionContext, "Gift");
}

TEST_F(RewardGrantTest, ShopFlagReportsShopForBalancesButTheCallersTextForKeys) {
    GameLogicAdapter::AddReward(Parse(R"({"Coins": 50, "Bingos": 4, "Keys": 1, "Times": 2, "Frame": "gold.png",
        "DaubHints": 60})"), "DailyGift", true, false, 1);
    std::vector<std::pair<std::string, std::string>> sources;
    for (const auto& report : acquisitions()) sources.emplace_back(report.itemId, report.transactionContext);
    // The order is checked too. Reports follow the order in which kinds are granted, not the order
    // in the JSON: extra times come before keys although the text lists keys first.
    EXPECT_EQ(sources, (std::vector<std::pair<std::string, std::string>>{{"coins", "shop"},
                                                                        {"bingo_chips", "shop"},
                                                                        {"extra_times", "DailyGift"},
                                                                        {"keys", "DailyGift"},
                                                                        {"frame", "shop"},
                                                                        {"daub_hint", "shop"}}));
    EXPECT_EQ(player->Bingo(), bingos + 4);
    // A duration in seconds is stored as an absolute end time. The exact comparison works only
    // while the test's clock stands still between the grant and this line.
    EXPECT_EQ(player->Purchases().DaubHintsTime, TimeManager::UnixTime() + 60);
    // An owned frame is not added (nor reported) again.
    acquisitions().clear();
    GameLogicAdapter::AddReward(Parse(R"({"Frame": "gold.png"})"), "Purchase", true, true, 1);
    EXPECT_TRUE(acquisitions().empty());
}

TEST_F(RewardGrantTest, PowerupsFromJsonAndFromCodeGrantTheSame) {
    RewardDictionary fromCode = Json::object();
    // Writes the struct with the game's own serializer, so the test fails if its output and the
    // hand-written form stop meaning the same.
    fromCode[RewardUtility::POWERUPS] = Json::array({JsonIO::Write(Powerups{PowerUpType::WildCell, 2})});
    std::int32_t before = player->GetPowerupsCount(PowerUpType::WildCell);
    GameLogicAdapter::AddReward(Parse(R"({"Powerups": [{"Type": 4, "Count": 2}]})"), "RewardedVideo", false, false, 1);
    GameLogicAdapter::AddReward(fromCode, "RewardedVideo", false, false, 2);
    // The first grant adds 2 x 1 and the second 2 x 2, so power-ups follow the multiplier, unlike
    // keys.
    EXPECT_EQ(player->GetPowerupsCount(PowerUpType::WildCell), before + 2 + 4);
}

TEST_F(RewardGrantTest, AutoDaubTimeRunsFromNowOrFromTheCurrentEnd) {
    std::int64_t now = TimeManager::UnixTime();
    // The multiplier stretches time as well: 30 x 2 = 60 seconds from now. The next grant finds
    // that end still ahead and adds its 30 to it, which makes 90.
    GameLogicAdapter::AddReward(Parse(R"({"AutoDaubs": 30})"), "WelcomeBack", false, false, 2);
    EXPECT_EQ(player->Purchases().AutoDaubsTime, now + 60);
    GameLogicAdapter::AddReward(Parse(R"({"AutoDaubs": 30})"), "WelcomeBack", false, false, 1);
    EXPECT_EQ(player->Purchases().AutoDaubsTime, now + 90);
}

TEST_F(RewardGrantTest, ABadEntryRejectsTheWholeReward) {
    // Every text begins with 100 good coins. The balance is unchanged after all five, so a bad
    // entry must be found before anything is granted; otherwise the coins would already have been
    // paid out.
    const char* broken[] = {
        R"({"Coins": 100, "Frame": 7})",
        R"({"Coins": 100, "VIP": "forever"})",
        R"({"Coins": 100, "Keys": "two"})",
        R"({"Coins": 100, "Powerups": [{"Type": 99, "Count": 1}]})",
        R"({"Coins": 100, "Powerups": [5]})",
    };
    for (const char* text : broken) {
        LogCapture log;
        EXPECT_FALSE(GameLogicAdapter::AddReward(Parse(text), "Purchase", true, true, 1)) << text;
        ASSERT_EQ(log.Errors().size(), 1u) << text;
        EXPECT_NE(log.Errors()[0].find("[REWARDS] FAILURE: AddReward Purchase:"), std::string::npos);
    }
    EXPECT_EQ(player->Coins(), coins);
    EXPECT_TRUE(acquisitions().empty());
    // One analytics error for each refused reward, next to the single logged error checked in the
    // loop.
    EXPECT_EQ(std::count(analytic->errors.begin(), analytic->errors.end(), "reward_error_add_reward"), 5);
}

TEST_F(RewardGrantTest, NothingToGrantGrantsNothing) {
    // A null reward returns false, but a dictionary with nothing usable in it returns true. The
    // result therefore says that the reward was accepted, not that the player received something.
    EXPECT_FALSE(GameLogicAdapter::AddReward(Json(), "Gift", false, false, 1));
    EXPECT_TRUE(GameLogicAdapter::AddReward(Parse(R"({"Unknown": 5, "MainCurrency": "Coins", "Coins": -5})"),
                                            "Gift", false, false, 1));
    EXPECT_EQ(player->Coins(), coins);
    EXPECT_TRUE(acquisitions().empty());
}

// A reward only adds: a negative amount or power-up count from a configuration is logged and gives
// nothing of its kind, while the rest of the reward is granted.
TEST_F(RewardGrantTest, NegativeAmountsTakeNothingAway) {
    // A type the player has never had may have no entry in the map, which counts as 0.
    auto wildCells = [&] {
        auto it = player->Powerups().find(PowerUpType::WildCell);
        return it == player->Powerups().end() ? 0 : it->second;
    };
    const std::int32_t wild = wildCells();
    engine::LogCapture log;
    EXPECT_TRUE(GameLogicAdapter::AddReward(
        Parse(R"({"Coins": 100, "Keys": -3, "Powerups": [{"Type": "WildCell", "Count": -2}, {"Type": "DoubleXp", "Count": 1}]})"),
        "Gift", false, false, 1));
    EXPECT_EQ(player->Coins(), coins + 100);
    EXPECT_EQ(wildCells(), wild);
    EXPECT_TRUE(log.ContainsError("[REWARDS] FAILURE: AddReward Gift: the negative power-up count -2 is not granted"));
    EXPECT_TRUE(log.ContainsError("[REWARDS] FAILURE: AddReward Gift: the negative Keys -3 is not granted"));
}

TEST_F(RewardGrantTest, VipTimeNeedsTheVipLobbyAndAFutureEnd) {
    engine::GameObject::Create("VIP")->AddComponent<VIPManager>();
    VIPManager* vip = VIPManager::Instance();
    ASSERT_NE(vip, nullptr);
    // No catalogue with a VIP lobby: nothing.
    GameLogicAdapter::AddReward(Parse(R"({"VIP": {"Duration": 86400}})"), "Purchase", true, true, 1);
    EXPECT_FALSE(vip->ManualSubscriptionExpiry());

    GameContext::SetGameFlow(MakeGameFlow());
    // Without this check the next expectation would prove little, because a grant without VIP
    // support also leaves no expiry.
    ASSERT_TRUE(VIPManager::IsGameSupportVIP());
    // No duration and an end time long past: such a grant must not start a subscription.
    GameLogicAdapter::AddReward(Parse(R"({"VIP": {"Duration": 0, "ExpirationTime": 1000}})"), "Purchase", true,
                                true, 1);
    EXPECT_FALSE(vip->ManualSubscriptionExpiry());
    GameLogicAdapter::AddReward(Parse(R"({"VIP": {"Duration": 86400}})"), "Purchase", true, true, 1);
    // The expected end is worked out afresh from the clock, so this equality too needs the clock
    // to stand still.
    EXPECT_EQ(vip->ManualSubscriptionExpiry(), TimeManager::UtcTime().AddSeconds(86400));
    // A shorter grant keeps the later end.
    GameLogicAdapter::AddReward(Parse(R"({"VIP": {"Duration": 60}})"), "Purchase", true, true, 1);
    EXPECT_EQ(vip->ManualSubscriptionExpiry(), TimeManager::UtcTime().AddSeconds(86400));
}

TEST_F(RewardGrantTest, BalanceTimerPositionAndSupportText) {
    EXPECT_EQ(GameLogicAdapter::GameBalance(), player->Coins());
    // No menu button exists yet, so a fixed position is returned. After an object with exactly the
    // name below is created, the next call uses its position instead, so the lookup is not cached
    // from the first call.
    engine::Vector3 fallback = GameLogicAdapter::GetOffersTimerPosition();
    EXPECT_FLOAT_EQ(fallback.x, -1.174479f);
    EXPECT_FLOAT_EQ(fallback.y, 0.8294271f);
    engine::GameObject* button = engine::GameObject::Create("1.Button (menu)");
    button->SetLocalPosition({3, 4, 0});
    EXPECT_FLOAT_EQ(GameLogicAdapter::GetOffersTimerPosition().x, 3);

    // The adapter gets these texts through callbacks. Those left unset leave their fields in the
    // statistic blank.
    GameLogicAdapter::Sources().applicationModes = [] { return "Full"; };
    GameLogicAdapter::Sources().playFabId = [] { return "ABC123"; };
    GameLogicAdapter::Sources().titleId = [] { return "T1"; };
    std::string text = GameLogicAdapter::GetSmallUserStatistic();
    // With position 0, rfind can match only at the very start, so the result 0 means that the text
    // begins with this block. Whatever follows the level is left open. The PlayFab id is expected
    // twice, on its own line and inside the user URL.
    EXPECT_EQ(text.rfind("Application: Full\nUserInfo: \nCloudMessagingDeviceId: \nDeviceUniqueIdentifier: \n"
                         "PlayFabId: ABC123\nPlayFabUserURL: https://developer.playfab.com/en-us/r/t/T1/players/"
                         "ABC123/data\nPlayer created: 03.07.2024(0 days ago), Level: 1",
                         0),
              0u)
        << text;
    // A missing configuration is named in the text and does not stop the rest from being built.
    EXPECT_NE(text.find("BingoConfig == null"), std::string::npos);

    GameContext::SetBingoConfig(config);
    GameContext::SetGameFlow(MakeGameFlow());
    // The text is built anew on each call, so the configuration and game flow set just above now
    // show up as the portal lists.
    text = GameLogicAdapter::GetSmallUserStatistic();
    EXPECT_NE(text.find(",\n Portals: "), std::string::npos) << text;
    EXPECT_NE(text.find(",\n Portals VIP: "), std::string::npos) << text;
}

}  // namespace
