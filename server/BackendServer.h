#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "server/BackendService.h"

namespace httplib {
class Server;
}

namespace backendserver {

// A fault the server plays on one call instead of its normal answer, for tests of the game against a
// misbehaving backend. The program never sets one.
struct ServerFault {
    // The call it is for ("ExecuteCloudScript"), and for a cloud-script call the function's name.
    std::string api;
    std::optional<std::string> function = {};
    // The call still reaches the service (its effect is kept) before the fault is played.
    bool handled = true;
    // The answer waits until ReleaseHeld (or Stop): a client with a shorter time-out gives up first.
    bool hold = false;
    // The answer sent instead of the service's.
    std::optional<int> status = {};
    std::string body = {};
};

// The HTTP layer's limits, which keep the server answering while clients hold connections open or
// dribble their requests. The tests shorten them; the defaults suit the program.
struct ServerOptions {
    // Worker threads: each open connection holds one while it is served.
    std::size_t workers = 128;
    // Connections one address may hold open at once, half the workers, so that no one address holds
    // them all; more are answered 503 and closed.
    std::size_t connectionsPerAddress = 64;
    // A request's head (request line and headers) must arrive within headerTimeout of its first byte,
    // and its body within bodyTimeout of the head, however slowly a client sends them.
    std::chrono::milliseconds headerTimeout{10000};
    std::chrono::milliseconds bodyTimeout{30000};
    // Each read and each write waits at most this long.
    std::chrono::milliseconds readTimeout{10000};
    std::chrono::milliseconds writeTimeout{10000};
    // A connection waits this long for its next request (or its first) before it is closed.
    std::chrono::milliseconds keepAliveTimeout{2000};
};

// The backend service over HTTP: POST /Client/<call> with a JSON body, the session ticket in the
// "X-Authorization" header, answers in the backend's envelope ({"code", "status", "data"} or the
// error members). Listens on 127.0.0.1 unless told otherwise; a port of 0 takes a free one.
class BackendServer {
public:
    explicit BackendServer(ServiceOptions options = {}, ServerOptions limits = {});
    ~BackendServer();
    BackendServer(const BackendServer&) = delete;
    BackendServer& operator=(const BackendServer&) = delete;

    // Binds and starts answering on a thread of its own; the bound port, or -1 when it cannot bind.
    int Start(int port = 0, const std::string& host = "127.0.0.1");
    // Blocks until Stop (the program's own loop).
    int Listen(int port, const std::string& host);
    void Stop();
    bool IsRunning() const;

    int Port() const { return port_; }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_); }
    BackendService& Service() { return *service_; }
    // Each call's name and outcome on stderr (never its body, which may hold tokens).
    void SetVerbose(bool verbose) { verbose_ = verbose; }

    // The next matching call plays the fault (faults are used in the order they were added).
    void AddFault(ServerFault fault);
    // Lets every held answer go.
    void ReleaseHeld();
    // Answers being held now.
    std::size_t HeldCount() const;

private:
    void Route(const ServerOptions& limits);
    std::optional<ServerFault> TakeFault(const std::string& api, const std::string& body);
    void Hold();

    std::unique_ptr<BackendService> service_;
    std::unique_ptr<httplib::Server> http_;
    std::thread thread_;
    int port_ = -1;
    bool verbose_ = false;

    mutable std::mutex faultMutex_;
    std::condition_variable released_;
    std::deque<ServerFault> faults_;
    std::size_t held_ = 0;
    std::uint64_t releases_ = 0;
    bool stopping_ = false;
};

}  // namespace backendserver
