#include <arpa/inet.h>
#include <dirent.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "server/BackendServer.h"

namespace {

using Json = nlohmann::json;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using backendserver::BackendServer;
using backendserver::ServerOptions;

// A plain TCP connection to the server, for clients that misbehave; from a loopback address of its
// own when given one (127.0.0.0/8 is all loopback), as clients of many addresses would come.
class RawConnection {
public:
    explicit RawConnection(int port, const char* from = nullptr) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
        if (fd_ < 0) return;
        if (from) {
            sockaddr_in source{};
            source.sin_family = AF_INET;
            ::inet_pton(AF_INET, from, &source.sin_addr);
            if (::bind(fd_, reinterpret_cast<sockaddr*>(&source), sizeof source) != 0) return;
        }
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~RawConnection() {
        if (fd_ >= 0) ::close(fd_);
    }
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    bool Connected() const { return connected_; }
    bool Send(std::string_view text) {
        return ::send(fd_, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size());
    }
    // The status of the next answer; 0 when the server closed the connection first, -1 when nothing
    // came within the bound.
    int ReadStatus(Clock::duration bound = 10s) {
        std::string got = std::move(pending_);
        pending_.clear();
        const Clock::time_point until = Clock::now() + bound;
        std::size_t head = std::string::npos;
        std::size_t length = 0;
        for (;;) {
            if (head == std::string::npos && (head = got.find("\r\n\r\n")) != std::string::npos) {
                auto at = got.find("Content-Length: ");
                if (at != std::string::npos && at < head) length = std::stoul(got.substr(at + 16));
            }
            if (head != std::string::npos && got.size() >= head + 4 + length) {
                head_ = got.substr(0, head);
                body_ = got.substr(head + 4, length);
                // What came after this answer belongs to the next one.
                pending_ = got.substr(head + 4 + length);
                return std::stoi(got.substr(9, 3));
            }
            int read = Read(got, until);
            if (read <= 0) return read;
        }
    }
    const std::string& Body() const { return body_; }
    const std::string& Head() const { return head_; }

    // Whether the server has ended the connection by now, without waiting.
    bool EndedAlready() {
        char byte;
        ssize_t n = ::recv(fd_, &byte, 1, MSG_DONTWAIT | MSG_PEEK);
        return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
    }
    // Whether the server ends the connection (after an answer or without one) within the bound.
    bool EndedByServer(Clock::duration bound = 10s) {
        std::string ignored;
        const Clock::time_point until = Clock::now() + bound;
        for (;;) {
            int read = Read(ignored, until);
            if (read <= 0) return read == 0;
        }
    }

private:
    // 1 when bytes came, 0 when the connection ended, -1 when the time is up.
    int Read(std::string& into, Clock::time_point until) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
        if (left <= 0) return -1;
        pollfd fd{fd_, POLLIN, 0};
        if (::poll(&fd, 1, static_cast<int>(left)) <= 0) return -1;
        char buffer[4096];
        ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
        if (n <= 0) return 0;  // closed or reset
        into.append(buffer, static_cast<std::size_t>(n));
        return 1;
    }

    int fd_;
    bool connected_ = false;
    std::string head_, body_, pending_;
};

std::string Request(const std::string& api, const std::string& body, const std::string& ticket = "") {
    std::string head = "POST /Client/" + api + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n";
    if (!ticket.empty()) head += "X-Authorization: " + ticket + "\r\n";
    return head + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

const std::string kLogin = Request("LoginWithCustomID", R"({"CustomId":"player","CreateAccount":true})");
// Answered 401 (no ticket) without touching the database.
const std::string kGetTime = Request("GetTime", "{}");

// One call on a connection of its own: the answer's status and body.
std::pair<int, Json> Call(int port, const std::string& request) {
    RawConnection connection(port);
    if (!connection.Send(request)) return {-1, Json()};
    int status = connection.ReadStatus();
    return {status, Json::parse(connection.Body(), nullptr, false)};
}

// A loopback address of its own for the i-th of many clients: 127.0.1.1, 127.0.1.2, ...
std::string LoopbackAddress(int i) {
    return "127.0." + std::to_string(1 + i / 250) + "." + std::to_string(1 + i % 250);
}

// Room for `count` descriptors (each connection here is two: the client's and the server's); false
// when the system allows fewer.
bool RaiseDescriptorLimit(rlim_t count) {
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) != 0) return false;
    if (files.rlim_cur >= count) return true;
    if (files.rlim_max < count) return false;
    files.rlim_cur = count;
    return ::setrlimit(RLIMIT_NOFILE, &files) == 0;
}

// Whether the condition holds within the bound (for what the server does after its answer is out).
bool Eventually(const std::function<bool()>& condition, Clock::duration bound = 20s) {
    for (Clock::time_point until = Clock::now() + bound; Clock::now() < until; std::this_thread::sleep_for(5ms))
        if (condition()) return true;
    return condition();
}

TEST(BackendServer, ARefusedBodyIsAnsweredInTheEnvelopeAndTheServerKeepsAnswering) {
    BackendServer server;
    const int port = server.Start();
    ASSERT_GT(port, 0);
    auto [status, login] = Call(port, kLogin);
    ASSERT_EQ(status, 200);
    const std::string ticket = login["data"]["SessionTicket"];
    auto nested = [](std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    const std::string requests[] = {
        // About 400 KB nested 200,000 deep: without a ticket, and with one.
        Request("LoginWithCustomID", R"({"CustomId":"c","CreateAccount":true,"InfoRequestParameters":{"GetPlayerProfile":true,)"
                                     R"("ProfileConstraints":)" + nested(200000) + "}}"),
        Request("ExecuteCloudScript", R"({"FunctionName":"GetUserData","FunctionParameter":)" + nested(200000) + "}", ticket),
        Request("GetFriendsList", R"({"ProfileConstraints":)" + nested(200000) + "}", ticket),
        Request("ExecuteCloudScript",
                R"({"FunctionName":"LockIfFree","FunctionParameter":{"Token":")" + ticket + R"(","DeviceID":"d","Extra":)" +
                    nested(200000) + "}}",
                ticket),
        // Larger than the server reads.
        Request("GetUserData", R"({"Padding":")" + std::string(backendserver::MaxRequestBytes, 'x') + "\"}", ticket),
    };
    for (const std::string& request : requests) {
        SCOPED_TRACE(request.substr(0, 40));
        auto [refused, answer] = Call(port, request);
        EXPECT_EQ(refused, 400);
        EXPECT_EQ(answer["code"], 400);
        EXPECT_EQ(answer["error"], "InvalidParams");
        EXPECT_EQ(answer["errorCode"], 1000);
        EXPECT_TRUE(answer["errorMessage"].is_string());
    }
    EXPECT_TRUE(server.IsRunning());
    EXPECT_EQ(Call(port, Request("GetTime", "{}", ticket)).first, 200);
}

// What HTTP clients send besides the plain request: each answered as HTTP says, the server going on.
TEST(BackendServer, RequestsOfEveryShapeAreAnsweredOrRefusedInTheEnvelope) {
    BackendServer server;
    const int port = server.Start();
    ASSERT_GT(port, 0);
    struct Case {
        const char* name;
        std::string request;
        std::vector<int> statuses;  // the answers, in order
        bool closed;                // the server ends the connection after them
    };
    const std::string getTime = "GetTime HTTP/1.1\r\nHost: h\r\nContent-Length: 2\r\n\r\n{}";
    const Case cases[] = {
        {"plain", kGetTime, {401}, false},
        {"with a query", "POST /Client/" + getTime.substr(0, 7) + "?a=1" + getTime.substr(7), {401}, false},
        {"two at once", kGetTime + kGetTime, {401, 401}, false},
        {"continue first", "POST /Client/GetTime HTTP/1.1\r\nHost: h\r\nExpect: 100-continue\r\nContent-Length: 2\r\n\r\n",
         {100}, false},
        {"chunked", "POST /Client/GetTime HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: chunked\r\n\r\n2\r\n{}\r\n0\r\n\r\n",
         {401}, false},
        {"HTTP/1.0", "POST /Client/GetTime HTTP/1.0\r\nContent-Length: 2\r\n\r\n{}", {401}, true},
        {"asks to close", "POST /Client/GetTime HTTP/1.1\r\nConnection: close\r\nContent-Length: 2\r\n\r\n{}", {401}, true},
        {"another path", "POST /Server/GetTime HTTP/1.1\r\nHost: h\r\nContent-Length: 2\r\n\r\n{}", {404}, false},
        {"another method", "GET /Client/GetTime HTTP/1.1\r\nHost: h\r\n\r\n", {404}, false},
        {"unknown call", Request("NoSuchCall", "{}"), {404}, false},
        {"not HTTP", "HELLO\r\n\r\n", {400}, true},
        {"bad length", "POST /Client/GetTime HTTP/1.1\r\nContent-Length: two\r\n\r\n{}", {400}, true},
        {"head too large", "POST /Client/GetTime HTTP/1.1\r\nX-Pad: " + std::string(20000, 'p') + "\r\n\r\n", {400}, true},
        {"chunks too large", "POST /Client/GetTime HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n200000\r\n" +
                                 std::string(0x200000, ' ') + "\r\n0\r\n\r\n",
         {400}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RawConnection connection(port);
        ASSERT_TRUE(connection.Send(c.request));
        for (int expected : c.statuses) {
            ASSERT_EQ(connection.ReadStatus(), expected);
            if (expected != 100) {
                Json answer = Json::parse(connection.Body(), nullptr, false);
                EXPECT_EQ(answer["code"], expected);
                if (expected == 404) {
                    EXPECT_EQ(answer["error"], "APINotFound");
                }
            }
        }
        if (c.statuses == std::vector<int>{100}) {
            ASSERT_TRUE(connection.Send("{}"));
            EXPECT_EQ(connection.ReadStatus(), 401);
        }
        if (c.closed) {
            EXPECT_TRUE(connection.EndedByServer());
        } else {
            ASSERT_TRUE(connection.Send(kGetTime));
            EXPECT_EQ(connection.ReadStatus(), 401);
        }
    }
    EXPECT_EQ(Call(port, kLogin).first, 200);
}

TEST(BackendServer, ClientsThatDribbleTheirRequestsAreCutOffByTheirDeadlines) {
    ServerOptions limits;
    limits.workers = 2;
    limits.headerTimeout = 300ms;
    limits.bodyTimeout = 300ms;
    limits.keepAliveTimeout = 300ms;
    BackendServer server({}, limits);
    const int port = server.Start();
    ASSERT_GT(port, 0);

    // Ones that send their head a byte at a time, ones that send their body so, and ones that send
    // nothing, from several addresses.
    enum class Slow { Head, Body, Silent };
    struct Client {
        Slow kind;
        std::unique_ptr<RawConnection> connection;
    };
    std::vector<Client> clients;
    for (int i = 0; i < 20; ++i)
        for (Slow kind : {Slow::Head, Slow::Body, Slow::Silent}) {
            auto connection = std::make_unique<RawConnection>(port, LoopbackAddress(i).c_str());
            ASSERT_TRUE(connection->Connected());
            if (kind == Slow::Head) connection->Send("POST /Client/GetTime HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ");
            if (kind == Slow::Body)
                connection->Send("POST /Client/GetTime HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 100000\r\n\r\n[");
            clients.push_back({kind, std::move(connection)});
        }
    std::atomic<bool> dribbling{true};
    std::thread dribbler([&] {
        while (dribbling) {
            for (Client& client : clients)
                if (client.kind != Slow::Silent) client.connection->Send(client.kind == Slow::Head ? "a" : " ");
            std::this_thread::sleep_for(50ms);
        }
    });
    // However steadily they send, each is ended by its deadline; a normal call is answered meanwhile.
    EXPECT_EQ(Call(port, kLogin).first, 200);
    for (Client& client : clients) EXPECT_TRUE(client.connection->EndedByServer());
    dribbling = false;
    dribbler.join();
    EXPECT_EQ(Call(port, kLogin).first, 200);
    EXPECT_TRUE(Eventually([&] { return server.OpenConnections() == 0; }));
}

// A thousand connections from forty addresses that send their requests slowly, and stay within their
// deadlines, hold no thread: fifty clients with calls of their own are answered meanwhile, and every
// slow connection is still open after that.
TEST(BackendServer, AThousandSlowConnectionsKeepNoClientWaiting) {
    constexpr int kSlow = 1000;
    constexpr int kAddresses = 40;
    constexpr int kClients = 50;
    if (!RaiseDescriptorLimit(2 * (kSlow + kClients) + 256)) GTEST_SKIP() << "the system allows too few descriptors";
    ServerOptions limits;
    limits.workers = 2;
    limits.eventThreads = 1;
    // Far longer than the test takes: none of the slow ones reaches a deadline while it runs.
    limits.headerTimeout = 120s;
    limits.bodyTimeout = 120s;
    limits.keepAliveTimeout = 120s;
    BackendServer server({}, limits);
    const int port = server.Start();
    ASSERT_GT(port, 0);

    std::vector<std::unique_ptr<RawConnection>> slow;
    for (int i = 0; i < kSlow; ++i) {
        slow.push_back(std::make_unique<RawConnection>(port, LoopbackAddress(i % kAddresses).c_str()));
        ASSERT_TRUE(slow.back()->Connected()) << i;
        // A third send part of a head, a third part of a body, a third nothing yet.
        if (i % 3 == 0) slow.back()->Send("POST /Client/GetTime HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: a");
        if (i % 3 == 1) slow.back()->Send("POST /Client/GetTime HTTP/1.1\r\nContent-Length: 1000\r\n\r\n[");
    }
    ASSERT_TRUE(Eventually([&] { return server.OpenConnections() == kSlow; }));

    std::vector<std::unique_ptr<RawConnection>> clients;
    for (int i = 0; i < kClients; ++i) {
        clients.push_back(std::make_unique<RawConnection>(port));
        ASSERT_TRUE(clients.back()->Send(kLogin));
    }
    for (auto& client : clients) {
        EXPECT_EQ(client->ReadStatus(), 200);
        ASSERT_TRUE(client->Send(kGetTime));
    }
    for (auto& client : clients) EXPECT_EQ(client->ReadStatus(), 401);
    // The slow ones are all still there, each as far as it got.
    int ended = 0;
    for (auto& connection : slow) ended += connection->EndedAlready();
    EXPECT_EQ(ended, 0);
    for (int i = 0; i < kSlow; i += 3) slow[static_cast<std::size_t>(i)]->Send("\r\nContent-Length: 2\r\n\r\n{}");
    for (int i = 0; i < kSlow; i += 3) EXPECT_EQ(slow[static_cast<std::size_t>(i)]->ReadStatus(), 401);
}

// Kept-alive connections wait for their next request on the event loop: many more of them than there
// are workers are each served again when they call.
TEST(BackendServer, KeptAliveConnectionsWaitOnTheLoopNotOnAWorker) {
    constexpr int kClients = 300;
    if (!RaiseDescriptorLimit(2 * kClients + 256)) GTEST_SKIP() << "the system allows too few descriptors";
    ServerOptions limits;
    limits.workers = 2;
    BackendServer server({}, limits);
    const int port = server.Start();
    ASSERT_GT(port, 0);
    std::vector<std::unique_ptr<RawConnection>> clients;
    for (int i = 0; i < kClients; ++i) {
        clients.push_back(std::make_unique<RawConnection>(port, LoopbackAddress(i % 10).c_str()));
        ASSERT_TRUE(clients.back()->Send(kGetTime));
        ASSERT_EQ(clients.back()->ReadStatus(), 401) << i;
    }
    ASSERT_TRUE(Eventually([&] { return server.IdleConnections() == kClients; }))
        << server.IdleConnections() << " idle of " << server.OpenConnections() << [&] {
               std::string ended;
               for (int i = 0; i < kClients; ++i)
                   if (clients[static_cast<std::size_t>(i)]->EndedAlready()) ended += " " + std::to_string(i);
               return ended;
           }();
    EXPECT_EQ(server.OpenConnections(), static_cast<std::size_t>(kClients));
    for (auto& client : clients) ASSERT_TRUE(client->Send(kGetTime));
    for (auto& client : clients) EXPECT_EQ(client->ReadStatus(), 401);
}

TEST(BackendServer, AnAddressHoldsNoMoreConnectionsThanItsLimit) {
    ServerOptions limits;
    limits.connectionsPerAddress = 3;
    BackendServer server({}, limits);
    const int port = server.Start();
    ASSERT_GT(port, 0);

    // Three connections busy with their requests: a fourth is refused, answered 503 in the envelope
    // (or closed before the answer could be read).
    std::vector<std::unique_ptr<RawConnection>> held;
    for (int i = 0; i < 3; ++i) {
        held.push_back(std::make_unique<RawConnection>(port));
        ASSERT_TRUE(held.back()->Send("POST /Client/GetTime HTTP/1.1\r\n"));
    }
    ASSERT_TRUE(Eventually([&] { return server.OpenConnections() == 3 && server.IdleConnections() == 0; }));
    {
        RawConnection extra(port);
        extra.Send(kGetTime);
        int status = extra.ReadStatus();
        EXPECT_TRUE(status == 503 || status == 0) << status;
        if (status == 503) {
            EXPECT_EQ(Json::parse(extra.Body())["errorCode"], 1123);
        }
        EXPECT_TRUE(extra.EndedByServer());
    }
    // Another address is not held up by this one.
    {
        RawConnection other(port, "127.0.0.2");
        ASSERT_TRUE(other.Send(kGetTime));
        EXPECT_EQ(other.ReadStatus(), 401);
    }
    // Once one of the three is done with its call and waits for the next, a new connection takes its
    // place, and the idle one is closed.
    ASSERT_TRUE(held[0]->Send("Content-Length: 2\r\n\r\n{}"));
    ASSERT_EQ(held[0]->ReadStatus(), 401);
    ASSERT_TRUE(Eventually([&] { return server.IdleConnections() == 1 && server.OpenConnections() == 3; }));
    RawConnection next(port);
    ASSERT_TRUE(next.Send(kGetTime));
    EXPECT_EQ(next.ReadStatus(), 401);
    EXPECT_TRUE(held[0]->EndedByServer());
    EXPECT_TRUE(Eventually([&] { return server.OpenConnections() <= 3; }));
    // The busy ones were left alone.
    for (std::size_t i = 1; i < held.size(); ++i) {
        EXPECT_FALSE(held[i]->EndedAlready());
        ASSERT_TRUE(held[i]->Send("Content-Length: 2\r\n\r\n{}"));
        EXPECT_EQ(held[i]->ReadStatus(), 401);
    }
}

// Many players behind one address (a carrier's) who keep their connections alive: each is served,
// an idle connection making room for a new one as HTTP lets a server close a kept-alive connection
// between two requests (the client opens another, as the game's does).
TEST(BackendServer, ManyKeptAliveClientsBehindOneAddressAreAllServed) {
    constexpr int kClients = 200;
    if (!RaiseDescriptorLimit(2 * kClients + 256)) GTEST_SKIP() << "the system allows too few descriptors";
    BackendServer server;  // the default limit per address
    const int port = server.Start();
    ASSERT_GT(port, 0);
    std::vector<std::unique_ptr<RawConnection>> clients(kClients);
    int reconnected = 0;
    // A call on the client's kept-alive connection, on a new one when the server has closed it.
    auto call = [&](std::unique_ptr<RawConnection>& client) {
        if (client && client->Send(kGetTime)) {
            int status = client->ReadStatus();
            if (status != 0) return status;
            ++reconnected;
        }
        client = std::make_unique<RawConnection>(port);
        if (!client->Send(kGetTime)) return -1;
        return client->ReadStatus();
    };
    for (int round = 0; round < 3; ++round)
        for (int i = 0; i < kClients; ++i) ASSERT_EQ(call(clients[static_cast<std::size_t>(i)]), 401) << round << " " << i;
    EXPECT_TRUE(Eventually([&] { return server.OpenConnections() <= ServerOptions().connectionsPerAddress; }));
    EXPECT_GT(reconnected, 0);
}

TEST(BackendServer, TheDefaultLimitServesFiftyClientsOfOneAddressAtOnce) {
    BackendServer server;  // the default limit per address and workers
    const int port = server.Start();
    ASSERT_GT(port, 0);
    // As the benchmark's clients do: fifty kept-alive connections from loopback, all open at once.
    std::vector<std::unique_ptr<RawConnection>> clients;
    for (int i = 0; i < 50; ++i) {
        clients.push_back(std::make_unique<RawConnection>(port));
        ASSERT_TRUE(clients.back()->Send(kGetTime));
        ASSERT_EQ(clients.back()->ReadStatus(), 401);
    }
    for (auto& client : clients) {
        ASSERT_TRUE(client->Send(kGetTime));
        EXPECT_EQ(client->ReadStatus(), 401);
    }
}

// A client that talks all the time keeps its connection: it is not closed after a handful of calls,
// which made every client reconnect under load.
TEST(BackendServer, AKeptAliveConnectionCarriesManyCalls) {
    BackendServer server;
    const int port = server.Start();
    ASSERT_GT(port, 0);
    RawConnection connection(port);
    ASSERT_TRUE(connection.Connected());
    for (int i = 0; i < 50; ++i) {
        ASSERT_TRUE(connection.Send(kGetTime)) << "call " << i;
        ASSERT_EQ(connection.ReadStatus(), 401) << "call " << i;
    }
}

// Out of descriptors, the server closes an idle connection to take the waiting one, instead of
// refusing it or trying again at once.
TEST(BackendServer, OutOfDescriptorsAnIdleConnectionMakesRoomForTheNext) {
    BackendServer server;
    const int port = server.Start();
    ASSERT_GT(port, 0);
    constexpr int kIdle = 10;
    std::vector<std::unique_ptr<RawConnection>> idle;
    for (int i = 0; i < kIdle; ++i) {
        idle.push_back(std::make_unique<RawConnection>(port));
        ASSERT_TRUE(idle.back()->Send(kGetTime));
        ASSERT_EQ(idle.back()->ReadStatus(), 401);
    }
    ASSERT_TRUE(Eventually([&] { return server.IdleConnections() == kIdle; }));
    // A limit that leaves one descriptor free: the next client's socket takes it, and the server has
    // none left to accept it with.
    std::vector<int> used;
    DIR* listing = ::opendir("/proc/self/fd");
    ASSERT_NE(listing, nullptr);
    while (const dirent* entry = ::readdir(listing))
        if (entry->d_name[0] != '.' && std::atoi(entry->d_name) != ::dirfd(listing)) used.push_back(std::atoi(entry->d_name));
    ::closedir(listing);
    std::sort(used.begin(), used.end());
    rlim_t limit = 0;
    for (int free = 0; free < 2; ++limit)
        if (!std::binary_search(used.begin(), used.end(), static_cast<int>(limit))) ++free;
    --limit;
    rlimit original{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &original), 0);
    rlimit tight = original;
    tight.rlim_cur = limit;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
    RawConnection next(port);
    const bool connected = next.Connected();
    const bool sent = next.Send(kGetTime);
    const int status = next.ReadStatus();
    ::setrlimit(RLIMIT_NOFILE, &original);
    ASSERT_TRUE(connected);
    ASSERT_TRUE(sent);
    EXPECT_EQ(status, 401);
    // The longest idle one made room.
    EXPECT_TRUE(idle.front()->EndedByServer());
    for (std::size_t i = 1; i < idle.size(); ++i) EXPECT_FALSE(idle[i]->EndedAlready());
}

// A held answer keeps no worker: other calls are answered while it waits, and it goes out when
// released; a stop lets held answers go and closes every connection.
TEST(BackendServer, AHeldAnswerWaitsWithoutHoldingOthersUp) {
    ServerOptions limits;
    limits.workers = 1;
    BackendServer server({}, limits);
    const int port = server.Start();
    ASSERT_GT(port, 0);
    std::vector<std::unique_ptr<RawConnection>> held;
    for (int i = 0; i < 3; ++i) {
        server.AddFault({.api = "GetTime", .hold = true});
        held.push_back(std::make_unique<RawConnection>(port));
        ASSERT_TRUE(held.back()->Send(kGetTime));
    }
    ASSERT_TRUE(Eventually([&] { return server.HeldCount() == 3; }));
    EXPECT_EQ(Call(port, kLogin).first, 200);
    server.ReleaseHeld();
    for (auto& connection : held) EXPECT_EQ(connection->ReadStatus(), 401);

    server.AddFault({.api = "GetTime", .hold = true});
    RawConnection waiting(port);
    ASSERT_TRUE(waiting.Send(kGetTime));
    ASSERT_TRUE(Eventually([&] { return server.HeldCount() == 1; }));
    RawConnection idle(port);
    ASSERT_TRUE(idle.Send(kGetTime));
    ASSERT_EQ(idle.ReadStatus(), 401);
    server.Stop();
    EXPECT_FALSE(server.IsRunning());
    EXPECT_TRUE(waiting.EndedByServer());
    EXPECT_TRUE(idle.EndedByServer());
}

}  // namespace

namespace {

TEST(BackendServer, ASecondServerCannotTakeAPortInUse) {
    BackendServer first;
    const int port = first.Start();
    ASSERT_GT(port, 0);
    BackendServer second;
    EXPECT_EQ(second.Start(port), -1) << "two servers would share the port's clients";
    // The first one keeps its port and answers.
    auto [status, login] = Call(port, kLogin);
    EXPECT_EQ(status, 200);
    first.Stop();
    // Once the port is free again, a new server takes it at once.
    BackendServer third;
    EXPECT_EQ(third.Start(port), port);
}

}  // namespace
