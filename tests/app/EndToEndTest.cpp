#include "EndToEndFixture.h"

namespace {

TEST_F(EndToEndTest, ANewPlayerGoesThroughConsentTheTutorialAndARoundAndARestartKeepsTheProgress) {
    PlayFirstSession();
    if (HasFatalFailure()) return;
    PlayOnAfterTheTutorial();
    if (HasFatalFailure()) return;
    Restart();
}

TEST_F(EndToEndTest, TheSameInTheWindowUnderAVirtualDisplayWithScreenshots) {
    std::string xvfb = VirtualDisplay::Find();
    if (xvfb.empty()) GTEST_SKIP() << "no Xvfb on this machine";
    VirtualDisplay display;
    // Installed but not starting is a fault of the machine the suite must report, not pass over.
    ASSERT_TRUE(display.Start(xvfb)) << "Xvfb is installed but did not start";
    [[maybe_unused]] WindowLibrariesMayLeak libraries;
    OpenWindowOn(display);
    if (HasFatalFailure()) return;
    PlayFirstSession();
    if (!HasFatalFailure()) PlayOnAfterTheTutorial(false);
    EXPECT_TRUE(shots.count("lobby") && shots.count("room-info") && shots.count("round") &&
                shots.count("lobby-after-round"));
    window.reset();
}

// A tall phone's shape, painted offscreen: the same session, its screens at 2400 x 1080.
TEST_F(EndToEndTest, TheSameAtATallPhoneShapeWithScreenshots) {
    shotPrefix = "tall-";
    OpenOffscreen(2400, 1080);
    if (HasFatalFailure()) return;
    PlayFirstSession();
    if (!HasFatalFailure()) PlayOnAfterTheTutorial(false);
    window.reset();
}

}  // namespace
