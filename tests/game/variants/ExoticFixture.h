#pragma once

#include <string>

#include "../CardsFixture.h"
#include "core/Persistence.h"
#include "ui/UIComponents.h"

namespace round_test {

// The round fixture over an exotic room of the built-in configuration and its own controller.
class ExoticTest : public CardsTest {
protected:
    void SetUp() override {
        CardsTest::SetUp();
        // The round screen's templates nest the shared screen parts (the top bar).
        RegisterUIComponents();
    }

    // The room of that name with the room settings of the player's level, as the game loader gives it.
    std::shared_ptr<Game> Exotic(const std::string& name) const {
        const auto& flow = GameContext::GameFlow();
        flow->SetExoticRoomConfig(flow->GetRoomConfigByLevel(player->Experience().Level()));
        for (const auto& game : GameContext::GameFlow()->ExoticGames())
            if (game->Name == name) return game;
        ADD_FAILURE() << "no exotic room " << name;
        return nullptr;
    }

    // Opens a room the player knows (its rules popup was shown before) on a code-made controller.
    template <class C>
    C& Open(const std::string& name) {
        KnowGame(name);
        auto* made = engine::GameObject::Create("GameController")->AddComponent<C>();
        made->SetBackendSession(&backend);
        made->StartGame(Exotic(name));
        base = made;
        return *made;
    }

    // Opens the room from the template its scene places, drawn in the screen.
    template <class C>
    C& OpenFromTemplate(const std::string& name, bool known = true) {
        if (known) KnowGame(name);
        engine::GameObject* room = engine::Instantiate(engine::Template::Load("Rooms/Exotic/" + name), &Screen());
        EXPECT_NE(room, nullptr) << name;
        C* made = room ? room->GetComponent<C>() : nullptr;
        EXPECT_NE(made, nullptr) << name;
        if (!made) made = engine::GameObject::Create("GameController", &Screen())->AddComponent<C>();
        made->SetBackendSession(&backend);
        made->StartGame(Exotic(name));
        base = made;
        return *made;
    }

    static void KnowGame(const std::string& name) { PersistenceManager::SetBool(name + "HowToPlay", true); }

    // Buys the cards and waits through the countdown and the ready message into the round.
    void Buy(int cards, int opponents = -1) {
        LetsPlayPopupController* setup = LetsPlay();
        ASSERT_NE(setup, nullptr);
        if (opponents >= 0) setup->UsersCount = opponents;
        setup->SkipPowerups = true;
        setup->SelectCards(cards);
        for (int i = 0; i < 100 && !base->InPlay; ++i) Step(kFrame);
        ASSERT_TRUE(base->InPlay);
    }

    // Runs until the round is over and its rewards were added.
    template <class C>
    void RunOut(C& c) {
        for (int i = 0; i < 100000 && (c.InPlay || !c.RoundRewardsGranted()); ++i) Step(kFrame);
    }

    // Daubs every called number on the active cards as it is called.
    template <class C>
    engine::Subscription PlayAlongOn(C& c) {
        return c.NumberWasCalled.Add([&c](std::uint8_t number) {
            for (auto& ref : c.ActiveUserBingoCards) {
                typename std::remove_reference_t<decltype(*ref.Get())>::CellType* cell = nullptr;
                if (ref.Get() && ref->TryGetCellByNumber(number, cell) && cell) c.ProcessCellClick(*ref.Get(), *cell);
                if (!c.InPlay) return;
            }
        });
    }

    // Leaves the room and closes what it left open.
    void Leave() {
        if (base) engine::Destroy(&base->gameObject());
        base = nullptr;
        Step(kFrame);
        for (auto* popup : popups->Popups()) popups->HidePopup(popup, false);
        Step(kFrame);
    }

    GameControllerBase* base = nullptr;
};

}  // namespace round_test
