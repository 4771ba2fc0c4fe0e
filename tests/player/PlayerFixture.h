#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "analytics/Analytic.h"
#include "backend/DeviceClock.h"
#include "backend/TimeManager.h"
#include "core/config/BingoConfig.h"
#include "core/config/Configuration.h"
#include "core/GameContext.h"
#include "core/config/GameFlowData.h"
#include "core/config/LocalTagConfigProvider.h"
#include "core/MathUtility.h"
#include "core/Persistence.h"
#include "engine/Debug.h"
#include "engine/World.h"
#include "engine/storage/PreferenceStore.h"
#include "engine/storage/TextResources.h"
#include "player/Player.h"
#include "player/PuzzlesUtility.h"

namespace player_test {

// An acquisition the profile reported.
struct ItemAcquiredReport {
    std::string transactionContext;
    std::int32_t amount = 0;
    std::string itemId;
    std::int64_t balance = 0;
    bool realMoney = false;
    std::optional<std::string> itemType;
};

// A price paid in coins or bingo chips.
struct VirtualCurrencyPaymentReport {
    std::string purchaseId;
    std::string product;
    std::int32_t amountOfProducts = 0;
    std::int32_t price = 0;
    std::string currency;
};

// Keeps every report the game sends, in order.
class RecordingAnalytic : public IBingoAnalytic, public IBingoAnalyticAdvanced {
public:
    std::vector<ItemAcquiredReport> acquired;
    std::vector<VirtualCurrencyPaymentReport> paid;
    void ItemAcquired(const std::string& transactionContext, std::int32_t amount, const std::string& itemId,
                      std::int64_t balance, bool realMoney, const std::optional<std::string>& itemType) override {
        acquired.push_back({transactionContext, amount, itemId, balance, realMoney, itemType});
    }
    void VirtualCurrencyPayment(const std::string& purchaseId, const std::string& product,
                                std::int32_t amountOfProducts, std::int32_t price,
                                const std::string& currency) override {
        paid.push_back({purchaseId, product, amountOfProducts, price, currency});
    }
    struct Sent {
        std::string name;
        AnalyticParameters parameters;
    };
    std::vector<Sent> events;
    std::vector<std::string> errors;

    std::string Name() const override { return "recording"; }
    void SendEvent(const std::string& name, const AnalyticParameters* parameters) override {
        events.push_back({name, parameters ? *parameters : AnalyticParameters{}});
    }
    void SendError(const std::string& name, std::exception_ptr) override { errors.push_back(name); }
    // Once-per-installation events, kept apart.
    std::vector<std::string> unique;
    void SendUniqueEvent(const std::string& name) override { unique.push_back(name); }
    int Count(const std::string& name) const {
        int n = 0;
        for (const auto& e : events) n += e.name == name;
        return n;
    }
    int UniqueCount(const std::string& name) const {
        int n = 0;
        for (const auto& e : unique) n += e == name;
        return n;
    }
};

// A scratch data folder, removed with the fixture.
class TempFolder {
public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "bingo-player-XXXXXX").string();
        char* made = mkdtemp(pattern.data());
        if (!made) throw std::runtime_error("mkdtemp failed");
        path_ = made;
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// A world on a manual clock with a data folder, a device clock that moves with the frames, recorded
// analytics and the built-in game configuration. Restart() closes the world and its preference store
// and opens them again, as a new start of the game does.
class PlayerFixture : public ::testing::Test {
protected:
    // 3 July 2024, 14:05:09 UTC.
    static engine::DateTime Start() {
        return engine::DateTime(2024, 7, 3, 14, 5, 9, engine::DateTimeKind::Utc);
    }

    void SetUp() override {
        deviceClock = std::make_shared<ManualDeviceClock>(Start());
        DeviceClock::Set(deviceClock);
        TimeManager::ResetForTests();
        GameContext::Reset();
        MathUtility::SetSeed(7);
        analytic = std::make_shared<RecordingAnalytic>();
        Analytic::SetServices({analytic});
        tags =
            std::make_unique<LocalTagConfigProvider>(*engine::TextResources::Load("Configuration/TagConfig"));
        StartWorld();
        ReadConfig();
    }

    void TearDown() override {
        PersistenceManager::SetPersistence(nullptr);
        world.reset();
        DeviceClock::Set(nullptr);
        TimeManager::ResetForTests();
        GameContext::Reset();
        Analytic::ClearServices();
    }

    void StartWorld() {
        engine::WorldOptions options;
        options.clock = std::make_unique<engine::ManualClock>();
        world = std::make_unique<engine::World>(std::move(options));
        world->SetDataPath(folder.path().string());
    }

    // A new start of the game on the same data folder.
    void Restart() {
        world.reset();
        StartWorld();
    }

    // The configuration from the current tags (tests change tags first).
    void ReadConfig() {
        config = std::make_shared<BingoConfig>();
        config->Initialize(*tags);
    }

    Player& CreatePlayer() { return *engine::GameObject::Create("Player")->AddComponent<Player>(); }

    Player& StartPlayer(bool remoteConfig = false) {
        Player& player = CreatePlayer();
        player.Initialize(*config, remoteConfig);
        return player;
    }

    // The built-in catalogue before any room list is set.
    static std::shared_ptr<GameFlow> MakeCatalogue() {
        return GameFlowData::Read(*engine::TextResources::Load("Configuration/GameFlow")).ToGlobalGameFlow();
    }

    // The built-in catalogue with every room of the built-in tags released.
    std::shared_ptr<GameFlow> MakeGameFlow() {
        auto gameFlow = MakeCatalogue();
        const std::string& bundleId = Configuration::Instance().bundleIdentifier;
        gameFlow->SetGames(tags->GetRequiredObjectByTag<GameList>("games_" + bundleId), 100,
                           tags->GetRequiredObjectByTag<GameList>("vip_games_" + bundleId), 100,
                           tags->GetRequiredObjectByTag<ExoticGameList>("games_exotic_bingo"),
                           config->RoomsConfig());
        return gameFlow;
    }

    engine::PreferenceStore& Store() { return world->Preferences(); }

    // The device clock and the frames move together.
    void Step(double seconds) {
        deviceClock->AdvanceSeconds(seconds);
        world->Step(seconds);
    }

    TempFolder folder;
    std::shared_ptr<ManualDeviceClock> deviceClock;
    std::unique_ptr<engine::World> world;
    std::unique_ptr<LocalTagConfigProvider> tags;
    std::shared_ptr<BingoConfig> config;
    std::shared_ptr<RecordingAnalytic> analytic;
    // The acquisitions and payments the profile reported.
    std::vector<ItemAcquiredReport>& acquisitions() { return analytic->acquired; }
    std::vector<VirtualCurrencyPaymentReport>& paid() { return analytic->paid; }
};

// Records every EntitiesChanged raise.
struct ChangeLog {
    struct Raise {
        std::vector<PlayerField> fields;
        bool external;
    };
    std::vector<Raise> raises;
    engine::Subscription subscription;

    explicit ChangeLog(Player& player) {
        subscription =
            player.EntitiesChanged.Add([this](const std::vector<PlayerField>& fields, bool external) {
                raises.push_back({fields, external});
            });
    }
};

}  // namespace player_test
