/*
 * Drives the lobby and a played round through a series of changes while a draw sink gives each
 * draw list to both painters and compares their pictures byte by byte. Compare installs the sink;
 * from then on Expect names a step and advances the world, and a frame that differs adds a line to
 * the faults under that name. The tests read the faults at the end and also check how many frames
 * were compared. They skip when there is no renderer to paint with.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "StartUpFixture.h"
#include "core/GameLoader.h"
#include "core/config/GameFlow.h"
#include "engine/ui/DrawList.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UILabel.h"
#include "engine/ui/UIPanel.h"
#include "engine/ui/UISprite.h"
#include "engine/window/Window.h"
#include "game/GameController.h"
#include "player/Player.h"
#include "round_ui/LetsPlayPopupView.h"
#include "round_ui/RoundPopups.h"

namespace {

// Every frame the game draws is painted twice, by a painter that repaints only what changed since
// its last painting and by one that paints every frame whole; the two pictures must be the same.
class CachedPaintingTest : public StartUpTest {
protected:
    // No fatal check or skip can be used in a constructor, so missing painters are only tolerated
    // here and the tests ask Painters before anything else.
    CachedPaintingTest() {
        EXPECT_TRUE(LaunchPastTheStartScene());
        world->Device().screenWidth = 1280;
        world->Device().screenHeight = 720;
        cached = engine::Painter::CreateOffscreen(1280, 720);
        whole = engine::Painter::CreateOffscreen(1280, 720);
        if (whole) whole->SetCaching(false);
    }
    // The sink holds this object, while the world belongs to the base fixture and outlives the
    // painters and buffers declared here. A frame drawn in between would use destroyed members, so
    // the sink is taken off first.
    ~CachedPaintingTest() override {
        if (world) engine::UISystem::Get(*world).SetDrawSink(nullptr);
    }

    // Checks the two modes as well: if both painters cached, or neither did, equal pictures would
    // prove nothing.
    bool Painters() const { return cached && whole && cached->caching() && !whole->caching(); }

    // Compares from now on, each frame named by what the test did last.
    void Compare() {
        // Runs for each drawn frame until the sink is replaced. The ASSERTs inside leave only this
        // handler, not the test.
        engine::UISystem::Get().SetDrawSink([this](const engine::DrawList& list) {
            cached->Paint(list);
            whole->Paint(list);
            ++compared;
            // Both sums run over all compared frames; the round's test sets them against each
            // other to see how much work the caching saves.
            repainted += cached->paintedPixels();
            painted += whole->paintedPixels();
            ASSERT_TRUE(cached->ReadPixels(a));
            ASSERT_TRUE(whole->ReadPixels(b));
            ASSERT_EQ(a.size(), b.size());
            // Equal pictures are done here; the slower search for the differing pixels runs only
            // after a mismatch.
            if (a == b) return;
            std::size_t pixels = 0, first = a.size();
            int worst = 0;
            // Four bytes make one pixel. The largest difference among its four channels counts for
            // the pixel, and i / 4 is its index in the picture.
            for (std::size_t i = 0; i < a.size(); i += 4) {
                int d = 0;
                for (std::size_t k = 0; k < 4; ++k) d = std::max(d, std::abs(int(a[i + k]) - int(b[i + k])));
                if (d == 0) continue;
                ++pixels;
                first = std::min(first, i / 4);
                worst = std::max(worst, d);
            }
            // The index is turned back into column and row by the width of 1280: index 2570 gives
            // 2570 % 1280 = 10 and 2570 / 1280 = 2, so (10, 2).
            std::ostringstream out;
            out << step << ": " << pixels << " pixels differ (by up to " << worst << "), the first at ("
                << first % 1280 << ", " << first / 1280 << ")";
            // Collected instead of failing at once, so the run goes on and shows which later steps
            // differ too.
            faults.push_back(out.str());
        });
    }
    // The name must be set before the world steps, since the sink reads it while the frame is
    // drawn. The default of two frames also compares the frame that follows the change.
    void Expect(const std::string& what, int frames = 2, double seconds = 1.0 / 60.0) {
        step = what;
        for (int i = 0; i < frames; ++i) world->Step(seconds);
    }
    // Gives at most the first twelve faults, so that a difference lasting many frames stays
    // readable.
    std::string Faults() const {
        std::string text;
        for (std::size_t i = 0; i < faults.size() && i < 12; ++i) text += faults[i] + "\n";
        return text;
    }

    // Shown picks one of these overloads by type. A panel needs a final alpha above 0.5, so one
    // that is mostly faded out is not chosen for the fading step.
    static bool Shows(const engine::UIWidget& w) { return w.isVisible(); }
    static bool Shows(const engine::UIPanel& p) { return p.isActiveAndEnabled() && p.finalAlpha() > 0.5f; }
    // Widgets and panels of the screen (not of the popups) that show on it now.
    template <class T>
    std::vector<T*> Shown(const std::function<bool(T&)>& fits = nullptr) const {
        std::vector<T*> found;
        for (auto& root : world->Roots()) {
            if (root->name() == "Popups") continue;
            for (T* w : root->GetComponentsInChildren<T>())
                if (Shows(*w) && (!fits || fits(*w))) found.push_back(w);
        }
        return found;
    }

    // The changes a screen goes through, each followed by frames of its own: a text, a sprite
    // moving, a widget hidden, an alpha faded over frames, a popup opening over the screen and
    // closing, and the screen's size changing and back.
    void ChangeTheScreen(const std::string& screen) {
        auto labels = Shown<engine::UILabel>([](engine::UILabel& l) { return !l.text().empty(); });
        // The width limit keeps wide backgrounds out of the choice, and two sprites are needed
        // because one is moved and another is hidden.
        auto sprites = Shown<engine::UISprite>([](engine::UISprite& s) { return s.width() < 300; });
        auto panels = Shown<engine::UIPanel>();
        ASSERT_FALSE(labels.empty()) << screen;
        ASSERT_GE(sprites.size(), 2u) << screen;
        Expect(screen + ", as it is", 3);
        labels[0]->SetText(labels[0]->text() + " 97");
        Expect(screen + ", a label's text");
        // The fractional offsets let the sprite's edges fall between whole pixels. The four moves
        // add up to 26 and -13 and are not taken back.
        for (int i = 0; i < 4; ++i) {
            engine::GameObject& o = sprites[0]->gameObject();
            o.SetLocalPosition(o.localPosition() + engine::Vector3{6.5f, -3.25f, 0});
            Expect(screen + ", a sprite moving", 1);
        }
        sprites[1]->gameObject().SetActive(false);
        Expect(screen + ", a widget hidden");
        sprites[1]->gameObject().SetActive(true);
        Expect(screen + ", the widget shown again");
        // Takes the second shown panel if there is one, otherwise the first; at(0) throws when no
        // panel shows.
        engine::UIPanel* faded = panels.size() > 1 ? panels[1] : panels.at(0);
        // The fade goes down and up again and ends at 1.0, so the steps after it see the panel at
        // full alpha.
        for (float alpha : {0.8f, 0.55f, 0.3f, 0.55f, 1.0f}) {
            faded->SetAlpha(alpha);
            Expect(screen + ", a panel's alpha fading", 1);
        }
        // Twenty frames of 0.05 make one second of game time for the opening, and the same again
        // for the closing. Top must not be null in between, or no popup would have been compared.
        PopupsManager::Instance()->ShowSettingsPopup(true, false);
        Expect(screen + ", the settings popup opening", 20, 0.05);
        ASSERT_NE(Top(), nullptr) << screen;
        PopupsManager::Instance()->HideCurrentPopupWithEscapeButton();
        Expect(screen + ", the settings popup closing", 20, 0.05);
        // Both changes of size make anything kept from the earlier size out of date. The second
        // one restores what the constructor set.
        world->Device().screenWidth = 1100;
        world->Device().screenHeight = 700;
        Expect(screen + ", the screen resized", 3);
        world->Device().screenWidth = 1280;
        world->Device().screenHeight = 720;
        Expect(screen + ", the screen's size back", 3);
    }

    template <class T>
    static T* ShownPopup() {
        // A popup that exists but is inactive gives null as well, so a caller waiting on this goes
        // on waiting until it really shows.
        PopupsManager* popups = PopupsManager::Instance();
        T* popup = popups ? popups->FindPopup<T>() : nullptr;
        return popup && popup->gameObject().activeInHierarchy() ? popup : nullptr;
    }
    // The tap goes through the input source at the widget's centre on the screen; the callers step
    // the world afterwards.
    void TapOn(engine::GameObject& o) {
        auto* widget = o.GetComponent<engine::UIWidget>();
        ASSERT_NE(widget, nullptr) << o.name();
        engine::Input::Source().Tap(engine::UISystem::Get().WorldToScreen(widget->worldCenter()));
    }

    std::unique_ptr<engine::Painter> cached, whole;
    std::vector<std::uint8_t> a, b;
    std::string step = "the first frame";
    int compared = 0;
    // A whole picture has 1280 * 720 = 921600 pixels, so 32-bit sums would overflow after about
    // 2330 of them.
    std::int64_t repainted = 0, painted = 0;
    std::vector<std::string> faults;
};

TEST_F(CachedPaintingTest, TheLobbyPaintsTheSameWithCachingAsWhole) {
    if (!Painters()) GTEST_SKIP() << "no software renderer";
    ScenesManager::Instance()->LoadLobby(Scene::Lobby, false);
    ASSERT_TRUE(Until([] {
        ScenesManager* scenes = ScenesManager::Instance();
        return scenes && !scenes->IsLoading() && scenes->LoadedScene() == Scene::Lobby;
    }));
    // Started only once the lobby has loaded, so the frames of the loading are not compared.
    Compare();
    ChangeTheScreen("the lobby");
    // The steps above make 64 frames. Without this check, a sink that was never called would pass
    // with no faults.
    EXPECT_GT(compared, 60);
    EXPECT_TRUE(faults.empty()) << Faults();
}

TEST_F(CachedPaintingTest, ARoundPaintsTheSameWithCachingAsWhole) {
    if (!Painters()) GTEST_SKIP() << "no software renderer";
    auto flow = GameContext::GameFlow();
    ASSERT_TRUE(flow && !flow->Games().empty());
    GameLoader loader(PopupsManager::Instance(), Player::Instance(), ScenesManager::Instance(), flow,
                      GamePreviewMode::Standard, PopupMode::WaitingInQueue);
    loader.Load(flow->Games()[0], XPMode::Classic, 0, false);
    LetsPlayPopupController* setup = nullptr;
    // The condition also stores the popup in setup, so the pointer is set once the wait succeeds.
    ASSERT_TRUE(Until([&] { return (setup = ShownPopup<LetsPlayPopupController>()) != nullptr; }))
        << "the room's setup popup";
    auto* controller = dynamic_cast<GameController*>(GameControllerBase::Instance());
    ASSERT_NE(controller, nullptr);
    Compare();
    Expect("the room's setup appearing", 10, 0.1);
    // When the cards are not showing yet, the standard mode has to be chosen first; otherwise the
    // card could not be tapped.
    if (!setup->gameObject().Find("Window/Cards")->activeInHierarchy()) {
        TapOn(*setup->gameObject().Find("Window/Modes/Standard"));
        Expect("the setup's standard mode", 3, 0.1);
    }
    TapOn(*setup->gameObject().Find("Window/Cards/Card1"));
    // Set directly because the number of frames is not known beforehand: the loop ends when play
    // begins, after 300 steps or 30 seconds of game time at most.
    step = "the round starting";
    for (int i = 0; i < 300 && !controller->InPlay; ++i) world->Step(0.1);
    ASSERT_TRUE(controller->InPlay);
    // Balls called, cards daubed by taps, the counters and strips moving.
    std::vector<engine::Ref<engine::GameObject>> taps;
    // Calls only collect cells here, from the cards that hold the number. The taps follow before
    // the next step, and the cells are held through Ref because one may be gone by then.
    auto daub = controller->NumberWasCalled.Add([&](std::uint8_t number) {
        for (auto& ref : controller->ActiveUserBingoCards) {
            BingoCardCellUIController* cell = nullptr;
            if (ref.Get() && ref->TryGetCellByNumber(number, cell)) taps.emplace_back(&cell->gameObject());
        }
    });
    for (int i = 0; i < 80 && controller->InPlay; ++i) {
        for (auto& ref : taps)
            if (engine::GameObject* o = ref.Get()) TapOn(*o);
        taps.clear();
        Expect("the round playing, frame " + std::to_string(i), 1, 0.1);
    }
    // The round must still be running, or the changes below would be made on another screen.
    ASSERT_TRUE(controller->InPlay);
    ChangeTheScreen("the round");
    EXPECT_GT(compared, 140);
    EXPECT_TRUE(faults.empty()) << Faults();
    // Most of the round's frames change a few widgets: far less than the whole is painted again.
    EXPECT_LT(repainted * 2, painted);
}

}  // namespace
