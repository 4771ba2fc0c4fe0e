/*
 * Checks with all four combinations of two flags that the reset returns the engine's time scale to
 * 1 only when the panel was opened and the scale is forced.
 */
#include <gtest/gtest.h>

#include "devtools/DebugManager.h"
#include "devtools/TestAdsPopup.h"
#include "engine/Time.h"
#include "support/WorldFixture.h"

namespace {

class DebugTimeScale : public WorldTest {
protected:
    // The flags are static and would carry over into later tests.
    ~DebugTimeScale() override {
        TestAdsPopupController::wasDebugPanelOpened = false;
        TestAdsPopupController::forceTimeScaleInGame = false;
        TestAdsPopupController::forcedTimeScale = 1;
    }
};

TEST_F(DebugTimeScale, ResetOnlyWhenThePanelWasOpenedAndForcesTheScale) {
    struct Case {
        bool opened, forced;
        float expected;
    };
    for (Case c : {Case{false, false, 3}, Case{false, true, 3}, Case{true, false, 3}, Case{true, true, 1}}) {
        TestAdsPopupController::wasDebugPanelOpened = c.opened;
        TestAdsPopupController::forceTimeScaleInGame = c.forced;
        // Set anew for each case, so a 3 afterwards means the reset left the scale alone.
        engine::Time::SetTimeScale(3);
        DebugManager::ResetTimeScale();
        EXPECT_FLOAT_EQ(engine::Time::timeScale(), c.expected) << c.opened << c.forced;
    }
}

}  // namespace
