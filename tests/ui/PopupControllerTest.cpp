/*
 * Checks the life of a single popup: showing and hiding take effect once, Hidden fires when the
 * disappear animation has ended, and it carries the popup's own arguments. PopupLife sets up small
 * templates as text and makes popups from them through the manager; FullScreen adds a scene camera
 * and a popup camera to see when a full-screen popup turns the scene off. The base fixture plays
 * animations instantly, so tests about timing switch to normal playback before they make a popup.
 */
#include <gtest/gtest.h>

#include "PopupsFixture.h"
#include "engine/template/ComponentRegistry.h"
#include "engine/ui/Camera.h"
#include "ui/CameraController.h"

namespace {

// A popup that reports a result with its Hidden event.
struct RatedArgs : EventArgs {
    bool MissionCompleted = true;
};
class RatedPopup : public AnimatedPopupController {
protected:
    std::shared_ptr<const EventArgs> GetHiddenArguments() const override {
        return std::make_shared<RatedArgs>();
    }
};

class PopupLife : public PopupsTest {
protected:
    PopupLife() {
        // Registered before a popup is made, since the template names its component by this
        // string.
        engine::ComponentRegistry::Register<RatedPopup>("RatedPopup");
        const char* animated = R"({ "name": "P", "layer": "UI", "components": [
            { "type": "UIPanel" }, { "type": "Animator", "controller": "Popups/Animators/Popup" },
            { "type": "%s" }, { "type": "PopupView" } ], "children": [ { "name": "Window" } ] })";
        char text[512];
        // One text serves both kinds, with the name put in for %s. The result must stay under 512
        // bytes, as snprintf would cut it off in the middle of the JSON.
        for (const char* kind : {"AnimatedPopupController", "RatedPopup"}) {
            std::snprintf(text, sizeof text, animated, kind);
            Template(std::string("Test/") + kind, text);
        }
        Template("Test/FullScreen", R"({ "name": "F", "layer": "UI", "components": [
            { "type": "UIPanel" }, { "type": "Animator", "controller": "Popups/Animators/Popup" },
            { "type": "AnimatedPopupController", "fullScreen": true }, { "type": "PopupView" } ],
            "children": [ { "name": "Window" } ] })");
        // Full-screen but without an Animator, so there is no appear animation whose end could
        // turn the cameras off.
        Template("Test/Still", R"({ "name": "S", "layer": "UI", "components": [
            { "type": "UIPanel" }, { "type": "AnimatedPopupController", "fullScreen": true } ] })");
    }
    // Duplication makes a second call with the same path return a new popup, which the camera test
    // needs to have two up.
    AnimatedPopupController* Make(const char* path) {
        return manager->GetPopup<AnimatedPopupController>(path, PopupMode::AllowDuplication);
    }
    // Counts the popup's Hidden events in counts.
    void HiddenCount(PopupController* p) {
        // Shared by the handler and counts, so the tally can still be read once the popup is gone.
        // Entries follow the order of the calls: the first popup counted is counts[0].
        auto count = std::make_shared<int>(0);
        p->Hidden.AddToken([count](PopupController&, const EventArgs&) { ++*count; });
        counts.push_back(count);
    }
    std::vector<std::shared_ptr<int>> counts;
};

TEST_F(PopupLife, ShowsOnceAndHidesOnce) {
    AnimatedPopupController* popup = Make("Test/AnimatedPopupController");
    ASSERT_NE(popup, nullptr);
    HiddenCount(popup);
    popup->Show();
    popup->Show();
    EXPECT_EQ(shownNames.size(), 1u);
    EXPECT_TRUE(popup->Animator()->GetBool("show"));
    // Hide(false) marks the popup destroyed at once, but the object lasts until the next frame.
    // The Ref shows both, turning false when the object is gone.
    engine::Ref<PopupController> ref(popup);
    popup->Hide(false);
    popup->Hide(false);
    EXPECT_TRUE(ref->IsDestroyed());
    EXPECT_EQ(*counts[0], 1);
    Frame();
    EXPECT_FALSE(ref);
}

TEST_F(PopupLife, AnAnimatedHideEndsWithTheDisappearAnimation) {
    engine::AnimationSettings::SetPlayback(engine::AnimationPlayback::Normal);
    AnimatedPopupController* popup = Make("Test/AnimatedPopupController");
    HiddenCount(popup);
    int starts = 0;
    popup->StartHiding.AddToken([&starts](PopupController&, const EventArgs&) { ++starts; });
    popup->Show();
    // Lets the popup appear first; hidden before its animator ran, it would go at once and Hidden
    // would not wait.
    Frames(30);
    popup->Hide(true);
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(*counts[0], 0);
    EXPECT_FALSE(popup->IsDestroyed());
    Frame(0.1);
    EXPECT_EQ(*counts[0], 0);
    Frame(0.1);  // past the 0.18 s of the disappear animation
    EXPECT_EQ(*counts[0], 1);
}

TEST_F(PopupLife, HidingWhatNeverShowedDoesNothingAndShownThenHiddenInOneFrameStillGoes) {
    engine::AnimationSettings::SetPlayback(engine::AnimationPlayback::Normal);
    AnimatedPopupController* waiting = Make("Test/AnimatedPopupController");
    HiddenCount(waiting);
    waiting->Hide(true);
    EXPECT_FALSE(waiting->IsDestroyed());
    EXPECT_EQ(*counts[0], 0);
    // Shown and hidden before its animator ran: nothing is left to play, so it goes at once rather
    // than staying behind unseen.
    waiting->Show();
    waiting->Hide(true);
    EXPECT_TRUE(waiting->IsDestroyed());
    EXPECT_EQ(*counts[0], 1);
}

TEST_F(PopupLife, HiddenCarriesTheArgumentsOfThePopup) {
    auto* rated = manager->GetPopup<RatedPopup>("Test/RatedPopup", PopupMode::AllowDuplication);
    auto* plain = Make("Test/AnimatedPopupController");
    // Both start false, so the test also fails if a Hidden event does not arrive.
    bool completed = false, empty = false;
    rated->Hidden.AddToken([&](PopupController&, const EventArgs& e) {
        auto* r = dynamic_cast<const RatedArgs*>(&e);
        completed = r && r->MissionCompleted;
    });
    // Compares addresses: a popup without arguments of its own passes the shared Empty instance.
    plain->Hidden.AddToken(
        [&](PopupController&, const EventArgs& e) { empty = &e == EventArgs::Empty().get(); });
    rated->Show();
    plain->Show();
    manager->HideAllPopups(false);
    EXPECT_TRUE(completed);
    EXPECT_TRUE(empty);
}

class FullScreen : public PopupLife {
protected:
    FullScreen() {
        engine::AnimationSettings::SetPlayback(engine::AnimationPlayback::Normal);
        sceneCamera = engine::GameObject::Create("SceneCamera")->AddComponent<engine::Camera>();
        sceneCamera->gameObject().AddComponent<CameraController>();
        popupCamera = engine::GameObject::Create("PopupsCamera")->AddComponent<engine::Camera>();
        popupCamera->depth = 1;
        manager->SetCameraComponent(popupCamera);
        Frame();  // the controller registers when it starts
    }
    engine::Camera* sceneCamera;
    engine::Camera* popupCamera;
};

TEST_F(FullScreen, CamerasGoOffOnceItHasAppearedAndOnWhenItHides) {
    AnimatedPopupController* popup = Make("Test/FullScreen");
    popup->Show();
    // At 0.1 s the popup is still appearing; the 20 steps of 0.05 s then add a full second, enough
    // for the animation to end.
    Frame(0.1);
    EXPECT_TRUE(sceneCamera->enabled());
    Frames(20, 0.05);
    EXPECT_FALSE(sceneCamera->enabled());
    EXPECT_EQ(popupCamera->clearFlags, engine::Camera::ClearFlags::SolidColor);
    // Any full-screen popup that hides switches them back on, even with another still up.
    AnimatedPopupController* second = Make("Test/FullScreen");
    second->Show();
    Frames(20, 0.05);
    // No frame runs before the checks: the cameras come back when the hide begins, not when its
    // animation ends.
    manager->HidePopup(second, true);
    EXPECT_TRUE(sceneCamera->enabled());
    EXPECT_EQ(popupCamera->clearFlags, engine::Camera::ClearFlags::Depth);
}

TEST_F(FullScreen, HiddenBeforeItAppearedTheCamerasNeverGoOff) {
    AnimatedPopupController* popup = Make("Test/FullScreen");
    popup->Show();
    Frame(0.1);
    manager->HidePopup(popup, true);
    // Runs a second past the hide, so that a late end of the appear animation would be noticed.
    Frames(20, 0.05);
    EXPECT_TRUE(sceneCamera->enabled());
    // Without an animation a full-screen popup never switches them off.
    AnimatedPopupController* still = Make("Test/Still");
    still->Show();
    Frames(5);
    EXPECT_TRUE(sceneCamera->enabled());
    // A destroyed camera leaves the list.
    engine::DestroyImmediate(&sceneCamera->gameObject());
    // The popup camera's flags show that the call still took effect. sceneCamera must not be used
    // from here on.
    manager->EnableCameras(false);
    EXPECT_EQ(popupCamera->clearFlags, engine::Camera::ClearFlags::SolidColor);
}

}  // namespace
