#pragma once

#include <cstdint>
#include <vector>

#include "game/CardsFixture.h"
#include "round_ui/GameUI.h"
#include "round_ui/RoundPopups.h"

namespace round_test {

// The classic room as its scene carries it: the round controller with its card lines and ball strip,
// the round screen made from its template, all under a 1280x720 UI root.
class RoundScreenTest : public CardsTest {
protected:
    GameController& OpenScreenRoom() {
        engine::GameObject* room = engine::Instantiate(engine::Template::Load("Rooms/ClassicRoom"), &Screen());
        EXPECT_NE(room, nullptr);
        controller = room->GetComponent<GameController>();
        controller->SetBackendSession(&backend);
        controller->StartGame(Room());
        Step(kFrame);
        return *controller;
    }
    GameUI& Ui() const { return *controller->RoundScreen(); }

    // A tap on a node of a popup, found by its path.
    void TapIn(PopupController* popup, const char* path) {
        ASSERT_NE(popup, nullptr) << path;
        engine::GameObject* o = popup->gameObject().Find(path);
        ASSERT_NE(o, nullptr) << path;
        TapOn(*o);
    }

    template <class T>
    T* RunUntilShown(int frames = 400) {
        for (int i = 0; i < frames; ++i) {
            if (T* popup = popups->FindPopup<T>(); popup && popup->gameObject().activeInHierarchy()) return popup;
            Step(kFrame);
        }
        return nullptr;
    }

    // From a finished round through its rewards (and a level reached) to the next round's setup.
    void ToNextSetup() {
        for (int i = 0; i < 400; ++i) {
            if (auto* rewards = popups->FindPopup<RoundRewardsPopupController>();
                rewards && !rewards->IsDestroyed() && rewards->gameObject().layer() != engine::Layers::Hidden)
                rewards->Collect();
            CollectLevelUp();
            if (LetsPlayPopupController* next = LetsPlay(); next && next->gameObject().activeInHierarchy()) return;
            Step(kFrame);
        }
        ADD_FAILURE() << "no round setup after the round";
    }

    // Runs until the number has been called.
    void RunUntilCalled(std::uint8_t number) {
        bool called = false;
        auto seen = controller->NumberWasCalled.Add([&](std::uint8_t n) { called = called || n == number; });
        for (int i = 0; i < 20000 && !called && controller->InPlay; ++i) Step(kFrame);
        ASSERT_TRUE(called) << int(number);
    }

    // The middle of the widget lies inside its panel's clipping and on the screen.
    static bool Shown(engine::GameObject& object) {
        auto* widget = object.GetComponent<engine::UIWidget>();
        if (!widget || !object.activeInHierarchy()) return false;
        const engine::Vector3 centre = widget->worldCenter();
        engine::UIPanel* panel = engine::UIPanel::Find(object);
        if (panel && !panel->IsVisible(centre)) return false;
        const engine::Vector2 at = engine::UISystem::Get().WorldToScreen(centre);
        return at.x > 0 && at.x < 1280 && at.y > 0 && at.y < 720;
    }

    std::vector<engine::GameObject*> pendingTaps;

    static std::int64_t Sum(const std::vector<RewardDataPtr>& data, EntityType type) {
        std::int64_t sum = 0;
        for (const auto& source : data)
            if (source)
                for (const Reward& r : source->Rewards)
                    if (r.Type == type) sum += r.Count;
        return sum;
    }
};

}  // namespace round_test
