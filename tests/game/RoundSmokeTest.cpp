#include "RoundFixture.h"

namespace round_test {
namespace {

// Against a full room of bots and alone, a seeded round runs from the setup to its rewards.
TEST_F(RoundTest, ASeededRoundRunsFromTheSetupToItsRewards) {
    for (int opponents : {-1, 0}) {
        SCOPED_TRACE(opponents);
        MathUtility::SetSeed(11);
        OpenRoom();
        StartRound(2, opponents);
        PlayAlong();
        RunToRewards();
        EXPECT_FALSE(controller->InPlay);
        EXPECT_TRUE(controller->RoundRewardsGranted());
        EXPECT_GT(controller->CalledBallsCount(), 0);
        engine::Destroy(&controller->gameObject());
        Step(kFrame);
        for (auto* popup : popups->Popups()) popups->HidePopup(popup, false);
        Step(kFrame);
    }
}

}  // namespace
}  // namespace round_test
