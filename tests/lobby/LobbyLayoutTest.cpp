/*
 * Launches the game, opens lobby screens and popups at set screen sizes, and checks where things
 * are drawn rather than comparing pictures. Widgets, object trees and printed label lines are
 * turned into Box rectangles in world units, which Inside and Apart then compare with a small
 * slack. Start must come before Open: it launches a product and prepares the player, and Open then
 * loads a lobby scene into that world and waits until it is at rest. Paint saves pictures for a
 * person to look at; no check depends on them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "app/StartUpFixture.h"
#include "core/GameContext.h"
#include "core/Persistence.h"
#include "core/config/GameFlow.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UILabel.h"
#include "engine/ui/UIPanel.h"
#include "engine/ui/UIScrollView.h"
#include "engine/ui/UISystem.h"
#include "engine/ui/UIWidget.h"
#include "engine/window/Window.h"
#include "lobby/ExoticBingoButton.h"
#include "lobby/ExoticBingoPopup.h"
#include "lobby/LobbyButtons.h"
#include "lobby/LobbyController.h"
#include "lobby/Portals.h"
#include "lobby/VerdaneLobbyButtons.h"
#include "lobby/VerdaneLobbyScroll.h"
#include "player/Player.h"
#include "progression/DailyTaskViews.h"
#include "progression/DailyTasksPopupViews.h"
#include "progression/TaskView.h"
#include "progression/DailyTasksPopups.h"
#include "round_ui/UnlockLocationPopup.h"
#include "ui/PopupView.h"
#include "ui/PopupsManager.h"
#include "ui/ScrollButtons.h"

namespace {

// A screen as a window draws it, kept in BINGO_SCREENSHOTS when that names a folder.
void Paint(const std::string& name) {
    // An unset or empty variable ends the call here, so an ordinary run draws and writes nothing.
    const char* keep = std::getenv("BINGO_SCREENSHOTS");
    if (!keep || !*keep) return;
    const engine::DeviceInfo& device = engine::World::Current().Device();
    // Without an offscreen painter the picture is skipped and the test goes on.
    auto painter = engine::Painter::CreateOffscreen(device.screenWidth, device.screenHeight);
    if (!painter) return;
    painter->Paint(engine::UISystem::Get().BuildDrawList());
    painter->SavePng((std::filesystem::path(keep) / (name + ".png")).string());
}

// A rectangle in world units.
struct Box {
    // World y grows upward, so bottom is the smaller y and top the larger.
    float left = 0, bottom = 0, right = 0, top = 0;
    // A gap on one axis is enough to be apart. The slack forgives a slight overlap: a box ending
    // at x = 100.4 still counts as apart from one starting at 100, while one ending at 101 does
    // not, unless they are apart vertically.
    bool Apart(const Box& o, float slack = 0.5f) const {
        return right <= o.left + slack || o.right <= left + slack || top <= o.bottom + slack || o.top <= bottom + slack;
    }
    // All four sides must hold, and each may stick out by the slack: with the default, a box from
    // -1 to 101 is still inside one from 0 to 100.
    bool Inside(const Box& o, float slack = 1.0f) const {
        return left >= o.left - slack && right <= o.right + slack && bottom >= o.bottom - slack && top <= o.top + slack;
    }
};

// Lets the assertions print a box on failure, as [left..right x bottom..top].
std::ostream& operator<<(std::ostream& out, const Box& b) {
    return out << "[" << b.left << ".." << b.right << " x " << b.bottom << ".." << b.top << "]";
}

// Corners 0 and 2 are diagonal opposites. Taking the minimum and maximum keeps left below right
// and bottom below top even when the widget is mirrored.
Box BoxOf(const engine::UIWidget& widget) {
    const auto c = widget.worldCorners();
    return {std::min(c[0].x, c[2].x), std::min(c[0].y, c[2].y), std::max(c[0].x, c[2].x), std::max(c[0].y, c[2].y)};
}

// For an object measured together with the widgets below it, such as the splash that receives a
// room's portal.
Box BoxOf(const engine::GameObject& object) {
    const engine::Bounds b = engine::CalculateAbsoluteWidgetBounds(object);
    return {b.min().x, b.min().y, b.max().x, b.max().y};
}

// Where a label's letters are, not its box: its printed lines.
Box InkOf(const engine::UILabel& label) {
    // With no printed lines there is nothing to measure, so the label's whole box stands in.
    const auto& lines = label.lines();
    if (lines.empty()) return BoxOf(label);
    // Starting from the first line rather than from zero keeps the label's own corner out of the
    // result when the text is centred or indented.
    float x0 = lines.front().x, x1 = x0, y0 = lines.front().y;
    for (const auto& l : lines) {
        x0 = std::min(x0, l.x);
        x1 = std::max(x1, l.x + l.width);
        y0 = std::min(y0, l.y);
    }
    // The lines give their tops but not their heights here, so the lower edge comes from the
    // height of the whole printed text.
    const float y1 = y0 + label.printedSize().y;
    const auto corners = label.worldCorners();
    // Line positions run right and down from the label's top left corner, while world y runs up,
    // so y is subtracted. With the corner at y = 200, a scale of 0.5, y0 = 10 and y1 = 30, the ink
    // spans 185 to 195.
    const engine::Vector3 topLeft = corners[1];
    const engine::Vector3 scale = label.gameObject().lossyScale();
    return {topLeft.x + x0 * scale.x, topLeft.y - y1 * scale.y, topLeft.x + x1 * scale.x, topLeft.y - y0 * scale.y};
}

// Names the object from the root down, so that a failure tells apart the many objects that share a
// name such as "Label".
std::string PathOf(const engine::GameObject& object) {
    std::string path = object.name();
    for (const engine::GameObject* o = object.parent(); o; o = o->parent()) path = o->name() + "/" + path;
    return path;
}

// The real launch of a product, then its shipped lobby screens with every room released, and nothing
// of the start-up chain left to show.
class LobbyLayoutTest : public StartUpTest {
protected:
    struct Shape {
        int width, height;
    };
    // A 16:9 screen and a tall phone's.
    static constexpr Shape kShapes[] = {{1280, 720}, {2400, 1080}};

    // A failed assertion in here returns from Start alone, so callers check HasFatalFailure before
    // they go on.
    void Start(const std::string& product) {
        // A test that loops over the products calls this twice. The first product's loads must
        // finish before its world is replaced, and its folder is cleared so that the second launch
        // does not start from the first one's files.
        if (ScenesManager::Instance()) {
            Settle();
            NewWorld();
            ClearFolder();
        }
        ASSERT_TRUE(LaunchPastTheStartScene(product));
        // The parameter hides the member of the same name, hence this->.
        this->product = product == Product::CLASSIC_ID ? "classic" : "verdane";
        player = Player::Instance();
        PlayerStatistic& statistic = player->Statistic();
        // These flags mark the steps of the lobby's start-up chain as already seen; otherwise
        // their popups could cover the screens being measured.
        statistic.SetTutorialCompleted(true);
        statistic.SetGotFreeBonusHints(true);
        statistic.SetRateUsMissionComplete(true);
        statistic.SetBingoSlotsTutorialCompleted(true);
        statistic.SetExoticBingoTutorialCompleted(true);
        PersistenceManager::SetInt(DailyTasksPopups::DAILY_TASKS_POPUP_WAS_SHOWN_KEY, 1);
        // The loop relies on AddGame lengthening Games() until it is as long as AllGames().
        std::shared_ptr<GameFlow> flow = GameContext::GameFlow();
        while (flow->Games().size() < flow->AllGames().size()) flow->AddGame();
    }

    // Runs after a failed assertion too, so a test that stops halfway still lets its loads finish.
    void TearDown() override { Settle(); }

    // Bundle reads still in flight when the world ends would be lost with it.
    void Settle() {
        // There is nothing to wait for when no world was made.
        if (!world) return;
        // The result of Until is not checked: running out of time here does not fail a test by
        // itself.
        Until([] {
            ScenesManager* scenes = ScenesManager::Instance();
            if (scenes && scenes->IsLoading()) return false;
            // Portals fetch their art on their own, after the scene has loaded. Empty slots and
            // hidden portals are passed over, since waiting on them might never end.
            if (LobbyController* lobby = LobbyController::Instance(); lobby && lobby->lobbyScroll)
                for (auto& p : lobby->lobbyScroll->Portals())
                    if (ImagePortal* portal = p.Get(); portal && !portal->IsHided() && !portal->IsDone()) return false;
            return true;
        });
        Frames(5);
    }

    void CloseAll() {
        // Top() is asked again after each popup goes, so one that appears as another closes is
        // closed as well. The two frames let the hidden popup leave the stack.
        while (Top()) {
            Top()->HideInternal(false);
            Frames(2);
        }
    }

    // A fresh lobby screen of that scene at that shape, at rest, nothing over it.
    LobbyController* Open(const char* scene, Shape shape) {
        // The size is set before the scene loads, so that the new lobby is laid out for it from
        // the start.
        world->Device().screenWidth = shape.width;
        world->Device().screenHeight = shape.height;
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(Until([] { return !ScenesManager::Instance()->IsLoading(); }));
        CloseAll();
        ScenesManager::Instance()->LoadLobby(scene, true);
        // The scene's name is compared too, because a lobby controller may still be there from the
        // previous scene.
        EXPECT_TRUE(Until([scene] {
            return !ScenesManager::Instance()->IsLoading() && LobbyController::Instance() &&
                   ScenesManager::Instance()->LoadedScene() == scene;
        }));
        // Waits for the portals' art, then runs 40 frames of 0.05, two seconds of game time, so
        // that opening animations come to rest before anything is measured. Popups that came up
        // meanwhile are closed last.
        Settle();
        for (int i = 0; i < 40; ++i) Frame(0.05);
        CloseAll();
        return LobbyController::Instance();
    }

    // Serves as both trace text and picture name, for example "classic-new-room-1280x720".
    std::string Name(const std::string& what, Shape shape) const {
        return product + "-" + what + "-" + std::to_string(shape.width) + "x" + std::to_string(shape.height);
    }

    // Every button's caption stays inside the button's face (a badge on its corner may stand out).
    static void LabelsStayOnTheirButtons(engine::GameObject& root) {
        // A caption is a visible, non-empty label named "Label" directly under an object that has
        // both a button and a widget. Labels with other names, badges among them, are not checked.
        for (engine::UILabel* label : root.GetComponentsInChildren<engine::UILabel>()) {
            engine::GameObject* parent = label->gameObject().parent();
            if (!parent || !label->gameObject().activeInHierarchy() || label->text().empty() ||
                label->gameObject().name() != "Label")
                continue;
            auto* face = parent->GetComponent<engine::UIWidget>();
            if (!face || !parent->GetComponent<engine::UIButton>()) continue;
            // The printed text is compared, not the label's box, which may be larger than the
            // button without any letter leaving it.
            EXPECT_TRUE(InkOf(*label).Inside(BoxOf(*face)))
                << PathOf(label->gameObject()) << " \"" << label->text() << "\" " << InkOf(*label) << " past "
                << BoxOf(*face);
        }
    }

    // No two labels of the tree print over each other.
    static void LabelsStayApart(engine::GameObject& root) {
        // Labels that are inactive, empty or almost transparent are left out: they print nothing
        // that could collide.
        std::vector<engine::UILabel*> labels;
        for (engine::UILabel* label : root.GetComponentsInChildren<engine::UILabel>())
            if (label->gameObject().activeInHierarchy() && !label->text().empty() && label->alpha() > 0.01f)
                labels.push_back(label);
        // Starting j after i compares each pair once and never a label with itself: three labels
        // make three pairs.
        for (std::size_t i = 0; i < labels.size(); ++i)
            for (std::size_t j = i + 1; j < labels.size(); ++j)
                EXPECT_TRUE(InkOf(*labels[i]).Apart(InkOf(*labels[j])))
                    << PathOf(labels[i]->gameObject()) << " \"" << labels[i]->text() << "\" " << InkOf(*labels[i])
                    << " over " << PathOf(labels[j]->gameObject()) << " \"" << labels[j]->text() << "\" "
                    << InkOf(*labels[j]);
    }

    std::string product;
    Player* player = nullptr;
};

// Both products' lobbies and VIP lobbies at both shapes: every button's label inside its button, the
// second skin's paged room list with whole portals only, the VIP lobby's bottom bar under all its
// buttons.
TEST_F(LobbyLayoutTest, TheLobbiesKeepTheirLabelsOnTheirButtonsAndShowWholePortalsOnly) {
    for (const std::string& id : {std::string(Product::CLASSIC_ID), std::string(Product::VERDANE_ID)}) {
        Start(id);
        // Without this return the loop would go on with a product that failed to launch.
        if (HasFatalFailure()) return;
        for (const Shape& shape : kShapes) {
            for (const char* scene : {Scene::Lobby, Scene::LobbyVIP}) {
                SCOPED_TRACE(Name(scene, shape));
                LobbyController* lobby = Open(scene, shape);
                ASSERT_NE(lobby, nullptr);
                Paint(Name(scene, shape));
                LabelsStayOnTheirButtons(lobby->gameObject());
                // The cast gives null for a lobby with another kind of bottom bar, and the check
                // is then skipped.
                if (auto* bar = dynamic_cast<VerdaneVIPBottomButtons*>(lobby->additionalButtons.Get())) {
                    const Box back = BoxOf(*bar->background);
                    for (engine::GameObject* button : bar->grid->GetChildList()) {
                        // Hidden buttons keep a position but are not drawn, so they may lie
                        // anywhere.
                        if (!button->activeInHierarchy()) continue;
                        const Box face = BoxOf(*button->GetComponent<engine::UIWidget>());
                        EXPECT_TRUE(face.Inside(back)) << button->name() << " " << face << " past the bar " << back;
                    }
                }
                // A paged list shows whole portals: none cut at the edges of its band.
                if (id != Product::VERDANE_ID) continue;
                // The scroll view's panel clips the list, so its corners, bottom left and top
                // right, bound what can be seen.
                engine::UIPanel* panel = lobby->lobbyScroll->lobbyScrollView->panel();
                const auto clip = panel->worldCorners();
                const Box band{clip[0].x, clip[0].y, clip[2].x, clip[2].y};
                int whole = 0;
                for (auto& p : lobby->lobbyScroll->Portals()) {
                    // Empty slots and portals without a visible frame show no card to measure.
                    engine::GameObject* frame = p ? p->gameObject().Find("Frame") : nullptr;
                    if (!frame || !frame->activeInHierarchy()) continue;
                    const Box card = BoxOf(*frame->GetComponent<engine::UIWidget>());
                    // A card passes if it is wholly in the band or wholly to one side of it, as on
                    // another page. With a band from -500 to 500, a card from 500 to 700 passes
                    // and one from 400 to 600 is cut and fails.
                    EXPECT_TRUE(card.Inside(band) || card.right <= band.left + 1 || card.left >= band.right - 1)
                        << p->gameObject().name() << " " << card << " cut by the band " << band;
                    if (card.Inside(band)) ++whole;
                }
                // Keeps the loop from passing on an empty list or with all cards off the page.
                EXPECT_GE(whole, 1);
            }
        }
    }
}

// The popup that announces a new room: its title, the room's portal and its buttons apart, in both
// skins and at both shapes.
TEST_F(LobbyLayoutTest, TheNewRoomPopupShowsThePortalBetweenItsTitleAndItsButtons) {
    for (const std::string& id : {std::string(Product::CLASSIC_ID), std::string(Product::VERDANE_ID)}) {
        Start(id);
        if (HasFatalFailure()) return;
        for (const Shape& shape : kShapes) {
            SCOPED_TRACE(Name("new-room", shape));
            ASSERT_NE(Open(Scene::Lobby, shape), nullptr);
            // Takes the second room; at() throws if there are fewer than two.
            std::shared_ptr<Game> room = GameContext::GameFlow()->Games().at(1);
            UnlockLocationPopupController* popup =
                PopupsManager::Instance()->ShowUnlockedLocationPopup(room, PopupMode::Unique);
            ASSERT_NE(popup, nullptr);
            engine::GameObject* splash = popup->gameObject().Find("Window/Splash");
            ASSERT_NE(splash, nullptr);
            // The portal arrives under the splash some frames after the popup opens. Measured
            // earlier, the splash would have no art to compare. The further 30 frames let the
            // popup settle.
            ASSERT_TRUE(Until([&] { return splash->GetComponentInChildren<engine::UIWidget>() != nullptr; }));
            Frames(30);
            Paint(Name("new-room", shape));
            engine::GameObject& window = *popup->gameObject().Find("Window");
            const Box frame = BoxOf(*window.GetComponent<engine::UIWidget>());
            const Box art = BoxOf(*splash);
            // The title's box may reach over the art while its letters do not, so the letters are
            // measured.
            const Box title = InkOf(*window.Find("Title")->GetComponent<engine::UILabel>());
            EXPECT_TRUE(art.Inside(frame)) << "art " << art << " frame " << frame;
            EXPECT_TRUE(title.Inside(frame)) << "title " << title << " frame " << frame;
            EXPECT_TRUE(title.Apart(art)) << "title " << title << " art " << art;
            for (const char* path : {"Play", "Later"}) {
                const Box button = BoxOf(*window.Find(path)->GetComponent<engine::UIWidget>());
                EXPECT_TRUE(button.Apart(art)) << path << " " << button << " art " << art;
                EXPECT_TRUE(button.Inside(frame)) << path << " " << button << " frame " << frame;
            }
            CloseAll();
        }
    }
}

// The exotic games' popup of each skin: the games' names, counts and captions print apart.
TEST_F(LobbyLayoutTest, TheExoticGamesPopupPrintsItsLabelsApart) {
    for (const std::string& id : {std::string(Product::CLASSIC_ID), std::string(Product::VERDANE_ID)}) {
        Start(id);
        if (HasFatalFailure()) return;
        for (const Shape& shape : kShapes) {
            SCOPED_TRACE(Name("exotic", shape));
            LobbyController* lobby = Open(Scene::Lobby, shape);
            ASSERT_NE(lobby, nullptr);
            ASSERT_NE(lobby->exoticBingoButton.Get(), nullptr);
            PopupController* popup = PopupsManager::Instance()->ShowExoticBingo(lobby->exoticBingoButton.Get(),
                                                                               GameContext::GameFlow());
            ASSERT_NE(popup, nullptr);
            // The games' art on the first page has arrived.
            ASSERT_TRUE(Until([&] {
                // One cell still without its image keeps the wait going, and so does finding no
                // cell at all; otherwise the check could run on an empty popup.
                int cells = 0;
                for (auto* cell : popup->gameObject().GetComponentsInChildren<ExoticBingo::PortalItemView>()) {
                    if (!cell->Image()) return false;
                    ++cells;
                }
                return cells > 0;
            }));
            Frames(30);
            Paint(Name("exotic", shape));
            LabelsStayApart(popup->gameObject());
            // The lobby's entry is checked as a tree of its own. It lies beneath the popup, so
            // comparing the two trees with each other would report overlaps that are intended.
            LabelsStayApart(lobby->exoticBingoButton->gameObject());
            CloseAll();
        }
    }
}

// The exotic games' tutorial lifts the lobby's exotic-games entry above its dim: drawn there and alone
// to take a tap, while the rest of the lobby lies under the dim.
TEST_F(LobbyLayoutTest, TheExoticTutorialLiftsItsButtonAboveItsDim) {
    for (const std::string& id : {std::string(Product::CLASSIC_ID), std::string(Product::VERDANE_ID)}) {
        Start(id);
        if (HasFatalFailure()) return;
        for (const Shape& shape : kShapes) {
            SCOPED_TRACE(Name("exotic-tutorial", shape));
            // Start marked this tutorial as completed. It is reopened for each shape, so the
            // second pass does not depend on what the first one left in the statistics.
            player->Statistic().SetExoticBingoTutorialCompleted(false);
            player->Statistic().RoundsPlayed = 50;
            // The lobby is loaded by hand here because Open closes all popups before it returns,
            // and would close the tutorial too.
            world->Device().screenWidth = shape.width;
            world->Device().screenHeight = shape.height;
            CloseAll();
            ScenesManager::Instance()->LoadLobby(Scene::Lobby, true);
            ASSERT_TRUE(Until([] {
                return !ScenesManager::Instance()->IsLoading() && LobbyController::Instance() &&
                       PopupsManager::Instance()->FindPopup<ExoticBingo::TutorialExoticNewGamesPopupController>();
            }));
            Frames(60);
            Paint(Name("exotic-tutorial", shape));
            LobbyController* lobby = LobbyController::Instance();
            ExoticBingo::ExoticBingoButtonBase* button = lobby->exoticBingoButton.Get();
            ASSERT_NE(button, nullptr);
            // The tutorial lifts the clickable part where the button has one, and otherwise the
            // button's whole object.
            engine::GameObject* clickable = button->ButtonTransform() ? button->ButtonTransform() : &button->gameObject();
            // Finds what a tap at the object's centre would strike; an object without a widget is
            // probed at its own position.
            auto hit = [](engine::GameObject& object) {
                auto* widget = object.GetComponent<engine::UIWidget>();
                return engine::UICamera::Raycast(engine::UISystem::Get().WorldToScreen(
                    widget ? widget->worldCenter() : object.position()));
            };
            // Climbs from the struck object to its ancestors, so a hit on a child counts as a hit
            // on the root. A null object, when nothing was struck, gives false.
            auto within = [](engine::GameObject* o, engine::GameObject& root) {
                for (; o; o = o->parent())
                    if (o == &root) return true;
                return false;
            };
            EXPECT_TRUE(within(hit(*clickable), button->gameObject())) << "the lifted button takes the tap";
            SimplePortal* portal = lobby->FirstPortal();
            ASSERT_TRUE(portal && portal->PlayButton());
            // The play button is probed at its own place, yet what is struck must not belong to
            // the lobby.
            EXPECT_FALSE(within(hit(portal->PlayButton()->gameObject()), lobby->gameObject()))
                << "the rest of the lobby lies under the tutorial's dim";
            // Drawn above the dim: on the layer drawn over every popup.
            EXPECT_EQ(clickable->layer(), engine::Layers::NameToLayer("LoadingScreen"));
            // Hiding the tutorial must put the button back on another layer, or it would go on
            // being drawn over later popups.
            PopupsManager::Instance()->FindPopup<ExoticBingo::TutorialExoticNewGamesPopupController>()->HideInternal(false);
            Frames(2);
            EXPECT_NE(clickable->layer(), engine::Layers::NameToLayer("LoadingScreen")) << "given back when it goes";
            CloseAll();
        }
    }
}

// The classic daily tasks, opened from the lobby's icon: their pages have no scroll bar, and the
// arrows show only where there is a page to go to; a single page neither shows arrows nor drags.
TEST_F(LobbyLayoutTest, TheDailyTasksArrowsShowOnlyWhereThereIsAnotherPage) {
    Start(Product::CLASSIC_ID);
    if (HasFatalFailure()) return;
    LobbyController* lobby = Open(Scene::Lobby, kShapes[0]);
    ASSERT_NE(lobby, nullptr);
    ASSERT_TRUE(lobby->additionalButtons && lobby->additionalButtons->dailyTaskIcon);
    engine::GameObject& icon = lobby->additionalButtons->dailyTaskIcon->gameObject();
    // Opens the popup with a tap on the icon, so the icon's own wiring is tested as well.
    engine::Input::Source().Tap(engine::UISystem::Get().WorldToScreen(icon.GetComponent<engine::UIWidget>()->worldCenter()));
    Frames(30);
    auto* view = Top() ? dynamic_cast<DailyTasksPopupView*>(Top()->PopupView()) : nullptr;
    ASSERT_NE(view, nullptr) << TopPath();
    ScrollButtons* paging = view->buttons.Get();
    ASSERT_NE(paging, nullptr);
    EXPECT_EQ(paging->scrollBar.Get(), nullptr);
    // The checks below compare with the page count, so they hold for one page or several, whatever
    // number of tasks the player has.
    ASSERT_GE(paging->PagesCount(), 1);
    Paint(Name("daily-tasks", kShapes[0]));
    EXPECT_FALSE(paging->leftButton->gameObject().activeSelf()) << "nothing before the first page";
    // With one page the right arrow must be hidden and dragging off; with two or more, both must
    // be on.
    EXPECT_EQ(paging->rightButton->gameObject().activeSelf(), paging->PagesCount() > 1);
    EXPECT_EQ(paging->scrollView->enabled(), paging->PagesCount() > 1);
}

}  // namespace
