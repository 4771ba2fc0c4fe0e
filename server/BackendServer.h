#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "server/BackendService.h"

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

// The HTTP layer's limits. Connections live on an event loop: one that is idle, or that sends its
// request slowly, holds no thread, only its socket and a few kilobytes, and is closed when a deadline
// passes. The tests shorten them; the defaults suit the program.
struct ServerOptions {
    // Threads that run the reading calls (and parse large bodies); no thread waits for the service's
    // writing thread.
    std::size_t workers = 8;
    // Threads of the event loop that reads and writes every connection and hands changing calls to
    // the writing thread.
    std::size_t eventThreads = 4;
    // Connections one address may hold open at once. At the limit a new connection takes the place of
    // the address's longest idle one (which is closed between two requests, as a kept-alive
    // connection may be); when none is idle it is answered 503 and closed.
    std::size_t connectionsPerAddress = 64;
    // A request's head (request line and headers) must arrive within headerTimeout of its first byte,
    // and its body within bodyTimeout of the head, however slowly a client sends them.
    std::chrono::milliseconds headerTimeout{10000};
    std::chrono::milliseconds bodyTimeout{30000};
    // An answer must be taken by the client within this long.
    std::chrono::milliseconds writeTimeout{10000};
    // A connection waits this long for its next request (or its first) before it is closed.
    std::chrono::milliseconds keepAliveTimeout{60000};
    // Requests one kept-alive connection may carry before it is closed: a client that talks all the
    // time reconnects seldom.
    std::size_t requestsPerConnection = 10000;
    // Connections the system queues before they are accepted: hundreds of clients starting at once are
    // queued, not refused or retried.
    int listenBacklog = 1024;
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

    // Binds and starts answering on threads of its own; the bound port, or -1 when it cannot bind.
    int Start(int port = 0, const std::string& host = "127.0.0.1");
    // Starts and blocks until Stop; 1 when it cannot bind.
    int Listen(int port, const std::string& host);
    // Closes every connection, waits for the calls under way and ends the threads.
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

    // Connections open now, and of those the ones waiting for their next request (inspection).
    std::size_t OpenConnections() const;
    std::size_t IdleConnections() const;

    // The event loop, its connections and the workers (server/BackendServer.cpp).
    class Network;

private:
    friend class Network;
    // One call from a connection: the fault it plays or the service's answer, handed to `answer`
    // exactly once, on some thread; a reading call runs where `runRead` puts it.
    void Serve(const std::string& api, const std::string& ticket, const std::string& body,
               std::function<void(CallResult)> answer, const std::function<void(BackendService::Task)>& runRead);
    std::optional<ServerFault> TakeFault(const std::string& api, const std::string& body);

    std::unique_ptr<BackendService> service_;
    std::unique_ptr<Network> network_;
    int port_ = -1;
    bool verbose_ = false;

    mutable std::mutex faultMutex_;
    std::deque<ServerFault> faults_;
    // Held answers, each let go by calling it.
    std::vector<std::function<void()>> held_;
    bool stopping_ = false;
    std::condition_variable stopped_;
};

}  // namespace backendserver
