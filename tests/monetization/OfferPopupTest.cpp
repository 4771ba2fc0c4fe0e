/*
 * Checks when a popup stops counting as shown, for a view without animation, with animation clips
 * and with an animator. Each test shows the popup, hides it and runs frames, watching IsShowing
 * and whether the view is active. Without something to play, the hide ends within the call;
 * otherwise it ends after the clip or when the animator's event arrives. Two tests stop game time,
 * because a hide has to finish even then.
 */
#include <gtest/gtest.h>

#include "OffersTestSupport.h"
#include "engine/Time.h"
#include "engine/animation/Animation.h"
#include "support/WorldFixture.h"

namespace {

using namespace offers_test;

// Setting "show" leads from Hidden to Shown, and clearing it leads on to Hide. The event at 0.2 s,
// the end of Hide, tells the popup that the screen is gone.
const char* kAnimator = R"({"parameters": [{"name": "show", "type": "Bool"}, {"name": "noVoice", "type": "Bool"}],
  "layers": [{"default": "Hidden", "states": [{"name": "Hidden", "length": 0}, {"name": "Shown", "length": 0.2},
     {"name": "Hide", "length": 0.2, "events": [{"time": 0.2, "function": "OnDisappearAnimationFinished"}]}],
   "transitions": [{"from": "Hidden", "to": "Shown", "conditions": [{"parameter": "show", "mode": "If"}]},
                   {"from": "Shown", "to": "Hide", "conditions": [{"parameter": "show", "mode": "IfNot"}]}]}]})";
const char* kClip = R"({"length": 0.5, "curves": []})";

class OfferPopupTest : public WorldTest {
protected:
    // The view is a child of the popup's object, so it can be switched off while the popup itself
    // stays active.
    OfferPopupTest() {
        RegisterOfferComponents();
        engine::TextResources::SetOverride("Test/Animator", kAnimator);
        engine::TextResources::SetOverride("Test/Clip", kClip);
        popup = engine::GameObject::Create("Popup")->AddComponent<OfferPopup>();
        view = engine::GameObject::Create("Screen", &popup->gameObject());
        popup->SetView(view);
    }
    // The overrides are global and would otherwise reach later tests.
    ~OfferPopupTest() override { engine::TextResources::ClearOverrides(); }

    engine::Animator* WithAnimator() {
        auto* animator = view->AddComponent<engine::Animator>();
        animator->runtimeAnimatorController = engine::AnimatorController::Load("Test/Animator");
        animator->Rebind();
        popup->SetAnimatorComponent(animator);
        return animator;
    }

    OfferPopup* popup = nullptr;
    engine::GameObject* view = nullptr;
};

TEST_F(OfferPopupTest, WithoutAnimationOrHideClipTheScreenHidesAtOnce) {
    popup->Show();
    EXPECT_TRUE(popup->IsShowing());
    popup->Hide();
    EXPECT_FALSE(popup->IsShowing());
    EXPECT_FALSE(view->activeSelf());

    auto* animation = view->AddComponent<engine::Animation>();
    animation->AddClip(engine::AnimationClip::Load("Test/Clip"), "Show Fall");
    popup->SetAnimatedComponent(animation);
    // Only a show clip was added, so there is nothing to wait for when the popup hides.
    popup->Show();
    EXPECT_TRUE(view->activeSelf());
    popup->Hide();
    EXPECT_FALSE(popup->IsShowing());
}

TEST_F(OfferPopupTest, AHideClipPlaysInRealTimeWhileTheGameIsStopped) {
    auto* animation = view->AddComponent<engine::Animation>();
    animation->AddClip(engine::AnimationClip::Load("Test/Clip"), "Show Fall");
    animation->AddClip(engine::AnimationClip::Load("Test/Clip"), "Hide Fall");
    popup->SetAnimatedComponent(animation);
    engine::Time::SetTimeScale(0);
    popup->Show();
    Frame(0.6);
    popup->Hide();
    EXPECT_TRUE(popup->IsShowing());
    // 0.3 s of the 0.5 s clip have passed, so the popup still counts as shown. The next three
    // frames bring it to 0.9 s.
    Frame(0.3);
    EXPECT_TRUE(popup->IsShowing());
    Frames(3, 0.2);
    EXPECT_FALSE(popup->IsShowing());
    engine::Time::SetTimeScale(1);
}

TEST_F(OfferPopupTest, TheAnimatorDrivesShowAndItsEventEndsTheHide) {
    engine::Animator* animator = WithAnimator();
    // WithAnimator does not set this itself; handing the animator to the popup does. Without it
    // the hide would stand still at time scale 0.
    EXPECT_TRUE(animator->updateInRealTime);
    // Set by hand to show that "Show Fall" leaves the flag alone, while another animation name
    // clears it and the no-voice one sets it.
    animator->SetBool("noVoice", true);
    popup->showAnimationName = "Show Fall";
    popup->Show();
    EXPECT_TRUE(animator->GetBool("show"));
    EXPECT_TRUE(animator->GetBool("noVoice"));
    popup->showAnimationName = "Special";
    popup->Show();
    EXPECT_FALSE(animator->GetBool("noVoice"));
    popup->showAnimationName = "VIPClubOffer-No-Voice";
    popup->Show();
    EXPECT_TRUE(animator->GetBool("noVoice"));

    // 0.3 s take the animator past the 0.2 s of Shown before the hide starts.
    Frames(3, 0.1);
    engine::Time::SetTimeScale(0);
    popup->Hide();
    EXPECT_TRUE(popup->IsShowing());
    Frames(4, 0.1);
    EXPECT_FALSE(popup->IsShowing());
    EXPECT_FALSE(view->activeSelf());
    engine::Time::SetTimeScale(1);
}

}  // namespace
