/*
 * Checks avatar items that request pictures through one shared loading queue and apply just the
 * ones they asked for. An item notes the addresses it waits for, the queue fetches them from a
 * local test server, and the item clears each note when its picture has arrived. Picture sizes
 * differ on purpose, so a texture's width shows which picture an item received. Items must take
 * their addresses out of the queue again, which also ends their listening.
 */
#include <gtest/gtest.h>

#include <string>

#include "content/ContentTestSupport.h"
#include "content/LoadersQueues.h"
#include "engine/template/Template.h"
#include "engine/ui/UISprite.h"
#include "ui/AvatarController.h"
#include "ui/AvatarViews.h"
#include "core/startup/PopupComponents.h"

namespace {

// Items showing other players' avatars over one shared picture queue and a loopback picture server.
class AvatarControllerTest : public contenttest::ContentTest {
protected:
    // Component types are registered before the templates name them, and the frame at the end lets
    // the queue start before items use it.
    void SetUp() override {
        ContentTest::SetUp();
        RegisterPopupComponents();
        MakeManager();
        queue = engine::GameObject::Create("Pictures")->AddComponent<ImageLoadersQueue>();
        Frame();
    }
    // The sizes in the template matter to the checks: the avatar's 100 by 100 box limits the
    // picture, and the flag starts at 54 by 36.
    AvatarController* MakeItem(const std::string& name) {
        auto item = engine::Template::Parse(R"({"name": "Item", "components": [
              {"type": "AvatarView", "avatarTexture": "Avatar", "frameTexture": "Frame", "loadingObject": "Loading"},
              {"type": "AvatarController", "flagSprite": "Flag", "avatar": ""}],
            "children": [
              {"name": "Avatar", "components": [{"type": "UITexture", "width": 100, "height": 100}]},
              {"name": "Frame", "components": [{"type": "UITexture", "width": 110, "height": 110}]},
              {"name": "Loading"},
              {"name": "Flag", "components": [{"type": "UISprite", "atlas": "Atlases/Flags", "spriteName": "00",
                                               "width": 54, "height": 36}]}]})",
                                            name);
        return engine::InstantiateAs<AvatarController>(item);
    }
    // Makes a PNG of the given size, serves it at the path and returns the full address. Call it
    // before the item requests that address.
    std::string Picture(const std::string& path, int width, int height) {
        std::string png = testsupport::BundleBuilder::Png(width, height);
        server.ServeBytes(path, std::vector<std::uint8_t>(png.begin(), png.end()));
        return server.Url(path);
    }
    static engine::UITexture* Avatar(AvatarController* item) {
        return item->gameObject().Find("Avatar")->GetComponent<engine::UITexture>();
    }
    static engine::UITexture* FrameOf(AvatarController* item) {
        return item->gameObject().Find("Frame")->GetComponent<engine::UITexture>();
    }

    ImageLoadersQueue* queue = nullptr;
};

// With or without ".png", "undefined" ends up as "default.png" with a single extension. Each
// occurrence is replaced, even one that is a folder name; other addresses pass unchanged.
TEST(AvatarFrameUrl, UndefinedFramesBecomeTheDefaultOnce) {
    const std::pair<const char*, const char*> cases[] = {
        {"https://cdn.example/frames/undefined", "https://cdn.example/frames/default.png"},
        {"https://cdn.example/frames/undefined.png", "https://cdn.example/frames/default.png"},
        {"https://cdn.example/undefined/undefined.png", "https://cdn.example/default.png/default.png"},
        {"https://cdn.example/frames/gold.png", "https://cdn.example/frames/gold.png"},
    };
    for (const auto& [url, mended] : cases) EXPECT_EQ(AvatarController::MendFrameUrl(url), mended) << url;
}

TEST_F(AvatarControllerTest, EachItemTakesOnlyItsOwnPicturesFromTheSharedQueue) {
    std::string wide = Picture("/avatars/wide.png", 200, 100);
    std::string tall = Picture("/avatars/tall.png", 100, 200);
    std::string frame = Picture("/frames/default.png", 8, 8);
    AvatarController* first = MakeItem("first");
    AvatarController* second = MakeItem("second");
    // The frame address is mended before it is queued, so the item waits for default.png, the
    // address held in "frame" above.
    first->LoadTextures(queue, "XX", server.Url("/frames/undefined"), wide, false);
    second->LoadTextures(queue, "FR", "", tall, true);
    // The flag: "00" for a country without one, shown at the sprite's own size.
    auto* flag = first->gameObject().Find("Flag")->GetComponent<engine::UISprite>();
    EXPECT_EQ(flag->spriteName(), "00");
    EXPECT_EQ(flag->width(), 54);
    EXPECT_EQ(second->gameObject().Find("Flag")->GetComponent<engine::UISprite>()->spriteName(), "FR");
    EXPECT_TRUE(first->gameObject().Find("Loading")->activeSelf());
    EXPECT_EQ(first->LoadingAvatar(), std::optional<std::string>(wide));
    EXPECT_EQ(first->LoadingFrame(), std::optional<std::string>(frame));

    // The second item was given an empty frame address, so there is no frame to wait for; its
    // frame texture stays null below.
    ASSERT_TRUE(Until([&] { return !first->LoadingAvatar() && !first->LoadingFrame() && !second->LoadingAvatar(); }));
    EXPECT_FALSE(first->gameObject().Find("Loading")->activeSelf());
    // Pictures keep their proportions inside the 100 by 100 box: 200 by 100 becomes 100 by 50, and
    // 100 by 200 becomes 50 by 100.
    EXPECT_EQ(Avatar(first)->width(), 100);
    EXPECT_EQ(Avatar(first)->height(), 50);
    EXPECT_EQ(Avatar(second)->width(), 50);
    EXPECT_EQ(Avatar(second)->height(), 100);
    ASSERT_NE(FrameOf(first)->mainTexture(), nullptr);
    EXPECT_EQ(FrameOf(first)->mainTexture()->width, 8);
    EXPECT_EQ(FrameOf(second)->mainTexture(), nullptr);
    // The textures keep their full widths, 200 and 100, so swapped pictures would show here.
    EXPECT_EQ(Avatar(first)->mainTexture()->width, 200);
    EXPECT_EQ(Avatar(second)->mainTexture()->width, 100);

    // Each item lets go of what it queued.
    first->RemoveUrlFromQueue();
    EXPECT_EQ(queue->Images().count(wide), 0u);
    EXPECT_EQ(queue->Images().count(frame), 0u);
    // The second item's picture must survive the first item's clean-up.
    EXPECT_EQ(queue->Images().count(tall), 1u);
    second->RemoveUrlFromQueue();
    EXPECT_TRUE(queue->Images().empty());
}

TEST_F(AvatarControllerTest, AChangedAvatarReplacesTheOneQueuedBefore) {
    std::string before = Picture("/avatars/before.png", 64, 64);
    std::string after = Picture("/avatars/after.png", 32, 32);
    AvatarController* item = MakeItem("item");
    item->LoadTextures(queue, "DE", "", before, false);
    ASSERT_TRUE(Until([&] { return !item->LoadingAvatar(); }));
    item->ChangeAvatarTexture(after);
    // Checked with no waiting in between: the old address leaves the queue as part of the change,
    // not when the new picture arrives.
    EXPECT_EQ(queue->Images().count(before), 0u);
    ASSERT_TRUE(Until([&] { return !item->LoadingAvatar(); }));
    EXPECT_EQ(Avatar(item)->mainTexture()->width, 32);
    item->RemoveUrlFromQueue();
    EXPECT_TRUE(queue->Images().empty());
    // No longer listening: a later picture of the queue reaches nobody.
    std::string other = Picture("/avatars/other.png", 16, 16);
    // The item is made to look as if it waits for this address, so only the ended listening can
    // keep the picture from it.
    item->SetLoadingAvatar(other);
    queue->AddUrl(other, false);
    // Waits on the queue's own entry, because the item no longer reacts. The count comes first,
    // since at() throws for a missing key.
    ASSERT_TRUE(Until([&] { return queue->Images().count(other) && queue->Images().at(other)->Texture; }));
    // Still the 32 wide picture, not the 16 wide one that has just loaded.
    EXPECT_EQ(Avatar(item)->mainTexture()->width, 32);
}

}  // namespace
