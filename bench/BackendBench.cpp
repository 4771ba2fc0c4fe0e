// The backend server under load, on loopback:
// - 50 clients each logging in, locking its account and sending 100 player updates over HTTP, as the
//   game's backend client does; beside it the same clients against a bare httplib server that answers
//   at once, the reference for the throughput;
// - the same 50 clients while 1,000 connections from 40 addresses send their request heads a byte a
//   second (and connect again whenever the server cuts them off);
// - 1,000 clients from 20 addresses, each on a kept-alive connection of its own, all connected before
//   the first call and all calling at once.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
#include <httplib.h>

#include "Smoke.h"
#include "server/BackendServer.h"
#include "services/playfab/PlayFabClient.h"

namespace {

using Json = nlohmann::json;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

// Durations in one place differ by unit: seconds is the wall time of the whole run, while p99 is
// in milliseconds. What counts as a request depends on who fills this in: RunClients counts failed
// calls too, KeptAliveClients counts just those answered 200.
struct Figures {
    double seconds = 0;
    std::size_t requests = 0;
    double p99 = 0;
    int failed = 0;
};

// Sorts the caller's list in place, so its order is lost. The index is 0.99 times the size,
// rounded down: 250 samples give 247.5, so element 247, the third largest; with 10 samples it is
// element 9, the largest. An empty list gives 0.
double Percentile99(std::vector<double>& latencies) {
    if (latencies.empty()) return 0;
    std::sort(latencies.begin(), latencies.end());
    return latencies[std::min(latencies.size() - 1, static_cast<std::size_t>(static_cast<double>(latencies.size()) * 0.99))];
}

// Every client logs in, locks its account and sends its updates, each on a thread of its own.
Figures RunClients(const std::string& url, int clientCount, int updates) {
    // One list per client, sized before the threads start: each thread appends to its own inner
    // vector and the outer one never grows, so no lock is needed.
    std::vector<std::vector<double>> latencies(static_cast<std::size_t>(clientCount));
    std::atomic<int> failed{0};
    // Taken before the threads are created, so their start-up is part of the measured time.
    auto started = Clock::now();
    std::vector<std::thread> clients;
    for (int i = 0; i < clientCount; ++i)
        clients.emplace_back([&, i] {
            auto post = [&](const char* api, const std::string& ticket, const Json& body) {
                auto t0 = Clock::now();
                auto outcome = services::PlayFabClient::Post(url, api, ticket, body.dump(), 10);
                // Recorded before the outcome is looked at, so failed calls count in the requests
                // and in the percentile as well.
                latencies[static_cast<std::size_t>(i)].push_back(
                    std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
                if (!outcome.ok) ++failed;
                return outcome;
            };
            auto login = post("LoginWithAndroidDeviceID", "",
                              {{"AndroidDeviceId", "bench-" + std::to_string(i)}, {"CreateAccount", true}});
            // A client that cannot log in has no ticket and stops after this one failed request;
            // later failures are counted but do not stop the client.
            if (!login.ok) return;
            std::string ticket = login.data.value("SessionTicket", "");
            // Takes the parameter by value because it adds the ticket to it; the same ticket also
            // goes along as an argument of the call itself.
            auto cloud = [&](const char* name, Json parameter) {
                parameter["Token"] = ticket;
                return post("ExecuteCloudScript", ticket, {{"FunctionName", name}, {"FunctionParameter", parameter}});
            };
            cloud("LockIfFree", {{"DeviceID", "bench-" + std::to_string(i)}, {"Platform", "Android"}, {"Model", "Bench"},
                                 {"Keys", {"PersonalData", "DataVersion"}}});
            // Counts from 1 so that the last value written equals the number of updates: with 100
            // updates the account must end with Coins at 100, which is what LostAccounts looks
            // for.
            for (int u = 1; u <= updates; ++u)
                cloud("UpdateUserData", {{"Data", {{"Currencies", Json{{"Coins", u}}.dump()}, {"DataVersion", Json{{"Value", u}}.dump()}}},
                                         {"Permission", "Public"}});
        });
    // The latency lists are plain vectors, so they may be read only after every thread has
    // finished.
    for (auto& client : clients) client.join();
    Figures figures;
    figures.seconds = std::chrono::duration<double>(Clock::now() - started).count();
    std::vector<double> all;
    for (auto& list : latencies) all.insert(all.end(), list.begin(), list.end());
    figures.requests = all.size();
    figures.p99 = Percentile99(all);
    figures.failed = failed.load();
    return figures;
}

// httplib's server listening with a long backlog (the library's own is 5, which makes clients
// starting at once wait for retries of their connection).
class BareServer : public httplib::Server {
public:
    // Call it after the bind, since before that there is no socket and it does nothing. A second
    // listen on a listening socket just changes its backlog.
    void WidenBacklog(int backlog) {
        if (svr_sock_ != INVALID_SOCKET) ::listen(svr_sock_, backlog);
    }
};

// The reference: the same clients against a bare httplib server that answers every call at once
// with a fixed body, with a worker for each of many connections, kept alive for many requests.
Figures RunAgainstBareServer(int clientCount, int updates) {
    BareServer bare;
    // httplib holds a worker for as long as a connection is kept alive, so there must be more
    // workers than clients, or some would wait for one and the reference would look slow. The
    // server takes ownership of the returned pool.
    bare.new_task_queue = [] { return new httplib::ThreadPool(128); };
    // Well above the 102 calls a client makes for 100 updates, so this limit does not force a
    // reconnection within a run.
    bare.set_keep_alive_max_count(10000);
    bare.set_keep_alive_timeout(2);
    bare.set_read_timeout(10, 0);
    bare.set_write_timeout(10, 0);
    bare.set_socket_options([](int sock) {
        int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    // Small answers go out at once instead of waiting for earlier data to be acknowledged, which
    // would add delay to the reference latencies.
    bare.set_tcp_nodelay(true);
    // The pattern covers both calls the clients make. The body carries a SessionTicket because
    // RunClients reads it from the login and passes it on.
    bare.Post(R"(/Client/([A-Za-z]+))", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(R"({"code":200,"status":"OK","data":{"SessionTicket":"bare"}})", "application/json");
    });
    // Bound before the loop starts, so the port chosen by the system is known for the URL. On
    // failure the empty figures turn into zero for the reference throughput and the ratio.
    const int port = bare.bind_to_any_port("127.0.0.1");
    if (port < 0) return {};
    bare.WidenBacklog(1024);
    // Blocks until stop is called, hence the thread; the wait below keeps the clients from
    // starting before the server is running.
    std::thread loop([&] { bare.listen_after_bind(); });
    while (!bare.is_running()) std::this_thread::yield();
    Figures figures = RunClients("http://127.0.0.1:" + std::to_string(port), clientCount, updates);
    bare.stop();
    // The thread uses the local server object, so it must end before this function returns.
    loop.join();
    return figures;
}

// A server on a database file of its own, removed afterwards.
struct BenchServer {
    // The process id keeps benchmark programs running side by side apart. Within one process the
    // path is the same each time, so two of these must not exist at once.
    std::filesystem::path db =
        std::filesystem::temp_directory_path() / ("bingo-bench-" + std::to_string(::getpid()) + ".db");
    std::unique_ptr<backendserver::BackendServer> server;

    BenchServer() {
        // Clears what an interrupted run with the same process id may have left, so the accounts
        // start from nothing.
        Remove();
        backendserver::ServiceOptions options;
        options.databasePath = db.string();
        server = std::make_unique<backendserver::BackendServer>(options);
    }
    ~BenchServer() {
        // The server goes first so that it no longer uses the database when the files are removed.
        server.reset();
        Remove();
    }
    void Remove() {
        std::error_code ec;
        // The suffixes are the side files SQLite keeps next to a database in write-ahead-log mode.
        // Passing the error code keeps a failed removal from throwing, which matters because the
        // destructor calls this.
        for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(db.string() + suffix, ec);
    }
    // Accounts whose last update did not arrive.
    int LostAccounts(int clientCount, int updates) {
        int lost = 0;
        for (int i = 0; i < clientCount; ++i) {
            // The names must match the device ids RunClients logs in with. An account that was
            // never created, or has no Currencies, counts as lost too.
            auto account = server->Service().AccountOfDevice("bench-" + std::to_string(i));
            auto value = account ? server->Service().UserDataValue(*account, "Currencies") : std::nullopt;
            if (!value || Json::parse(*value)["Coins"] != updates) ++lost;
        }
        return lost;
    }
};

// Each connection is a descriptor on both sides.
bool RaiseDescriptorLimit(rlim_t count) {
    // Raises the soft limit, at most up to the hard one. If the hard limit is below the count, the
    // soft limit is still raised that far but the result is false.
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) != 0) return false;
    if (files.rlim_cur >= count) return true;
    files.rlim_cur = std::min(count, files.rlim_max);
    return ::setrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur >= count;
}

tcp::endpoint Loopback(int i) {
    return {asio::ip::make_address_v4("127.0." + std::to_string(1 + i / 250) + "." + std::to_string(1 + i % 250)), 0};
}

// Connections that send a request head a byte at a time, each from one of the given addresses, and
// connect again when the server cuts them off; on a thread of their own.
class SlowConnections {
public:
    SlowConnections(int port, int count, int addresses, std::chrono::milliseconds interval)
        : server_(asio::ip::make_address_v4("127.0.0.1"), static_cast<unsigned short>(port)), interval_(interval) {
        // Addresses are dealt out in turn, so 1,000 connections over 40 addresses make 25 on each.
        // The slots are allocated one by one because pending handlers keep references to them.
        for (int i = 0; i < count; ++i) slots_.push_back(std::make_unique<Slot>(ioc_, Loopback(i % addresses)));
        // Started before the thread, because run returns as soon as the context has no work.
        for (auto& slot : slots_) Connect(*slot);
        thread_ = std::thread([this] { ioc_.run(); });
    }
    ~SlowConnections() {
        // Posted to the loop's thread, the one that uses the slots. Closing the sockets ends their
        // pending operations, whose handlers then see stopping_ and start nothing new, so run
        // returns and the join completes.
        asio::post(ioc_, [this] {
            stopping_ = true;
            for (auto& slot : slots_) {
                beast::error_code ignored;
                slot->timer.cancel();
                slot->socket.close(ignored);
            }
        });
        thread_.join();
    }
    int Open() const { return open_.load(); }
    // Counts connections that were established and then ended; attempts that never connected are
    // not included.
    int Reconnects() const { return reconnects_.load(); }

private:
    struct Slot {
        Slot(asio::io_context& ioc, tcp::endpoint from) : socket(ioc), timer(ioc), from(from) {}
        tcp::socket socket;
        asio::steady_timer timer;
        tcp::endpoint from;
        // Target of the pending read, so it has to live as long as the slot. Its value is never
        // used.
        char byte = 0;
        // Makes each connection count once: several handlers may report the same end, and only the
        // first finds this set.
        bool open = false;
    };

    void Connect(Slot& slot) {
        if (stopping_) return;
        beast::error_code error;
        slot.socket.open(tcp::v4(), error);
        // Lets the slot bind to its address again while ports of connections closed earlier are
        // still lingering.
        slot.socket.set_option(asio::socket_base::reuse_address(true), error);
        slot.socket.bind(slot.from, error);
        // Bind also fails on a socket that could not be opened, so this check covers both.
        if (error) return Again(slot);
        slot.socket.async_connect(server_, [this, &slot](beast::error_code connected) {
            if (connected) return Again(slot);
            slot.open = true;
            ++open_;
            // Stops inside a header value, with no blank line, so the server keeps waiting for the
            // rest of the head; each later byte only lengthens that value. Static, because the
            // write uses it after this handler has returned.
            static const std::string head = "POST /Client/GetTime HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ";
            asio::async_write(slot.socket, asio::buffer(head), [this, &slot](beast::error_code written, std::size_t) {
                if (written) return Again(slot);
                Dribble(slot);
            });
            // Whatever comes back (the end, or a refusal) means the server is done with it.
            slot.socket.async_read_some(asio::buffer(&slot.byte, 1), [this, &slot](beast::error_code, std::size_t) { Again(slot); });
        });
    }

    void Dribble(Slot& slot) {
        slot.timer.expires_after(interval_);
        slot.timer.async_wait([this, &slot](beast::error_code waited) {
            // The timer is shared with Again, which cancels this wait; the open flag covers a wait
            // that had already expired when the connection was closed.
            if (waited || !slot.open) return;
            static const char a = 'a';
            asio::async_write(slot.socket, asio::buffer(&a, 1), [this, &slot](beast::error_code written, std::size_t) {
                // A failed write simply ends the dribble: the read started in Connect notices the
                // end and brings the slot back.
                if (!written) Dribble(slot);
            });
        });
    }

    // Cut off (or not connected): closed, and connected anew a moment later.
    void Again(Slot& slot) {
        if (stopping_) return;
        if (slot.open) {
            slot.open = false;
            --open_;
            ++reconnects_;
        }
        beast::error_code ignored;
        slot.timer.cancel();
        slot.socket.close(ignored);
        // The pause keeps a refused slot from reconnecting in a tight loop. Setting the expiry
        // also cancels a wait already pending, so two reports of one end lead to a single new
        // connection.
        slot.timer.expires_after(50ms);
        slot.timer.async_wait([this, &slot](beast::error_code waited) {
            if (!waited) Connect(slot);
        });
    }

    // Declared before the slots so that it outlives their sockets and timers.
    asio::io_context ioc_;
    tcp::endpoint server_;
    std::chrono::milliseconds interval_;
    std::vector<std::unique_ptr<Slot>> slots_;
    std::thread thread_;
    // A plain bool, since once the thread runs only handlers on it touch this; the two counters
    // are atomic because the benchmark reads them from its own thread.
    bool stopping_ = false;
    std::atomic<int> open_{0};
    std::atomic<int> reconnects_{0};
};

// Clients on kept-alive connections of their own, driven from one event loop: all connect first, then
// each logs in, locks its account and sends its updates, one call after another.
class KeptAliveClients {
public:
    struct Result {
        Figures figures;
        int connected = 0;
        int served = 0;  // clients whose every call was answered 200
    };

    // Runs the event loop twice: once until every connection attempt has ended, then, timed, for
    // the calls. Connecting is therefore not part of the seconds.
    static Result Run(int port, int count, int addresses, int updates) {
        asio::io_context ioc;
        const tcp::endpoint server(asio::ip::make_address_v4("127.0.0.1"), static_cast<unsigned short>(port));
        std::vector<std::unique_ptr<Client>> clients;
        for (int i = 0; i < count; ++i) clients.push_back(std::make_unique<Client>(ioc, Loopback(i % addresses), i, updates));
        for (auto& client : clients) client->Connect(server);
        ioc.run();
        Result result;
        for (auto& client : clients) result.connected += client->connected;
        // A context that ran out of work returns at once from run until it is restarted.
        ioc.restart();
        const auto started = Clock::now();
        for (auto& client : clients)
            if (client->connected) client->Next();
        std::vector<std::thread> threads;
        // Two threads need no locks here, because each client has a single operation pending at a
        // time and starts the next from its handler, so no two handlers of one client overlap.
        for (int i = 0; i < 2; ++i) threads.emplace_back([&] { ioc.run(); });
        for (auto& thread : threads) thread.join();
        result.figures.seconds = std::chrono::duration<double>(Clock::now() - started).count();
        std::vector<double> all;
        for (auto& client : clients) {
            all.insert(all.end(), client->latencies.begin(), client->latencies.end());
            result.figures.failed += client->failed;
            // The step count matters beside the failure count: it shows that the client reached
            // the end of its script.
            result.served += client->connected && client->failed == 0 && client->step == client->Steps();
        }
        result.figures.requests = all.size();
        result.figures.p99 = Percentile99(all);
        return result;
    }

private:
    struct Client {
        Client(asio::io_context& ioc, tcp::endpoint from, int index, int updates)
            : socket(ioc), from(from), device("kept-" + std::to_string(index)), updates(updates) {}

        void Connect(const tcp::endpoint& server) {
            beast::error_code error;
            socket.open(tcp::v4(), error);
            if (!error) socket.bind(from, error);
            // A client that cannot bind or connect stays unconnected and is not counted as failed;
            // it shows as the gap between the clients and connected counters.
            if (error) return;
            socket.async_connect(server, [this](beast::error_code connectedError) {
                connected = !connectedError;
                if (connected) socket.set_option(tcp::no_delay(true), connectedError);
            });
        }
        // The login and the lock come before the updates, so 20 updates make 22 calls.
        int Steps() const { return 2 + updates; }

        // The next call of the script, or the end.
        void Next() {
            if (step == Steps()) {
                beast::error_code ignored;
                // Starts no further operation, which ends this client's chain; the loop returns
                // once every chain has ended.
                socket.shutdown(tcp::socket::shutdown_both, ignored);
                return;
            }
            Json body;
            std::string api = "ExecuteCloudScript";
            if (step == 0) {
                api = "LoginWithAndroidDeviceID";
                body = {{"AndroidDeviceId", device}, {"CreateAccount", true}};
            } else if (step == 1) {
                body = {{"FunctionName", "LockIfFree"},
                        {"FunctionParameter",
                         {{"Token", ticket}, {"DeviceID", device}, {"Platform", "Android"}, {"Model", "Bench"},
                          {"Keys", {"PersonalData", "DataVersion"}}}}};
            } else {
                // Steps 2 and up are the updates, so Coins runs from 1 to the number of updates.
                body = {{"FunctionName", "UpdateUserData"},
                        {"FunctionParameter",
                         {{"Token", ticket},
                          {"Data", {{"Currencies", Json{{"Coins", step - 1}}.dump()}}},
                          {"Permission", "Public"}}}};
            }
            // A new message drops the headers and body of the previous call. The 11 means
            // HTTP/1.1, where a connection stays open unless one side says otherwise.
            request = {http::verb::post, "/Client/" + api, 11};
            request.set(http::field::host, "127.0.0.1");
            request.set(http::field::content_type, "application/json");
            if (!ticket.empty()) request.set("X-Authorization", ticket);
            request.body() = body.dump();
            // Sets the content length from the body, so it must follow the line that fills it.
            request.prepare_payload();
            // Taken after the body is built, so the latency leaves out the JSON work.
            sent = Clock::now();
            http::async_write(socket, request, [this](beast::error_code error, std::size_t) {
                if (error) return Fail();
                // The answer must be read into an empty message, with nothing left from the call
                // before.
                response = {};
                http::async_read(socket, buffer, response, [this](beast::error_code readError, std::size_t) {
                    if (readError || response.result_int() != 200) return Fail();
                    latencies.push_back(std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
                    // Only the login's answer carries the ticket that the later calls send.
                    if (step == 0) ticket = Json::parse(response.body())["data"].value("SessionTicket", "");
                    ++step;
                    Next();
                });
            });
        }
        // Starts nothing new, so the first failure ends the client and its count is at most 1. The
        // failed call leaves no latency behind.
        void Fail() {
            ++failed;
            beast::error_code ignored;
            socket.close(ignored);
        }

        tcp::socket socket;
        tcp::endpoint from;
        std::string device;
        int updates;
        bool connected = false;
        int step = 0;
        int failed = 0;
        std::string ticket;
        // Kept between calls, since a read may take in bytes beyond the end of one answer. Like
        // the request and response, it must outlive the operations using it.
        beast::flat_buffer buffer;
        http::request<http::string_body> request;
        http::response<http::string_body> response;
        Clock::time_point sent;
        std::vector<double> latencies;
    };
};

// Takes the throughput from the run's own seconds, not from the benchmark's timer, which also
// covers starting the server.
void Report(benchmark::State& state, const Figures& figures) {
    state.counters["requests"] = static_cast<double>(figures.requests);
    state.counters["requests_per_second"] = figures.seconds > 0 ? static_cast<double>(figures.requests) / figures.seconds : 0;
    state.counters["p99_ms"] = figures.p99;
    state.counters["failed"] = figures.failed;
}

void BM_FiftyClientsSendUpdatesToOneServer(benchmark::State& state) {
    const int clients = 50;
    const int updates = FullOrSmoke(100, 5);
    for (auto _ : state) {
        BenchServer bench;
        if (bench.server->Start() < 0) {
            state.SkipWithError("the server cannot listen");
            return;
        }
        const Figures figures = RunClients(bench.server->Url(), clients, updates);
        // Nothing lost: every account holds its last update.
        state.counters["lost_accounts"] = bench.LostAccounts(clients, updates);
        // Stopped before the reference run, so the two servers do not compete for the processor.
        bench.server->Stop();

        state.PauseTiming();
        const Figures bare = RunAgainstBareServer(clients, updates);
        state.ResumeTiming();
        Report(state, figures);
        const double throughput = figures.seconds > 0 ? static_cast<double>(figures.requests) / figures.seconds : 0;
        const double bareThroughput = bare.seconds > 0 ? static_cast<double>(bare.requests) / bare.seconds : 0;
        state.counters["bare_requests_per_second"] = bareThroughput;
        state.counters["bare_p99_ms"] = bare.p99;
        // A value of 1 means as fast as the bare server; 0 means there was no reference figure.
        state.counters["throughput_to_bare"] = bareThroughput > 0 ? throughput / bareThroughput : 0;
    }
}
// Real time, because the work is done on other threads and the processor time of this one would
// say little.
BENCHMARK(BM_FiftyClientsSendUpdatesToOneServer)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FiftyClientsBesideAThousandSlowConnections(benchmark::State& state) {
    const int slowCount = FullOrSmoke(1000, 100);
    const int addresses = FullOrSmoke(40, 10);
    const int clients = FullOrSmoke(50, 5);
    const int updates = FullOrSmoke(100, 5);
    // Both ends of each connection are in this process: 1,000 slow ones and 50 clients need 2,100
    // descriptors, and 512 are added for everything else, 2,612 in all.
    if (!RaiseDescriptorLimit(static_cast<rlim_t>(2 * (slowCount + clients) + 512))) {
        state.SkipWithError("the system allows too few descriptors");
        return;
    }
    for (auto _ : state) {
        BenchServer bench;
        if (bench.server->Start() < 0) {
            state.SkipWithError("the server cannot listen");
            return;
        }
        // Declared after the server, so it is destroyed first and its connections are closed while
        // the server still exists.
        SlowConnections slow(bench.server->Port(), slowCount, addresses, 1s);
        // Every slow one is in before the clients start.
        for (auto until = Clock::now() + 30s;
             bench.server->OpenConnections() < static_cast<std::size_t>(slowCount) && Clock::now() < until;)
            std::this_thread::sleep_for(10ms);
        const Figures figures = RunClients(bench.server->Url(), clients, updates);
        // The wait above gives up after 30 seconds and the run goes on regardless, so this counter
        // tells how many slow connections were really open, read as soon as the clients are done.
        state.counters["slow_open"] = slow.Open();
        state.counters["slow_cut_off"] = slow.Reconnects();
        state.counters["lost_accounts"] = bench.LostAccounts(clients, updates);
        Report(state, figures);
    }
}
BENCHMARK(BM_FiftyClientsBesideAThousandSlowConnections)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_AThousandKeptAliveClientsAtOnce(benchmark::State& state) {
    const int clients = FullOrSmoke(1000, 50);
    const int addresses = FullOrSmoke(20, 2);
    const int updates = FullOrSmoke(20, 2);
    if (!RaiseDescriptorLimit(static_cast<rlim_t>(2 * clients + 512))) {
        state.SkipWithError("the system allows too few descriptors");
        return;
    }
    for (auto _ : state) {
        BenchServer bench;
        if (bench.server->Start() < 0) {
            state.SkipWithError("the server cannot listen");
            return;
        }
        // With 1,000 clients on 20 addresses, 50 connections share each address.
        const auto result = KeptAliveClients::Run(bench.server->Port(), clients, addresses, updates);
        state.counters["clients"] = clients;
        state.counters["connected"] = result.connected;
        // When all goes well this equals both counters above, and requests is 22 times as many
        // with 20 updates.
        state.counters["served"] = result.served;
        Report(state, result.figures);
    }
}
BENCHMARK(BM_AThousandKeptAliveClientsAtOnce)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
