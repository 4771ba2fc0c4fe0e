#include <gtest/gtest.h>

#include "devtools/DebugManager.h"
#include "engine/Time.h"
#include "support/WorldFixture.h"

namespace {

class DebugTimeScale : public WorldTest {
protected:
    ~DebugTimeScale() override {
        DebugManager::wasDebugPanelOpened = false;
        DebugManager::forceTimeScaleInGame = false;
        DebugManager::forcedTimeScale = 1;
    }
};

TEST_F(DebugTimeScale, ResetOnlyWhenThePanelWasOpenedAndForcesTheScale) {
    struct Case {
        bool opened, forced;
        float expected;
    };
    for (Case c : {Case{false, false, 3}, Case{false, true, 3}, Case{true, false, 3}, Case{true, true, 1}}) {
        DebugManager::wasDebugPanelOpened = c.opened;
        DebugManager::forceTimeScaleInGame = c.forced;
        engine::Time::SetTimeScale(3);
        DebugManager::ResetTimeScale();
        EXPECT_FLOAT_EQ(engine::Time::timeScale(), c.expected) << c.opened << c.forced;
    }
}

}  // namespace
