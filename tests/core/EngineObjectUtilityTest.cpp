/*
 * Tries two helpers on real objects in a test world: one leaves a button with a single click
 * handler, the other points materials at the shaders the game itself knows by name. Each test ends
 * by passing null, which the helper must accept.
 */
#include <gtest/gtest.h>

#include "core/RoutineUtility.h"
#include "engine/ui/Texture.h"
#include "engine/ui/UIButton.h"
#include "support/WorldFixture.h"

namespace {

using EngineObjectUtilityTest = WorldTest;

TEST_F(EngineObjectUtilityTest, SetClickHandlerReplacesEveryEarlierHandler) {
    auto* button = engine::GameObject::Create("Button")->AddComponent<engine::UIButton>();
    std::vector<int> calls;
    engine::EventDelegate::Add(button->onClick, [&] { calls.push_back(1); });
    engine::EventDelegate::Add(button->onClick, [&] { calls.push_back(2); });
    // The two handlers above stack up, so a result of only 3 shows that the old list is emptied
    // first.
    EngineObjectUtility::SetClickHandler(button, [&] { calls.push_back(3); });
    button->OnClick();
    EXPECT_EQ(calls, (std::vector<int>{3}));
    EngineObjectUtility::SetClickHandler(nullptr, [] {});
}

TEST_F(EngineObjectUtilityTest, UpdateRenderersRebindsShadersByNameInTheWholeTree) {
    engine::GameObject* root = engine::GameObject::Create("Content");
    engine::GameObject* child = engine::GameObject::Create("Child", root);
    // Being inactive and one level down, the child is found only if the walk includes inactive
    // objects.
    child->SetActive(false);
    auto* renderer = child->AddComponent<engine::Renderer>();
    // Same name as a known shader but a separate object, so comparing pointers reveals the
    // rebinding.
    auto foreign = std::make_shared<engine::Shader>(engine::Shader{"Particles/Additive"});
    auto unknown = std::make_shared<engine::Shader>(engine::Shader{"Bundle/Special"});
    auto m1 = std::make_shared<engine::Material>();
    m1->shader = foreign;
    auto m2 = std::make_shared<engine::Material>();
    m2->shader = unknown;
    // The empty slot in the middle must be tolerated.
    renderer->sharedMaterials = {m1, nullptr, m2};
    EngineObjectUtility::UpdateRenderers(root);
    EXPECT_EQ(m1->shader, engine::Shader::Find("Particles/Additive"));
    EXPECT_NE(m1->shader, foreign);
    // A shader the game does not know is kept rather than dropped.
    EXPECT_EQ(m2->shader, unknown);
    EngineObjectUtility::UpdateRenderers(nullptr);
}

}  // namespace
