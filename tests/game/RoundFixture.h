#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "backend/IBackendSession.h"
#include "core/ApplicationManager.h"
#include "core/AudioManager.h"
#include "core/LoadingScreen.h"
#include "engine/animation/Animation.h"
#include "engine/audio/Sound.h"
#include "engine/template/Template.h"
#include "engine/ui/UILabel.h"
#include "game/GameController.h"
#include "player/PlayerFixture.h"
#include "progression/NewLevelPopup.h"
#include "round_ui/LetsPlayPopupController.h"
#include "round_ui/RoundPopups.h"
#include "ui/GameCharacterProvider.h"
#include "core/startup/PopupComponents.h"
#include "ui/UIComponents.h"
#include "ui/PopupsManager.h"

namespace round_test {

// Every report of the analytics facade, the specific ones included, as text lines and records.
class RoundAnalytic : public player_test::RecordingAnalytic {
public:
    struct Round {
        std::string what;
        std::string game;
        std::int64_t number = 0;
        bool success = false;
        AnalyticBalance first;
        AnalyticBalance second;
    };
    std::vector<Round> calls;
    std::vector<std::string> unique;

    void SendUniqueEvent(const std::string& name) override { unique.push_back(name); }
    void LevelStart(const std::string& level, const std::string&, std::int64_t coins) override {
        calls.push_back({"LevelStart", level, coins, false, {}, {}});
    }
    void LevelQuit(const std::string& level, const std::string&, std::int64_t coins) override {
        calls.push_back({"LevelQuit", level, coins, false, {}, {}});
    }
    void LevelUp(std::int32_t level, const AnalyticBalance& balance) override {
        calls.push_back({"LevelUp", "", level, false, balance, {}});
    }
    void CurrentBalance(const AnalyticBalance& balance) override {
        calls.push_back({"CurrentBalance", "", 0, false, balance, {}});
    }
    void StartBingoRound(std::int32_t speed, const std::string& game) override {
        calls.push_back({"StartBingoRound", game, speed, false, {}, {}});
    }
    void EndBingoRound(const std::string& game, std::int32_t duration, bool success, const AnalyticBalance& spent,
                       const AnalyticBalance& rewards) override {
        calls.push_back({"EndBingoRound", game, duration, success, spent, rewards});
    }
    const Round* Last(const std::string& what) const {
        for (auto it = calls.rbegin(); it != calls.rend(); ++it)
            if (it->what == what) return &*it;
        return nullptr;
    }
    int CountCalls(const std::string& what) const {
        int n = 0;
        for (const auto& c : calls) n += c.what == what;
        return n;
    }
    const Sent* LastEvent(const std::string& name) const {
        for (auto it = events.rbegin(); it != events.rend(); ++it)
            if (it->name == name) return &*it;
        return nullptr;
    }
};

// What the round asks of the backend.
class RecordingBackend : public IBackendSession {
public:
    int sendChanges = 0;
    int statistics = 0;
    std::vector<bool> canPause;
    std::optional<std::vector<User>> users;

    bool TrySendChanges() override {
        ++sendChanges;
        return true;
    }
    void UpdateStatistic(const PlayerStatistic&) override { ++statistics; }
    const std::optional<std::vector<User>>& LastUsers() const override { return users; }
    void SetCanPauseGame(bool value) override { canPause.push_back(value); }
};

inline const AnalyticValue* Parameter(const AnalyticParameters& parameters, const std::string& key) {
    for (const auto& [k, v] : parameters)
        if (k == key) return &v;
    return nullptr;
}
inline std::int64_t Number(const AnalyticParameters& parameters, const std::string& key) {
    const AnalyticValue* v = Parameter(parameters, key);
    if (!v) return -999;
    if (auto* n = std::get_if<std::int64_t>(v)) return *n;
    if (auto* b = std::get_if<bool>(v)) return *b ? 1 : 0;
    return -998;
}
inline std::int64_t Amount(const AnalyticBalance& balance, const std::string& key) {
    for (const auto& [k, v] : balance)
        if (k == key) return v;
    return 0;
}

// Balls in a given order.
class FixedBalls : public IBallsSequenceProvider {
public:
    explicit FixedBalls(std::vector<std::uint8_t> balls) : balls(std::move(balls)) {}
    std::vector<std::uint8_t> GetSequence() override { return balls; }
    std::vector<std::uint8_t> balls;
};

// The same plain card every time: column c holds 15c+1 .. 15c+5 from the top, the free centre in the
// middle, so "Horizontal 1" is 1 16 31 46 61 and "Vertical 1" is 1 2 3 4 5.
class FixedCards : public ICardProvider {
public:
    CardDataPtr GetCard() override {
        auto card = std::make_shared<CardData>();
        for (int c = 0; c < 5; ++c)
            for (int r = 0; r < 5; ++r) card->Cells[c][r].number = static_cast<std::uint8_t>(15 * c + r + 1);
        card->Cells[2][2] = CellData{};
        card->Cells[2][2].numberWasCalled = card->Cells[2][2].clickedPosition = true;
        return card;
    }
};

// Checks every bingo place the player wins against the bingos taken before it: those that entered the
// winners (the bots' and the player's own) and the player's claims made after the budget ran out,
// which take a place without entering the winners. Places of a round strictly increase.
class PlaceCheck {
public:
    struct Totals {
        int extraTimes = 0;
        int lateClaims = 0;
        int bingos = 0;
    };

    template <class C>
    PlaceCheck(C& controller, Totals& totals) {
        bingo = controller.CardBingo.Add([this, &controller, &totals](std::uint8_t, int place) {
            taken += static_cast<int>(controller.TopUsersList().size() - winnersSeen);
            winnersSeen = controller.TopUsersList().size();
            EXPECT_EQ(place, taken + 1) << "bingo " << places.size() + 1;
            if (!places.empty()) {
                EXPECT_GT(place, places.back());
            }
            places.push_back(place);
            taken += 1;
            totals.bingos += 1;
            if (controller.CountLeftBingo() <= 0) {
                totals.lateClaims += 1;
            } else {
                winnersSeen += 1;
            }
        });
    }

    std::vector<int> places;

private:
    int taken = 0;
    std::size_t winnersSeen = 0;
    engine::Subscription bingo;
};

// A started player on the built-in configuration, the popups manager with the game's own templates,
// the audio and application managers, a recording backend, and a classic room to open. Frames are
// an eighth of a second (exact in binary, so waits end on time); the device clock moves with them.
class RoundTest : public player_test::PlayerFixture {
protected:
    static constexpr double kFrame = 0.125;

    void SetUp() override {
        PlayerFixture::SetUp();
        engine::AnimationSettings::SetPlayback(engine::AnimationPlayback::Instant);
        RegisterPopupComponents();
        // The room's scene and its screen fit themselves to the screen ratio.
        RegisterUIComponents();
        engine::Template::ClearCache();
        GameControllerBase::ResetForTests();
        analytics = std::make_shared<RoundAnalytic>();
        analytic = analytics;
        Analytic::SetServices({analytics});
        player = &StartPlayer();
        GameContext::SetBingoConfig(config);
        GameContext::SetGameFlow(MakeGameFlow());
        overlay = engine::GameObject::Create("LoadingScreen")->AddComponent<LoadingScreen>();
        LoadingScreen::Hide("SCENE_LOADER");
        popups = engine::GameObject::Create("PopupsManager")->AddComponent<PopupsManager>();
        popups->Initialize(player, config, nullptr, nullptr, nullptr, overlay);
        engine::Instantiate(engine::Template::Load("Characters/GameCharacterProvider"));
        audio = engine::GameObject::Create("AudioManager")->AddComponent<AudioManager>();
        application = engine::GameObject::Create("ApplicationManager")->AddComponent<ApplicationManager>();
        sounds = engine::SoundSystem::Get().PlayRequested.Add(
            [this](std::string_view key, float) { played.emplace_back(key); });
    }

    void TearDown() override {
        engine::AnimationSettings::SetPlayback(engine::AnimationPlayback::Normal);
        engine::Template::ClearCache();
        GameControllerBase::ResetForTests();
        sounds.Reset();
        PlayerFixture::TearDown();
    }

    std::shared_ptr<Game> Room(std::size_t index = 0) const { return GameContext::GameFlow()->Games().at(index); }

    GameController& OpenRoom(std::shared_ptr<Game> game = nullptr) {
        controller = engine::GameObject::Create("GameController")->AddComponent<GameController>();
        controller->SetBackendSession(&backend);
        controller->StartGame(game ? game : Room());
        return *controller;
    }

    // Replaces one tag and reads the configuration again (its sections change in place).
    template <class T>
    void SetTag(const std::string& key, const T& value) {
        tags->SetObjectByTag(key, value);
        config->Initialize(*tags);
    }
    BingoRoomConfig& RoomConfig(std::size_t index = 0) const {
        return *std::dynamic_pointer_cast<BingoRoomConfig>(Room(index)->RoomConfig);
    }
    static UserDataPtr Bot() { return std::make_shared<UserData>("DE", "avatar", true, ""); }

    // The next rounds deal FixedCards and call these balls; unless exact, every other number follows
    // in order.
    void UseFixedRound(std::vector<std::uint8_t> balls, bool exact = false) {
        std::vector<bool> seen(76);
        for (auto b : balls) seen[b] = true;
        if (!exact)
            for (int n = 1; n <= 75; ++n)
                if (!seen[n]) balls.push_back(static_cast<std::uint8_t>(n));
        fixed = controller->GameInitialization.Add([this, balls] {
            controller->BallsSequenceProvider = std::make_shared<FixedBalls>(balls);
            controller->CardProvider = std::make_shared<FixedCards>();
        });
    }

    // The cell of a number on an active card.
    BingoCardCellUIController* CellOf(int card, std::uint8_t number) const {
        BingoCardCellUIController* cell = nullptr;
        Card(card).TryGetCellByNumber(number, cell);
        return cell;
    }
    void Daub(int card, std::uint8_t number) const {
        BingoCardCellUIController* cell = CellOf(card, number);
        ASSERT_NE(cell, nullptr) << int(number);
        cell->OnCellCardClicked();
    }
    // Runs until that many balls have been called.
    void RunBalls(int count) {
        for (int i = 0; i < 100000 && controller->CalledBallsCount() < count; ++i) Step(kFrame);
    }
    // Runs until the round's rewards were added.
    void RunToRewards() {
        for (int i = 0; i < 100000 && (controller->InPlay || !controller->RoundRewardsGranted()); ++i) Step(kFrame);
    }

    LetsPlayPopupController* LetsPlay() const { return popups->FindPopup<LetsPlayPopupController>(); }

    // Runs the round until its rewards were added, taking every extra time offered.
    template <class C>
    void RunTakingExtraTime(C& round, PlaceCheck::Totals& totals) {
        bool extra = false;
        for (int i = 0; i < 100000 && (round.InPlay || !round.RoundRewardsGranted()); ++i) {
            if (auto* offer = popups->FindPopup<RoundOverExtraTimePopupController>()) {
                extra = true;
                offer->AddTime();
            }
            Step(kFrame);
        }
        EXPECT_FALSE(round.InPlay);
        totals.extraTimes += extra;
    }

    void Run(double seconds) {
        for (double t = 0; t < seconds - 1e-9; t += kFrame) Step(kFrame);
    }

    // A level the last round reached shows its popup before the next round's setup: it is collected.
    void CollectLevelUp() {
        while (NewLevelPopupController* levelUp = popups->FindPopup<NewLevelPopupController>()) {
            popups->HidePopup(levelUp, false);
            Step(kFrame);
        }
    }

    // Buys the cards and waits through the countdown and the ready message into the round.
    void StartRound(int cards, int opponents = -1) {
        CollectLevelUp();
        LetsPlayPopupController* setup = LetsPlay();
        ASSERT_NE(setup, nullptr);
        if (opponents >= 0) setup->UsersCount = opponents;
        setup->SkipPowerups = true;
        setup->SelectCards(cards);
        for (int i = 0; i < 100 && !controller->InPlay; ++i) Step(kFrame);
        ASSERT_TRUE(controller->InPlay);
    }

    BingoCardUIController& Card(int index) const { return *controller->ActiveUserBingoCards.at(index).Get(); }

    // Daubs every called number of the active cards and claims every bingo ready.
    void PlayAlong() {
        called = controller->NumberWasCalled.Add([this](std::uint8_t number) {
            for (auto& ref : controller->ActiveUserBingoCards) {
                BingoCardCellUIController* cell = nullptr;
                if (ref.Get() && ref->TryGetCellByNumber(number, cell)) cell->OnCellCardClicked();
            }
        });
        ready = controller->BingoIsReady.Add([this](std::uint8_t index) { Card(index).OnBingoClick(); });
    }

    int Played(const std::string& key) const {
        int n = 0;
        for (const auto& p : played) n += p == key;
        return n;
    }

    Player* player = nullptr;
    LoadingScreen* overlay = nullptr;
    PopupsManager* popups = nullptr;
    AudioManager* audio = nullptr;
    ApplicationManager* application = nullptr;
    GameController* controller = nullptr;
    RecordingBackend backend;
    std::shared_ptr<RoundAnalytic> analytics;
    std::vector<std::string> played;
    engine::Subscription sounds, called, ready, fixed;
};

}  // namespace round_test
