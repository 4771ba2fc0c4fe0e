// 50 clients against one local backend server, each logging in, locking its account and sending 100
// player updates over HTTP on loopback, as the game's backend client does.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

#include "server/BackendServer.h"
#include "services/playfab/PlayFabClient.h"

namespace {

using Json = nlohmann::json;
using Clock = std::chrono::steady_clock;

void BM_FiftyClientsSendUpdatesToOneServer(benchmark::State& state) {
    constexpr int kClients = 50;
    constexpr int kUpdates = 100;
    for (auto _ : state) {
        std::filesystem::path db =
            std::filesystem::temp_directory_path() / ("bingo-bench-" + std::to_string(::getpid()) + ".db");
        backendserver::ServiceOptions options;
        options.databasePath = db.string();
        backendserver::BackendServer server(options);
        if (server.Start() < 0) {
            state.SkipWithError("the server cannot listen");
            return;
        }
        const std::string url = server.Url();
        std::vector<std::vector<double>> latencies(kClients);
        std::atomic<int> failed{0};
        auto started = Clock::now();
        std::vector<std::thread> clients;
        for (int i = 0; i < kClients; ++i)
            clients.emplace_back([&, i] {
                auto post = [&](const char* api, const std::string& ticket, const Json& body) {
                    auto t0 = Clock::now();
                    auto outcome = services::PlayFabClient::Post(url, api, ticket, body.dump(), 10);
                    latencies[i].push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
                    if (!outcome.ok) ++failed;
                    return outcome;
                };
                auto login = post("LoginWithAndroidDeviceID", "",
                                  {{"AndroidDeviceId", "bench-" + std::to_string(i)}, {"CreateAccount", true}});
                if (!login.ok) return;
                std::string ticket = login.data["SessionTicket"];
                auto cloud = [&](const char* name, Json parameter) {
                    parameter["Token"] = ticket;
                    return post("ExecuteCloudScript", ticket, {{"FunctionName", name}, {"FunctionParameter", parameter}});
                };
                cloud("LockIfFree", {{"DeviceID", "bench-" + std::to_string(i)}, {"Platform", "Android"}, {"Model", "Bench"},
                                     {"Keys", {"PersonalData", "DataVersion"}}});
                for (int u = 1; u <= kUpdates; ++u)
                    cloud("UpdateUserData", {{"Data", {{"Currencies", Json{{"Coins", u}}.dump()}, {"DataVersion", Json{{"Value", u}}.dump()}}},
                                             {"Permission", "Public"}});
            });
        for (auto& client : clients) client.join();
        double seconds = std::chrono::duration<double>(Clock::now() - started).count();

        // Nothing lost: every account holds its last update.
        int lost = 0;
        for (int i = 0; i < kClients; ++i) {
            auto account = server.Service().AccountOfDevice("bench-" + std::to_string(i));
            auto value = account ? server.Service().UserDataValue(*account, "Currencies") : std::nullopt;
            if (!value || Json::parse(*value)["Coins"] != kUpdates) ++lost;
        }
        std::vector<double> all;
        for (auto& list : latencies) all.insert(all.end(), list.begin(), list.end());
        std::sort(all.begin(), all.end());
        double p99 = all.empty() ? 0 : all[std::min(all.size() - 1, static_cast<std::size_t>(all.size() * 0.99))];
        state.counters["requests"] = static_cast<double>(all.size());
        state.counters["requests_per_second"] = static_cast<double>(all.size()) / seconds;
        state.counters["p99_ms"] = p99;
        state.counters["failed"] = failed.load();
        state.counters["lost_accounts"] = lost;
        server.Stop();
        std::error_code ec;
        for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(db.string() + suffix, ec);
    }
}
BENCHMARK(BM_FiftyClientsSendUpdatesToOneServer)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
