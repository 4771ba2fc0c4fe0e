/*
 * Runs the static resource lookup against a temporary root, with and without an overlay folder
 * beneath it, to pin down which copy of a file each loader gets. The fixture points TextResources
 * at its own folder, tests write small files there, switch the overlay and compare what comes
 * back. Root, overlay and the template cache are process-wide, so teardown resets them for the
 * next test. The later tests give each overlay a number and check that templates, atlases, clips
 * and pictures read under one overlay are not served under another.
 */
#include <gtest/gtest.h>

#include <string>

#include "TempFolder.h"
#include "engine/Debug.h"
#include "engine/animation/Animation.h"
#include "engine/storage/FileSystem.h"
#include "engine/storage/TextResources.h"
#include "engine/template/Template.h"
#include "engine/ui/Texture.h"
#include "engine/ui/UISprite.h"

namespace engine {
namespace {

using engine::testing::TempFolder;

constexpr const char* kOverlay = "Products/com.example.second";

// A root with base resources and a product's overlay folder beside them.
class ResourceOverlayTest : public ::testing::Test {
protected:
    // The folder is a member, so it exists before SetUp and is removed only after TearDown has
    // stopped TextResources from pointing at it.
    void SetUp() override { TextResources::SetRoot(root.path()); }
    void TearDown() override {
        TextResources::SetOverlay({});
        TextResources::SetRoot({});
        Template::ClearCache();
    }
    // Names here contain folders, so the parents are created first; writing into a missing folder
    // would otherwise fail. A failed ASSERT leaves only this helper, not the test that called it.
    void Write(const std::string& name, const std::string& text) {
        std::filesystem::create_directories((root / name).parent_path());
        ASSERT_TRUE(FileSystem::WriteAllText(root / name, text));
    }
    // Puts two versions at one relative path, so a caller asking for that path can tell from the
    // content which folder answered.
    void WriteBoth(const std::string& name, const std::string& base, const std::string& product) {
        Write(name, base);
        Write(std::string(kOverlay) + "/" + name, product);
    }
    TempFolder root;
};

TEST_F(ResourceOverlayTest, TheOverlaysFilesReplaceTheBaseOnesOfTheSamePathOnlyWhileItIsSet) {
    Write("Configuration/Configuration.json", "base settings");
    Write(std::string(kOverlay) + "/Configuration/Configuration.json", "product settings");
    Write("Configuration/TagConfig.json", "base tags");
    Write("Popups.json", "base popups");
    // Any of the overlay's extensions wins over every base one: the product replaced the resource.
    Write("Localization/eng.json", "base json");
    Write(std::string(kOverlay) + "/Localization/eng.txt", "product text");

    // Rows with equal expectations exist only in the base and prove the fallback; the others
    // differ and prove the replacement.
    struct Case {
        const char* path;
        const char* withOverlay;
        const char* without;
    };
    const Case cases[] = {
        {"Configuration/Configuration", "product settings", "base settings"},
        {"Configuration/TagConfig", "base tags", "base tags"},
        {"Popups", "base popups", "base popups"},
        {"Localization/eng", "product text", "base json"},
    };
    TextResources::SetOverlay(kOverlay);
    EXPECT_EQ(TextResources::Overlay(), kOverlay);
    for (const Case& c : cases) EXPECT_EQ(TextResources::Load(c.path), c.withOverlay) << c.path;
    // A path found in neither folder stays empty rather than yielding something from the base.
    EXPECT_EQ(TextResources::Load("Configuration/None"), std::nullopt);
    // The same paths are loaded again without rewriting a file, so an answer remembered from the
    // first pass would show up here as product text.
    TextResources::SetOverlay({});
    for (const Case& c : cases) EXPECT_EQ(TextResources::Load(c.path), c.without) << c.path;
}

TEST_F(ResourceOverlayTest, FilesWithExtensionsAreLocatedInTheOverlayFirst) {
    Write("Atlases/UI.png", "base");
    Write("Atlases/Hud.png", "base");
    Write(std::string(kOverlay) + "/Atlases/UI.png", "product");
    TextResources::SetOverlay(kOverlay);
    // The result is the full path including the overlay folder, and Hud.png, which the product
    // lacks, resolves to the base file.
    EXPECT_EQ(TextResources::Locate("Atlases/UI.png"), root / kOverlay / "Atlases/UI.png");
    EXPECT_EQ(TextResources::Locate("Atlases/Hud.png"), root / "Atlases/Hud.png");
    EXPECT_EQ(TextResources::Locate("../Atlases/UI.png"), std::nullopt);
    TextResources::SetOverlay({});
    EXPECT_EQ(TextResources::Locate("Atlases/UI.png"), root / "Atlases/UI.png");
}

TEST_F(ResourceOverlayTest, AnOverlayThatCouldLeaveTheRootIsRefusedAndLeavesNone) {
    // One parent step, one absolute path, one that goes down a level and up two, ending above the
    // root, and one with an empty part, which is refused although it climbs nowhere.
    for (const char* folder : {"../elsewhere", "/tmp", "Products/../..", "Products//x"}) {
        // A capture per folder keeps the error of an earlier folder from satisfying the check for
        // a later one.
        LogCapture log;
        TextResources::SetOverlay(folder);
        EXPECT_TRUE(log.ContainsError("not a resource folder")) << folder;
        EXPECT_EQ(TextResources::Overlay(), "") << folder;
        EXPECT_EQ(TextResources::OverlayId(), 0) << folder;
    }
}

// Numbers are compared only with each other and with 0, which means no overlay. Going a, b, a must
// give the first number again, otherwise things cached under a could not be found on return.
TEST_F(ResourceOverlayTest, EachOverlayKeepsItsOwnNumber) {
    TextResources::SetOverlay("Products/a");
    const int a = TextResources::OverlayId();
    TextResources::SetOverlay("Products/b");
    const int b = TextResources::OverlayId();
    TextResources::SetOverlay("Products/a");
    EXPECT_EQ(TextResources::OverlayId(), a);
    EXPECT_NE(a, b);
    EXPECT_NE(a, 0);
    TextResources::SetOverlay({});
    EXPECT_EQ(TextResources::OverlayId(), 0);
}

// Two products run one after the other in one process (as tests do) each get their own templates,
// atlases, pictures and clips, never what the other read first.
TEST_F(ResourceOverlayTest, CachedResourcesAreNotSharedBetweenOverlays) {
    WriteBoth("OverlayTest/Lobby.json", R"({ "name": "ClassicLobby" })", R"({ "name": "SecondLobby" })");
    Write("OverlayTest/Shared.json", R"({ "name": "Shared" })");
    // Both atlases name the same texture path, so the sprite name is what tells them apart.
    WriteBoth("OverlayTest/Atlas.json", R"({ "texture": "OverlayTest/Atlas.png", "sprites": [ { "name": "classic" } ] })",
              R"({ "texture": "OverlayTest/Atlas.png", "sprites": [ { "name": "second" } ] })");
    WriteBoth("OverlayTest/Clip.json", R"({ "length": 1 })", R"({ "length": 2 })");
    // PNG headers of 1x1 and 2x2 pictures (the loader reads only the size).
    auto png = [](char side) {
        // The explicit length of 16 is needed because the text holds zero bytes; without it the
        // string would end after the first 8.
        std::string head("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
        // Width and height are four bytes each, highest first, so a side of 2 becomes 0 0 0 2
        // twice.
        head += std::string("\0\0\0", 3) + side + std::string("\0\0\0", 3) + side;
        return head;
    };
    WriteBoth("OverlayTest/Portal.png", png('\x01'), png('\x02'));

    // Squeezes four loads into one comparable line. A failed load shows as a dash or a negative
    // number instead of crashing, and a length of 1 prints as 1.000000, cut to 1.0.
    auto look = [] {
        auto lobby = Template::Load("OverlayTest/Lobby");
        auto atlas = UIAtlas::Load("OverlayTest/Atlas");
        auto clip = AnimationClip::Load("OverlayTest/Clip");
        auto picture = Texture2D::Load("OverlayTest/Portal.png");
        std::string seen = lobby ? lobby->name() : "-";
        seen += " " + std::string(atlas && !atlas->sprites.empty() ? atlas->sprites[0].name : "-");
        seen += " " + std::to_string(clip ? clip->length : -1.0f).substr(0, 3);
        seen += " " + std::to_string(picture ? picture->width : -1);
        return seen;
    };
    EXPECT_EQ(look(), "ClassicLobby classic 1.0 1");
    // No cache is cleared between the looks, so a cache keyed by path alone would still answer
    // ClassicLobby here.
    TextResources::SetOverlay(kOverlay);
    EXPECT_EQ(look(), "SecondLobby second 2.0 2");
    TextResources::SetOverlay({});
    EXPECT_EQ(look(), "ClassicLobby classic 1.0 1");
    // What the overlay does not replace is one and the same under both.
    auto shared = Template::Load("OverlayTest/Shared");
    TextResources::SetOverlay(kOverlay);
    EXPECT_NE(Template::Load("OverlayTest/Shared"), nullptr);
    EXPECT_EQ(Template::Load("OverlayTest/Shared")->name(), "Shared");
    // The template obtained before the switch must stay usable after it.
    EXPECT_EQ(shared->name(), "Shared");
}

}  // namespace
}  // namespace engine
