// 50 clients against one local backend server, each logging in, locking its account and sending 100
// player updates over HTTP on loopback, as the game's backend client does; beside it the same clients
// against a bare httplib server that answers at once, the reference for the throughput.
#include <benchmark/benchmark.h>

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

#include <httplib.h>

#include "server/BackendServer.h"
#include "services/playfab/PlayFabClient.h"

namespace {

using Json = nlohmann::json;
using Clock = std::chrono::steady_clock;

constexpr int kClients = 50;
constexpr int kUpdates = 100;

struct Figures {
    double seconds = 0;
    std::size_t requests = 0;
    double p99 = 0;
    int failed = 0;
};

// Every client logs in, locks its account and sends its updates, each on a thread of its own.
Figures RunClients(const std::string& url) {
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
            std::string ticket = login.data.value("SessionTicket", "");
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
    Figures figures;
    figures.seconds = std::chrono::duration<double>(Clock::now() - started).count();
    std::vector<double> all;
    for (auto& list : latencies) all.insert(all.end(), list.begin(), list.end());
    std::sort(all.begin(), all.end());
    figures.requests = all.size();
    figures.p99 = all.empty() ? 0 : all[std::min(all.size() - 1, static_cast<std::size_t>(all.size() * 0.99))];
    figures.failed = failed.load();
    return figures;
}

// httplib's server listening with the backend's backlog (the library's own is 5, which makes
// clients starting at once wait for retries of their connection).
class BareServer : public httplib::Server {
public:
    void WidenBacklog(int backlog) {
        if (svr_sock_ != INVALID_SOCKET) ::listen(svr_sock_, backlog);
    }
};

// The reference: the same clients against a bare httplib server that answers every call at once
// with a fixed body, set up as the backend's is: as many workers, requests per connection, time-outs
// and the same listen backlog.
Figures RunAgainstBareServer() {
    BareServer bare;
    const backendserver::ServerOptions limits;
    bare.new_task_queue = [workers = limits.workers] { return new httplib::ThreadPool(workers); };
    bare.set_keep_alive_max_count(limits.requestsPerConnection);
    bare.set_keep_alive_timeout(std::max<time_t>(
        1, static_cast<time_t>(std::chrono::ceil<std::chrono::seconds>(limits.keepAliveTimeout).count())));
    bare.set_read_timeout(limits.readTimeout);
    bare.set_write_timeout(limits.writeTimeout);
    bare.set_socket_options([](int sock) {
        int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    bare.set_tcp_nodelay(true);
    bare.Post(R"(/Client/([A-Za-z]+))", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(R"({"code":200,"status":"OK","data":{"SessionTicket":"bare"}})", "application/json");
    });
    const int port = bare.bind_to_any_port("127.0.0.1");
    if (port < 0) return {};
    bare.WidenBacklog(limits.listenBacklog);
    std::thread loop([&] { bare.listen_after_bind(); });
    while (!bare.is_running()) std::this_thread::yield();
    Figures figures = RunClients("http://127.0.0.1:" + std::to_string(port));
    bare.stop();
    loop.join();
    return figures;
}

void BM_FiftyClientsSendUpdatesToOneServer(benchmark::State& state) {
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
        const Figures figures = RunClients(server.Url());

        // Nothing lost: every account holds its last update.
        int lost = 0;
        for (int i = 0; i < kClients; ++i) {
            auto account = server.Service().AccountOfDevice("bench-" + std::to_string(i));
            auto value = account ? server.Service().UserDataValue(*account, "Currencies") : std::nullopt;
            if (!value || Json::parse(*value)["Coins"] != kUpdates) ++lost;
        }
        server.Stop();
        std::error_code ec;
        for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(db.string() + suffix, ec);

        state.PauseTiming();
        const Figures bare = RunAgainstBareServer();
        state.ResumeTiming();
        const double throughput = figures.seconds > 0 ? static_cast<double>(figures.requests) / figures.seconds : 0;
        const double bareThroughput = bare.seconds > 0 ? static_cast<double>(bare.requests) / bare.seconds : 0;
        state.counters["requests"] = static_cast<double>(figures.requests);
        state.counters["requests_per_second"] = throughput;
        state.counters["p99_ms"] = figures.p99;
        state.counters["failed"] = figures.failed;
        state.counters["lost_accounts"] = lost;
        state.counters["bare_requests_per_second"] = bareThroughput;
        state.counters["bare_p99_ms"] = bare.p99;
        state.counters["throughput_to_bare"] = bareThroughput > 0 ? throughput / bareThroughput : 0;
    }
}
BENCHMARK(BM_FiftyClientsSendUpdatesToOneServer)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
