#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/LoadingScreen.h"
#include "engine/animation/Animation.h"
#include "engine/storage/TextResources.h"
#include "engine/template/Template.h"
#include "engine/ui/Input.h"
#include "engine/ui/UILabel.h"
#include "engine/ui/UIPanel.h"
#include "engine/ui/UISystem.h"
#include "support/WorldFixture.h"
#include "ui/GameCharacterProvider.h"
#include "ui/MessagePopupControllers.h"
#include "ui/MessagePopupViews.h"
#include "core/startup/PopupComponents.h"
#include "ui/PopupsManager.h"

// A 1280x720 screen, the loading overlay (released), the popups manager with its start depth and the
// character provider, all from the game's own resources. Animations complete at once unless a test
// asks for frames.
class PopupsTest : public WorldTest {
protected:
    PopupsTest() {
        world.Device().screenWidth = 1280;
        world.Device().screenHeight = 720;
        engine::FontMetrics::Set(nullptr);
        engine::AnimationSettings::SetPlayback(engine::AnimationPlayback::Instant);
        RegisterPopupComponents();
        engine::Template::ClearCache();
        overlay = engine::GameObject::Create("LoadingScreen")->AddComponent<LoadingScreen>();
        LoadingScreen::Hide("SCENE_LOADER");
        manager = engine::GameObject::Create("PopupsManager")->AddComponent<PopupsManager>();
        manager->SetStartPopupDepth(10);
        manager->Initialize(nullptr, nullptr, nullptr, nullptr, nullptr, overlay);
        engine::Instantiate(engine::Template::Load("Characters/GameCharacterProvider"));
        shown = manager->PopupShown.Add([this](PopupController& p) { shownNames.push_back(p.Path); });
        hidden = manager->PopupHidden.Add([this](PopupController& p) { hiddenNames.push_back(p.Path); });
        noWaiting = manager->NoWaitingPopups.Add([this] { ++noWaitingCount; });
    }
    ~PopupsTest() override {
        engine::AnimationSettings::SetPlayback(engine::AnimationPlayback::Normal);
        engine::TextResources::ClearOverrides();
        engine::Template::ClearCache();
    }

    // Replaces the template table and reads it again.
    void UseTable(const std::string& json) {
        engine::TextResources::SetOverride("Popups", json);
        manager->Initialize(nullptr, nullptr, nullptr, nullptr, nullptr, overlay);
    }
    // A popup template given as text (cleared with the overrides).
    static void Template(const std::string& path, const std::string& json) {
        engine::TextResources::SetOverride(path, json);
    }

    static engine::UILabel* Label(PopupController* popup, const char* path) {
        engine::GameObject* o = popup ? popup->gameObject().Find(path) : nullptr;
        return o ? o->GetComponent<engine::UILabel>() : nullptr;
    }
    static std::string Text(PopupController* popup, const char* path) {
        engine::UILabel* l = Label(popup, path);
        return l ? l->text() : "<missing>";
    }
    static int Depth(PopupController* popup) { return popup->GetComponent<engine::UIPanel>()->depth(); }

    // A tap on the middle of an object's widget, routed in the frame after the popup has started.
    void Tap(PopupController* popup, const char* path) {
        Frame();
        engine::GameObject* o = popup->gameObject().Find(path);
        ASSERT_NE(o, nullptr) << path;
        auto* widget = o->GetComponent<engine::UIWidget>();
        engine::Input::Source().Tap(engine::UISystem::Get().WorldToScreen(widget->worldCenter()));
        Frame();
    }

    LoadingScreen* overlay = nullptr;
    PopupsManager* manager = nullptr;
    std::vector<std::string> shownNames, hiddenNames;
    int noWaitingCount = 0;
    engine::Subscription shown, hidden, noWaiting;
};
