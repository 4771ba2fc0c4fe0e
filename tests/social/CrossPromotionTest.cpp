#include <gtest/gtest.h>

#include "core/FormatUtility.h"
#include "engine/Application.h"
#include "player/PlayerFixture.h"
#include "social/CrossPromotion.h"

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
    const std::string prefix = "market://details?id=com.maker.other&referrer=bingoId";
    ASSERT_EQ(url.rfind(prefix, 0), 0u);
    auto back = InstallReferrerParams::FromString(FormatUtility::FromBase64EscapedString(url.substr(prefix.size())));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->CoinsReward, 5000);
    EXPECT_EQ(player.Coins(), coins);  // copied, not moved
    EXPECT_EQ(analytic->Count("click_on_install_popup"), 1);
}

}  // namespace
