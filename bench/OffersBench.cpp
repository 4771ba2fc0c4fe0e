// The cost of one offers location check against a history of 10,000 offer displays, and of 100,000
// (the same mix, ten times over): the location's condition queries over the built-in configuration,
// run as the queue of the place is built.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "backend/ManualTimeProvider.h"
#include "core/config/LocalTagConfigProvider.h"
#include "engine/World.h"
#include "engine/storage/TextResources.h"
#include "monetization/Database.h"
#include "monetization/OfferItem.h"
#include "monetization/OffersProvider.h"

namespace {

class AcceptAll : public IOffersChecker {
public:
    bool IsOfferValidToShow(const OfferItem&) override { return true; }
};

struct History {
    std::filesystem::path folder;
    std::unique_ptr<engine::World> world;
    ManualTimeProvider clock{engine::DateTime(2024, 6, 1, 12, 0, 0, engine::DateTimeKind::Utc)};
    std::unique_ptr<Database> database;
    std::unique_ptr<LocalTagConfigProvider> tags;
    AcceptAll checker;
    std::unique_ptr<OffersProvider> provider;

    // welcomeShown: displays of the welcome pack among the rows.
    History(int welcomeShown, int rows) {
        std::string pattern = (std::filesystem::temp_directory_path() / "bingo-offers-bench-XXXXXX").string();
        folder = mkdtemp(pattern.data());
        engine::WorldOptions options;
        options.clock = std::make_unique<engine::ManualClock>();
        world = std::make_unique<engine::World>(std::move(options));
        world->SetDataPath(folder.string());
        database = std::make_unique<Database>(&clock, folder / Database::FILE_NAME);
        database->RecordStartSession(1, 1);
        database->RecordEndSession();
        database->RecordStartSession(2, 2);
        // The rows go in through a connection of their own, in one transaction.
        sqlite3* db = nullptr;
        sqlite3_open((folder / Database::FILE_NAME).string().c_str(), &db);
        sqlite3_exec(db, "BEGIN;", nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db,
                           "INSERT INTO Offers (session_id, config_id, sequence_id, category_id, location_id, type, "
                           "price_tier, game_balance, user_action, converted, appeared_at) "
                           "VALUES (2, ?, ?, 'group', 0, 0, -1, 1000, 0, 0, strftime('%s', 'now') - ?);",
                           -1, &insert, nullptr);
        const char* ids[] = {"coins_sale", "flash_sale", "watch_ad_chips", "old_offer"};
        for (int i = 0; i < rows; ++i) {
            std::string id = i < welcomeShown ? "welcome_pack" : ids[i % 4];
            sqlite3_bind_text(insert, 1, id.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 2, id.c_str(), -1, SQLITE_TRANSIENT);
            // Spread over the last ten days.
            sqlite3_bind_int(insert, 3, (i * 86) % 864000);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        tags = std::make_unique<LocalTagConfigProvider>(*engine::TextResources::Load("Configuration/TagConfig"));
        provider = std::make_unique<OffersProvider>(std::make_shared<OffersConfigurationProvider>(*tags, OffersMode::Full),
                                                    database.get(), "en_US", &checker, &clock, nullptr,
                                                    OffersMode::Full, nullptr, nullptr);
    }
    ~History() {
        provider.reset();
        database.reset();
        world.reset();
        std::filesystem::remove_all(folder);
    }
};

void Check(benchmark::State& state, ScenarioLocation location, int welcomeShown, int rows = 10000) {
    History history(welcomeShown, rows);
    std::size_t queued = 0;
    for (auto _ : state) {
        auto queue = history.provider->GetLocationScenario(location);
        queued = queue ? queue->size() : 0;
        benchmark::DoNotOptimize(queue);
    }
    state.counters["queued"] = static_cast<double>(queued);
}

// The welcome pack's two conditions pass: its group is taken at once.
void BM_ReturnToLobbyWelcome(benchmark::State& state) { Check(state, ScenarioLocation::ReturnToLobby, 0); }
// The welcome pack was shown too often: its group is refused and the flash sale's five conditions run.
void BM_ReturnToLobbyAllConditions(benchmark::State& state) { Check(state, ScenarioLocation::ReturnToLobby, 3000); }
void BM_GameRoundOver(benchmark::State& state) { Check(state, ScenarioLocation::GameRoundOver, 0); }
void BM_FreeCoins(benchmark::State& state) { Check(state, ScenarioLocation::FreeCoins, 0); }
// The same checks against 100,000 rows.
void BM_ReturnToLobbyWelcome100k(benchmark::State& state) {
    Check(state, ScenarioLocation::ReturnToLobby, 0, 100000);
}
void BM_ReturnToLobbyAllConditions100k(benchmark::State& state) {
    Check(state, ScenarioLocation::ReturnToLobby, 30000, 100000);
}

}  // namespace

BENCHMARK(BM_ReturnToLobbyWelcome)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReturnToLobbyAllConditions)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GameRoundOver)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FreeCoins)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReturnToLobbyWelcome100k)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReturnToLobbyAllConditions100k)->Unit(benchmark::kMicrosecond);
