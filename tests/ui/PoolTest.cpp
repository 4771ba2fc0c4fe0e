/*
 * These tests borrow components from a pool with GetObject, give them back with Free, and check
 * which object comes out next. The fixture writes its templates as JSON text overrides, loads two
 * of them, and offers a parent on the UI layer. A freed object goes back out for the template it
 * was made from, placed and layered anew under the parent of that request.
 */
#include <gtest/gtest.h>

#include "engine/storage/TextResources.h"
#include "engine/template/ComponentRegistry.h"
#include "support/WorldFixture.h"
#include "ui/Pool.h"

namespace {

class BallView : public PoolableObject {};

class Pools : public WorldTest {
protected:
    // The kind is registered and the overrides are set before the loads. The cache is cleared in
    // between, so that Load reads these texts and not an earlier parse.
    Pools() {
        engine::ComponentRegistry::Register<BallView>("BallView");
        engine::TextResources::SetOverride(
            "Pool/A", R"({ "name": "A", "position": [7, 7], "components": [ { "type": "BallView" } ] })");
        engine::TextResources::SetOverride("Pool/B",
                                           R"({ "name": "B", "components": [ { "type": "BallView" } ] })");
        engine::TextResources::SetOverride("Pool/Plain", R"({ "name": "Plain" })");
        engine::Template::ClearCache();
        a = engine::Template::Load("Pool/A");
        b = engine::Template::Load("Pool/B");
        parent = engine::GameObject::Create("Strip");
        parent->SetLayer(engine::Layers::UI);
    }
    // Overrides and cache both outlive the fixture, so both are cleared to keep these templates
    // out of later tests.
    ~Pools() override {
        engine::TextResources::ClearOverrides();
        engine::Template::ClearCache();
    }
    engine::TemplatePtr a, b;
    engine::GameObject* parent;
};

TEST_F(Pools, FreedObjectsAreHandedOutAgainForTheirOwnTemplate) {
    Pool<BallView> pool(12);
    BallView* first = pool.GetObject(a, parent);
    BallView* second = pool.GetObject(a, parent);
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    EXPECT_FALSE(first->FreeToUse());
    // The template asks for [7, 7], so zero shows that the pool resets the position under a
    // parent.
    EXPECT_EQ(first->gameObject().localPosition(), engine::Vector3{});
    EXPECT_EQ(first->gameObject().layer(), engine::Layers::UI);
    first->Free();
    EXPECT_FALSE(first->gameObject().activeSelf());
    // A free object of another template is never exchanged.
    BallView* other = pool.GetObject(b, parent);
    EXPECT_NE(other, first);
    EXPECT_EQ(pool.GetObject(a, parent), first);
    EXPECT_TRUE(first->gameObject().activeSelf());
    // The three are first, second and other; handing first out again added no entry.
    EXPECT_EQ(pool.Objects.size(), 3u);
}

TEST_F(Pools, ReusedObjectsMoveUnderTheNewParentAndThePoolGrows) {
    Pool<BallView> pool(12);
    std::vector<BallView*> used;
    // The thirteenth request goes past the 12 given to the pool and still gets an object, so 12 is
    // no upper limit.
    for (int i = 0; i < 13; ++i) used.push_back(pool.GetObject(a, parent));
    EXPECT_EQ(pool.Objects.size(), 13u);
    // Moved off zero beforehand, so that the zero expected after reuse proves a reset and not a
    // position left untouched.
    used[3]->gameObject().SetLocalPosition({50, 50, 0});
    used[3]->Free();
    engine::GameObject* other = engine::GameObject::Create("Other");
    other->SetLocalPosition({100, 0, 0});
    other->SetLayer(engine::Layers::LoadingScreen);
    BallView* again = pool.GetObject(a, other);
    EXPECT_EQ(again, used[3]);
    EXPECT_EQ(again->gameObject().parent(), other);
    EXPECT_EQ(again->gameObject().localPosition(), engine::Vector3{});
    EXPECT_EQ(again->gameObject().layer(), engine::Layers::LoadingScreen);
    // Without a parent a new object keeps the template's placement at the top of the scene.
    BallView* top = pool.GetObject(b, nullptr);
    EXPECT_EQ(top->gameObject().parent(), nullptr);
    // Clear forgets the objects without touching them.
    pool.Clear();
    EXPECT_TRUE(pool.Objects.empty());
    EXPECT_TRUE(used[0]->gameObject().activeSelf());
    EXPECT_FALSE(used[0]->IsDestroyed());
}

TEST_F(Pools, ATemplateWithoutThePooledKindGivesNothing) {
    Pool<BallView> pool(2);
    engine::LogCapture log;
    // The failed request must leave nothing behind, neither an entry in the pool nor a half-made
    // child under the parent.
    EXPECT_EQ(pool.GetObject(engine::Template::Load("Pool/Plain"), parent), nullptr);
    EXPECT_TRUE(log.ContainsError("has no component of the pooled kind"));
    EXPECT_TRUE(pool.Objects.empty());
    EXPECT_EQ(parent->childCount(), 0u);
    // A pooled object destroyed elsewhere is skipped.
    BallView* v = pool.GetObject(a, parent);
    v->Free();
    engine::DestroyImmediate(&v->gameObject());
    BallView* fresh = pool.GetObject(a, parent);
    ASSERT_TRUE(fresh);
    // The entry of the destroyed object still counts beside the fresh one, so code that walks
    // Objects must expect dead references.
    EXPECT_EQ(pool.Objects.size(), 2u);
}

}  // namespace
