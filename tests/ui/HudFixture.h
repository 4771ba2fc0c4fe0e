/*
 * Sets up a world in which HUD screens can be loaded from templates, tapped and read back by node
 * path. SetUp registers the component types before a template is loaded, then builds the overlay,
 * the player, the popups manager and the screen root, in an order that lets the manager be handed
 * the player and the overlay. A derived fixture calls it first and then uses Make to put its
 * screen under the root. Text, Active and Tap all look nodes up by path from the object they are
 * given.
 */
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "core/LoadingScreen.h"
#include "engine/Debug.h"
#include "engine/animation/Animation.h"
#include "engine/template/Template.h"
#include "engine/ui/Input.h"
#include "engine/ui/UILabel.h"
#include "engine/ui/UIRoot.h"
#include "engine/ui/UISystem.h"
#include "engine/ui/UIWidget.h"
#include "player/PlayerFixture.h"
#include "core/startup/PopupComponents.h"
#include "ui/PopupsManager.h"
#include "ui/UIComponents.h"

// The game's world with a started player on the built-in configuration, the popups manager and a
// 1280x720 UI root that screens are made under. Animations finish at once.
class ScreenFixture : public player_test::PlayerFixture {
protected:
    void SetUp() override {
        PlayerFixture::SetUp();
        world->Device().screenWidth = 1280;
        world->Device().screenHeight = 720;
        engine::FontMetrics::Set(nullptr);
        engine::AnimationSettings::SetPlayback(engine::AnimationPlayback::Instant);
        RegisterPopupComponents();
        RegisterUIComponents();
        engine::Template::ClearCache();
        overlay = engine::GameObject::Create("LoadingScreen")->AddComponent<LoadingScreen>();
        LoadingScreen::Hide("SCENE_LOADER");
        player = &StartPlayer();
        popups = engine::GameObject::Create("PopupsManager")->AddComponent<PopupsManager>();
        popups->Initialize(player, config, nullptr, nullptr, nullptr, overlay);
        screen = engine::GameObject::Create("Screen");
        screen->SetLayer(engine::Layers::UI);
        screen->AddComponent<engine::UIRoot>()->manualHeight = 720;
    }
    // Playback, text overrides and the template cache are static, so they are put back here or
    // they would leak into the next test.
    void TearDown() override {
        engine::AnimationSettings::SetPlayback(engine::AnimationPlayback::Normal);
        engine::TextResources::ClearOverrides();
        engine::Template::ClearCache();
        PlayerFixture::TearDown();
    }

    // A template made under the screen's root, placed as it says.
    engine::GameObject* Make(const std::string& path) {
        return engine::Instantiate(engine::Template::Load(path), screen, engine::Placement::Keep);
    }
    static std::string Text(engine::GameObject& root, const char* path) {
        engine::GameObject* o = root.Find(path);
        // A missing node or label yields a marker text, so the comparison fails with a readable
        // value instead of crashing.
        auto* l = o ? o->GetComponent<engine::UILabel>() : nullptr;
        return l ? l->text() : "<missing>";
    }
    static bool Active(engine::GameObject& root, const char* path) {
        engine::GameObject* o = root.Find(path);
        // A path that does not exist counts as inactive too, so a negative check also passes for a
        // mistyped path.
        return o && o->activeInHierarchy();
    }
    // A tap on the middle of the object's first widget (its own or below it).
    void Tap(engine::GameObject& root, const char* path) {
        engine::GameObject* o = root.Find(path);
        // ASSERT returns from this function only; the calling test runs on, with the failure
        // recorded.
        ASSERT_NE(o, nullptr) << path;
        auto* widget = o->GetComponentInChildren<engine::UIWidget>();
        ASSERT_NE(widget, nullptr) << path;
        engine::Input::Source().Tap(engine::UISystem::Get().WorldToScreen(widget->worldCenter()));
        Step(1.0 / 60.0);
    }
    // One step of the given length: Frame(89) passes 89 seconds at once.
    void Frame(double seconds = 1.0 / 60.0) { Step(seconds); }

    LoadingScreen* overlay = nullptr;
    Player* player = nullptr;
    PopupsManager* popups = nullptr;
    engine::GameObject* screen = nullptr;
};
