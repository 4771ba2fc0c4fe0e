/*
 * Plays the player's side of two profile popup tabs, daubers and frames, against the fixture's
 * config and wallet. Setup turns a config list into items whose state depends on level and price;
 * Buy, TryThis and ChangeColor then change the tab, and StoreChoice carries the choice into
 * PersonalData, with an analytics event. The dauber test goes one step further and starts a round,
 * whose style manager reads that same PersonalData.
 */
#include <gtest/gtest.h>

#include "core/config/BingoConfig.h"
#include "game/DaubersStyleManager.h"
#include "progression/ProfileTabs.h"
#include "tests/progression/TasksFixture.h"

using namespace tasks_test;
using namespace ProfilePopup;

namespace {

class ProfileTabsTest : public TasksTest {};

// The round's style manager watching the player, as a room does.
class StyleRecorder : public FakeRoundController {
public:
    // The styles in the order the round received them, so the size counts the applications.
    std::vector<DaubStyle> applied;
    void ApplyDaubStyle(const DaubStyle& style) override { applied.push_back(style); }
};

TEST_F(ProfileTabsTest, TheChosenDauberIsWhatTheNextRoundUses) {
    player->Experience().SetLevel(3);
    player->Experience().SetLevelVIP(12);
    auto* tab = engine::GameObject::Create("Daubers")->AddComponent<DaubersTab>();
    tab->Setup(player, config->DaubersConfig(), popupsManager);
    // Level 3 classic, 12 VIP: the level-8 dauber is open, the level-15 one is not.
    ASSERT_EQ(tab->Items().size(), 5u);
    EXPECT_EQ(tab->StateOf(3).State, ItemViewState::BuyByBingo);
    EXPECT_EQ(tab->StateOf(3).Label, "100");
    EXPECT_EQ(tab->StateOf(4).State, ItemViewState::Locked);
    EXPECT_EQ(tab->StateOf(4).Label, "Level 15");
    EXPECT_EQ(tab->StateOf(1).State, ItemViewState::TryThis);

    tab->TryThis(1);
    // The flags stand for colours counted from 1: the third one set gives colour 3, and the item
    // at index 1 has number 2, hence the Dauber{2, 3} below.
    tab->ChangeColor({false, false, true});
    EXPECT_EQ(tab->StateOf(1).State, ItemViewState::Active);
    tab->StoreChoice();
    EXPECT_EQ(player->PersonalData().Dauber(), (Dauber{2, 3}));
    const auto* sent = &analytic->events.back();
    EXPECT_EQ(sent->name, "dauber_change");

    auto& round = OpenController<StyleRecorder>();
    DaubersStyleManager styles;
    // The manager has to be attached before RoundStarted fires, or it would not hear the event and
    // nothing would be applied.
    styles.Initialize(round, player->PersonalData());
    round.RoundStarted.Invoke();
    ASSERT_EQ(round.applied.size(), 1u);
    // Only the colour changes next: the same number, a new colour.
    tab->ChangeColor({true});
    tab->StoreChoice();
    EXPECT_EQ(player->PersonalData().Dauber(), (Dauber{2, 1}));
}

TEST_F(ProfileTabsTest, BuyingADauberPaysOrOpensTheShop) {
    player->Experience().SetLevel(20);
    auto* tab = engine::GameObject::Create("Daubers")->AddComponent<DaubersTab>();
    tab->Setup(player, config->DaubersConfig(), popupsManager);
    // Exactly the price of the item at index 2, so the purchase empties the wallet; an equal
    // balance is enough.
    player->SetCoins(10000);
    tab->Buy(2);
    EXPECT_EQ(player->Coins(), 0);
    EXPECT_TRUE(tab->Items()[2].IsBought);
    EXPECT_EQ(tab->CurrentItem(), std::optional<std::size_t>(2));
    EXPECT_EQ(player->Purchases().Daubers.back(), 3);
    // Not enough coins: nothing changes.
    tab->Buy(4);
    EXPECT_FALSE(tab->Items()[4].IsBought);
    EXPECT_EQ(tab->CurrentItem(), std::optional<std::size_t>(2));
}

TEST_F(ProfileTabsTest, FramesShowTheirPricesAndTheChoiceIsStored) {
    player->Experience().SetLevel(5);
    auto* tab = engine::GameObject::Create("Frames")->AddComponent<FramesTab>();
    tab->Setup(player, config->FramesConfig(), popupsManager, nullptr);
    EXPECT_EQ(tab->StateOf(4).State, ItemViewState::BuyByRealMoney);
    EXPECT_EQ(tab->StateOf(4).Label, "$ 1.99");
    EXPECT_EQ(tab->StateOf(2).State, ItemViewState::BuyByCoins);
    EXPECT_EQ(tab->StateOf(2).Label, "25000");
    EXPECT_EQ(tab->StateOf(3).State, ItemViewState::Locked);
    // One coin short of the 25000 asked.
    player->SetCoins(24999);
    tab->Buy(2);
    EXPECT_FALSE(tab->Items()[2].IsBought);
    tab->TryThis(1);
    tab->StoreChoice();
    EXPECT_EQ(player->PersonalData().Frame(), "frame_leaf.png");
    EXPECT_EQ(analytic->events.back().name, "frame_change");
}

}  // namespace
