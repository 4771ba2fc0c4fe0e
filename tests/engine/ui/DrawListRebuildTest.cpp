/*
 * Checks when a frame builds a new draw list and when it hands the previous one on. The fixture
 * sets up a sprite, a label and a soft-clipped panel, plus a draw sink that records the revision
 * of each list it receives. NextFrameRebuilds runs one frame and compares the build counter before
 * and after it. One test sets values to what they already are and expects the same revision; the
 * other works through a table of changes on one scene without undoing them.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "UITestSupport.h"
#include "engine/template/ComponentRegistry.h"
#include "engine/ui/DrawList.h"

namespace engine::testing {
namespace {

// The Render phase builds a draw list only when something that draws changed since the last one.
class DrawListRebuild : public UITest {
protected:
    DrawListRebuild() {
        UISystem::Get().SetDrawSink([this](const DrawList& list) { revisions.push_back(list.revision); });
        holder = GameObject::Create("Holder", root);
        sprite = Sprite("Sprite", holder, {10, 20, 0}, 40, 40, 1);
        sprite->SetAtlas(UIAtlas::Load("Atlases/UI"));
        sprite->SetSpriteName("panel");
        label = GameObject::Create("Label", holder)->AddComponent<UILabel>();
        label->SetText("12");
        clip = Panel("Clip", 2);
        clip->SetClipping(UIPanel::Clipping::SoftClip);
        Sprite("Clipped", &clip->gameObject(), {}, 30, 30, 0);
        // These frames use up the changes made by the setup itself; otherwise a test's first frame
        // would build a list for them.
        Frames(2);
    }
    // Whether the next frame built a new list (and handed it to the sink).
    bool NextFrameRebuilds() {
        const auto builds = UISystem::Get().drawListBuilds();
        revisions.clear();
        Frame();
        // The sink gets a list in frames without a build too, so only the counter tells a rebuild.
        // Clearing first makes entry 0 the revision of this frame's list.
        EXPECT_EQ(revisions.size(), 1u);
        return UISystem::Get().drawListBuilds() != builds;
    }

    std::vector<std::uint64_t> revisions;
    GameObject* holder;
    UISprite* sprite;
    UILabel* label;
    UIPanel* clip;
};

TEST_F(DrawListRebuild, AFrameWithoutChangesHandsTheSameListOnWithoutBuildingIt) {
    EXPECT_TRUE(NextFrameRebuilds() == false);
    const std::uint64_t first = revisions.at(0);
    // Values set to what they already are change nothing.
    holder->SetLocalPosition(holder->localPosition());
    sprite->SetAlpha(sprite->alpha());
    sprite->SetColor(sprite->color());
    label->SetText("12");
    clip->SetAlpha(clip->alpha());
    EXPECT_FALSE(NextFrameRebuilds());
    EXPECT_EQ(revisions.at(0), first);
}

TEST_F(DrawListRebuild, EveryChangeThatDrawsBuildsTheNextFramesList) {
    // The order matters, as nothing is put back: the sprite stays inactive from "an object hidden"
    // on, so its later depth, colour and size changes must cause a build even then.
    const std::vector<std::pair<std::string, std::function<void()>>> changes{
        {"a position", [&] { sprite->gameObject().SetLocalPosition({11, 20, 0}); }},
        {"a parent's scale", [&] { holder->SetLocalScale({2, 2, 1}); }},
        {"a rotation", [&] { holder->SetLocalRotationZ(15); }},
        {"a world position", [&] { sprite->gameObject().SetPosition({0, 0, 0}); }},
        {"an object hidden", [&] { sprite->gameObject().SetActive(false); }},
        {"a widget disabled", [&] { label->SetEnabled(false); }},
        {"a layer", [&] { holder->SetLayerRecursively(Layers::Hidden); }},
        {"a depth", [&] { sprite->SetDepth(7); }},
        {"a colour", [&] { sprite->SetColor({1, 0, 0, 1}); }},
        {"an alpha", [&] { sprite->SetAlpha(0.5f); }},
        {"a size", [&] { sprite->SetDimensions(60, 30); }},
        {"a pivot", [&] { sprite->SetPivot(Pivot::TopLeft); }},
        {"a sprite", [&] { sprite->SetSpriteName("ball_b"); }},
        {"a fill", [&] {
             // Switching the type is a change of its own. The extra frame absorbs it, leaving the
             // fill amount alone to cause the next build.
             sprite->SetType(UISprite::Type::Filled);
             Frame();
             sprite->SetFillAmount(0.25f);
         }},
        {"a text", [&] { label->SetText("13"); }},
        {"a panel's alpha", [&] { clip->SetAlpha(0.3f); }},
        {"a panel's depth", [&] { clip->SetDepth(-4); }},
        {"a panel's clip region", [&] { clip->SetBaseClipRegion({0, 0, 50, 50}); }},
        {"a panel's clip offset", [&] { clip->SetClipOffset({5, 0}); }},
        {"a new widget", [&] { Sprite("New", holder, {}, 10, 10, 3); }},
        {"a sibling order", [&] { sprite->gameObject().SetSiblingIndex(5); }},
        {"a new parent", [&] { sprite->gameObject().SetParent(&clip->gameObject()); }},
        {"an animated value", [&] { EXPECT_TRUE(ComponentRegistry::SetNumber(*sprite, "alpha", 0.2)); }},
        {"the screen's size", [&] { world.Device().screenHeight = 600; }},
        {"the root's height", [&] { root->GetComponent<UIRoot>()->manualHeight = 900; }},
        // Last: the sprite is gone after it.
        {"a widget destroyed", [&] { Destroy(&sprite->gameObject()); }},
    };
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        // Shows that the previous change has settled. A failure stops the test, because a build
        // still pending would make the next change pass whatever it did.
        ASSERT_FALSE(NextFrameRebuilds());
        change();
        EXPECT_TRUE(NextFrameRebuilds());
    }
}

}  // namespace
}  // namespace engine::testing
