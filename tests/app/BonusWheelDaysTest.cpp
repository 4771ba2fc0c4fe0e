#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "StartUpFixture.h"
#include "engine/ui/UILabel.h"
#include "engine/ui/UISprite.h"
#include "engine/ui/UISystem.h"
#include "engine/ui/UIWidget.h"
#include "ui/PopupsManager.h"
#include "engine/window/Window.h"
#include "ui/RewardView.h"
#include "progression/BonusWheel.h"

namespace {

// The bonus wheel a new player lands on, drawn as the window shows it.
class BonusWheelDaysTest : public StartUpTest {
protected:
    BonusWheelDaysTest() {
        Launch({.headless = true});
        EXPECT_TRUE(Until([] {
            ScenesManager* scenes = ScenesManager::Instance();
            return scenes && scenes->LoadedScene() == "BonusWheel" && !scenes->IsLoading();
        }));
        StopHeadlessPlayer();
        PopupsManager::Instance()->HideAllPopups(false);
        Frame();
    }
};

int Distance(const std::uint8_t a[4], const std::uint8_t b[4]) {
    return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
}

// Every day's box shows its title and spins, the reached first day as well as the days still ahead:
// each label stands out from its box.
TEST_F(BonusWheelDaysTest, EveryDayBoxShowsItsLabelsOnItsBackground) {
    auto* days = world->FindObjectOfType<ClassicDaysView>();
    ASSERT_NE(days, nullptr);
    ASSERT_EQ(days->daysData.size(), 7u);
    auto painter = engine::Painter::CreateOffscreen(1280, 720);
    if (!painter) GTEST_SKIP() << "no offscreen painter";
    painter->Paint(engine::UISystem::Get().BuildDrawList());
    if (const char* keep = std::getenv("BINGO_SCREENSHOTS"); keep && *keep) {
        EXPECT_TRUE(painter->SavePng((std::filesystem::path(keep) / "bonus-wheel-days.png").string()));
    }
    const engine::Vector2 screen = engine::UISystem::Get().VirtualScreenSize();
    auto toPixel = [&](engine::Vector3 world) {
        const engine::Vector2 at = engine::UISystem::Get().WorldToScreen(world);
        return std::pair<int, int>{static_cast<int>(at.x * 1280 / screen.x),
                                   static_cast<int>(at.y * 720 / screen.y)};
    };
    for (std::size_t i = 0; i < days->daysData.size(); ++i) {
        const DayData& day = days->daysData[i];
        ASSERT_TRUE(day.bgSprite && day.dayTitle) << i;
        EXPECT_EQ(day.bgSprite->spriteName(), i < 1 ? "bg_day_reached" : "bg_day_unreached") << i;
        std::vector<engine::UILabel*> labels{day.dayTitle.Get()};
        for (const auto& other : day.otherLabels) labels.push_back(other.Get());
        // The box's own colour, just inside its left edge.
        const auto box = toPixel(day.bgSprite->worldCenter());
        std::uint8_t background[4];
        ASSERT_TRUE(painter->ReadPixel(box.first - 40, box.second, background)) << i;
        for (engine::UILabel* label : labels) {
            ASSERT_NE(label, nullptr) << i;
            EXPECT_FALSE(label->text().empty()) << i;
            const auto at = toPixel(label->worldCenter());
            int ink = 0;
            for (int dx = -20; dx <= 20; ++dx)
                for (int dy = -6; dy <= 6; ++dy) {
                    std::uint8_t px[4];
                    if (painter->ReadPixel(at.first + dx, at.second + dy, px) && Distance(px, background) > 90) ++ink;
                }
            EXPECT_GT(ink, 20) << "day " << i + 1 << " label '" << label->text() << "' at " << at.first << ","
                               << at.second;
        }
    }
}

// After the spin the scene shows the amounts won and Collect under the wheel, which stays in sight:
// the prize's one popup is the congratulation that Collect opens.
TEST_F(BonusWheelDaysTest, TheResultShowsTheAmountsWonUnderTheWheel) {
    auto* wheel = world->FindObjectOfType<BonusWheelController>();
    ASSERT_NE(wheel, nullptr);
    wheel->OnSpinClick();
    // The spin runs on game time alone.
    for (int i = 0; i < 3000 && wheel->IsSpinning(); ++i) Frame();
    ASSERT_FALSE(wheel->IsSpinning());
    Frames(30);
    ASSERT_GT(wheel->CoinsWon(), 0);
    engine::GameObject* result = wheel->gameObject().Find("Result");
    ASSERT_TRUE(result && result->activeInHierarchy());
    auto* coins = result->Find("Reward/Coins/Label")->GetComponent<engine::UILabel>();
    ASSERT_TRUE(coins && coins->gameObject().activeInHierarchy());
    EXPECT_EQ(coins->text(), RewardView::FormatAmount(wheel->CoinsWon(), StringFormat::ThousandsSeparator));
    EXPECT_TRUE(PopupsManager::Instance()->Popups().empty());
    // Nothing of the result lies over the wheel.
    // The wheel is a disc: the result's nearest point lies outside it.
    engine::GameObject* group = wheel->gameObject().Find("Wheel/Group");
    const engine::Vector3 centre = group->position();
    const auto corners = group->GetComponent<engine::UIWidget>()->worldCorners();
    const float radius = std::hypot(corners[0].x - centre.x, corners[0].y - centre.y) / std::sqrt(2.0f);
    const engine::Bounds prize = engine::CalculateAbsoluteWidgetBounds(*result);
    const float nearX = std::clamp(centre.x, prize.min().x, prize.max().x);
    const float nearY = std::clamp(centre.y, prize.min().y, prize.max().y);
    EXPECT_GT(std::hypot(nearX - centre.x, nearY - centre.y), radius);
    auto painter = engine::Painter::CreateOffscreen(1280, 720);
    if (!painter) GTEST_SKIP() << "no offscreen painter";
    painter->Paint(engine::UISystem::Get().BuildDrawList());
    if (const char* keep = std::getenv("BINGO_SCREENSHOTS"); keep && *keep) {
        EXPECT_TRUE(painter->SavePng((std::filesystem::path(keep) / "bonus-wheel-result.png").string()));
    }
    const engine::Vector2 screen = engine::UISystem::Get().VirtualScreenSize();
    auto toPixel = [&](engine::Vector3 world) {
        const engine::Vector2 at = engine::UISystem::Get().WorldToScreen(world);
        return std::pair<int, int>{static_cast<int>(at.x * 1280 / screen.x),
                                   static_cast<int>(at.y * 720 / screen.y)};
    };
    // The scene's colour left of the amounts, then the ink over the amount.
    const auto at = toPixel(coins->worldCenter());
    std::uint8_t background[4];
    ASSERT_TRUE(painter->ReadPixel(10, at.second, background));
    int ink = 0;
    for (int dx = -20; dx <= 20; ++dx)
        for (int dy = -8; dy <= 8; ++dy) {
            std::uint8_t px[4];
            if (painter->ReadPixel(at.first + dx, at.second + dy, px) && Distance(px, background) > 90) ++ink;
        }
    EXPECT_GT(ink, 20) << "the coins won at " << at.first << "," << at.second;
}

}  // namespace
