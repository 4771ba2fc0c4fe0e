#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "core/GameLoader.h"
#include "core/config/GameFlow.h"
#include "core/config/RoomsConfig.h"
#include "engine/storage/TextResources.h"
#include "engine/template/ComponentRegistry.h"
#include "engine/template/Template.h"
#include "engine/ui/Input.h"
#include "engine/ui/UILabel.h"
#include "engine/ui/UIRoot.h"
#include "engine/ui/UIScrollView.h"
#include "engine/ui/UISprite.h"
#include "engine/window/Window.h"
#include "lobby/LobbyController.h"
#include "lobby/VerdaneLobbyScroll.h"
#include "lobby/VerdanePortal.h"
#include "support/WorldFixture.h"
#include "ui/UIComponents.h"

namespace {

// The second skin's list with the newest open room set by the test.
class PagedScroll : public VerdaneLobbyScrollController {
public:
    std::int32_t current = 0;
    std::int32_t CurrentGameIndex() const override { return current; }
    using VerdaneLobbyScrollController::CenterOnPortal;
    using VerdaneLobbyScrollController::GetFirstPortalTransform;
};

// A second-skin room list of the lobby's portals, one cell (400) apart, ending with the coming-soon
// portal, in a band of three or four cells between its anchors, with its two arrows.
class VerdanePaging : public WorldTest {
protected:
    VerdanePaging() {
        RegisterUIComponents();
        RegisterLobbyComponents();
        engine::ComponentRegistry::Register<PagedScroll>("PagedScroll");
        engine::TextResources::SetOverride("Paging/Marker", R"({ "name": "PageMarker" })");
    }
    ~VerdanePaging() override {
        engine::TextResources::ClearOverrides();
        engine::Template::ClearCache();
    }

    // rooms room portals and the coming-soon portal, on a screen of width x height pixels; the band
    // is pageCells cells wide.
    void Make(int rooms, int width, int height, int pageCells, std::int32_t current = 0) {
        if (screen) engine::DestroyImmediate(screen);
        world.Device().screenWidth = width;
        world.Device().screenHeight = height;
        const std::string edge = std::to_string(pageCells * 200);
        engine::TextResources::SetOverride("Paging/Screen", R"({ "name": "Lobby", "layer": "UI",
            "components": [ { "type": "UIRoot", "manualHeight": 720 }, { "type": "UIPanel" } ],
            "children": [
              { "name": "Rooms", "components": [ { "type": "ScrollBoundsController",
                  "leftAnchor": "Rooms/Left", "rightAnchor": "Rooms/Right" } ],
                "children": [
                  { "name": "Left", "position": [-)" + edge + R"(, 0] },
                  { "name": "Right", "position": [)" + edge + R"(, 0] },
                  { "name": "Scroll", "components": [
                      { "type": "UIPanel", "depth": 1, "clipping": "SoftClip", "baseClipRegion": [0, 0, 1600, 330] },
                      { "type": "UIScrollView", "movement": "Horizontal", "dragEffect": "MomentumAndSpring" },
                      { "type": "PagedScroll", "lobbyScrollView": "Rooms/Scroll", "portalsGrid": "Rooms/Scroll/Grid",
                        "portalTemplates": ["Lobby/Portal"], "comingSoonPortal": "Lobby/ComingSoonPortal",
                        "leftAnchor": "Rooms/Left", "rightAnchor": "Rooms/Right", "boundsController": "Rooms",
                        "centerOnChild": "Rooms/Scroll/Grid", "leftScrollButton": "LeftArrow",
                        "rightScrollButton": "RightArrow", "emptyPortal": "Paging/Marker",
                        "borderAspectRatio": [2, 1] } ],
                    "children": [ { "name": "Grid", "components": [
                        { "type": "UIGrid", "arrangement": "Horizontal", "cellWidth": 400, "cellHeight": 300 },
                        { "type": "UICenterOnChild" } ] } ] } ] },
              { "name": "LeftArrow", "position": [-600, -250], "components": [ { "type": "UIWidget", "width": 80,
                  "height": 80, "depth": 5 }, { "type": "BoxCollider" }, { "type": "PressingScrollButton" } ] },
              { "name": "RightArrow", "position": [600, -250], "components": [ { "type": "UIWidget", "width": 80,
                  "height": 80, "depth": 5 }, { "type": "BoxCollider" }, { "type": "PressingScrollButton" } ] } ] })");
        engine::Template::ClearCache();
        screen = engine::Instantiate(engine::Template::Load("Paging/Screen"));
        list = screen->Find("Rooms/Scroll")->GetComponent<PagedScroll>();
        view = list->lobbyScrollView.Get();
        list->current = current;
        games.clear();
        for (int i = 0; i < rooms; ++i) {
            games.push_back(std::make_shared<Game>());
            games.back()->Name = "Room" + std::to_string(i + 1);
        }
        list->Initialize(nullptr, nullptr, nullptr, nullptr, nullptr, screen->GetComponent<engine::UIRoot>(), 0,
                         games, UnlockKeysConfig{});
        Settle();
    }

    // Frames until the springs have come to rest.
    void Settle() {
        for (int i = 0; i < 150; ++i) Frame();
    }
    // The grid's x at the middle of the band.
    float CentreX() const { return -view->gameObject().localPosition().x; }
    // The centring target at the middle of the band, -1 for none.
    int Centred() const {
        const auto& targets = list->CenteringPortals();
        for (std::size_t i = 0; i < targets.size(); ++i)
            if (std::abs(targets[i]->localPosition().x - CentreX()) < 0.5f) return static_cast<int>(i);
        return -1;
    }
    // A drag of the list by dx pixels; held still for a second before the release unless flicked.
    void Drag(float dx, bool flick) {
        view->Press(true);
        view->Drag({dx, 0});
        if (!flick) Frame(1.0);
        view->Press(false);
        Settle();
    }
    // The screen as a window would draw it, kept in BINGO_SCREENSHOTS when that names a folder.
    void Paint(const std::string& name) {
        const char* keep = std::getenv("BINGO_SCREENSHOTS");
        if (!keep || !*keep) return;
        auto painter = engine::Painter::CreateOffscreen(world.Device().screenWidth, world.Device().screenHeight);
        if (!painter) return;
        painter->Paint(engine::UISystem::Get().BuildDrawList());
        painter->SavePng((std::filesystem::path(keep) / (name + ".png")).string());
    }
    engine::Vector2 ScreenOf(const char* path) const {
        return engine::UISystem::Get().WorldToScreen(screen->Find(path)->position());
    }

    engine::GameObject* screen = nullptr;
    PagedScroll* list = nullptr;
    engine::UIScrollView* view = nullptr;
    GameList games;
};

TEST_F(VerdanePaging, TheScreensShapePicksThreeOrFourPortalPagesOnlyWhenItChanges) {
    struct Case {
        int width, height;
        float factor;
        VerdaneLobbyScrollController::ScrollMode mode;
    };
    using Mode = VerdaneLobbyScrollController::ScrollMode;
    Make(6, 1280, 720, 3);
    for (const Case& c : {Case{1563, 720, 2.17f, Mode::FourCards}, Case{1440, 720, 2.0f, Mode::ThreeCards},
                          Case{1280, 720, 1.78f, Mode::ThreeCards}, Case{2340, 1080, 2.17f, Mode::FourCards},
                          Case{1024, 768, 1.33f, Mode::ThreeCards}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        world.Device().screenWidth = c.width;
        world.Device().screenHeight = c.height;
        list->CalculateFactor();
        EXPECT_FLOAT_EQ(list->CurrentFactor(), c.factor);
        EXPECT_EQ(list->CurrentScrollMode(), c.mode);
    }
    // A new border alone changes nothing: the mode follows the screen's factor changing.
    world.Device().screenWidth = 2340;
    world.Device().screenHeight = 1080;
    list->CalculateFactor();
    ASSERT_EQ(list->CurrentScrollMode(), Mode::FourCards);
    list->borderAspectRatio = {5, 2};
    list->CalculateFactor();
    EXPECT_EQ(list->CurrentScrollMode(), Mode::FourCards);
    world.Device().screenWidth = 2354;  // 2.18
    list->CalculateFactor();
    EXPECT_FLOAT_EQ(list->CurrentFactor(), 2.18f);
    EXPECT_EQ(list->CurrentScrollMode(), Mode::ThreeCards);
}

TEST_F(VerdanePaging, EveryPortalHasAnInvisibleMarkerOnItsBoundaryWithTheNext) {
    Make(6, 1563, 720, 4);
    ASSERT_EQ(list->PortalsCount(), 7);  // six rooms and the coming-soon portal
    const auto& markers = list->EmptyPortals();
    ASSERT_EQ(markers.size(), 7u);
    engine::GameObject* grid = screen->Find("Rooms/Scroll/Grid");
    for (std::size_t i = 0; i < markers.size(); ++i) {
        SCOPED_TRACE(i);
        engine::GameObject* marker = markers[i].Get();
        ASSERT_NE(marker, nullptr);
        EXPECT_EQ(marker->parent(), grid);
        EXPECT_FALSE(marker->activeSelf());
        EXPECT_EQ(marker->layer(), grid->layer());
        EXPECT_FLOAT_EQ(marker->localPosition().x, 200.0f + 400.0f * static_cast<float>(i));
        // The grid lays the portals out without them.
        EXPECT_FLOAT_EQ(list->Portals()[i]->gameObject().localPosition().x, 400.0f * static_cast<float>(i));
    }

    // A rebuild replaces them with as many new ones.
    engine::Ref<engine::GameObject> old = markers[0];
    list->RecreatePortals(games, UnlockKeysConfig{});
    Settle();
    EXPECT_FALSE(old.IsAlive());
    EXPECT_EQ(list->EmptyPortals().size(), 7u);
    EXPECT_EQ(grid->children().size(), 14u);
}

TEST_F(VerdanePaging, PagesCentreOnAPortalOrABoundaryAndNeverStartBeforeTheFirstPortal) {
    // Three-portal pages centre on the centrable portals, from the second to the last but one.
    Make(6, 1280, 720, 3);
    ASSERT_EQ(list->CurrentScrollMode(), VerdaneLobbyScrollController::ScrollMode::ThreeCards);
    EXPECT_EQ(list->CenteringPortals().size(), 7u);
    EXPECT_EQ(list->FirstCenteringIndex(), 1);
    EXPECT_EQ(list->LastPortalIndex(), 5);
    // The newest open room is the first: the list opens on the second portal.
    EXPECT_EQ(Centred(), 1);
    EXPECT_FLOAT_EQ(CentreX(), 400);
    Paint("verdane-three-portal-page");
    EXPECT_EQ(list->GetFirstPortalTransform(), &list->Portals()[1]->gameObject());
    EXPECT_EQ(list->CalculateCurrentGameIndex(6), 5);

    // Four-portal pages centre on the markers, from the second to the last but two.
    Make(6, 1563, 720, 4, 6);
    ASSERT_EQ(list->CurrentScrollMode(), VerdaneLobbyScrollController::ScrollMode::FourCards);
    EXPECT_EQ(list->CenteringPortals().size(), 7u);
    EXPECT_EQ(&list->CenteringPortals(), &list->EmptyPortals());
    EXPECT_EQ(list->LastPortalIndex(), 4);
    // The newest open room is the last room (index 6 of a list of 7): clamped to the last page.
    EXPECT_EQ(Centred(), 4);
    EXPECT_FLOAT_EQ(CentreX(), 1800);
    Paint("verdane-four-portal-page");
    EXPECT_EQ(list->GetFirstPortalTransform(), list->EmptyPortals()[1].Get());
    list->ScrollToFirstPortal();
    Settle();
    EXPECT_EQ(Centred(), 1);
    EXPECT_FLOAT_EQ(CentreX(), 600);
}

TEST_F(VerdanePaging, CentringOnAPortalAlsoTellsTheCentreOnChildOnlyWithMoreThanThreeTargets) {
    Make(6, 1280, 720, 3);
    auto* center = screen->Find("Rooms/Scroll/Grid")->GetComponent<engine::UICenterOnChild>();
    engine::GameObject* third = list->CenteringPortals()[3].Get();
    list->CenterOnPortal(third);
    EXPECT_FLOAT_EQ(CentreX(), 1200);  // the bounds controller jumps at once
    EXPECT_EQ(center->centeredObject(), third);

    // Two rooms and the coming-soon portal: three targets, only the bounds controller centres.
    Make(2, 1280, 720, 3);
    center = screen->Find("Rooms/Scroll/Grid")->GetComponent<engine::UICenterOnChild>();
    ASSERT_EQ(list->CenteringPortals().size(), 3u);
    EXPECT_EQ(center->centeredObject(), nullptr);
    list->CenterOnPortal(list->CenteringPortals()[2].Get());
    EXPECT_EQ(center->centeredObject(), nullptr);
}

TEST_F(VerdanePaging, TheTargetPickedAfterADragOrAFlick) {
    // Three-portal pages over 9 portals, opened on portal 1 (x 400).
    Make(8, 1280, 720, 3);
    ASSERT_EQ(Centred(), 1);
    // Dragged 700 to the left and held still: the middle is at 1100, nearest portal 3.
    Drag(-700, false);
    EXPECT_EQ(Centred(), 3);
    EXPECT_EQ(list->IndexOfPortal(list->CalculateCenteringObject()), 3);

    // The same drag let go at once carries on: its momentum (0.67 x 0.35 x 700 = 164.15) times the
    // momentum amount (35) dampened at 9 over 2 s moves the pick 383 further, to 1483: portal 4.
    list->CenterOnPortal(list->CenteringPortals()[1].Get());
    Settle();
    Drag(-700, true);
    EXPECT_EQ(Centred(), 4);

    // Picking from a momentum without letting the list move, from portal 3 (1200).
    list->CenterOnPortal(list->CenteringPortals()[3].Get());
    Settle();
    view->SetCurrentMomentum({-0.5f, 0, 0});  // 0.5 x 35 x 6.67 x 0.01: 1.17 further on, still portal 3
    EXPECT_EQ(list->IndexOfPortal(list->CalculateCenteringObject()), 3);
    view->SetCurrentMomentum({-100, 0, 0});  // 233 further on: 1433, nearest portal 4
    EXPECT_EQ(list->IndexOfPortal(list->CalculateCenteringObject()), 4);
    view->SetCurrentMomentum({-1000, 0, 0});  // far past the end: the last is kept off, 7 instead of 8
    EXPECT_EQ(list->IndexOfPortal(list->CalculateCenteringObject()), 7);
    view->SetCurrentMomentum({1000, 0, 0});  // far before the start: 1 instead of 0
    EXPECT_EQ(list->IndexOfPortal(list->CalculateCenteringObject()), 1);
    view->SetCurrentMomentum({});

    // Dragged past either end, the list settles on the second or the last but one portal.
    Drag(-4000, false);
    EXPECT_EQ(Centred(), 7);
    EXPECT_FLOAT_EQ(CentreX(), 2800);
    Drag(4000, false);
    EXPECT_EQ(Centred(), 1);
    EXPECT_FLOAT_EQ(CentreX(), 400);
}

TEST_F(VerdanePaging, FourPortalPagesSettleOnTheNearestBoundary) {
    Make(8, 1563, 720, 4);
    ASSERT_EQ(Centred(), 1);  // marker 1, at 600
    // Held at 1300: the centre-on-child picks portal 3 (1200), which is no target, so the list
    // goes on to the nearest marker, 3 (1400).
    Drag(-700, false);
    EXPECT_EQ(Centred(), 3);
    EXPECT_FLOAT_EQ(CentreX(), 1400);
    // Dragged past the end: the last marker is kept off, the list settles on the last page.
    Drag(-4000, false);
    EXPECT_EQ(Centred(), list->LastPortalIndex());
    EXPECT_EQ(list->LastPortalIndex(), 6);  // 9 markers
    EXPECT_FLOAT_EQ(CentreX(), 2600);
    // Exactly between two markers the first is taken.
    list->CenterOnPortal(list->CenteringPortals()[3].Get());
    Settle();
    Drag(-200, false);  // 1600: markers 3 (1400) and 4 (1800) are as near
    EXPECT_EQ(Centred(), 3);
}

TEST_F(VerdanePaging, ArrowsPageByThreeTargetsWithinTheFirstAndLastPage) {
    struct Case {
        int width;
        int cells;
        int last;  // LastPortalIndex for 9 rooms and the coming-soon portal
    };
    for (const Case& c : {Case{1280, 3, 8}, Case{1563, 4, 7}}) {
        SCOPED_TRACE(c.cells);
        Make(9, c.width, 720, c.cells);
        ASSERT_EQ(list->LastPortalIndex(), c.last);
        ASSERT_EQ(Centred(), 1);
        auto* right = screen->Find("RightArrow")->GetComponent<PressingScrollButton>();
        auto* left = screen->Find("LeftArrow")->GetComponent<PressingScrollButton>();
        right->OnClick();
        Settle();
        EXPECT_EQ(Centred(), 4);
        right->OnClick();
        Settle();
        EXPECT_EQ(Centred(), 7);
        right->OnClick();
        Settle();
        EXPECT_EQ(Centred(), c.last);
        left->OnClick();
        Settle();
        EXPECT_EQ(Centred(), c.last - 3);
        left->OnClick();
        Settle();
        left->OnClick();
        Settle();
        EXPECT_EQ(Centred(), 1);
    }
}

TEST_F(VerdanePaging, HoldingAnArrowPagesEachTimeTheHeldTimeReachesTheDelayAndTheReleasePagesOnceMore) {
    Make(30, 1280, 720, 3);
    auto* right = screen->Find("RightArrow")->GetComponent<PressingScrollButton>();
    EXPECT_FLOAT_EQ(right->pressDelay, 0.1f);
    int clicks = 0;
    auto counted = right->Clicked.Add([&] { ++clicks; });

    // Through the pointer: frames of 0.04 s reach 0.1 s on every third frame, the rest dropped.
    engine::Input::Source().Press(ScreenOf("RightArrow"));
    Frame(0.04);
    ASSERT_TRUE(right->IsPressed());
    Frame(0.04);
    EXPECT_EQ(clicks, 0);
    Frame(0.04);  // 0.12
    EXPECT_EQ(clicks, 1);
    Frame(0.04);
    Frame(0.04);
    EXPECT_EQ(clicks, 1);
    Frame(0.04);  // 0.12 again, not 0.14
    EXPECT_EQ(clicks, 2);
    // Frames of 0.05 s reach it exactly on every second.
    Frame(0.05);
    EXPECT_EQ(clicks, 2);
    Frame(0.05);
    EXPECT_EQ(clicks, 3);
    Frame(0.05);
    engine::Input::Source().Release(ScreenOf("RightArrow"));
    Frame(0.05);
    EXPECT_FALSE(right->IsPressed());
    EXPECT_EQ(clicks, 4);  // the click of the release
    for (int i = 0; i < 10; ++i) Frame(0.05);
    EXPECT_EQ(clicks, 4);

    // The count starts from nothing at the next press.
    engine::Input::Source().Press(ScreenOf("RightArrow"));
    Frame(0.05);
    Frame(0.04);
    EXPECT_EQ(clicks, 4);
    Frame(0.04);
    EXPECT_EQ(clicks, 5);
    engine::Input::Source().Release(ScreenOf("RightArrow"));
    Frame();
    counted.Reset();

    // Each click paged the list on from where it stood, so it went right all the way.
    Settle();
    EXPECT_GT(Centred(), 4);
}

using VerdanePortalAnchorTest = WorldTest;

TEST_F(VerdanePortalAnchorTest, SizesTheFirstSpriteOfTheArt) {
    engine::GameObject* art = engine::GameObject::Create("Art");
    engine::GameObject* frame = engine::GameObject::Create("Frame", art);
    engine::GameObject* picture = engine::GameObject::Create("Picture", frame);
    auto* first = picture->AddComponent<engine::UISprite>();
    auto* second = engine::GameObject::Create("Badge", art)->AddComponent<engine::UISprite>();
    first->SetDimensions(100, 100);
    second->SetDimensions(40, 40);
    auto* anchor = engine::GameObject::Create("Anchor")->AddComponent<VerdanePortalAnchor>();
    anchor->portalWidth = 420;
    anchor->portalHeight = 560;
    anchor->SetPortalSize(art);
    EXPECT_EQ(first->width(), 420);
    EXPECT_EQ(first->height(), 560);
    EXPECT_EQ(second->width(), 40);
    anchor->SetPortalSize(nullptr);
}

// A room's portal art is a texture with its title: the texture takes the size, the title keeps its own.
TEST_F(VerdanePortalAnchorTest, AnArtWithoutASpriteSizesItsTexture) {
    engine::GameObject* art = engine::GameObject::Create("Portal");
    auto* picture = art->AddComponent<engine::UITexture>();
    picture->SetDimensions(160, 200);
    auto* title = engine::GameObject::Create("Title", art)->AddComponent<engine::UILabel>();
    title->SetDimensions(144, 28);
    auto* anchor = engine::GameObject::Create("Anchor")->AddComponent<VerdanePortalAnchor>();
    anchor->portalWidth = 192;
    anchor->portalHeight = 240;
    anchor->SetPortalSize(art);
    EXPECT_EQ(picture->width(), 192);
    EXPECT_EQ(picture->height(), 240);
    EXPECT_EQ(title->width(), 144);
    EXPECT_EQ(title->height(), 28);
}

}  // namespace
