/*
 * Checks that opening another game's store page carries a copy of the player's progress and a coin
 * bonus, and that the popup offering the download does the same. The first test calls
 * CrossPromotion directly and decodes the opened address back into its fields. The second builds a
 * PopupsManager, shows the popup and presses its download button. Both read the addresses recorded
 * in the global engine::Application state, so each clears that list just before the action it
 * measures.
 */
#include <gtest/gtest.h>

#include "core/FormatUtility.h"
#include "engine/Application.h"
#include "player/PlayerFixture.h"
#include "core/LoadingScreen.h"
#include "engine/animation/Animation.h"
#include "engine/template/Template.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UIPanel.h"
#include "social/CrossPromotion.h"
#include "social/CrossPromotionPopup.h"
#include "core/startup/PopupComponents.h"
#include "ui/PopupsManager.h"

namespace {

class CrossPromotionTest : public player_test::PlayerFixture {};

TEST_F(CrossPromotionTest, TheStorePageCarriesACopyOfTheProgressAndTheBonus) {
    EXPECT_EQ(CrossPromotion::ReferrerAppId("com.tarnvell.gloamfestbingo"), "com_tarnvell_gloamfestbingo");
    Player& player = StartPlayer();
    player.AddPowerups(3, PowerUpType::WildCell, std::nullopt, false);
    std::int64_t coins = player.Coins();
    InstallReferrerParams params = CrossPromotion::ReferrerParamsFor(player, 5000, "com.maker.bingo");
    EXPECT_EQ(params.Coins, coins);
    EXPECT_EQ(params.WildCellPowerups, player.GetPowerupsCount(PowerUpType::WildCell));
    EXPECT_EQ(params.Level, player.Level());
    EXPECT_EQ(params.AppId, "com_maker_bingo");

    engine::Application::State().openedUrls.clear();
    EXPECT_TRUE(CrossPromotion::Download(player, "com.maker.other", 5000));
    ASSERT_EQ(engine::Application::State().openedUrls.size(), 1u);
    const std::string& url = engine::Application::State().openedUrls[0];
    // The encoded parameters follow "bingoId" with no separator, so cutting the prefix off leaves
    // exactly the Base64 text that is decoded below.
    const std::string prefix = "market://details?id=com.maker.other&referrer=bingoId";
    ASSERT_EQ(url.rfind(prefix, 0), 0u);
    auto back = InstallReferrerParams::FromString(FormatUtility::FromBase64EscapedString(url.substr(prefix.size())));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->CoinsReward, 5000);
    EXPECT_EQ(player.Coins(), coins);  // copied, not moved
    EXPECT_EQ(analytic->Count("click_on_install_popup"), 1);
}

TEST_F(CrossPromotionTest, ThePopupReservesTheSplashDepthsAndItsDownloadLeavesWithTheReferrer) {
    // With instant playback a few world steps are enough to open and close the popup. The setting
    // is global, so the last line of the test sets it to Normal again.
    engine::AnimationSettings::SetPlayback(engine::AnimationPlayback::Instant);
    RegisterPopupComponents();
    Player& player = StartPlayer();
    auto* overlay = engine::GameObject::Create("LoadingScreen")->AddComponent<LoadingScreen>();
    LoadingScreen::Hide("SCENE_LOADER");
    auto* popups = engine::GameObject::Create("PopupsManager")->AddComponent<PopupsManager>();
    popups->SetStartPopupDepth(10);
    popups->Initialize(&player, config, nullptr, nullptr, nullptr, overlay);

    // No splash bundle: the popup has no art, and its download still works.
    ApplicationGame game;
    game.BundleId = "com.maker.other";
    UnlockMoreLevelsPopupController* popup = popups->ShowUnlockMoreLevelsPopup(game, 700);
    ASSERT_NE(popup, nullptr);
    // The depths after the popup's own panels belong to the splash and the download panel.
    int highest = 0;
    for (auto* panel : popup->gameObject().GetComponentsInChildren<engine::UIPanel>(true))
        highest = std::max(highest, panel->depth());
    EXPECT_GT(popup->AssetBundlesDepth(), highest);
    // The popup holds three more depths after its first reserved one. If the splash started at
    // depth 20, the manager's last depth would have to be 23.
    EXPECT_EQ(popups->LastPopupDepth(), popup->AssetBundlesDepth() + 3);
    world->Step(0.1);

    engine::Application::State().openedUrls.clear();
    std::int64_t coins = player.Coins();
    auto* button = popup->gameObject().Find("Window/DownloadPanel/Download")->GetComponent<engine::UIButton>();
    // Runs the button's click handlers directly, so no touch input has to be simulated; the step
    // that follows lets the popup close itself.
    engine::EventDelegate::Execute(button->onClick);
    world->Step(0.1);
    ASSERT_EQ(engine::Application::State().openedUrls.size(), 1u);
    EXPECT_EQ(engine::Application::State().openedUrls[0].rfind("market://details?id=com.maker.other&referrer=", 0), 0u);
    EXPECT_EQ(player.Coins(), coins);
    EXPECT_EQ(analytic->Count("click_on_install_popup"), 1);
    EXPECT_EQ(popups->FindPopup<UnlockMoreLevelsPopupController>(), nullptr);
    engine::AnimationSettings::SetPlayback(engine::AnimationPlayback::Normal);
}

}  // namespace
