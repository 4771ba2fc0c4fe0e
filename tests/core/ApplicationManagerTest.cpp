/*
 * Starts an application manager once per main mode and checks the mode it settles on, the frame
 * rate it requests and whether an error is logged. Each round builds a new object and destroys it
 * again, while the world and its frame rate setting are shared by all rounds. Mode values outside
 * the known ones are made by casting integers.
 */
#include <gtest/gtest.h>

#include "core/ApplicationManager.h"
#include "core/Dispatcher.h"
#include "engine/Debug.h"
#include "engine/GameObject.h"
#include "support/WorldFixture.h"

namespace {

class ApplicationManagerTest : public WorldTest {
protected:
    // Work still queued on the dispatcher is dropped, so that it cannot run in a later test.
    ~ApplicationManagerTest() override { Dispatcher::ClearPending(); }
};

// The frame rate each main mode asks for; a mode that names none of them runs as the default one.
TEST_F(ApplicationManagerTest, TheMainModeSetsTheFrameRateAndAnUnknownOneFallsBackToTheDefault) {
    struct Case {
        ApplicationMode given;
        ApplicationMode used;
        int frameRate;
        bool logged;
    } cases[] = {
        {ApplicationMode::Light, ApplicationMode::Light, 30, false},
        {ApplicationMode::Full, ApplicationMode::Full, 60, false},
        {ApplicationMode::WithoutConsent, ApplicationMode::WithoutConsent, 30, false},
        {static_cast<ApplicationMode>(7), ApplicationMode::Light, 30, true},
        {static_cast<ApplicationMode>(-1), ApplicationMode::Light, 30, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.given));
        engine::GameObject* object = engine::GameObject::Create("ApplicationManager");
        auto* app = object->AddComponent<ApplicationManager>();
        // Several neighbouring rows expect 30. Without this reset, a value left by the row before
        // could pass for the current one.
        world.App().targetFrameRate = -1;
        engine::LogCapture log;
        ApplicationModes modes(c.given);
        app->StartGame(modes, GDPRData(true, 4, true, true, true, true, true));
        EXPECT_TRUE(app->IsGameStarted());
        EXPECT_TRUE(app->SessionStatus());
        EXPECT_EQ(app->Mode().Main, c.used);
        EXPECT_EQ(world.App().targetFrameRate, c.frameRate);
        // Compared with the flag in both directions: 7 must log "Unknown application mode 7", and
        // a known mode must not log its own number.
        EXPECT_EQ(log.ContainsError("[UNGROUPED] Unknown application mode " + std::to_string(static_cast<int>(c.given)) +
                                    "; the default mode is used"),
                  c.logged);
        engine::DestroyImmediate(object);
    }
}

}  // namespace
