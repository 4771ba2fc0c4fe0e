#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "core/config/Price.h"
#include "player/PlayerFixture.h"

namespace player_test {
namespace {

// Every announced balance change, with the value the profile held when it was announced.
struct BalanceLog {
    struct Entry {
        std::string balance;
        std::int64_t change;
        std::int64_t value;
        std::string source;
        bool operator==(const Entry&) const = default;
        friend void PrintTo(const Entry& e, std::ostream* out) {
            *out << e.balance << " " << e.change << " = " << e.value << " (" << e.source << ")";
        }
    };
    explicit BalanceLog(Player& player)
        : subscription(player.BalanceChanged.Add([this](const BalanceChange& c) {
              entries.push_back({std::string(c.balance), c.change, c.value, std::string(c.source)});
          })) {}
    std::int64_t Sum(const std::string& balance) const {
        std::int64_t sum = 0;
        for (const auto& e : entries)
            if (e.balance == balance) sum += e.change;
        return sum;
    }
    std::vector<Entry> entries;
    engine::Subscription subscription;
};

class BalanceChangedTest : public PlayerFixture {};

// A new profile's balances are announced as changes from nothing; a reload announces nothing, so
// the sum of the announcements is what the store holds.
TEST_F(BalanceChangedTest, TheNewProfileCountsFromNothingAndAReloadAddsNothing) {
    std::int64_t coins = 0;
    {
        Player& player = CreatePlayer();
        BalanceLog log(player);
        player.Initialize(*config, false);
        coins = player.Coins();
        ASSERT_GT(coins, 0);
        EXPECT_EQ(log.Sum("coins"), coins);
        EXPECT_EQ(log.Sum("bingo_chips"), player.Bingo());
        EXPECT_EQ(log.Sum("power_ups:ChestCell"), player.GetPowerupsCount(PowerUpType::ChestCell));
        for (const auto& entry : log.entries) EXPECT_EQ(entry.source, "new_profile") << entry.balance;
    }
    Restart();
    Player& player = CreatePlayer();
    BalanceLog log(player);
    player.Initialize(*config, false);
    EXPECT_EQ(player.Coins(), coins);
    EXPECT_TRUE(log.entries.empty());
}

// Grants, spends, power-ups used and server data each name where the change came from; an operation
// given no source announces its change under its own name.
TEST_F(BalanceChangedTest, EveryOperationAnnouncesItsChangeWithItsSource) {
    Player& player = StartPlayer();
    BalanceLog log(player);
    const std::int64_t coins = player.Coins();
    const std::int64_t bingo = player.Bingo();
    const std::int32_t chests = player.GetPowerupsCount(PowerUpType::ChestCell);

    player.AddCoins(50, std::string("round_reward"), false);
    player.AddCoins(7, std::nullopt, false);
    player.ConfirmPrice(Price(EntityType::bingo, 20), std::string("bingo_card"), 2, "bingo_cards_by_bingo_chips");
    player.AddKeys(3, std::string("gift"), false);
    player.UnlockGame("SnowPeak", 2);
    player.SetExtraTimes(player.ExtraTimes() + 4);
    player.RemoveUsedPowerUp(PowerUpType::ChestCell);
    player.AddBonusWheelReward(10, 5);

    using E = BalanceLog::Entry;
    const std::vector<E> expected = {
        {"coins", 50, coins + 50, "round_reward"},
        {"coins", 7, coins + 57, "AddCoins"},
        {"bingo_chips", -20, bingo - 20, "bingo_cards_by_bingo_chips"},
        {"keys", 3, player.Keys() + 2, "gift"},
        {"keys", -2, player.Keys(), "room_unlock_with_keys"},
        {"extra_times", 4, player.ExtraTimes(), "SetExtraTimes"},
        {"power_ups:ChestCell", -1, chests - 1, "power_up_used"},
        {"coins", 10, coins + 67, "bonus_wheel"},
        {"bingo_chips", 5, bingo - 15, "bonus_wheel"},
    };
    EXPECT_EQ(log.entries, expected);

    log.entries.clear();
    auto server = player.ToData();
    server->SetCoins(1);
    server->SetPowerupsCount(PowerUpType::WildCell, player.GetPowerupsCount(PowerUpType::WildCell) + 2);
    player.SetValues(*server);
    const std::vector<E> fromServer = {
        {"coins", 1 - (coins + 67), 1, "server"},
        {"power_ups:WildCell", 2, player.GetPowerupsCount(PowerUpType::WildCell), "server"},
    };
    EXPECT_EQ(log.entries, fromServer);
}

// A change whose save failed is not announced; it goes with the next save that succeeds, so the
// announcements never run ahead of the store.
TEST_F(BalanceChangedTest, AChangeIsAnnouncedOnlyOnceItIsSaved) {
    Player& player = StartPlayer();
    BalanceLog log(player);
    const std::int64_t keys = player.Keys();
    Store().FailNextSavesForTests(1);
    EXPECT_THROW(player.AddKeys(1, std::string("gift"), false), PersistenceException);
    EXPECT_TRUE(log.entries.empty());
    player.AddCoins(5, std::string("round_reward"), false);
    EXPECT_EQ(log.Sum("keys"), 1);
    EXPECT_EQ(log.Sum("coins"), 5);
    EXPECT_EQ(player.Keys(), keys + 1);
}

}  // namespace
}  // namespace player_test
