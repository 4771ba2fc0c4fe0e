/*
 * Loads the HUD template under the screen root and checks that the strip follows the player:
 * balances, level, gift icon, daub timer and shop shortcuts. Changes are made on the player object
 * and the labels are read back without a frame in between, since the HUD reacts inside the setter;
 * timed changes need steps. The fixture counts table repositions as a measure of how often the HUD
 * refreshed. Tests that need another experience mode destroy the loaded HUD, change the mode and
 * load it again.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "backend/TimeManager.h"
#include "core/FormatUtility.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UIGrid.h"
#include "engine/ui/UIProgressBar.h"
#include "ui/DaubsTimerController.h"
#include "tests/ui/HudFixture.h"
#include "engine/ui/UIToggle.h"
#include "monetization/OfferPopup.h"
#include "monetization/ShopPopup.h"
#include "ui/HudUIController.h"

namespace {

class Hud : public ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        root = Make("Hud/Hud");
        ASSERT_NE(root, nullptr);
        root->SetLocalPosition({0, 318, 0});
        hud = root->GetComponent<HudUIController>();
        ASSERT_NE(hud, nullptr);
        Frame();
        hud->Show(true);
        Frame();
        // Reset and hooked up after start-up, so the repositions caused by starting and by the
        // first show do not reach the tests.
        repositions = 0;
        hud->table->onReposition = [this] { ++repositions; };
    }

    engine::LogCapture log;
    engine::GameObject* root = nullptr;
    HudUIController* hud = nullptr;
    int repositions = 0;
};

TEST_F(Hud, ShowsThePlayersBalancesAndLevelWhenItStarts) {
    EXPECT_EQ(HudUIController::Instance(), hud);
    EXPECT_EQ(Text(*root, "Bar/Items/Coins/Label"), FormatUtility::FormatWithMetricPrefix(player->Coins()));
    EXPECT_EQ(Text(*root, "Bar/Items/Bingos/Label"), FormatUtility::FormatWithMetricPrefix(player->Bingo()));
    EXPECT_EQ(Text(*root, "Bar/Items/Powerups/Label"),
              FormatUtility::FormatWithMetricPrefix(player->PowerupsCount()));
    EXPECT_EQ(Text(*root, "Bar/Items/Level/XP/Level"), std::to_string(player->Level()));
    EXPECT_TRUE(Active(*root, "Bar/Items/Level/XP"));
    EXPECT_FALSE(Active(*root, "Bar/Items/Level/XPVIP"));
    EXPECT_TRUE(Active(*root, "Bar/Shop"));
}

TEST_F(Hud, BalancesFollowAPurchaseAndARoundReward) {
    std::int64_t coins = player->Coins();
    player->AddCoins(250000, "shop_rm", true);
    EXPECT_EQ(Text(*root, "Bar/Items/Coins/Label"), FormatUtility::FormatWithMetricPrefix(coins + 250000));

    std::int64_t chips = player->Bingo();
    int level = player->Level();
    player->AddBingos(40, "round_reward", false);
    player->AddXp(1'000'000);
    EXPECT_EQ(Text(*root, "Bar/Items/Bingos/Label"), FormatUtility::FormatWithMetricPrefix(chips + 40));
    EXPECT_GT(player->Level(), level);
    EXPECT_EQ(Text(*root, "Bar/Items/Level/XP/Level"), std::to_string(player->Level()));
    EXPECT_FLOAT_EQ(hud->expProgressBar->value(), player->LevelProgress());

    std::int64_t keys = player->Keys();
    player->AddKeys(3, "round_reward", false);
    EXPECT_EQ(Text(*root, "Bar/Items/Keys/Enabled/Label"), std::to_string(keys + 3));
    EXPECT_TRUE(Active(*root, "Bar/Items/Keys/Enabled"));
}

TEST_F(Hud, RefreshesOnlyForTheFieldsItShowsAndOnceAChange) {
    // Picks whichever speed is not set now, so the field really changes and the lack of a refresh
    // means it was ignored.
    player->SetGameSpeed(player->GameSpeed() == 1 ? 2 : 1);
    PlayerStatistic statistic = player->Statistic();
    player->Statistic().SetValues(statistic);
    EXPECT_EQ(repositions, 0);
    player->AddKeys(1, std::nullopt, false);  // saves Keys with the version and activity fields
    // Several fields are saved by one call, yet the strip is laid out once.
    EXPECT_EQ(repositions, 1);
}

TEST_F(Hud, CoinsShowAMetricPrefixInTheLobbyAndSeparatorsInASlotRoom) {
    player->SetCoins(1'234'567);
    EXPECT_EQ(Text(*root, "Bar/Items/Coins/Label"), "1.23M");
    hud->SetIsActiveSlotMode(true);
    // One coin more makes it a real change, so the label is written again in the new format.
    player->SetCoins(1'234'567 + 1);
    EXPECT_EQ(Text(*root, "Bar/Items/Coins/Label"), "1,234,568");
}

TEST_F(Hud, CountersShowTheirDisabledViewAtZeroAndInfinityForVip) {
    player->SetKeys(0);
    EXPECT_FALSE(Active(*root, "Bar/Items/Keys/Enabled"));
    EXPECT_TRUE(Active(*root, "Bar/Items/Keys/Disabled"));
    player->Purchases().InVIPClub = true;
    // The counter is read only after this setter, which refreshes it with the membership set just
    // before.
    player->SetExtraTimes(2);
    EXPECT_EQ(Text(*root, "Bar/Items/ExtraTimes/Enabled/Label"), "∞");
    EXPECT_TRUE(Active(*root, "Bar/Items/ExtraTimes/Enabled"));
    player->Purchases().InVIPClub = false;
    player->SetExtraTimes(1500);
    EXPECT_EQ(Text(*root, "Bar/Items/ExtraTimes/Enabled/Label"), "1.50K");
}

TEST_F(Hud, TheGiftIconTurnsOnByItselfWhenTheGiftTimeComes) {
    std::int64_t now = TimeManager::UnixTime();
    player->SetDailyGiftTime(now + 90);
    EXPECT_FALSE(Active(*root, "Bar/Gift"));
    // One second short of the gift time; 1.5 more makes 90.5 and passes it.
    Frame(89);
    EXPECT_FALSE(Active(*root, "Bar/Gift"));
    Frame(1.5);
    EXPECT_TRUE(Active(*root, "Bar/Gift"));

    // A later time replaces the pending check.
    now = TimeManager::UnixTime();
    player->SetDailyGiftTime(now + 90);
    player->SetDailyGiftTime(now + 600);
    // Past the first time of 90 but not the second of 600; the later step brings the total to 601.
    Frame(100);
    EXPECT_FALSE(Active(*root, "Bar/Gift"));
    Frame(501);
    EXPECT_TRUE(Active(*root, "Bar/Gift"));

    // So does an earlier one: the icon must not wait for the later check.
    now = TimeManager::UnixTime();
    player->SetDailyGiftTime(now + 600);
    player->SetDailyGiftTime(now + 90);
    EXPECT_EQ(hud->GiftTime(), now + 90);
    Frame(91);
    EXPECT_TRUE(Active(*root, "Bar/Gift"));
}

TEST_F(Hud, AGiftCheckThatEndsEarlyIsMadeAgain) {
    // Game time running fast ends the wait before the gift time has come on the clock.
    std::int64_t now = TimeManager::UnixTime();
    engine::Time::SetTimeScale(4);
    player->SetDailyGiftTime(now + 80);
    Step(21);  // 84 game seconds, 21 on the clock
    EXPECT_FALSE(Active(*root, "Bar/Gift"));
    // The wait for 80 game seconds is over, but the clock is still 59 short, so a new check has to
    // be pending.
    EXPECT_TRUE(hud->IsCheckingNotification());
    engine::Time::SetTimeScale(1);
    // 21 + 60 = 81 seconds on the clock, one past the gift time.
    Step(60);
    EXPECT_TRUE(Active(*root, "Bar/Gift"));
}

TEST_F(Hud, ShortcutsOpenTheShopOnTheirTabs) {
    player->SetKeys(0);
    player->SetExtraTimes(0);
    // A gift time in the past turns the gift icon on; switched off, it could not be tapped below.
    player->SetDailyGiftTime(0);
    Frame();
    struct Case {
        const char* path;
        ShopTab tab;
    } cases[] = {
        {"Bar/Shop", ShopTab::Boosters},           {"Bar/Gift", ShopTab::Boosters},
        {"Bar/Items/Coins", ShopTab::Coins},       {"Bar/Items/Bingos", ShopTab::Bingos},
        {"Bar/Items/Powerups", ShopTab::Boosters}, {"Bar/Items/Keys", ShopTab::Keys},
        {"Bar/Items/ExtraTimes", ShopTab::ExtraTime}, {"Bar/Items/DaubsTimer", ShopTab::DaubHints},
    };
    RegisterOfferComponents();
    popups->Initialize(player, config, nullptr, nullptr, nullptr, overlay);
    // Dropped so that the count at the end covers these eight taps alone.
    analytic->events.clear();
    for (const Case& c : cases) {
        Tap(*root, c.path);
        auto* shop = popups->FindPopup<ShopPopupController>();
        ASSERT_NE(shop, nullptr) << c.path;
        // The strip's tabs start one frame after the items.
        Frame();
        Frame();
        ShopToggles* toggles = shop->ShopView()->shopToggles.Get();
        // Keys and extra time have no toggle of their own in this mapping: like the daub hints
        // they are expected under the daubs toggle.
        engine::UIToggle* expected = toggles->daubsToggle.Get();
        if (c.tab == ShopTab::Coins) expected = toggles->coinsToggle.Get();
        if (c.tab == ShopTab::Bingos) expected = toggles->bingosToggle.Get();
        if (c.tab == ShopTab::Boosters) expected = toggles->boostersToggle.Get();
        EXPECT_TRUE(expected->value()) << c.path;
        // Each case starts with no shop open, so the one found is the one its tap opened.
        popups->HidePopup(shop, false);
        Frame();
    }
    EXPECT_EQ(analytic->Count("store_open"), 8);
}

TEST_F(Hud, ShowAndHideDriveTheSlideAndTheShopButton) {
    engine::Animator* animator = root->GetComponent<engine::Animator>();
    EXPECT_TRUE(animator->GetBool("show"));
    EXPECT_EQ(root->Find("Bar")->localPosition().y, 0);
    hud->Hide();
    Frame();
    EXPECT_FALSE(animator->GetBool("show"));
    // The bar rests at 0 when shown and moves up by more than 100 when hidden; animations are
    // instant, so one frame is enough.
    EXPECT_GT(root->Find("Bar")->localPosition().y, 100);
    // The argument rules the shop button: SetUp passed true and the button showed, while false
    // leaves it hidden although the bar still slides back to 0.
    hud->Show(false);
    Frame();
    EXPECT_FALSE(Active(*root, "Bar/Shop"));
    EXPECT_EQ(root->Find("Bar")->localPosition().y, 0);
}

TEST_F(Hud, AVipPlayerSeesTheVipTrack) {
    // The track is picked when the HUD starts, so the loaded one has to go first. From here on hud
    // points at a destroyed controller and only root may be used.
    engine::Destroy(root);
    Frame();
    EXPECT_EQ(HudUIController::Instance(), nullptr);
    player->ExperienceMode = XPMode::VIP;
    root = Make("Hud/Hud");
    Frame();
    EXPECT_FALSE(Active(*root, "Bar/Items/Level/XP"));
    EXPECT_TRUE(Active(*root, "Bar/Items/Level/XPVIP"));
    EXPECT_EQ(Text(*root, "Bar/Items/Level/XPVIP/Level"), std::to_string(player->Level()));
}

TEST_F(Hud, TheDaubTimerShowsTheBoughtAid) {
    auto* timer = root->Find("Bar/Items/DaubsTimer")->GetComponent<DaubsTimerController>();
    EXPECT_TRUE(Active(*root, "Bar/Items/DaubsTimer/Disabled"));
    std::int64_t now = TimeManager::UnixTime();
    player->Purchases().AddDaubHints(120, now, "shop", true, true);
    EXPECT_TRUE(Active(*root, "Bar/Items/DaubsTimer/Enabled"));
    EXPECT_TRUE(Active(*root, "Bar/Items/DaubsTimer/Hint"));
    EXPECT_EQ(Text(*root, "Bar/Items/DaubsTimer/Enabled/Label"), "00:02:00");
    player->Purchases().AddAutoDaubs(30, now, "shop", true, true);
    // Both aids run now, and auto-daub takes the view and the countdown until it ends.
    EXPECT_TRUE(Active(*root, "Bar/Items/DaubsTimer/AutoDaub"));
    EXPECT_FALSE(Active(*root, "Bar/Items/DaubsTimer/Hint"));
    EXPECT_EQ(Text(*root, "Bar/Items/DaubsTimer/Enabled/Label"), "00:00:30");
    // When auto-daub runs out the hints' time takes over.
    for (int i = 0; i < 32; ++i) Step(1);
    EXPECT_TRUE(Active(*root, "Bar/Items/DaubsTimer/Hint"));
    // The hints' time ran on under auto-daub: 32 of the 120 seconds are gone and 88 are left,
    // shown as 00:01:28.
    EXPECT_EQ(Text(*root, "Bar/Items/DaubsTimer/Enabled/Label"), "00:01:28");
    timer->ForceDisableHints();
    EXPECT_TRUE(Active(*root, "Bar/Items/DaubsTimer/Disabled"));
    player->Purchases().AddDaubHints(120, now, "shop", true, true);
    EXPECT_TRUE(Active(*root, "Bar/Items/DaubsTimer/Disabled")) << "nothing follows the purchases any more";
}

TEST_F(Hud, AnUnknownTrackIsAProgrammingError) {
    engine::Destroy(root);
    Frame();
    player->ExperienceMode = static_cast<XPMode>(7);
    root = Make("Hud/Hud");
    // Emptied after loading, so the error found must come from the start in the next frame.
    log.Clear();
    Frame();
    EXPECT_TRUE(log.ContainsError("Parameter 'mode'"));
    player->ExperienceMode = XPMode::Classic;
}

}  // namespace
