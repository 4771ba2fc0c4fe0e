#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

#include "app/StartUpFixture.h"
#include "core/GameLoader.h"
#include "core/config/GameFlow.h"
#include "core/InputManager.h"
#include "engine/Debug.h"
#include "engine/template/Template.h"
#include "engine/ui/Collider.h"
#include "engine/ui/UIPanel.h"
#include "engine/ui/UIScrollView.h"
#include "engine/ui/UISprite.h"
#include "engine/window/Window.h"
#include "lobby/InputHelper.h"
#include "lobby/LobbyController.h"
#include "lobby/LobbyPopups.h"
#include "lobby/TutorialPopups.h"
#include "lobby/TutorialSteps.h"
#include "lobby/VerdaneLobby.h"
#include "monetization/OffersManager.h"
#include "player/Player.h"
#include "support/WorldFixture.h"
#include "ui/EscapeButtonHandler.h"
#include "core/startup/PopupComponents.h"
#include "ui/PopupsManager.h"
#include "ui/UIComponents.h"

namespace {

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

template <class T>
bool Is(const TutorialStep& step) {
    return typeid(step) == typeid(T);
}

template <class T>
bool Carries(engine::GameObject& popup) {
    return popup.GetComponent<T>() != nullptr;
}

struct StepRow {
    std::int32_t index;
    std::function<bool(const TutorialStep&)> kind;
    const char* popupName;
    const char* analyticsName;
    std::function<bool(engine::GameObject&)> popupKind;
    bool classic, verdane;
};

// The steps of both lists, in run order: the index each is reported under, its popup template and the
// popup kind that template carries.
const std::vector<StepRow>& Steps() {
    static const std::vector<StepRow> rows = {
        {1, Is<TutorialPortalStep>, "TutorialPortal", "portal", Carries<TutorialPortalPopup>, true, true},
        {2, Is<TutorialPortalPlayStep>, "TutorialPortalPlay", "portal_play", Carries<TutorialPortalPlayPopup>, true,
         false},
        {3, Is<TutorialLetsPlayStep>, "TutorialLetsPlay", "lets_play", Carries<TutorialLetsPlayPopup>, true, true},
        {4, Is<TutorialCombinationsStep>, "TutorialCombinations", "combinations", Carries<TutorialCombinationsPopup>,
         true, true},
        {5, Is<TutorialNumber1Step>, "TutorialNumber1", "number1", Carries<TutorialNumber1Popup>, true, true},
        {6, Is<TutorialNumber2Step>, "TutorialNumber2", "number2", Carries<TutorialNumber1Popup>, true, true},
        {7, Is<TutorialNumber3Step>, "TutorialNumber3", "number3", Carries<TutorialNumber1Popup>, true, true},
        {8, Is<TutorialPowerUpStep>, "TutorialPowerUp", "power_up", Carries<TutorialPowerUpPopup>, true, true},
        {9, Is<TutorialBingoStep>, "TutorialBingo", "bingo", Carries<TutorialBingoPopup>, true, true},
        {10, Is<TutorialWinStep>, "TutorialWin", "win", Carries<TutorialWinPopup>, true, true},
        {11, Is<TutorialMenuStep>, "TutorialMenu", "menu", Carries<TutorialMenuPopup>, true, true},
        {12, Is<TutorialSettingsStep>, "TutorialSettings", "settings", Carries<TutorialSettingsPopup>, true, true},
        {13, Is<TutorialSlotsStep>, "TutorialSlots", "slots", Carries<TutorialSlotsPopup>, false, true},
    };
    return rows;
}

class TutorialListsTest : public WorldTest {
protected:
    TutorialListsTest() {
        RegisterPopupComponents();
        RegisterUIComponents();
        RegisterLobbyComponents();
    }

    // A started controller of the kind, without managers and without a lobby: its first step waits.
    template <class Controller>
    const std::vector<std::unique_ptr<TutorialStep>>& Started() {
        auto* controller = engine::GameObject::Create("TutorialController")->AddComponent<Controller>();
        controller->Initialize(nullptr, nullptr, nullptr);
        controller->StartTutorial();
        return controller->Stages();
    }

    static void ExpectList(const std::vector<std::unique_ptr<TutorialStep>>& stages, bool verdane) {
        std::vector<const StepRow*> expected;
        for (const StepRow& row : Steps())
            if (verdane ? row.verdane : row.classic) expected.push_back(&row);
        ASSERT_EQ(stages.size(), expected.size());
        for (std::size_t i = 0; i < stages.size(); ++i) {
            SCOPED_TRACE(expected[i]->popupName);
            EXPECT_EQ(stages[i]->StepIndex(), expected[i]->index);
            EXPECT_TRUE(expected[i]->kind(*stages[i]));
            EXPECT_EQ(stages[i]->PopupName(), expected[i]->popupName);
            EXPECT_EQ(stages[i]->PopupPath(), std::string("Popups/Tutorial/") + expected[i]->popupName);
            EXPECT_EQ(stages[i]->StepNameForAnalytic(), expected[i]->analyticsName);
        }
    }
};

TEST_F(TutorialListsTest, TheSecondSkinsListHasNoRoomInfoStepAndEndsWithTheSlots) {
    ExpectList(Started<VerdaneTutorialController>(), true);
    // The start scene holds one controller under the one name, reached as the classic one is.
    ASSERT_NE(TutorialController::Instance(), nullptr);
    EXPECT_NE(dynamic_cast<VerdaneTutorialController*>(TutorialController::Instance()), nullptr);
    EXPECT_EQ(TutorialController::Instance()->CurrentStage(), 0);
}

TEST_F(TutorialListsTest, TheClassicListKeepsItsTwelveSteps) { ExpectList(Started<TutorialController>(), false); }

// Each step's popup, made from the shipped template, is the kind that knows the step's target; the
// slots popup's target is its own close button, so its bubble stays where the template puts it.
TEST_F(TutorialListsTest, EveryStepsTemplateCarriesItsPopupKind) {
    for (const StepRow& row : Steps()) {
        SCOPED_TRACE(row.popupName);
        engine::LogCapture log;
        engine::GameObject* popup =
            engine::Instantiate(engine::Template::Load(std::string("Popups/Tutorial/") + row.popupName));
        ASSERT_NE(popup, nullptr);
        EXPECT_TRUE(log.Errors().empty()) << log.Errors().front();
        EXPECT_TRUE(row.popupKind(*popup));
        auto* view = popup->GetComponent<TutorialPopupView>();
        ASSERT_NE(view, nullptr);
        if (row.index == 13) {
            ASSERT_NE(view->CloseButton(), nullptr);
            EXPECT_NE(view->CloseButton()->GetComponent<engine::BoxCollider>(), nullptr);
            EXPECT_EQ(view->pointerDirection, TutorialWidgetBlocker::Direction::None);
        }
        engine::DestroyImmediate(popup);
    }
}

// The real launch; then the second skin's tutorial runs to its last step outside any lobby (as after
// the settings popup's return-to-lobby) and the second skin's lobby opens.
class VerdaneTutorialSlotsTest : public StartUpTest {
protected:
    // The lobby scene holds the second skin's lobby; the bonus wheel stands in for the round's scene.
    static constexpr const char* LOBBY = Scene::Lobby;
    static constexpr const char* ROUND = Scene::BonusWheel;

    void SetUp() override {
        ASSERT_TRUE(LaunchPastTheStartScene());
        world->RegisterScene(LOBBY, [](engine::World&) { BuildLobby(); });
        // The classic lobby offers the classic tutorial: declined, and the start scene's controller
        // replaced by the second skin's, as its start scene holds it.
        ASSERT_TRUE(Until([] { return !ScenesManager::Instance()->IsLoading(); }));
        while (Top()) {
            Top()->HideInternal(false);
            Frames(2);
        }
        if (TutorialController* classic = TutorialController::Instance())
            engine::DestroyImmediate(&classic->gameObject());
        tutorial = engine::GameObject::Create("TutorialController")->AddComponent<VerdaneTutorialController>();
        tutorial->Initialize(OffersManager::Instance(), InputManager::Instance(), PopupsManager::Instance());
        Player::Instance()->Statistic().SetTutorialCompleted(false);
    }

    // The second skin's shipped lobby screen.
    static void BuildLobby() { engine::Instantiate(engine::Template::Load("Screens/VerdaneLobby"), nullptr); }

    // Outside a lobby, every step before the slots completed as the round would complete them.
    void RunToTheSlotsStep() {
        ScenesManager::Instance()->LoadScene(ROUND, true);
        ASSERT_TRUE(Until([] {
            return !ScenesManager::Instance()->IsLoading() && engine::SceneManager::GetActiveSceneName() == ROUND &&
                   !LobbyController::Instance();
        }));
        tutorial->StartTutorial();
        while (tutorial->CurrentTutorial() && !dynamic_cast<TutorialSlotsStep*>(tutorial->CurrentTutorial()))
            tutorial->CompleteCurrent();
        ASSERT_NE(tutorial->CurrentTutorial(), nullptr);
        // The settings step's popup switched input on, and left it on.
        InputHelper::SwitchOn();
        ScenesManager::Instance()->LoadLobby(LOBBY, true);
        ASSERT_TRUE(Until([] {
            PopupsManager* popups = PopupsManager::Instance();
            return !ScenesManager::Instance()->IsLoading() && popups->FindPopup<TutorialSlotsPopup>();
        }));
        Frames(5);
        popup = PopupsManager::Instance()->FindPopup<TutorialSlotsPopup>();
        lobby = dynamic_cast<VerdaneLobbyController*>(LobbyController::Instance());
        ASSERT_NE(lobby, nullptr);
        strip = &lobby->SlotsScroll()->gameObject();
    }

    // Every object of the strip on the layer, every collider switched as said.
    static void ExpectStrip(engine::GameObject& object, int layer, bool colliders) {
        EXPECT_EQ(object.layer(), layer) << object.name();
        if (auto* collider = object.GetComponent<engine::BoxCollider>()) {
            EXPECT_EQ(collider->enabled(), colliders) << object.name();
        }
        for (auto& child : object.children()) ExpectStrip(*child, layer, colliders);
    }

    VerdaneTutorialController* tutorial = nullptr;
    TutorialSlotsPopup* popup = nullptr;
    VerdaneLobbyController* lobby = nullptr;
    engine::GameObject* strip = nullptr;
};

TEST_F(VerdaneTutorialSlotsTest, TheSlotsStripIsShownUntouchableUntilTheCloseButtonThenTheLobbyFinishes) {
    RunToTheSlotsStep();
    ASSERT_NE(popup, nullptr);
    // The steps that were waiting when they were completed stay ended: only the slots popup is up.
    EXPECT_EQ(PopupsManager::Instance()->FindPopup<TutorialPortalPopup>(), nullptr);
    ASSERT_NE(popup->PopupView()->CloseButton(), nullptr);
    EXPECT_EQ(popup->Target(), &popup->PopupView()->CloseButton()->gameObject());
    EXPECT_EQ(popup->PreviousLayer(), engine::Layers::UI);
    ExpectStrip(*strip, engine::Layers::LoadingScreen, false);
    Paint("VerdaneTutorialSlots");
    // The lobby waits for the tutorial's end.
    EXPECT_FALSE(tutorial->IsCompleted());
    EXPECT_EQ(PopupsManager::Instance()->FindPopup<TutorialCompletePopup>(), nullptr);

    // A tap on the strip lands on the tutorial's frame; the close button takes one.
    auto* tile = strip->GetComponentInChildren<engine::BoxCollider>(true);
    ASSERT_NE(tile, nullptr);
    auto* tileWidget = tile->GetComponent<engine::UIWidget>();
    ASSERT_NE(tileWidget, nullptr);
    engine::Input::Source().Tap(engine::UISystem::Get().WorldToScreen(tileWidget->worldCenter()));
    Frames(3);
    EXPECT_EQ(tutorial->CurrentTutorial(), tutorial->Stages().back().get());
    auto* close = popup->PopupView()->CloseButton()->GetComponent<engine::UIWidget>();
    ASSERT_NE(close, nullptr);
    engine::Input::Source().Tap(engine::UISystem::Get().WorldToScreen(close->worldCenter()));
    Frames(3);

    ExpectStrip(*strip, engine::Layers::UI, true);
    EXPECT_TRUE(tutorial->IsCompleted());
    EXPECT_EQ(tutorial->CurrentTutorial(), nullptr);
    EXPECT_TRUE(Until([] { return PopupsManager::Instance()->FindPopup<TutorialCompletePopup>() != nullptr; }));
    EXPECT_EQ(PopupsManager::Instance()->FindPopup<TutorialSlotsPopup>(), nullptr);
}

// Closed another way than its button, the popup still gives the lobby its strip back.
TEST_F(VerdaneTutorialSlotsTest, HidingEveryPopupGivesTheStripBack) {
    RunToTheSlotsStep();
    ASSERT_NE(popup, nullptr);
    ExpectStrip(*strip, engine::Layers::LoadingScreen, false);
    PopupsManager::Instance()->HideAllPopups(false);
    Frames(3);
    ExpectStrip(*strip, engine::Layers::UI, true);
    EXPECT_FALSE(tutorial->IsCompleted());
}

}  // namespace
