/*
 * Builds asset bundles in memory and follows them through their life: opening, checksum and
 * manifest checks, loading assets, instantiating templates, loading scenes, drawing and unloading.
 * The same bundle contents also arrive through worker threads, files and a local web server. Open
 * bundles are kept in a list shared by the whole process, and a bundle that is already open is
 * refused, so the order of loading and unloading matters within a test and between tests. One
 * codec test stands apart and needs no world.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/Debug.h"
#include "engine/bundle/AssetBundle.h"
#include "engine/net/AssetWebRequests.h"
#include "engine/storage/FileSystem.h"
#include "engine/template/Template.h"
#include "engine/ui/ImageCodec.h"
#include "engine/ui/UILabel.h"
#include "engine/ui/UISprite.h"
#include "engine/ui/UISystem.h"
#include "engine/window/Window.h"
#include "support/BundleBuilder.h"
#include "support/LoopbackServer.h"
#include "support/RealWait.h"
#include "support/WorldFixture.h"
#include "support/ZipBuilder.h"

using engine::AssetBundle;
using engine::AssetKind;
using nlohmann::json;
using testsupport::BundleBuilder;
using testsupport::ZipBuilder;

namespace {

// The tree refers to other assets in three ways: by a texture or atlas name the bundle holds, by a
// nested template ("Badge"), and by an atlas name it does not hold ("Atlases/UI"). RoomBundle
// supplies the first two kinds, so a new reference here needs a matching asset there, or it falls
// through to the built-in resources.
json PortalTree() {
    return {{"name", "Portal"},
            {"layer", "UI"},
            {"components", json::array({{{"type", "UITexture"}, {"texture", "PortalArt"}}})},
            {"children", json::array({{{"name", "Icon"},
                                       {"components", json::array({{{"type", "UISprite"},
                                                                    {"atlas", "RoomAtlas"},
                                                                    {"spriteName", "star"}}})}},
                                      {{"template", "Badge"}, {"name", "Badge"}},
                                      {{"name", "Shared"},
                                       {"components", json::array({{{"type", "UISprite"},
                                                                    {"atlas", "Atlases/UI"},
                                                                    {"spriteName", "button"}}})}}})}};
}

// Every call with the same name builds the same bundle again, which the tests use to provoke the
// "already loaded" refusal. The sprite "star" is the 2 x 2 corner of the 4 x 4 AtlasArt.
std::vector<std::uint8_t> RoomBundle(const std::string& name = "rooms/meadow/portal") {
    json atlas = {{"texture", "AtlasArt"}, {"sprites", json::array({{{"name", "star"}, {"x", 0}, {"y", 0}, {"w", 2}, {"h", 2}}})}};
    return BundleBuilder(name)
        .Template("Portal", PortalTree())
        .Template("Badge", {{"name", "Badge"}, {"components", json::array({{{"type", "UILabel"}, {"text", "New"}}})}})
        .Texture("PortalArt", 8, 4)
        .Texture("AtlasArt", 4, 4)
        .Asset("RoomAtlas", "Atlas", "RoomAtlas.atlas.json", atlas.dump())
        .Text("Rules", "Daub every number.")
        .Build();
}

class AssetBundleTest : public WorldTest {
protected:
    // The list of open bundles outlives a single test. Without this, a bundle left open by one
    // test would make the next test's load of the same bundle fail.
    void TearDown() override { AssetBundle::UnloadAllAssetBundles(true); }
};

}  // namespace

TEST_F(AssetBundleTest, TemplatesResolveTheirReferencesInsideTheBundleFirst) {
    auto bundle = AssetBundle::LoadFromMemory(RoomBundle());
    ASSERT_TRUE(bundle);
    EXPECT_EQ(bundle->name(), "rooms/meadow/portal");
    EXPECT_TRUE(bundle->Contains("Portal"));
    EXPECT_FALSE(bundle->Contains("Missing"));

    auto portal = bundle->LoadAsset<engine::Template>("Portal");
    ASSERT_TRUE(portal);
    EXPECT_EQ(portal, bundle->LoadAsset<engine::Template>("Portal"));  // loaded once
    // The capture is opened just before Instantiate, so an unresolved reference reported while the
    // tree is built shows up in it.
    engine::LogCapture log;
    engine::GameObject* made = engine::Instantiate(portal);
    ASSERT_NE(made, nullptr);
    // The streamed part is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(log.Errors().empty()) << log.Errors().front();
    auto* texture = made->GetComponent<engine::UITexture>();
    ASSERT_TRUE(texture && texture->mainTexture());
    // The width of 8 and the name together show that the texture is the bundle's own PortalArt and
    // not a substitute.
    EXPECT_EQ(texture->mainTexture()->width, 8);
    EXPECT_EQ(texture->mainTexture()->name, "PortalArt");
    auto* icon = made->Find("Icon")->GetComponent<engine::UISprite>();
    ASSERT_TRUE(icon->atlas());
    // This compares the objects themselves: the atlas must share the one AtlasArt that LoadAsset
    // hands out, not hold a second copy with equal pixels.
    EXPECT_EQ(icon->atlas()->texture, bundle->LoadAsset<engine::Texture2D>("AtlasArt"));
    EXPECT_NE(icon->GetAtlasSprite(), nullptr);
    EXPECT_NE(made->Find("Badge")->GetComponent<engine::UILabel>(), nullptr);  // nested from the bundle
    // A name the bundle does not hold falls back to the built-in resources.
    auto* shared = made->Find("Shared")->GetComponent<engine::UISprite>();
    ASSERT_TRUE(shared->atlas());
    // The built-in atlas has no texture here, which tells it apart from the bundle's RoomAtlas,
    // whose texture was checked above.
    EXPECT_FALSE(shared->atlas()->texture);

    auto rules = bundle->LoadAsset<engine::TextAsset>("Rules");
    ASSERT_TRUE(rules);
    EXPECT_EQ(rules->text, "Daub every number.");
    // Another kind under the name gives nothing.
    EXPECT_FALSE(bundle->LoadAsset("Rules", AssetKind::Texture));
}

TEST_F(AssetBundleTest, TheChecksumIsOfTheWholeFileAndZeroLeavesItUnchecked) {
    auto bytes = RoomBundle();
    std::uint32_t crc = AssetBundle::Crc32(bytes);
    EXPECT_EQ(AssetBundle::Crc32(ZipBuilder::Bytes("123456789")), 0xCBF43926u);  // the standard check value

    std::string error;
    // The expected checksum is off by one while the bytes are intact, so the mismatch is the only
    // possible reason for the refusal.
    EXPECT_FALSE(AssetBundle::LoadFromMemory(bytes, crc + 1, &error));
    EXPECT_NE(error.find("CRC Mismatch"), std::string::npos);
    auto checked = AssetBundle::LoadFromMemory(bytes, crc);
    ASSERT_TRUE(checked);
    // The bundle has to be closed before the same bytes are loaded again. Otherwise the next load
    // would be refused as a duplicate and would say nothing about the checksum.
    checked->Unload(false);
    EXPECT_TRUE(AssetBundle::LoadFromMemory(bytes, 0));
}

TEST_F(AssetBundleTest, BrokenOrHostileArchivesAreRefusedBeforeAnythingIsUnpacked) {
    auto good = RoomBundle();
    // A zip keeps its directory at the end, so the first half of a good bundle no longer opens as
    // an archive.
    std::vector<std::uint8_t> truncated(good.begin(), good.begin() + static_cast<long>(good.size() / 2));
    // A valid manifest goes into the cases about entry paths and sizes, so that the added entry is
    // the sole cause of the refusal.
    std::string manifest = json{{"format", 1}, {"name", "x"}}.dump();
    // One byte above the limit is the smallest size that has to be refused.
    std::string bomb(AssetBundle::MaxEntryBytes + 1, '\0');
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        const char* reason;
    };
    std::vector<Case> cases = {
        {"not a zip", ZipBuilder::Bytes("<html>Not Found</html>"), "Not a zip archive"},
        {"truncated", truncated, "Not a zip archive"},
        {"parent entry", ZipBuilder().Add("manifest.json", manifest).Add("../escape.txt", "x").Build(),
         "outside the archive"},
        {"absolute entry", ZipBuilder().Add("manifest.json", manifest).Add("/etc/passwd", "x").Build(),
         "outside the archive"},
        {"backslash entry", ZipBuilder().Add("manifest.json", manifest).Add("a\\..\\b", "x").Build(),
         "outside the archive"},
        {"huge expansion", ZipBuilder().Add("manifest.json", manifest).Add("zeros.bin", bomb).Build(),
         "unpacks to more than"},
        {"no manifest", ZipBuilder().Add("Portal.json", "{}").Build(), "no manifest"},
        {"bad manifest", ZipBuilder().Add("manifest.json", "{not json").Build(), "not a JSON object"},
        {"other format", ZipBuilder().Add("manifest.json", R"({"format":2,"name":"x"})").Build(), "format 1"},
        {"missing entry",
         ZipBuilder()
             .Add("manifest.json",
                  R"({"format":1,"name":"x","assets":[{"name":"A","kind":"Text","entry":"a.txt"}]})")
             .Build(),
         "missing entry a.txt"},
        {"unknown kind",
         ZipBuilder()
             .Add("manifest.json",
                  R"({"format":1,"name":"x","assets":[{"name":"A","kind":"Mesh","entry":"a.txt"}]})")
             .Add("a.txt", "x")
             .Build(),
         "unknown kind"},
    };
    for (auto& c : cases) {
        // Each case gets its own capture and error text, so a message left by an earlier case
        // cannot satisfy a later one. A refusal must be reported in both places: the specific
        // reason in the error, the general failure in the log.
        engine::LogCapture log;
        std::string error;
        EXPECT_FALSE(AssetBundle::LoadFromMemory(c.bytes, 0, &error)) << c.what;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
        EXPECT_TRUE(log.ContainsError("Failed to read data for the AssetBundle")) << c.what;
    }
    // A refused archive must not stay registered, or a later load of a good bundle with the same
    // files could be turned away.
    EXPECT_TRUE(AssetBundle::GetAllLoadedAssetBundles().empty());
}

TEST_F(AssetBundleTest, ABundleIsLoadedOnceUntilUnloadedAndUnloadingWithObjectsEmptiesThem) {
    auto first = AssetBundle::LoadFromMemory(RoomBundle());
    ASSERT_TRUE(first);
    std::string error;
    // The bytes are built afresh but are identical to the first ones, so the refusal does not
    // depend on passing the same buffer.
    EXPECT_FALSE(AssetBundle::LoadFromMemory(RoomBundle(), 0, &error));
    EXPECT_NE(error.find("another AssetBundle with the same files is already loaded"), std::string::npos);
    ASSERT_EQ(AssetBundle::GetAllLoadedAssetBundles().size(), 1u);

    auto art = first->LoadAsset<engine::Texture2D>("PortalArt");
    // Unload(false) closes the bundle but leaves loaded objects alone: art keeps its pixels, while
    // new loads through the closed bundle give nothing. Closing also frees its place, which is
    // what lets the second load below succeed.
    first->Unload(false);
    EXPECT_FALSE(first->IsLoaded());
    EXPECT_FALSE(art->pixels.empty());  // kept: only the bundle closed
    EXPECT_FALSE(first->LoadAsset("PortalArt", AssetKind::Texture));
    EXPECT_TRUE(AssetBundle::GetAllLoadedAssetBundles().empty());

    auto second = AssetBundle::LoadFromMemory(RoomBundle());
    ASSERT_TRUE(second);
    auto again = second->LoadAsset<engine::Texture2D>("PortalArt");
    // The version is noted before unloading because Unload(true) changes this same texture object
    // in place. Its pixels go and its version moves, so a holder comparing versions can tell that
    // the picture has changed.
    std::uint64_t version = again->version;
    second->Unload(true);
    EXPECT_TRUE(again->pixels.empty());  // gone from the screen with the bundle
    EXPECT_NE(again->version, version);
}

TEST_F(AssetBundleTest, ScenesOfALoadedBundleCanBeLoadedByName) {
    bool builtIn = false;
    // The code's scene and the bundle's scene share the name "Meadow". The flag is set only if the
    // registered function runs, so it shows which of the two was picked.
    world.RegisterScene("Meadow", [&](engine::World&) { builtIn = true; });
    auto bundle = AssetBundle::LoadFromMemory(
        BundleBuilder("rooms/meadow/scene").Scene("Meadow", {{"name", "RoomRoot"}}).Build());
    ASSERT_TRUE(bundle);
    EXPECT_EQ(bundle->GetAllScenePaths(), std::vector<std::string>{"Meadow"});
    engine::SceneManager::LoadSceneAsync("Meadow");
    // LoadSceneAsync only asks for the load. The test runs two frames before it looks at the
    // active scene and its objects.
    Frame();
    Frame();
    EXPECT_EQ(engine::SceneManager::GetActiveSceneName(), "Meadow");
    EXPECT_NE(world.FindObject("RoomRoot"), nullptr);
    EXPECT_FALSE(builtIn);  // the bundle's scene went first

    // Closing the bundle removes its scene from the lookup, so the same name now reaches the
    // registered function.
    bundle->Unload(false);
    engine::SceneManager::LoadSceneAsync("Meadow");
    Frame();
    Frame();
    EXPECT_TRUE(builtIn);  // closed: the scene of the code is back
}

TEST_F(AssetBundleTest, OpensAndLoadsOnWorkerThreadsAndFromFiles) {
    auto open = AssetBundle::LoadFromMemoryAsync(RoomBundle());
    // The world has to be stepped for the operation to become done. Waiting without stepping would
    // not finish it.
    ASSERT_TRUE(testsupport::StepUntil(world, [&] { return open->IsDone(); }));
    ASSERT_FALSE(open->Failed()) << open->Error();
    auto load = open->assetBundle()->LoadAssetAsync("PortalArt", AssetKind::Texture);
    ASSERT_TRUE(testsupport::StepUntil(world, [&] { return load->IsDone(); }));
    ASSERT_TRUE(load->asset().As<engine::Texture2D>());
    auto missing = open->assetBundle()->LoadAssetAsync("Missing", AssetKind::Texture);
    // An asset the bundle does not hold is settled inside the call, with no stepping. The
    // operation is done and its asset is empty.
    EXPECT_TRUE(missing->IsDone());
    EXPECT_FALSE(missing->asset());
    // The file written below holds the same bundle, so this one must be closed first or
    // LoadFromFile would be refused as a duplicate.
    open->assetBundle()->Unload(true);

    // The process id in the name keeps test runs that overlap from sharing, and then deleting, one
    // another's folder.
    auto folder = std::filesystem::temp_directory_path() / ("bundle-test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    ASSERT_TRUE(engine::FileSystem::WriteAllBytes(folder / "portal.bundle", RoomBundle()));
    auto fromFile = AssetBundle::LoadFromFile(folder / "portal.bundle");
    ASSERT_TRUE(fromFile);
    fromFile->Unload(true);
    // No such file was written. The asynchronous call still returns an operation, and the failure
    // is read from it once it is done.
    auto asyncFile = AssetBundle::LoadFromFileAsync(folder / "missing.bundle");
    ASSERT_TRUE(testsupport::StepUntil(world, [&] { return asyncFile->IsDone(); }));
    EXPECT_TRUE(asyncFile->Failed());
    std::filesystem::remove_all(folder);
}

TEST_F(AssetBundleTest, WebRequestsOpenBundlesAndPicturesFromTheirBodies) {
    testsupport::LoopbackServer server;
    server.ServeBytes("/portal.bundle", RoomBundle());
    server.ServeBytes("/page.bundle", ZipBuilder::Bytes("<html>"));
    server.ServeStatus("/gone.bundle", 404);
    std::string png = BundleBuilder::Png(3, 5);
    server.ServeBytes("/avatar.png", std::vector<std::uint8_t>(png.begin(), png.end()));

    // All four requests are sent before the world is first stepped, so they are in flight together
    // and one wait covers them.
    auto ok = engine::AssetBundleWebRequest::GetAssetBundle(server.Url("/portal.bundle"))->Send();
    auto notZip = engine::AssetBundleWebRequest::GetAssetBundle(server.Url("/page.bundle"))->Send();
    auto gone = engine::AssetBundleWebRequest::GetAssetBundle(server.Url("/gone.bundle"))->Send();
    auto avatar = engine::TextureWebRequest::GetTexture(server.Url("/avatar.png"))->Send();
    ASSERT_TRUE(testsupport::StepUntil(
        world, [&] { return ok->IsDone() && notZip->IsDone() && gone->IsDone() && avatar->IsDone(); }));
    ASSERT_EQ(ok->result(), engine::WebRequest::Result::Success) << ok->error();
    ASSERT_TRUE(ok->assetBundle());
    EXPECT_TRUE(ok->assetBundle()->Contains("Portal"));
    // The page itself was delivered properly, so this is not a connection or protocol failure: the
    // body arrived but could not be opened as a bundle. The 404 below is the opposite case, where
    // the server's answer already decides the result.
    EXPECT_EQ(notZip->result(), engine::WebRequest::Result::DataProcessingError);
    EXPECT_NE(notZip->error().find("Not a zip archive"), std::string::npos);
    EXPECT_EQ(gone->result(), engine::WebRequest::Result::ProtocolError);
    EXPECT_EQ(gone->responseCode(), 404);
    ASSERT_TRUE(avatar->texture());
    EXPECT_EQ(avatar->texture()->width, 3);
    EXPECT_EQ(avatar->texture()->height, 5);
}

TEST(ImageCodecTest, PicturesRoundTripAndOversizedOnesAreRefusedUnread) {
    // Four bytes per pixel, 2 * 2 * 4 = 16 in all. Bytes 0 and 3 are the red and alpha of the
    // first pixel, and the other three pixels stay fully transparent.
    std::vector<std::uint8_t> pixels(2 * 2 * 4, 0);
    pixels[0] = 255;  // red top-left
    pixels[3] = 255;
    auto texture = engine::Texture2D::Create(2, 2, pixels);
    auto png = engine::ImageCodec::EncodeToPNG(*texture);
    ASSERT_TRUE(png);
    auto back = engine::ImageCodec::Decode(*png);
    ASSERT_TRUE(back);
    // PNG is lossless, so every byte must return unchanged. JPEG is lossy, so below only the size
    // and the ability to decode are checked.
    EXPECT_EQ(back->pixels, pixels);
    auto jpg = engine::ImageCodec::EncodeToJPG(*texture);
    ASSERT_TRUE(jpg);
    int width = 0, height = 0;
    EXPECT_TRUE(engine::ImageCodec::ReadSize(*jpg, width, height));
    EXPECT_EQ(width, 2);
    EXPECT_TRUE(engine::ImageCodec::Decode(*jpg));

    // A header announcing 9000 x 9000 pixels.
    std::vector<std::uint8_t> huge = *png;
    // In a PNG the width sits at bytes 16 to 19 and the height at 20 to 23, highest byte first:
    // 0x2328 = 35 * 256 + 40 = 9000. The pixel data is still that of the 2 x 2 picture, so the
    // "larger than" message shows that the announced size alone led to the refusal.
    huge[16] = 0, huge[17] = 0, huge[18] = 0x23, huge[19] = 0x28;
    huge[20] = 0, huge[21] = 0, huge[22] = 0x23, huge[23] = 0x28;
    std::string error;
    EXPECT_FALSE(engine::ImageCodec::Decode(huge, &error));
    EXPECT_NE(error.find("larger than"), std::string::npos);
    EXPECT_FALSE(engine::ImageCodec::Decode(ZipBuilder::Bytes("GIF89a"), &error));
}

TEST_F(AssetBundleTest, TheBundlesPicturesAreDrawnAndVanishWithTheBundle) {
    // The screen is 180 pixels high and the UI root 360 units, so one unit is half a pixel. The
    // positions and sizes below are in units, the ReadPixel coordinates in pixels.
    world.Device().screenWidth = 320;
    world.Device().screenHeight = 180;
    auto painter = engine::Painter::CreateOffscreen(320, 180);
    ASSERT_TRUE(painter);
    // A red texture and an atlas over a green one, side by side on a 360-unit-high screen.
    std::string green = BundleBuilder::Png(4, 4, 0);
    // The sprite covers the whole 4 x 4 texture, so any point inside the widget shows its colour.
    json atlas = {{"texture", "Green"}, {"sprites", json::array({{{"name", "g"}, {"x", 0}, {"y", 0}, {"w", 4}, {"h", 4}}})}};
    json screen = {{"name", "Screen"},
                   {"layer", "UI"},
                   {"components", json::array({{{"type", "UIRoot"}, {"manualHeight", 360}}, {{"type", "UIPanel"}}})},
                   {"children", json::array({{{"name", "Red"}, {"layer", "UI"}, {"position", {-160, 0}},
                                              {"components", json::array({{{"type", "UITexture"}, {"texture", "Red"},
                                                                           {"width", 100}, {"height", 100}}})}},
                                             {{"name", "Green"}, {"layer", "UI"}, {"position", {160, 0}},
                                              {"components", json::array({{{"type", "UISprite"}, {"atlas", "Atlas"},
                                                                           {"spriteName", "g"}, {"width", 100},
                                                                           {"height", 100}}})}}})}};
    auto bundle = AssetBundle::LoadFromMemory(BundleBuilder("screen")
                                                  .Texture("Red", 4, 4)
                                                  .Asset("Green", "Texture", "Green.png", green)
                                                  .Asset("Atlas", "Atlas", "Atlas.atlas.json", atlas.dump())
                                                  .Template("Screen", screen)
                                                  .Build());
    ASSERT_TRUE(bundle);
    engine::Instantiate(bundle->LoadAsset<engine::Template>("Screen"));
    Frame();
    painter->Paint(engine::UISystem::Get().BuildDrawList());
    std::uint8_t px[4];
    // Red's centre at -160 units is 80 pixels left of the middle, 160 - 80 = 80, and its 100 units
    // span 50 pixels, about 55 to 105. Green's centre is likewise at 160 + 80 = 240. Both are read
    // at half height, 90.
    ASSERT_TRUE(painter->ReadPixel(80, 90, px));
    EXPECT_GT(px[0], 150);  // red
    ASSERT_TRUE(painter->ReadPixel(240, 90, px));
    EXPECT_LT(px[0], 50);  // the atlas's green
    EXPECT_GT(px[1], 200);

    // The test does not destroy the instantiated screen itself, so the red has to vanish through
    // the unloading alone.
    bundle->Unload(true);
    Frame();
    painter->Paint(engine::UISystem::Get().BuildDrawList());
    ASSERT_TRUE(painter->ReadPixel(80, 90, px));
    EXPECT_LT(px[0], 50);  // gone with the bundle
}
