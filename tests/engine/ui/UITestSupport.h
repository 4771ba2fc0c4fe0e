/*
 * Gives derived tests a small UI scene to build on. The constructor fixes the screen size first,
 * then makes a root object that carries both the UIRoot and a panel. The helpers hang sprites and
 * panels below that root, and At turns a world position into a screen point through UISystem.
 */
#pragma once

#include "engine/ui/Collider.h"
#include "engine/ui/Input.h"
#include "engine/ui/UILabel.h"
#include "engine/ui/UIPanel.h"
#include "engine/ui/UIRoot.h"
#include "engine/ui/UISprite.h"
#include "engine/ui/UISystem.h"
#include "support/WorldFixture.h"

namespace engine::testing {

// A 1280x720 screen with a UI root of 720 units: one unit is one pixel, the origin the screen's centre.
class UITest : public WorldTest {
protected:
    UITest() {
        world.Device().screenWidth = 1280;
        world.Device().screenHeight = 720;
        FontMetrics::Set(nullptr);
        root = GameObject::Create("UI Root");
        root->AddComponent<UIRoot>()->manualHeight = 720;
        rootPanel = root->AddComponent<UIPanel>();
    }

    UISprite* Sprite(const char* name, GameObject* parent, Vector3 at, int w, int h, int depth) {
        // A null parent hangs the object under the root, and the position is then measured from
        // the screen's centre. The position is local, so under another parent it moves with that
        // parent.
        GameObject* o = GameObject::Create(name, parent ? parent : root);
        o->SetLocalPosition(at);
        auto* s = o->AddComponent<UISprite>();
        s->SetDimensions(w, h);
        s->SetDepth(depth);
        return s;
    }
    UIPanel* Panel(const char* name, int depth, GameObject* parent = nullptr) {
        GameObject* o = GameObject::Create(name, parent ? parent : root);
        auto* p = o->AddComponent<UIPanel>();
        p->SetDepth(depth);
        return p;
    }
    // Screen point of a world position.
    Vector2 At(Vector3 world) { return UISystem::Get().WorldToScreen(world); }
    InputSource& input() { return Input::Source(); }

    GameObject* root;
    UIPanel* rootPanel;
};

}  // namespace engine::testing
