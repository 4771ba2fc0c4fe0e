// Complete rounds played headless on the manual clock: 4 cards for the player, who daubs every called
// number (and claims every bingo in the classic room), against 30 bots with 2 to 4 cards each, at 60
// frames a second of game time. The classic room and one room of each exotic family (multi-bingo, a
// progress game, a walk game) are measured. Reports rounds per second, how much faster than real time
// the rounds run, and the allocations per called ball once a round has started.
#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <memory>
#include <stdlib.h>
#include <stdexcept>
#include <string>
#include <type_traits>

#include "AllocationCounter.h"
#include "Smoke.h"
#include "analytics/Analytic.h"
#include "backend/DeviceClock.h"
#include "backend/TimeManager.h"
#include "core/ApplicationManager.h"
#include "core/AudioManager.h"
#include "core/Persistence.h"
#include "core/GameContext.h"
#include "core/LoadingScreen.h"
#include "core/MathUtility.h"
#include "core/config/BingoConfig.h"
#include "core/config/Configuration.h"
#include "core/config/GameFlowData.h"
#include "core/config/LocalTagConfigProvider.h"
#include "engine/Debug.h"
#include "engine/World.h"
#include "engine/animation/Animation.h"
#include "engine/audio/Sound.h"
#include "engine/storage/TextResources.h"
#include "engine/template/Template.h"
#include "game/GameController.h"
#include "game/SoundsUtility.h"
#include "game/variants/MultiBingo.h"
#include "game/variants/ProgressGames.h"
#include "game/variants/WalkGame.h"
#include "player/Player.h"
#include "progression/NewLevelPopup.h"
#include "round_ui/LetsPlayPopupController.h"
#include "round_ui/RoundPopups.h"
#include "ui/GameCharacterProvider.h"
#include "core/startup/PopupComponents.h"
#include "ui/PopupsManager.h"
#include "ui/UIComponents.h"

namespace {

constexpr double kFrame = 1.0 / 60.0;

// The room of that name among the classic rooms, else among the exotic ones (with the room settings
// of the player's level, as the game loader gives them).
std::shared_ptr<Game> FindRoom(const std::shared_ptr<GameFlow>& flow, const std::string& name, int level) {
    if (name.empty()) return flow->Games().front();
    flow->SetExoticRoomConfig(flow->GetRoomConfigByLevel(level));
    for (const auto& game : flow->ExoticGames())
        if (game->Name == name) return game;
    return nullptr;
}

// A game with a player, the popups and a room of controller C whose rounds are played by a script.
template <class C>
class RoundBench {
public:
    explicit RoundBench(const std::string& roomName = {}) {
        // The profile is saved (and synced) at every bingo; a memory file system keeps the disk's
        // latency out of the figures where there is one.
        std::string base = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
        std::string pattern = base + "/bingo-round-bench-XXXXXX";
        folder = mkdtemp(pattern.data());
        deviceClock = std::make_shared<ManualDeviceClock>(engine::DateTime(2024, 7, 3, 14, 5, 9, engine::DateTimeKind::Utc));
        DeviceClock::Set(deviceClock);
        TimeManager::ResetForTests();
        GameContext::Reset();
        MathUtility::SetSeed(42);
        engine::WorldOptions options;
        options.clock = std::make_unique<engine::ManualClock>();
        world = std::make_unique<engine::World>(std::move(options));
        world->SetDataPath(folder);
        engine::AnimationSettings::SetPlayback(engine::AnimationPlayback::Instant);
        RegisterPopupComponents();
        // The round screen's top bar and its timers, as the start scene registers them.
        RegisterUIComponents();
        tags = std::make_unique<LocalTagConfigProvider>(*engine::TextResources::Load("Configuration/TagConfig"));
        config = std::make_shared<BingoConfig>();
        config->Initialize(*tags);
        GameContext::SetBingoConfig(config);
        auto flow = GameFlowData::Read(*engine::TextResources::Load("Configuration/GameFlow")).ToGlobalGameFlow();
        const std::string& bundleId = Configuration::Instance().bundleIdentifier;
        flow->SetGames(tags->GetRequiredObjectByTag<GameList>("games_" + bundleId), 100,
                       tags->GetRequiredObjectByTag<GameList>("vip_games_" + bundleId), 100,
                       tags->GetRequiredObjectByTag<ExoticGameList>("games_exotic_bingo"), config->RoomsConfig());
        GameContext::SetGameFlow(flow);
        player = engine::GameObject::Create("Player")->AddComponent<Player>();
        player->Initialize(*config, false);
        auto* overlay = engine::GameObject::Create("LoadingScreen")->AddComponent<LoadingScreen>();
        LoadingScreen::Hide("SCENE_LOADER");
        popups = engine::GameObject::Create("PopupsManager")->AddComponent<PopupsManager>();
        popups->Initialize(player, config, nullptr, nullptr, nullptr, overlay);
        engine::Instantiate(engine::Template::Load("Characters/GameCharacterProvider"));
        engine::GameObject::Create("AudioManager")->AddComponent<AudioManager>();
        // The game's content carries a sound for every voice; so does the benchmark, silently.
        engine::SoundSystem& sounds = engine::SoundSystem::Get();
        auto addSound = [&](const std::string& key) {
            sounds.AddGroup(engine::SoundGroup{key, 1, 8, {engine::SoundVariation{key, "Audio/ding.wav", 0.5f, 1}}});
        };
        for (int n = 1; n <= 75; ++n) {
            const BallData ball = BallData::GetBallData(static_cast<std::uint8_t>(n));
            addSound(ball.Name + ball.Number);
            addSound(ball.Name + ball.Number + "_text");
        }
        for (int place = 0; place <= 10; ++place) addSound(SoundsUtility::BingoPlaceVoice(place));
        for (int left = 0; left <= 7; ++left) addSound(SoundsUtility::OthersGettingBingoSound(left));
        for (const char* key : {"And", "Daubing", "UnDaubing", "PowerupClick", "FiveBingosLeft", "TenBingosLeft",
                                "LetsPlay", "BoostersBuy"})
            addSound(key);
        engine::GameObject::Create("ApplicationManager")->AddComponent<ApplicationManager>();

        room = FindRoom(flow, roomName, player->Experience().Level());
        // The rules popup of a game's first opening is not part of a round.
        PersistenceManager::SetBool(room->Name + "HowToPlay", true);
        auto settings = std::dynamic_pointer_cast<BingoRoomConfig>(room->RoomConfig);
        settings->BotsCountMin = settings->BotsCountMax = 30;
        settings->CardsPerPlayerMin = 2;
        settings->CardsPerPlayerMax = 4;
        // Like the classic room, the exotic ones play on cards made in code: the figures are the
        // rules' and the bots' (the cards' drawing has its own benchmark).
        controller = engine::GameObject::Create("GameController")->AddComponent<C>();
        controller->StartGame(room);
        ballsCalled = controller->NumberWasCalled.Add([this](std::uint8_t number) {
            for (auto& card : controller->ActiveUserBingoCards) {
                typename std::remove_reference_t<decltype(*card.Get())>::CellType* cell = nullptr;
                if (card.Get() && card->TryGetCellByNumber(number, cell)) cell->OnCellCardClicked();
            }
        });
        saves = player->EntitiesChanged.Add([this](const std::vector<PlayerField>&, bool) { saved = true; });
        if constexpr (std::is_same_v<C, GameController>)
            claims = controller->BingoIsReady.Add(
                [this](std::uint8_t index) { controller->ActiveUserBingoCards[index]->OnBingoClick(); });
    }

    ~RoundBench() {
        ballsCalled.Reset();
        claims.Reset();
        saves.Reset();
        world.reset();
        DeviceClock::Set(nullptr);
        TimeManager::ResetForTests();
        GameContext::Reset();
        Analytic::ClearServices();
        engine::Template::ClearCache();
        std::error_code error;
        std::filesystem::remove_all(folder, error);
    }

    void Step() {
        deviceClock->AdvanceSeconds(kFrame);
        world->Step(kFrame);
        gameSeconds += kFrame;
    }

    // One round: the setup, every ball to the end, the rewards collected. From the first ball to the
    // last the allocations of every frame are counted, and apart those of the quiet frames: frames in
    // which nobody won a bingo, no popup opened (nor in the frame before, where it starts) and the
    // player's profile was not saved. Those save to the store and make popups by design; the quiet
    // frames are the cost of calling balls, daubing and the bots' play.
    void PlayRound() {
        // Chips for the cards, so the player never runs dry over thousands of rounds.
        if (player->Bingo() < 100) player->AddBingos(1000, std::nullopt, false);
        for (int i = 0; i < 100000 && !popups->FindPopup<LetsPlayPopupController>(); ++i) {
            if (auto* rewards = popups->FindPopup<RoundRewardsPopupController>()) rewards->Collect();
            // The game-event bonus of a progress room with its bonus view follows the rewards.
            if (auto* bonus = popups->FindPopup<SpecialBonusPopupController>()) popups->HidePopup(bonus, false);
            // A level reached in the round opens its popup after the rewards.
            if (auto* level = popups->FindPopup<NewLevelPopupController>()) level->Collect();
            Step();
        }
        LetsPlayPopupController* setup = popups->FindPopup<LetsPlayPopupController>();
        if (!setup) throw std::runtime_error("the round setup did not open again");
        setup->SkipPowerups = true;
        setup->SelectCards(4);
        for (int i = 0; i < 100000 && !controller->InPlay; ++i) Step();
        bool popupOpened = false;
        while (controller->InPlay) {
            const int called = controller->CalledBallsCount();
            const std::size_t winners = controller->TopUsersList().size();
            const std::size_t open = popups->Popups().size();
            saved = false;
            const long long before = AllocationCount();
            Step();
            const long long made = AllocationCount() - before;
            const bool opened = popups->Popups().size() > open;
            const bool startsPopup = popupOpened;
            popupOpened = opened;
            if (called < 1 || !controller->InPlay) continue;
            totalAllocations += made;
            const bool quiet = !saved && !opened && !startsPopup && controller->TopUsersList().size() == winners;
            if (quiet)
                quietAllocations += made;
            else
                ++eventfulFrames;
            totalBalls += controller->CalledBallsCount() - called;
        }
        for (int i = 0; i < 100000 && !controller->RoundRewardsGranted(); ++i) Step();
        ++rounds;
    }

    std::string folder;
    std::shared_ptr<ManualDeviceClock> deviceClock;
    std::unique_ptr<engine::World> world;
    std::unique_ptr<LocalTagConfigProvider> tags;
    std::shared_ptr<BingoConfig> config;
    Player* player = nullptr;
    PopupsManager* popups = nullptr;
    C* controller = nullptr;
    std::shared_ptr<Game> room;
    engine::Subscription ballsCalled, claims;
    double gameSeconds = 0;
    bool saved = false;
    engine::Subscription saves;
    long long totalBalls = 0;
    long long totalAllocations = 0;
    long long quietAllocations = 0;
    long long eventfulFrames = 0;
    int rounds = 0;
};

template <class C>
void BM_Round(benchmark::State& state, const std::string& roomName) {
    RoundBench<C> bench(roomName);
    // Warm up: the first rounds size the reused lists and fill the routine pools.
    for (int i = 0, warmUp = FullOrSmoke(20, 1); i < warmUp; ++i) bench.PlayRound();
    bench.gameSeconds = 0;
    bench.totalBalls = bench.totalAllocations = bench.quietAllocations = bench.eventfulFrames = 0;
    const int roundsBefore = bench.rounds;
    const auto start = std::chrono::steady_clock::now();
    const std::clock_t cpuStart = std::clock();
    for (auto _ : state) bench.PlayRound();
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double cpu = static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
    const int played = bench.rounds - roundsBefore;
    state.SetItemsProcessed(played);
    state.counters["rounds_per_second"] = benchmark::Counter(played / wall);
    state.counters["speedup_over_real_time"] = benchmark::Counter(bench.gameSeconds / wall);
    state.counters["speedup_per_cpu_second"] = benchmark::Counter(bench.gameSeconds / cpu);
    state.counters["game_seconds_per_round"] = benchmark::Counter(bench.gameSeconds / played);
    const double balls = bench.totalBalls ? static_cast<double>(bench.totalBalls) : 1;
    state.counters["allocations_per_ball"] = benchmark::Counter(static_cast<double>(bench.totalAllocations) / balls);
    state.counters["quiet_allocations_per_ball"] = benchmark::Counter(static_cast<double>(bench.quietAllocations) / balls);
    state.counters["eventful_frames_per_round"] = benchmark::Counter(static_cast<double>(bench.eventfulFrames) / played);
}
void BM_ClassicRound(benchmark::State& state) { BM_Round<GameController>(state, {}); }
void BM_MultiBingoRound(benchmark::State& state) { BM_Round<MultiBingoGameController>(state, "PharaohsTreasure"); }
void BM_UpgradeRound(benchmark::State& state) { BM_Round<UpgradeGameController>(state, "PizzaTime"); }
void BM_WalkRound(benchmark::State& state) { BM_Round<AIGameController>(state, "DwarfsKingdom"); }
BENCHMARK(BM_ClassicRound)->Unit(benchmark::kMillisecond)->Apply(MeasureFor<3>);
BENCHMARK(BM_MultiBingoRound)->Unit(benchmark::kMillisecond)->Apply(MeasureFor<3>);
BENCHMARK(BM_UpgradeRound)->Unit(benchmark::kMillisecond)->Apply(MeasureFor<3>);
BENCHMARK(BM_WalkRound)->Unit(benchmark::kMillisecond)->Apply(MeasureFor<3>);

}  // namespace
