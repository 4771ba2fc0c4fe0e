#pragma once

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include "StartUpFixture.h"
#include "core/MathUtility.h"
#include "engine/ui/Collider.h"
#include "engine/window/Window.h"
#include "game/GameController.h"
#include "lobby/ExoticBingoButton.h"
#include "lobby/ExoticBingoPopup.h"
#include "lobby/LobbyController.h"
#include "lobby/LobbyPopups.h"
#include "lobby/Portals.h"
#include "lobby/RoomPopups.h"
#include "lobby/TutorialController.h"
#include "lobby/TutorialPopups.h"
#include "monetization/OfferPopup.h"
#include "monetization/OffersManager.h"
#include "player/Player.h"
#include "progression/NewLevelPopup.h"
#include "round_ui/LetsPlayPopupController.h"
#include "round_ui/LetsPlayPopupView.h"
#include "round_ui/RoundPopups.h"
#include "ui/AnimatedComponents.h"
#include "ui/HudUIController.h"
#include "ui/PopupView.h"
#include "ui/SettingsPopup.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

extern char** environ;


// What a restart must find again.
struct Progress {
    std::int64_t coins = 0, chips = 0, keys = 0, xp = 0;
    std::int32_t level = 0;
    bool tutorialCompleted = false;
    bool operator==(const Progress&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Progress& p) {
    return out << "{coins " << p.coins << ", chips " << p.chips << ", keys " << p.keys << ", xp " << p.xp
               << ", level " << p.level << ", tutorial " << p.tutorialCompleted << "}";
}

// The X and GL libraries under SDL's window keep allocations until the process ends; they are not
// the game's to report.
struct WindowLibrariesMayLeak {
#if defined(__SANITIZE_ADDRESS__)
    WindowLibrariesMayLeak() { __lsan_disable(); }
    ~WindowLibrariesMayLeak() { __lsan_enable(); }
#endif
};

// A virtual X display of our own for the window's run; stopped with the test.
class VirtualDisplay {
public:
    static std::string Find() {
        for (const char* dir : {"/usr/bin/Xvfb", "/usr/local/bin/Xvfb"})
            if (std::filesystem::exists(dir)) return dir;
        return {};
    }
    bool Start(const std::string& program) {
        for (int n = 90 + ::getpid() % 100; n < 300; ++n) {
            if (std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(n)) ||
                std::filesystem::exists("/tmp/.X" + std::to_string(n) + "-lock"))
                continue;
            number = n;
            break;
        }
        if (number < 0) return false;
        std::string display = ":" + std::to_string(number);
        std::vector<std::string> args{program, display, "-screen", "0", "1280x720x24", "-nolisten", "tcp"};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0) {
            pid = -1;
            return false;
        }
        // The server is up once its socket exists; a server that ends at once failed.
        std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
        for (int i = 0; i < 1000; ++i) {
            if (std::filesystem::exists(socket)) {
                name = display;
                return true;
            }
            int status = 0;
            if (::waitpid(pid, &status, WNOHANG) == pid) {
                pid = -1;
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    ~VirtualDisplay() {
        if (pid <= 0) return;
        ::kill(pid, SIGTERM);
        int status = 0;
        ::waitpid(pid, &status, 0);
    }
    std::string name;

private:
    pid_t pid = -1;
    int number = -1;
};

// A new player's whole first session, played through the toolkit's input as a person plays it:
// each frame the player looks at what the screen shows and taps at most one thing. The classic
// product's; another product's test changes what differs in its screens.
class EndToEndTest : public StartUpTest {
protected:
    static constexpr double FRAME = 0.1;

    // The product the sessions launch.
    virtual StartOptions Options() const { return {}; }
    // The tutorial's steps the first session must go through, by popup name.
    virtual std::vector<std::string> TutorialStepsExpected() const {
        return {"TutorialPortal", "TutorialPortalPlay", "TutorialLetsPlay", "TutorialCombinations",
                "TutorialNumber1", "TutorialNumber2", "TutorialNumber3", "TutorialPowerUp",
                "TutorialBingo", "TutorialWin", "TutorialMenu", "TutorialSettings"};
    }
    // Whether a room is entered through the room-info popup.
    virtual bool RoomInfoExpected() const { return true; }

    // The lobby, with nothing of the tutorial on screen: false once the session's goal is reached.
    virtual bool ActInLobby(LobbyController& lobby, PopupController* top) {
        // Done once the tutorial (when taken) has said goodbye and nothing waits on screen.
        if (roundPlayed && !returning && top == nullptr && (!tutorialAccepted || tutorialFinished)) return false;
        if (!roundPlayed && !top && !TutorialRunning() && frame % 10 == 0) {
            if (!shots.count("lobby")) Shot("lobby");
            if (SimplePortal* portal = lobby.FirstPortal()) TapOn(&portal->PlayButton()->gameObject());
        }
        return true;
    }
    // A popup of the product's own the generic player does not know; true when it was answered.
    virtual bool ActOnPopup(PopupController&) { return false; }

    // Opens the game's window on a started virtual display, animations at their real pace.
    void OpenWindowOn(const VirtualDisplay& display) {
        ::setenv("DISPLAY", display.name.c_str(), 1);
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        engine::AnimationSettings::SetPlayback(engine::AnimationPlayback::Normal);
        engine::WindowOptions options;
        options.vsync = false;
        engine::WindowError error = engine::WindowError::None;
        window = engine::GameWindow::Open(*world, options, &error);
        ::unsetenv("DISPLAY");
        ASSERT_NE(window, nullptr) << "the window did not open on " << display.name;
    }

    // Paints offscreen at a screen shape of its own (no display needed), animations at their real pace.
    void OpenOffscreen(int width, int height) {
        engine::AnimationSettings::SetPlayback(engine::AnimationPlayback::Normal);
        engine::WindowOptions options;
        options.width = width;
        options.height = height;
        options.offscreen = true;
        window = engine::GameWindow::Open(*world, options);
        ASSERT_NE(window, nullptr) << "the offscreen painter did not open";
    }

    ~EndToEndTest() override {
        window.reset();
        if (world) {
            Until([] {
                ScenesManager* scenes = ScenesManager::Instance();
                return !scenes || !scenes->IsLoading();
            });
        }
    }

    static std::filesystem::path OutputFolder() {
        std::filesystem::path folder = std::filesystem::path(BINGO_TEST_OUTPUT_DIR) / "EndToEnd";
        std::filesystem::create_directories(folder);
        return folder;
    }

    // A frame as the player's device runs it: while a scene loads it waits for bundle workers, so it
    // lasts only the real time that passed and the tutorial's time-out counts the load as it really is.
    void Step() {
        if (window) window->PumpEvents();
        ScenesManager* scenes = ScenesManager::Instance();
        world->Step(pacer.Next(!scenes || scenes->IsStartScene() || scenes->IsLoading()));
    }

    void TapAt(const engine::Vector3& worldPoint) {
        engine::Input::Source().Tap(engine::UISystem::Get().WorldToScreen(worldPoint));
        ++taps;
    }
    // The middle of what the player sees of an object: its widget, else its collider.
    static engine::Vector3 CenterOf(engine::GameObject& object) {
        if (auto* widget = object.GetComponent<engine::UIWidget>()) return widget->worldCenter();
        return object.position();
    }
    bool TapOn(engine::GameObject* object) {
        if (!object || !object->activeInHierarchy()) return false;
        TapAt(CenterOf(*object));
        return true;
    }
    // Whether a tap on the object's middle would reach it (on screen, nothing over it).
    static bool Reaches(engine::GameObject& object) {
        if (!object.activeInHierarchy()) return false;
        engine::GameObject* hit = engine::UICamera::Raycast(engine::UISystem::Get().WorldToScreen(CenterOf(object)));
        for (; hit; hit = hit->parent())
            if (hit == &object) return true;
        return false;
    }
    bool TapIn(PopupController* popup, const char* path) {
        return popup && TapOn(popup->gameObject().Find(path));
    }

    // The topmost popup on screen; one waiting in the queue behind another is not seen yet.
    static PopupController* TopShown() {
        PopupsManager* popups = PopupsManager::Instance();
        if (!popups) return nullptr;
        std::vector<PopupController*> open = popups->Popups();
        for (auto it = open.rbegin(); it != open.rend(); ++it)
            if ((*it)->gameObject().activeInHierarchy() && (*it)->gameObject().layer() != popups->HiddenLayer())
                return *it;
        return nullptr;
    }
    template <class T>
    static T* Shown() {
        PopupsManager* popups = PopupsManager::Instance();
        T* popup = popups ? popups->FindPopup<T>() : nullptr;
        return popup && popup->gameObject().activeInHierarchy() ? popup : nullptr;
    }
    static bool InScene(const std::string& name) {
        ScenesManager* scenes = ScenesManager::Instance();
        return scenes && !scenes->IsLoading() && scenes->LoadedScene() == name;
    }

    static Progress Current() {
        Progress p;
        if (Player* player = Player::Instance()) {
            p.coins = player->Coins();
            p.chips = player->Bingo();
            p.keys = player->Keys();
            p.xp = player->Xp();
            p.level = player->Level();
            p.tutorialCompleted = player->Statistic().TutorialCompleted();
        }
        return p;
    }

    void Shot(const std::string& name) {
        if (!window) return;
        std::filesystem::path file = OutputFolder() / (shotPrefix + name + ".png");
        EXPECT_TRUE(window->SaveScreenshot(file.string())) << file;
        shots.insert(name);
    }

    // One look at the screen and at most one tap; false once the session's goal is reached.
    bool Act() {
        // The consent platform's own form, above everything.
        if (engine::GameObject* form = world->FindObject("ConsentForm", true); form && form->activeInHierarchy()) {
            if (frame % 3 == 0) TapOn(form->Find("Window/Page/Consent"));
            return true;
        }
        // An offer the offers engine shows in its own popup: looked at, then closed.
        if (OffersManager* offers = OffersManager::Instance(); offers && offers->IsOfferShowing()) {
            engine::GameObject* close = nullptr;
            std::function<void(engine::GameObject&)> find = [&](engine::GameObject& o) {
                if (o.name() == "Close" && o.activeInHierarchy() && o.GetComponent<engine::UIButton>()) close = &o;
                for (auto& child : o.children()) find(*child);
            };
            if (OfferPopup* popup = offers->popupTemplate.Get()) find(popup->gameObject());
            if (close) {
                if (offerSince < 0) offerSince = frame;
                if (frame - offerSince >= 20 && frame % 10 == 0) TapOn(close);
                return true;
            }
        }
        offerSince = -1;
        GameController* game = dynamic_cast<GameController*>(GameControllerBase::Instance());
        roomInfoSeen = roomInfoSeen || Shown<PortalInfoPopupController>();
        rewardsSeen = rewardsSeen || Shown<RoundRewardsPopupController>();
        PopupController* top = TopShown();
        if (top != lastTop) {
            lastTop = top;
            topSince = frame;
            if (top) seen.push_back(top->Path);
        }
        // The lobby as a new player first sees it: the tutorial's first hint over it.
        if (!shots.count("lobby") && dynamic_cast<TutorialPortalPopup*>(top) && frame - topSince >= 2) Shot("lobby");
        // The room's info with the tutorial's hint at its Play button.
        if (!shots.count("room-info") && dynamic_cast<TutorialPortalPlayPopup*>(top) && frame - topSince >= 2)
            Shot("room-info");
        // Each of the tutorial's hints once it has settled, and its closing popup.
        if (top && frame - topSince == 3 && (dynamic_cast<TutorialPopup*>(top) || dynamic_cast<TutorialCompletePopup*>(top))) {
            std::string name = top->Path.substr(top->Path.rfind('/') + 1);
            if (!shots.count(name)) Shot(name);
        }
        // A popup is looked at before it is answered, as a person reads it first.
        bool settled = frame - topSince >= 3;
        if (top && settled) {
            // A tutorial step is looked at once it has settled (the popup it points into has appeared).
            if (auto* step = dynamic_cast<TutorialPopup*>(top); step && !tutorialLooks.count(top->Path) && frame - topSince >= 10) {
                tutorialLooks.insert(top->Path);
                LookAtTheStep(*step);
            }
            if (ActOnPopup(*top)) return true;
            if (auto* step = dynamic_cast<TutorialPopup*>(top)) {
                // The settings step's highlight sits on the return-to-lobby button it points at.
                if (auto* settings = dynamic_cast<TutorialSettingsPopupView*>(step->View());
                    settings && settings->animatedSize && step->Target())
                    if (engine::Vector3 at = settings->animatedSize->gameObject().position(), to = step->Target()->position();
                        std::abs(at.x - to.x) < 0.5f && std::abs(at.y - to.y) < 0.5f)
                        settingsHighlighted = true;
                // The tutorial lets only its opening through: tap the middle of the opening.
                TutorialPopupView* view = step->View();
                TutorialWidgetBlocker* blocker = view ? view->WidgetBlocker() : nullptr;
                if (blocker && blocker->blockedWidget) {
                    if (frame % 5 == 0 && tutorialLooks.count(top->Path)) TapAt(blocker->blockedWidget->worldCenter());
                    tutorialSteps.insert(top->Path);
                }
                return true;
            }
            const std::string& path = top->Path;
            if (path == "Popups/VerifyYourAge" || path == "Popups/PrivacyPolicyAndTermsOfUse" ||
                path == "Popups/DownloadingDataConsent" || path == "Popups/AllowNotifications") {
                if (frame % 5 == 0) TapIn(top, "Window/Ok");
                return true;
            }
            if (dynamic_cast<TutorialStartPopupController*>(top)) {
                if (!tutorialAccepted) before = Current();
                if (frame % 5 == 0 && TapIn(top, "Window/Ok")) tutorialAccepted = true;
                return true;
            }
            if (dynamic_cast<TutorialCompletePopup*>(top)) {
                completePath = path;
                completeViewSeen = completeViewSeen || (dynamic_cast<TutorialCompletePopup*>(top) &&
                                                        dynamic_cast<TutorialCompletePopupView*>(top->PopupView()));
                engine::UIButton* ok = top->PopupView() ? top->PopupView()->CloseButton() : nullptr;
                if (frame % 5 == 0 && ok && TapOn(&ok->gameObject())) tutorialFinished = true;
                return true;
            }
            // The exotic games' own tutorial lifts their lobby button above itself: tap it, look, close.
            if (auto* exotic = dynamic_cast<ExoticBingo::TutorialExoticNewGamesPopupController*>(top)) {
                auto* view = dynamic_cast<ExoticBingo::TutorialExoticNewGamesPopupView*>(exotic->PopupView());
                if (frame % 5 == 0 && view && view->Button()) TapOn(view->Button()->ButtonTransform());
                exoticTutorialSeen = true;
                return true;
            }
            if (dynamic_cast<ExoticBingo::ExoticBingoControllerBase*>(top)) {
                exoticGamesSeen = true;
                if (frame % 5 == 0) TapIn(top, "Window/Close");
                return true;
            }
            if (auto* info = dynamic_cast<PortalInfoPopupController*>(top)) {
                roomInfoSeen = true;
                if (frame % 5 == 0 && info->View() && info->View()->playUIButton)
                    TapOn(&info->View()->playUIButton->gameObject());
                return true;
            }
            if (auto* setup = dynamic_cast<LetsPlayPopupController*>(top)) {
                if (!roundPlayed) {
                    setupSeen = true;
                    // The round setup of a round the player chose, once its appearance has settled.
                    auto* verdaneSetup = dynamic_cast<VerdaneLetsPlayPopupView*>(setup->PopupView());
                    const bool logoDue = !verdaneSetup || verdaneSetup->Logo() || frame - topSince >= 60;
                    if (!TutorialRunning() && !setupLooked && frame - topSince >= 8 && logoDue) {
                        setupLooked = true;
                        Shot("round-setup");
                        LookAtTheSetupsLogo(*setup);
                    }
                    if (frame % 5 != 0 || (!TutorialRunning() && !setupLooked)) return true;
                    auto* view = dynamic_cast<LetsPlayPopupView*>(setup->PopupView());
                    engine::GameObject* cards = setup->gameObject().Find("Window/Cards");
                    if (cards && !cards->activeInHierarchy())
                        TapIn(setup, "Window/Modes/Standard");
                    else if (view)
                        TapOn(view->FistPlayButton());
                    return true;
                }
                // The round is over: back to the lobby, unless the tutorial leads the way.
                if (!TutorialRunning() && frame % 20 == 0) engine::Input::Source().PressKey(engine::KeyCode::Escape);
                return true;
            }
            if (dynamic_cast<RoundOverExtraTimePopupController*>(top)) {
                if (frame % 5 == 0) TapIn(top, "Window/Skip");
                return true;
            }
            if (dynamic_cast<NewLevelPopupController*>(top)) {
                if (frame - topSince >= 20 && frame % 10 == 0) TapIn(top, "Window/Collect");
                return true;
            }
            if (dynamic_cast<RoundRewardsPopupController*>(top)) {
                rewardsSeen = true;
                if (game && !roundShot) {
                    Shot("round-rewards");
                }
                // Collected once the rewards have been counted up (the tutorial points at it itself).
                if (!TutorialRunning() && frame - topSince >= 40 && frame % 10 == 0) TapIn(top, "Window/Collect");
                return true;
            }
        }
        // Between rounds a popup the player does not know is closed as below.
        if (game && (!top || game->InPlay)) {
            roundReached = true;
            PlayRound(*game);
            return true;
        }
        // The bonus wheel a new player's free spin opens: on to the lobby.
        if (InScene(Scene::BonusWheel) && !top && frame % 20 == 0) {
            engine::GameObject* wheel = world->FindObject("BonusWheel", true);
            if (!wheel || !TapOn(wheel->Find("Lobby"))) engine::Input::Source().PressKey(engine::KeyCode::Escape);
            return true;
        }
        LobbyController* lobby = LobbyController::Instance();
        if (lobbyGoal) {
            if (lobby && (InScene(Scene::Lobby) || InScene(Scene::LobbyVIP)) && !lobbyGoal(*lobby, top)) return false;
        } else if (lobby && InScene(Scene::Lobby)) {
            // A returning player only looks at the lobby.
            if (returning && !top) return false;
            if (!ActInLobby(*lobby, top)) return false;
        }
        // Anything else (a gift, a notice) is closed as a player closes it, once it has been seen.
        if (top && frame - topSince >= 30 && frame % 10 == 0) {
            others.insert(top->Path);
            engine::UIButton* close = top->PopupView() ? top->PopupView()->CloseButton() : nullptr;
            if (!(close && TapOn(&close->gameObject())) && !TapIn(top, "Window/Close")) TapIn(top, "Window/Ok");
        }
        return true;
    }

    // Looks and taps frame by frame until the session's goal is reached, within a budget of game time
    // (a load's short frames spend little of it) and a generous one of real time. True when reached.
    bool Play(double gameSeconds, const std::function<void()>& afterFrame = {}) {
        const double start = world->realtimeSinceStartup();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        for (frame = 0; world->realtimeSinceStartup() - start < gameSeconds; ++frame) {
            if (!Act()) return true;
            if (std::chrono::steady_clock::now() > deadline) return false;
            Step();
            if (afterFrame) afterFrame();
        }
        return false;
    }

    static bool TutorialRunning() {
        TutorialController* tutorial = TutorialController::Instance();
        return tutorial && tutorial->IsActive() && !tutorial->IsCompleted();
    }

    // A step's popup as the player reads it: its bubble drawn above the dim and whole on the screen,
    // covering neither the target nor what the step keeps clear; its pointer above both, around the
    // target.
    void LookAtTheStep(TutorialPopup& step) {
        SCOPED_TRACE(step.Path);
        TutorialPopupView* view = step.View();
        TutorialWidgetBlocker* blocker = view ? view->WidgetBlocker() : nullptr;
        ASSERT_TRUE(view && blocker && view->alertRootObject && view->cursorPanel);
        auto* bubblePanel = view->alertRootObject->GetComponent<engine::UIPanel>();
        ASSERT_TRUE(bubblePanel && blocker->CachedPanel());
        EXPECT_GT(bubblePanel->depth(), blocker->CachedPanel()->depth()) << "the dim is drawn over the bubble";
        EXPECT_GT(view->cursorPanel->depth(), bubblePanel->depth());
        engine::GameObject* target = step.Target();
        if (!target) return;
        using Box = TutorialWidgetBlocker::Box;
        const Box aim = blocker->TargetBox();
        if (blocker->pointer) {
            // A pulsing target is followed a frame late.
            const float lag = 3 * engine::UISystem::Get().PixelSizeAdjustment();
            const Box ring = TutorialWidgetBlocker::BoxOf(blocker->pointer->gameObject());
            EXPECT_TRUE(ring.left <= aim.left + lag && ring.right >= aim.right - lag && ring.bottom <= aim.bottom + lag &&
                        ring.top >= aim.top - lag)
                << "the pointer rings the target";
            EXPECT_NEAR((ring.left + ring.right) / 2, (aim.left + aim.right) / 2, lag);
            EXPECT_NEAR((ring.bottom + ring.top) / 2, (aim.bottom + aim.top) / 2, lag);
        }
        if (view->pointerDirection == TutorialWidgetBlocker::Direction::None) return;
        const Box bubble = TutorialWidgetBlocker::BoxOf(*view->alertRootObject);
        const float slack = engine::UISystem::Get().PixelSizeAdjustment();
        auto apart = [slack](const Box& a, const Box& b) {
            return a.right <= b.left + slack || b.right <= a.left + slack || a.top <= b.bottom + slack ||
                   b.top <= a.bottom + slack;
        };
        EXPECT_TRUE(apart(bubble, aim)) << "the bubble covers its target";
        for (auto& ref : blocker->KeepClear()) {
            engine::GameObject* kept = ref.Get();
            if (!kept || !kept->activeInHierarchy()) continue;
            EXPECT_TRUE(apart(bubble, TutorialWidgetBlocker::BoxOf(*kept))) << "the bubble covers " << kept->name();
        }
        engine::UISystem& ui = engine::UISystem::Get();
        const engine::Vector2 screen = ui.ScreenSize();
        const engine::Vector3 a = ui.ScreenToWorld({0, 0}), b = ui.ScreenToWorld({screen.x, screen.y});
        EXPECT_TRUE(bubble.left >= std::min(a.x, b.x) - slack && bubble.right <= std::max(a.x, b.x) + slack &&
                    bubble.bottom >= std::min(a.y, b.y) - slack && bubble.top <= std::max(a.y, b.y) + slack)
            << "the bubble reaches past the screen";
    }

    // The second skin's round setup shows the room's portal: below the top bar and clear of the title.
    void LookAtTheSetupsLogo(LetsPlayPopupController& setup) {
        auto* view = dynamic_cast<VerdaneLetsPlayPopupView*>(setup.PopupView());
        HudUIController* hud = HudUIController::Instance();
        if (!view || !view->Logo() || !hud) return;
        setupLogoSeen = true;
        const engine::Bounds logo = engine::CalculateAbsoluteWidgetBounds(*view->Logo());
        const engine::Bounds bar = engine::CalculateAbsoluteWidgetBounds(hud->gameObject());
        EXPECT_LE(logo.max().y, bar.min().y + 0.5f) << "the room's portal reaches into the top bar";
        engine::GameObject* text = setup.gameObject().Find("Window/Title/Text");
        auto* title = text ? text->GetComponent<engine::UILabel>() : nullptr;
        if (!title || !text->activeInHierarchy()) return;
        const engine::Vector3 c = title->worldCenter(), scale = text->lossyScale();
        const engine::Vector2 ink = title->printedSize();
        const bool apart = logo.max().x <= c.x - ink.x * scale.x / 2 || logo.min().x >= c.x + ink.x * scale.x / 2 ||
                           logo.max().y <= c.y - ink.y * scale.y / 2 || logo.min().y >= c.y + ink.y * scale.y / 2;
        EXPECT_TRUE(apart) << "the room's portal covers the setup's title";
    }

    // Daubs what is called on the player's cards and claims every bingo, tap by tap.
    void PlayRound(GameController& game) {
        // A new room's controller can be built where the last one was freed: an event that ended
        // with its controller tells them apart where the address cannot.
        if (&game != subscribedTo || !roundEnded) {
            subscribedTo = &game;
            // What the last round called and offered is not this one's.
            called.clear();
            ready.clear();
            numberCalled = game.NumberWasCalled.Add([this](std::uint8_t n) { called.push_back(n); });
            bingoReady = game.BingoIsReady.Add([this](std::uint8_t card) { ready.push_back(card); });
            roundEnded = game.RoundFinished.Add([this] { roundPlayed = true; });
        }
        if (!game.InPlay) return;
        roundStarted = true;
        if (!roundShot && game.CalledBallsCount() >= 3) {
            roundShot = true;
            Shot(roundShotName);
        }
        if (TutorialRunning()) return;  // the tutorial's own popups lead through its round
        if (!ready.empty()) {
            std::size_t index = ready.front();
            ready.erase(ready.begin());
            if (index < game.ActiveUserBingoCards.size())
                if (auto* card = game.ActiveUserBingoCards[index].Get())
                    if (card->bingoButton) TapOn(&card->bingoButton->gameObject());
            return;
        }
        while (!called.empty()) {
            std::uint8_t n = called.front();
            called.erase(called.begin());
            for (auto& ref : game.ActiveUserBingoCards) {
                BingoCardCellUIController* cell = nullptr;
                if (ref.Get() && ref->TryGetCellByNumber(n, cell) && !cell->IsDaubed()) {
                    TapOn(&cell->gameObject());
                    return;
                }
            }
        }
    }

    // The first session from an empty data folder, to the lobby after one round.
    void PlayFirstSession() {
        MathUtility::SetSeed(20260101);
        Launch(Options());
        engine::LogCapture log;
        // What happened, for the failure messages: each tutorial popup with what it points at.
        std::ostringstream trail;
        PopupController* lastStep = nullptr;
        const bool reached = Play(3000, [&] {
            if (auto* step = dynamic_cast<TutorialPopup*>(TopShown()); step && step != lastStep) {
                lastStep = step;
                trail << "frame " << frame << ": " << step->Path << " -> "
                      << (step->Target() ? step->Target()->name() : std::string("nothing")) << "\n";
            }
        });
        for (const std::string& error : log.Errors()) trail << error << "\n";
        for (const std::string& popup : seen) trail << "seen " << popup << "\n";
        SCOPED_TRACE(trail.str());
        ASSERT_TRUE(reached) << "the session did not get back to the lobby";
        // The lobby with the new balance, once the loading overlay has gone.
        for (int i = 0; i < 30; ++i) Step();
        Shot("lobby-after-round");
        EXPECT_TRUE(tutorialAccepted);
        for (const std::string& step : TutorialStepsExpected()) {
            EXPECT_TRUE(tutorialSteps.count("Popups/Tutorial/" + step)) << step;
            EXPECT_TRUE(tutorialLooks.count("Popups/Tutorial/" + step)) << step << " was not looked at";
        }
        EXPECT_FALSE(log.ContainsError("waited too long")) << "a tutorial step timed out";
        EXPECT_TRUE(tutorialFinished);
        EXPECT_TRUE(settingsHighlighted);
        EXPECT_TRUE(completeViewSeen);
        EXPECT_EQ(roomInfoSeen, RoomInfoExpected());
        EXPECT_TRUE(roundReached && roundStarted && roundPlayed);
        EXPECT_TRUE(rewardsSeen);
        Progress after = Current();
        EXPECT_TRUE(after.tutorialCompleted);
        EXPECT_TRUE(after.level > before.level || after.xp > before.xp) << "the round brought experience";
        EXPECT_NE(after.chips, before.chips) << "the card was paid for and the bingo paid out";
        progress = after;
    }

    // A new start of the same installation: its questions answered, the lobby finds the same progress.
    void Restart() {
        NewWorld();
        Launch(Options());
        returning = true;
        lastTop = nullptr;
        seen.clear();
        const bool reached = Play(300);
        std::ostringstream popups;
        for (auto& p : seen) popups << p << "; ";
        ASSERT_TRUE(reached) << "the lobby did not come back; popups seen: " << popups.str();
        for (int i = 0; i < 30; ++i) Step();
        EXPECT_EQ(Current(), progress);
        EXPECT_EQ(TutorialController::Instance()->IsActive(), false) << "no tutorial for a returning player";
    }

    // Plays until the goal, asked in every frame a lobby is on screen, says it is reached.
    bool PlayUntil(double gameSeconds, std::function<bool(LobbyController&, PopupController*)> goal) {
        lobbyGoal = std::move(goal);
        lastTop = nullptr;
        topSince = 0;
        const bool reached = Play(gameSeconds);
        lobbyGoal = nullptr;
        return reached;
    }

    // Opens the top bar's menu in the lobby on screen (the scene's) and closes it again; true once the
    // menu opened.
    bool OpenTheMenuIn(const std::string& scene, const std::string& shot) {
        bool opened = false;
        const bool reached = PlayUntil(60, [&](LobbyController&, PopupController* top) {
            if (!InScene(scene)) return true;
            if (dynamic_cast<SettingsPopupController*>(top)) {
                if (!opened) Shot(shot);
                opened = true;
                engine::UIButton* close = top->PopupView() ? top->PopupView()->CloseButton() : nullptr;
                if (frame - topSince >= 5 && frame % 5 == 0 && close) TapOn(&close->gameObject());
                return true;
            }
            if (top) return true;
            if (opened) return false;
            HudUIController* hud = HudUIController::Instance();
            if (frame - topSince >= 10 && frame % 10 == 0 && hud && hud->MenuButton()) {
                TapOn(&hud->MenuButton()->gameObject());
            }
            return true;
        });
        return reached && opened;
    }

    // Leaves the lobby on screen by leave (a tap there) and plays on until the next lobby screen, of the
    // given scene, has been on screen a while with nothing over it.
    bool ReturnToALobby(const std::string& scene, const std::function<bool(LobbyController&)>& leave) {
        engine::Ref<LobbyController> from(LobbyController::Instance());
        bool left = false;
        int quietSince = -1;
        return PlayUntil(600, [&](LobbyController& lobby, PopupController* top) {
            if (from.Get() == &lobby) {
                if (!top && !left && frame - topSince >= 10 && frame % 10 == 0) left = leave(lobby);
                return true;
            }
            if (!InScene(scene) || top) {
                quietSince = -1;
                return true;
            }
            if (quietSince < 0) quietSince = frame;
            return frame - quietSince < 40;
        });
    }

    // After the first session: the menu in the lobby, then the lobby three times more (after another
    // round, in the VIP lobby with its menu, back in the classic lobby), and nothing of the tutorial on
    // any of them. The painted runs leave the round out: a whole round painted frame by frame costs
    // more than it shows.
    void PlayOnAfterTheTutorial(bool anotherRound = true) {
        const std::size_t start = seen.size();
        auto trail = [&] {
            std::string all;
            for (std::size_t i = start; i < seen.size(); ++i) all += seen[i] + "; ";
            return all;
        };
        auto nothingOfTheTutorial = [&](const char* where) {
            for (std::size_t i = start; i < seen.size(); ++i)
                EXPECT_NE(seen[i].substr(seen[i].rfind('/') + 1).rfind("Tutorial", 0), 0u) << seen[i] << " " << where;
            EXPECT_FALSE(TutorialRunning()) << where;
        };
        EXPECT_TRUE(OpenTheMenuIn(Scene::Lobby, "lobby-menu")) << "the lobby's menu opened nothing";
        if (anotherRound) {
            roundPlayed = false;
            roundShot = false;
            roundShotName = "second-round";
            ASSERT_TRUE(ReturnToALobby(Scene::Lobby, [this](LobbyController& lobby) {
                SimplePortal* portal = lobby.FirstPortal();
                if (portal && portal->PlayButton() && Reaches(portal->PlayButton()->gameObject()))
                    return TapOn(&portal->PlayButton()->gameObject());
                // The list shows a later page: back to the first room, tapped the next time.
                lobby.ScrollToFirstPortal();
                return false;
            })) << "no lobby after the second round; seen " << trail();
            EXPECT_TRUE(roundPlayed);
            nothingOfTheTutorial("after the second round");
        }
        ASSERT_TRUE(ReturnToALobby(Scene::LobbyVIP, [this](LobbyController& lobby) {
            auto* classic = dynamic_cast<BingoLobbyController*>(&lobby);
            return classic && classic->vipButton && TapOn(&classic->vipButton->gameObject());
        })) << "no VIP lobby; seen " << trail();
        nothingOfTheTutorial("in the VIP lobby");
        Shot("vip-lobby");
        EXPECT_TRUE(OpenTheMenuIn(Scene::LobbyVIP, "vip-lobby-menu")) << "the VIP lobby's menu opened nothing";
        ASSERT_TRUE(ReturnToALobby(Scene::Lobby, [this](LobbyController& lobby) {
            auto* vip = dynamic_cast<VIPLobbyController*>(&lobby);
            return vip && vip->backToLobbyButton && TapOn(&vip->backToLobbyButton->gameObject());
        })) << "no way back from the VIP lobby; seen " << trail();
        nothingOfTheTutorial("back in the lobby");
        EXPECT_TRUE(OpenTheMenuIn(Scene::Lobby, "lobby-menu-again"));
        Progress now = Current();
        EXPECT_TRUE(now.tutorialCompleted);
        progress = now;
    }

    std::function<bool(LobbyController&, PopupController*)> lobbyGoal;
    std::unique_ptr<engine::GameWindow> window;
    testsupport::FramePacer pacer{FRAME};
    int frame = 0;
    int topSince = 0;
    PopupController* lastTop = nullptr;
    int offerSince = -1;
    std::vector<std::string> seen;
    std::set<std::string> tutorialSteps, others, shots, tutorialLooks;
    bool returning = false;
    bool tutorialAccepted = false, tutorialFinished = false, roomInfoSeen = false, setupSeen = false;
    bool settingsHighlighted = false, completeViewSeen = false;
    bool roundReached = false, roundStarted = false, roundPlayed = false, rewardsSeen = false;
    bool roundShot = false, exoticTutorialSeen = false, exoticGamesSeen = false;
    bool setupLooked = false, setupLogoSeen = false;
    std::string completePath;
    std::string roundShotName = "round";
    // Before each picture's file name, so the products' pictures lie side by side.
    std::string shotPrefix;
    int taps = 0;
    GameController* subscribedTo = nullptr;
    engine::Subscription numberCalled, bingoReady, roundEnded;
    std::vector<std::uint8_t> called;
    std::vector<std::uint8_t> ready;
    Progress progress, before;
};
