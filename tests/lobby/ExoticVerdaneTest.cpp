#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/StartUpFixture.h"
#include "core/GameContext.h"
#include "core/Persistence.h"
#include "core/config/GameFlow.h"
#include "engine/Debug.h"
#include "engine/template/Template.h"
#include "engine/ui/Input.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UIRoot.h"
#include "engine/ui/UIPanel.h"
#include "engine/ui/UIScrollView.h"
#include "engine/ui/UIWidget.h"
#include "engine/window/Window.h"
#include "lobby/ExoticAdOffer.h"
#include "lobby/ExoticBingoButton.h"
#include "lobby/ExoticBingoPopup.h"
#include "lobby/RoomPopups.h"
#include "lobby/VerdaneLobby.h"
#include "monetization/OffersManager.h"
#include "player/Player.h"
#include "progression/DailyTasksPopups.h"
#include "ui/EscapeButtonHandler.h"
#include "ui/MessagePopupControllers.h"
#include "ui/PopupsManager.h"

namespace {

using ExoticBingo::ExoticBingoButtonBase;
using ExoticBingo::ExoticBingoControllerBase;
using ExoticBingo::ExoticBingoViewBase;

// The screen as a window would draw it, kept in BINGO_SCREENSHOTS when that names a folder.
void Paint(const std::string& name) {
    const char* keep = std::getenv("BINGO_SCREENSHOTS");
    if (!keep || !*keep) return;
    const engine::DeviceInfo& device = engine::World::Current().Device();
    auto painter = engine::Painter::CreateOffscreen(device.screenWidth, device.screenHeight);
    if (!painter) return;
    painter->Paint(engine::UISystem::Get().BuildDrawList());
    painter->SavePng((std::filesystem::path(keep) / (name + ".png")).string());
}

// The real launch, then a second-skin lobby that holds the shipped exotic-games entry, with the
// second product's popup table for the exotic popups.
class ExoticVerdaneTest : public StartUpTest {
protected:
    ~ExoticVerdaneTest() override {
        if (world) Until([] { return !ScenesManager::Instance() || !ScenesManager::Instance()->IsLoading(); });
        exotictest::ForgetExoticAdOffer();
    }

    static void UseVerdanePopups() {
        Json table = Json::parse(*engine::TextResources::Load("Popups"));
        for (const char* key : {"ExoticBingo", "TutorialExoticNewGames", "WatchAdToPlayExotic", "RoomLoading"})
            table["Classic"][key] = Json::array({std::string("Popups/Verdane/") + key});
        engine::TextResources::SetOverride("Popups", table.dump());
    }

    struct Options {
        bool adBeforeExoticRooms;
        bool exoticTutorial;
    };

    void Open(Options options = {false, false}) {
        UseVerdanePopups();
        if (options.adBeforeExoticRooms) exotictest::OfferAnAdBeforeExoticRooms();
        ASSERT_TRUE(LaunchPastTheStartScene());
        player = Player::Instance();
        scenes = ScenesManager::Instance();
        popups = PopupsManager::Instance();
        flow = GameContext::GameFlow();
        ASSERT_TRUE(player && scenes && popups && flow);
        // The other steps of the lobby's chain have been seen.
        PlayerStatistic& statistic = player->Statistic();
        statistic.SetTutorialCompleted(true);
        statistic.SetGotFreeBonusHints(true);
        statistic.SetRateUsMissionComplete(true);
        statistic.SetBingoSlotsTutorialCompleted(true);
        statistic.SetExoticBingoTutorialCompleted(!options.exoticTutorial);
        // More rounds than the configuration asks for before the exotic games' tutorial.
        statistic.RoundsPlayed = 1000;
        PersistenceManager::SetInt(DailyTasksPopups::DAILY_TASKS_POPUP_WAS_SHOWN_KEY, 1);
        world->RegisterScene(Scene::Lobby, [](engine::World&) { Build(); });
        ASSERT_TRUE(Until([this] { return !scenes->IsLoading(); }));
        while (Top()) {
            Top()->HideInternal(false);
            Frames(2);
        }
        log.emplace();
        scenes->LoadLobby(Scene::Lobby, true);
        ASSERT_TRUE(Until([this] {
            return !scenes->IsLoading() && dynamic_cast<VerdaneLobbyController*>(LobbyController::Instance());
        }));
        Frames(3);
        entry = LobbyController::Instance()->exoticBingoButton.Get();
        ASSERT_NE(entry, nullptr);
    }

    static void Build() {
        engine::GameObject* root = engine::GameObject::Create("VerdaneLobby");
        root->SetActive(false);
        root->SetLayer(engine::Layers::UI);
        root->AddComponent<engine::UIRoot>();
        root->AddComponent<engine::UIPanel>();
        engine::GameObject* made =
            engine::Instantiate(engine::Template::Load("Lobby/ExoticPortalVerdane"), root, engine::Placement::Reset);
        ASSERT_NE(made, nullptr);
        // Where the lobby's bottom row holds it.
        made->SetLocalPosition({-130, -210, 0});
        auto* lobby = root->AddComponent<VerdaneLobbyController>();
        lobby->exoticBingoButton = made->GetComponent<ExoticBingoButtonBase>();
        root->SetActive(true);
    }

    void TapOn(engine::GameObject& object) {
        auto* widget = object.GetComponent<engine::UIWidget>();
        ASSERT_NE(widget, nullptr) << object.name();
        engine::Input::Source().Tap(engine::UISystem::Get().WorldToScreen(widget->worldCenter()));
        Frames(3);
    }

    ExoticBingoControllerBase* OpenPopupFromTheEntry() {
        TapOn(*entry->ButtonTransform());
        return dynamic_cast<ExoticBingoControllerBase*>(Top());
    }

    // The item of a game in the open popup.
    static ExoticBingo::PortalItem* ItemOf(ExoticBingoViewBase& view, const std::string& name) {
        for (auto& item : view.Items())
            if (item && item->Model().Game->Name == name) return item.Get();
        return nullptr;
    }

    // A popup of that kind anywhere on the stack.
    template <class T>
    bool IsOpen() const {
        for (PopupController* popup : popups->Popups())
            if (!popup->IsDestroyed() && dynamic_cast<T*>(popup)) return true;
        return false;
    }

    // What the templates of the entry and the popups logged since the lobby began to load: an unknown
    // kind, value or reference.
    std::vector<std::string> TemplateErrors() const {
        std::vector<std::string> found;
        if (log)
            for (const std::string& e : log->Errors())
                if (e.find("Template '") != std::string::npos) found.push_back(e);
        return found;
    }

    std::optional<engine::LogCapture> log;
    Player* player = nullptr;
    ScenesManager* scenes = nullptr;
    PopupsManager* popups = nullptr;
    std::shared_ptr<GameFlow> flow;
    ExoticBingoButtonBase* entry = nullptr;
};

// The entry's small portals show the games (the heaviest first) with the art of each game's own
// portal bundle, and a tap on one enters its shipped room through the second skin's loader: at once,
// without the room info the classic loader opens.
TEST_F(ExoticVerdaneTest, TheEntrysPortalsShowEachGamesPortalArtAndOpenTheirRoomsWithoutTheRoomInfo) {
    Open();
    ASSERT_NE(dynamic_cast<ExoticBingo::ExoticBingoButtonVerdane*>(entry), nullptr);
    auto ordered = ExoticBingoButtonBase::OrderGames(flow->ExoticGames(), std::nullopt);
    ASSERT_EQ(entry->portals.size(), 3u);
    for (std::size_t i = 0; i < entry->portals.size(); ++i) {
        auto* portal = dynamic_cast<ExoticBingo::LobbyExoticPortalVerdane*>(entry->portals[i].Get());
        ASSERT_NE(portal, nullptr) << i;
        ASSERT_EQ(portal->Game(), ordered[i]) << i;
        EXPECT_EQ(portal->PortalUrl(), ordered[i]->Portal->Url) << i;
        EXPECT_NE(portal->PortalUrl(), ordered[i]->LobbyPortal->Url) << i;
        ASSERT_TRUE(Until([portal] { return portal->imageParent->childCount() > 0; })) << i;
        EXPECT_EQ(portal->imageParent->GetChild(0)->name(), "Portal") << i;
        EXPECT_FALSE(portal->loading->activeSelf()) << i;
    }
    Frames(10);
    Paint("verdane-exotic-entry");

    ExoticBingo::LobbyExoticPortal* second = entry->portals[1].Get();
    int portalClicks = 0;
    auto clicked = entry->PortalClicked.Add([&](ExoticBingo::LobbyExoticPortal&) { ++portalClicks; });
    TapOn(second->trigger->gameObject());
    EXPECT_EQ(portalClicks, 1);
    EXPECT_FALSE(IsOpen<PortalInfoPopupController>());
    ASSERT_TRUE(Until([&] { return scenes->LastGame() == ordered[1]; }));
    EXPECT_EQ(player->Statistic().LastPlayedExoticGame(), ordered[1]->Name);
    EXPECT_EQ(TemplateErrors(), std::vector<std::string>{});
}

// The entry's title opens the second skin's popup: four columns of two a page, a game of several
// cells at the top of a column, paging arrows; a cell of the second page enters its room through
// the second skin's loader, and the popup goes as the room loads.
TEST_F(ExoticVerdaneTest, ThePopupPagesTheCatalogueEightCellsAPageAndACellEntersItsRoom) {
    Open();
    ExoticBingoControllerBase* popup = OpenPopupFromTheEntry();
    ASSERT_NE(popup, nullptr) << TopPath();
    EXPECT_EQ(popup->Path, "Popups/Verdane/ExoticBingo");
    EXPECT_NE(dynamic_cast<ExoticBingo::ExoticBingoControllerVerdane*>(popup), nullptr);
    ExoticBingoViewBase* view = popup->View();
    ASSERT_NE(dynamic_cast<ExoticBingo::ExoticBingoViewVerdane*>(view), nullptr);
    EXPECT_EQ(view->ItemsPerPage(), 8);
    EXPECT_TRUE(Sent("exotic_popup_show"));

    // The shipped catalogue: sizes 4, 2, 2, 1 and 4. The first page is full; on the second the
    // 4-cell game leaves the single game's column for the next one, with a coming-soon cell below it.
    struct Place {
        const char* game;
        std::size_t page;
        int position;
    };
    ASSERT_EQ(view->Pages().size(), 2u);
    const engine::Vector2 center = view->GetCenter();
    for (const Place& p : {Place{"PharaohsTreasure", 0, 0}, Place{"HappyFlight", 0, 4}, Place{"GiraffeFamily", 0, 6},
                           Place{"PizzaTime", 1, 0}, Place{"DwarfsKingdom", 1, 2}}) {
        SCOPED_TRACE(p.game);
        ExoticBingo::PortalItem* item = ItemOf(*view, p.game);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->gameObject().parent(), view->Pages()[p.page].Get());
        const engine::Vector3 expected = view->GetLocalPosition(p.position, center.x, center.y);
        EXPECT_FLOAT_EQ(item->gameObject().localPosition().x, expected.x);
        EXPECT_FLOAT_EQ(item->gameObject().localPosition().y, expected.y);
    }
    ASSERT_EQ(view->Fillers().size(), 3u);
    for (const auto& filler : view->Fillers()) EXPECT_EQ(filler->parent(), view->Pages()[1].Get());
    EXPECT_TRUE(view->scrollView->enabled());

    // Only the cells on the page and one column either side of it hold a view: the second page's
    // 4-cell game waits for the arrow.
    ExoticBingo::PortalItem* pizza = ItemOf(*view, "PizzaTime");
    ExoticBingo::PortalItem* pharaoh = ItemOf(*view, "PharaohsTreasure");
    ExoticBingo::PortalItem* dwarfs = ItemOf(*view, "DwarfsKingdom");
    ASSERT_TRUE(Until([&] {
        for (const char* game : {"PharaohsTreasure", "HappyFlight", "GiraffeFamily"})
            if (ExoticBingo::PortalItem* item = ItemOf(*view, game); !item->View() || !item->View()->Image()) return false;
        return true;
    }));
    EXPECT_EQ(dwarfs->View(), nullptr);
    Frames(30);
    // The arrows show where there is a page to go to.
    engine::GameObject* left = popup->gameObject().Find("Window/Paging/Left");
    engine::GameObject* right = popup->gameObject().Find("Window/Paging/Right");
    EXPECT_FALSE(left->activeSelf());
    EXPECT_TRUE(right->activeSelf());
    Paint("verdane-exotic-popup-page1");
    Press("Window/Paging/Right");
    ASSERT_TRUE(Until([&] {
        return pizza->View() && pizza->View()->Image() && dwarfs->View() && dwarfs->View()->Image() &&
               pharaoh->View() == nullptr;
    }));
    Frames(60);
    EXPECT_TRUE(left->activeSelf());
    EXPECT_FALSE(right->activeSelf());
    Paint("verdane-exotic-popup-page2");

    TapOn(pizza->View()->button->gameObject());
    EXPECT_FALSE(IsOpen<PortalInfoPopupController>());
    ASSERT_TRUE(Until([&] { return scenes->LastGame() && scenes->LastGame()->Name == "PizzaTime"; }));
    EXPECT_FALSE(IsOpen<ExoticBingoControllerBase>());
    EXPECT_EQ(TemplateErrors(), std::vector<std::string>{});
}

// Pages of eight: the ninth game starts a second page, sixteen fill two, the seventeenth a third;
// the last page is filled with coming-soon cells and one page alone does not scroll.
TEST_F(ExoticVerdaneTest, ThePopupTakesEightGamesAPage) {
    Open();
    struct Case {
        int games;
        std::size_t pages;
        std::size_t fillers;
    };
    for (const Case& c : {Case{8, 1, 0}, Case{9, 2, 7}, Case{16, 2, 0}, Case{17, 3, 7}}) {
        SCOPED_TRACE(c.games);
        ExoticGameList games;
        for (int i = 0; i < c.games; ++i) {
            auto game = std::make_shared<ExoticGame>();
            game->Name = "game" + std::to_string(i);
            games.push_back(game);
        }
        auto catalogue = std::make_shared<GameFlow>(std::vector<std::shared_ptr<Scene>>{}, GameList{}, std::vector<Lobby>{});
        catalogue->SetExoticGames(games);
        auto* popup = dynamic_cast<ExoticBingoControllerBase*>(popups->ShowExoticBingo(entry, catalogue));
        ASSERT_NE(popup, nullptr);
        ExoticBingoViewBase* view = popup->View();
        ASSERT_NE(view, nullptr);
        ASSERT_EQ(view->Items().size(), static_cast<std::size_t>(c.games));
        EXPECT_EQ(view->Pages().size(), c.pages);
        EXPECT_EQ(view->Fillers().size(), c.fillers);
        EXPECT_EQ(view->scrollView->enabled(), c.pages > 1);
        const engine::Vector2 center = view->GetCenter();
        for (int i = 0; i < c.games; ++i) {
            engine::GameObject& item = view->Items()[static_cast<std::size_t>(i)]->gameObject();
            EXPECT_EQ(item.parent(), view->Pages()[static_cast<std::size_t>(i / 8)].Get()) << i;
            const engine::Vector3 expected = view->GetLocalPosition(i % 8, center.x, center.y);
            EXPECT_FLOAT_EQ(item.localPosition().x, expected.x) << i;
            EXPECT_FLOAT_EQ(item.localPosition().y, expected.y) << i;
        }
        // Four columns a page: the pages lie four cells apart.
        for (std::size_t p = 0; p < view->Pages().size(); ++p)
            EXPECT_FLOAT_EQ(view->Pages()[p]->localPosition().x, view->cellWidth * 4 * static_cast<float>(p));
        popup->HideInternal(false);
        Frames(2);
    }
}

// Before an exotic room the second skin asks for an ad: the room preloads behind the popup, and only
// a watched ad lets the player in. A VIP offer that cannot be shown asks to check the connection, a
// refused ad leaves the popup as it was; neither loads the room. The exotic-games popup waits below.
TEST_F(ExoticVerdaneTest, AnExoticRoomFromThePopupWaitsForAWatchedAd) {
    Open({.adBeforeExoticRooms = true, .exoticTutorial = false});
    OffersManager* offers = OffersManager::Instance();
    ASSERT_TRUE(offers->CanShowOffer(ScenarioLocation::WatchAdToPlayExoticBingo));
    ExoticBingoControllerBase* popup = OpenPopupFromTheEntry();
    ASSERT_NE(popup, nullptr) << TopPath();
    ExoticBingo::PortalItem* pharaoh = ItemOf(*popup->View(), "PharaohsTreasure");
    ASSERT_TRUE(Until([&] { return pharaoh->View() != nullptr; }));
    TapOn(pharaoh->View()->button->gameObject());
    auto* ad = dynamic_cast<WatchAdToPlayExoticPopupController*>(Top());
    ASSERT_NE(ad, nullptr) << TopPath();
    EXPECT_EQ(ad->Path, "Popups/Verdane/WatchAdToPlayExotic");
    EXPECT_EQ(ad->Game()->Name, "PharaohsTreasure");
    ASSERT_TRUE(Until([ad] { return ad->View()->watchAdToPlayButton->gameObject().activeSelf(); }));

    enum class Answer { VipWithoutOffer, Refused, Watched };
    struct Step {
        Answer answer;
        bool entered;
    };
    for (const Step& step : {Step{Answer::VipWithoutOffer, false}, Step{Answer::Refused, false},
                             Step{Answer::Watched, true}}) {
        SCOPED_TRACE(static_cast<int>(step.answer));
        if (step.answer == Answer::VipWithoutOffer) {
            Press("Window/Vip");
            ASSERT_NE(popups->FindErrorMessage(), nullptr);
            popups->FindErrorMessage()->HideInternal(false);
            Frames(2);
        } else {
            Press("Window/WatchAd");
            ASSERT_TRUE(offers->IsOfferShowing());
            ASSERT_EQ(offers->Actions().size(), 1u);
            auto* action = dynamic_cast<exotictest::ReportingAction*>(offers->Actions()[0].get());
            ASSERT_NE(action, nullptr);
            action->Report(step.answer == Answer::Watched);
            Frames(5);
            ASSERT_TRUE(Until([offers] { return !offers->IsOfferShowing(); }));
        }
        if (step.entered) {
            ASSERT_TRUE(Until([&] { return scenes->LastGame() && scenes->LastGame()->Name == "PharaohsTreasure"; }));
            EXPECT_FALSE(IsOpen<WatchAdToPlayExoticPopupController>());
            EXPECT_FALSE(IsOpen<ExoticBingoControllerBase>());
        } else {
            Frames(5);
            EXPECT_EQ(scenes->LastGame(), nullptr);
            EXPECT_EQ(Top(), ad);
            EXPECT_TRUE(IsOpen<ExoticBingoControllerBase>());
        }
    }
}

// The lobby's exotic tutorial points the second skin's popup at the button's clickable part (the
// classic one points at the button's object); a tap there opens the exotic games and ends it.
TEST_F(ExoticVerdaneTest, TheTutorialPointsAtTheButtonsClickablePart) {
    Open({.adBeforeExoticRooms = false, .exoticTutorial = true});
    // The chain's first steps answer on later frames.
    ASSERT_TRUE(Until([this] { return dynamic_cast<ExoticBingo::TutorialExoticNewGamesPopupController*>(Top()); }))
        << TopPath();
    auto* tutorial = dynamic_cast<ExoticBingo::TutorialExoticNewGamesPopupController*>(Top());
    ASSERT_NE(tutorial, nullptr) << TopPath();
    EXPECT_EQ(tutorial->Path, "Popups/Verdane/TutorialExoticNewGames");
    auto* view = dynamic_cast<ExoticBingo::TutorialVerdaneExoticNewGamesPopupView*>(tutorial->PopupView());
    ASSERT_NE(view, nullptr);
    const engine::Vector3 title = entry->ButtonTransform()->position();
    const engine::Vector3 whole = entry->gameObject().position();
    ASSERT_GT(std::abs(title.y - whole.y), 50) << "the title sits apart from the entry's centre";
    EXPECT_FLOAT_EQ(view->anchor->position().x, title.x);
    EXPECT_FLOAT_EQ(view->anchor->position().y, title.y);
    EXPECT_FALSE(entry->LoadGameAutomatically);
    Frames(90);
    Paint("verdane-exotic-tutorial");

    TapOn(*entry->ButtonTransform());
    EXPECT_TRUE(Sent("tutorial_exotic_complete"));
    EXPECT_TRUE(entry->LoadGameAutomatically);
    auto* popup = dynamic_cast<ExoticBingo::ExoticBingoControllerVerdane*>(Top());
    ASSERT_NE(popup, nullptr) << TopPath();
    popup->HideInternal(false);
    Frames(3);

    // The classic tutorial on the same button points at the button's own object.
    auto* classic = popups->GetPopup<ExoticBingo::TutorialExoticNewGamesPopupController>("Popups/TutorialExoticNewGames",
                                                                                         PopupMode::Unique);
    ASSERT_NE(classic, nullptr);
    classic->Setup(entry);
    popups->ShowPopup(classic, PopupMode::Unique);
    auto* classicView = dynamic_cast<ExoticBingo::TutorialExoticNewGamesPopupView*>(classic->PopupView());
    ASSERT_NE(classicView, nullptr);
    EXPECT_FLOAT_EQ(classicView->anchor->position().x, whole.x);
    EXPECT_FLOAT_EQ(classicView->anchor->position().y, whole.y);
    classic->HideInternal(false);
    Frames(3);
    EXPECT_TRUE(entry->LoadGameAutomatically);
    EXPECT_EQ(TemplateErrors(), std::vector<std::string>{});
}

}  // namespace
