#include "RoundFixture.h"
#include "engine/ui/Camera.h"
#include "ui/CameraController.h"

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


// The room's main camera goes off behind full-screen popups: the controller gives it the camera
// controller, which the popups switch; the popups' own camera is never switched off.
TEST_F(RoundTest, TheRoomsMainCameraIsSwitchedByTheFullScreenPopups) {
    auto* scene = engine::GameObject::Create("Main Camera")->AddComponent<engine::Camera>();
    OpenRoom();
    Step(kFrame);
    ASSERT_NE(scene->GetComponent<CameraController>(), nullptr);
    popups->EnableCameras(false);
    EXPECT_FALSE(scene->enabled());
    popups->EnableCameras(true);
    EXPECT_TRUE(scene->enabled());
    engine::Destroy(&controller->gameObject());
    engine::Destroy(&scene->gameObject());
    Step(kFrame);

    auto* own = engine::GameObject::Create("PopupsCamera")->AddComponent<engine::Camera>();
    own->depth = -1;
    popups->SetCameraComponent(own);
    OpenRoom();
    Step(kFrame);
    EXPECT_EQ(own->GetComponent<CameraController>(), nullptr);
}

// Between the go message and the first ball the round asks the engine to free what nothing uses.
TEST_F(RoundTest, TheRoundFreesUnusedAssetsBeforeItsBallsStart) {
    OpenRoom();
    int atGo = -1, atStart = -1;
    auto shown = popups->PopupShown.Add([&](PopupController& p) {
        if (dynamic_cast<GoPopupController*>(&p)) atGo = engine::Resources::UnloadRequests();
    });
    auto started = controller->RoundStarted.Add([&] { atStart = engine::Resources::UnloadRequests(); });
    StartRound(1, 0);
    ASSERT_GE(atGo, 0);
    EXPECT_GT(atStart, atGo);
}

}  // namespace
}  // namespace round_test
