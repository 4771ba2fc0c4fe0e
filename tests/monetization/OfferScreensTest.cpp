#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "OffersTestSupport.h"
#include "engine/ui/DrawList.h"
#include "engine/ui/UILabel.h"
#include "engine/ui/UISystem.h"
#include "engine/window/Window.h"
#include "ui/DepthUtility.h"

namespace {

using namespace offers_test;

// The built-in configuration's offers on the built-in screens, shown by the manager and painted as
// the window shows them. With BINGO_SCREENSHOTS set to a folder the pictures are kept there.
class OfferScreensTest : public OffersFixture {
protected:
    void SetUp() override {
        OffersFixture::SetUp();
        world->Device().screenWidth = 1280;
        world->Device().screenHeight = 720;
        offerTags = std::make_unique<LocalTagConfigProvider>(*engine::TextResources::Load("Configuration/TagConfig"));
    }
};

TEST_F(OfferScreensTest, EveryBuiltInOfferScreenPaints) {
    auto painter = engine::Painter::CreateOffscreen(1280, 720);
    ASSERT_TRUE(painter);
    OffersManager& offers = MakeManager();
    offers.localPopups = OffersManager::LoadLocalPopups();
    const char* keep = std::getenv("BINGO_SCREENSHOTS");
    std::filesystem::path folder = keep ? std::filesystem::path(keep) : std::filesystem::temp_directory_path();
    int painted = 0;
    for (const auto& screen : offers.LocalPopups()) {
        SCOPED_TRACE(screen->name());
        engine::GameObject* view = engine::Instantiate(screen, &offers.popupTemplate->gameObject());
        ASSERT_NE(view, nullptr);
        offers.popupTemplate->SetView(view);
        offers.popupTemplate->SetAnimatorComponent(view->GetComponent<engine::Animator>());
        DepthUtility::SetDepth(view, offers.offersDepth, 2, true, false);
        offers.popupTemplate->Show();
        Frames(20);
        painter->Paint(engine::UISystem::Get().BuildDrawList());
        auto file = folder / ("bingo-offer-" + screen->name() + ".png");
        ASSERT_TRUE(painter->SavePng(file.string()));
        EXPECT_GT(std::filesystem::file_size(file), 1000u);
        if (!keep) std::filesystem::remove(file);
        engine::DestroyImmediate(view);
        offers.popupTemplate->SetView(nullptr);
        ++painted;
    }
    EXPECT_EQ(painted, 5);
}

// The built-in offers come at their places by their conditions: the welcome pack at launch until it is
// bought, the flash sale at a round's end from the second session on, the low-balance offer when
// coins run short. The store's action kinds are stood in for by the test's.
TEST_F(OfferScreensTest, TheBuiltInOffersFollowTheirConditions) {
    ScopedAction purchase("Purchase", ResultMaker());
    ScopedAction close("Close", ResultMaker());
    OffersManager& offers = MakeManager();
    offers.localPopups = OffersManager::LoadLocalPopups();
    offers.ApplicationManager_SessionStart();

    ASSERT_TRUE(offers.EnterToOfferLocation(ScenarioLocation::AppLaunchPlayfabSynced));
    EXPECT_EQ(ShownOfferId(), "welcome_pack");
    ASSERT_EQ(offers.Actions().size(), 2u);
    EXPECT_EQ(Action(0).productCopy->Price, "com.tarnvell.gloamfestbingo.welcome_pack_299");
    // Closed: it comes again at the next launch.
    Action(1).Report(0, 0);
    Frame();
    ASSERT_TRUE(offers.EnterToOfferLocation(ScenarioLocation::AppLaunchPlayfabSynced));
    Action(0).Report(1, 1);
    Frame();
    payments.Succeed("com.tarnvell.gloamfestbingo.welcome_pack_299");
    // Bought: never again.
    EXPECT_FALSE(offers.EnterToOfferLocation(ScenarioLocation::AppLaunchPlayfabSynced));

    // The flash sale waits for a second session.
    EXPECT_FALSE(offers.CanShowOffer(ScenarioLocation::GameRoundOver));
    offers.ApplicationManager_SessionEnd();
    offers.ApplicationManager_SessionStart();
    // ... and for no purchase at all: this player has bought the welcome pack.
    EXPECT_FALSE(offers.CanShowOffer(ScenarioLocation::GameRoundOver));

    ASSERT_TRUE(offers.EnterToOfferLocation(ScenarioLocation::FreeCoins));
    EXPECT_EQ(ShownOfferId(), "coins_sale");
    Action(1).Report(0, 0);
    Frame();
    // Not again within ten minutes.
    EXPECT_FALSE(offers.EnterToOfferLocation(ScenarioLocation::FreeCoins));
    EXPECT_EQ(offers.GetDatabase()->GetDatabaseStatistic()->Offers, 3);
}

TEST_F(OfferScreensTest, TheFlashSaleComesAtARoundsEndInTheSecondSession) {
    ScopedAction purchase("Purchase", ResultMaker());
    ScopedAction close("Close", ResultMaker());
    OffersManager& offers = MakeManager();
    offers.localPopups = OffersManager::LoadLocalPopups();
    offers.ApplicationManager_SessionStart();
    offers.ApplicationManager_SessionEnd();
    offers.ApplicationManager_SessionStart();
    ASSERT_TRUE(offers.EnterToOfferLocation(ScenarioLocation::GameRoundOver));
    EXPECT_EQ(ShownOfferId(), "flash_sale");
    engine::GameObject* view = offers.popupTemplate->View();
    EXPECT_TRUE(view->Find("Window/Clock")->activeSelf());
    EXPECT_EQ(view->Find("Window/Clock/TimeLabel")->GetComponent<engine::UILabel>()->text(), "02:00:00");
    Action(1).Report(0, 0);
    Frame();
    ASSERT_NE(offers.CurrentTimeOffer(), nullptr);
    // The round-end place rests for a quarter of an hour.
    EXPECT_FALSE(offers.CanShowOffer(ScenarioLocation::GameRoundOver));
}

}  // namespace
