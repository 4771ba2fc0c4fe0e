#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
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

// A plain TCP connection to the server, for clients that misbehave.
class RawConnection {
public:
    explicit RawConnection(int port) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = fd_ >= 0 && ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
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
        std::string got;
        const Clock::time_point until = Clock::now() + bound;
        std::size_t head = std::string::npos;
        std::size_t length = 0;
        for (;;) {
            if (head == std::string::npos && (head = got.find("\r\n\r\n")) != std::string::npos) {
                auto at = got.find("Content-Length: ");
                if (at != std::string::npos && at < head) length = std::stoul(got.substr(at + 16));
            }
            if (head != std::string::npos && got.size() >= head + 4 + length) {
                body_ = got.substr(head + 4, length);
                return std::stoi(got.substr(9, 3));
            }
            int read = Read(got, until);
            if (read <= 0) return read;
        }
    }
    const std::string& Body() const { return body_; }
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
    std::string body_;
};

std::string Request(const std::string& api, const std::string& body, const std::string& ticket = "") {
    std::string head = "POST /Client/" + api + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n";
    if (!ticket.empty()) head += "X-Authorization: " + ticket + "\r\n";
    return head + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

const std::string kLogin = Request("LoginWithCustomID", R"({"CustomId":"player","CreateAccount":true})");

// One call on a connection of its own: the answer's status and body.
std::pair<int, Json> Call(int port, const std::string& request) {
    RawConnection connection(port);
    if (!connection.Send(request)) return {-1, Json()};
    int status = connection.ReadStatus();
    return {status, Json::parse(connection.Body(), nullptr, false)};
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

TEST(BackendServer, ClientsThatDribbleTheirRequestsDoNotKeepOthersWaiting) {
    ServerOptions limits;
    limits.workers = 8;
    limits.connectionsPerAddress = 1000;  // every client here comes from the loopback address
    limits.headerTimeout = 500ms;
    limits.bodyTimeout = 500ms;
    limits.keepAliveTimeout = 500ms;
    BackendServer server({}, limits);
    const int port = server.Start();
    ASSERT_GT(port, 0);

    // Three times as many slow clients as workers: ones that send their head a byte at a time, ones
    // that send their body so, and ones that send nothing.
    enum class Slow { Head, Body, Silent };
    struct Client {
        Slow kind;
        std::unique_ptr<RawConnection> connection;
    };
    std::vector<Client> clients;
    for (int i = 0; i < 8; ++i)
        for (Slow kind : {Slow::Head, Slow::Body, Slow::Silent}) {
            auto connection = std::make_unique<RawConnection>(port);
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
            std::this_thread::sleep_for(100ms);
        }
    });

    // A normal call is answered while they keep dribbling, and the server ends every slow one.
    EXPECT_EQ(Call(port, kLogin).first, 200);
    for (Client& client : clients) EXPECT_TRUE(client.connection->EndedByServer());
    dribbling = false;
    dribbler.join();
    EXPECT_EQ(Call(port, kLogin).first, 200);
}

TEST(BackendServer, AnAddressHoldsNoMoreConnectionsThanItsLimit) {
    ServerOptions limits;
    limits.workers = 8;
    limits.connectionsPerAddress = 3;
    limits.keepAliveTimeout = 60s;  // the held connections stay open while the test runs
    BackendServer server({}, limits);
    const int port = server.Start();
    ASSERT_GT(port, 0);
    const std::string call = Request("GetTime", "{}");  // answered 401: no ticket

    std::vector<std::unique_ptr<RawConnection>> held;
    for (int i = 0; i < 3; ++i) {
        held.push_back(std::make_unique<RawConnection>(port));
        ASSERT_TRUE(held.back()->Send(call));
        ASSERT_EQ(held.back()->ReadStatus(), 401);
    }
    // One more is refused: answered 503 in the envelope, or closed before the answer could be read.
    {
        RawConnection extra(port);
        extra.Send(call);
        int status = extra.ReadStatus();
        EXPECT_TRUE(status == 503 || status == 0) << status;
        if (status == 503) {
            EXPECT_EQ(Json::parse(extra.Body())["errorCode"], 1123);
        }
        EXPECT_TRUE(extra.EndedByServer());
    }
    // The held ones are still served; once one closes, a new connection is taken again.
    EXPECT_TRUE(held[0]->Send(call));
    EXPECT_EQ(held[0]->ReadStatus(), 401);
    held.pop_back();
    int status = 0;
    for (Clock::time_point until = Clock::now() + 10s; status != 401 && Clock::now() < until;) {
        status = Call(port, call).first;
        if (status != 401) std::this_thread::sleep_for(20ms);
    }
    EXPECT_EQ(status, 401);
}

TEST(BackendServer, TheDefaultLimitServesFiftyClientsOfOneAddressAtOnce) {
    ServerOptions limits;  // the default limit per address and workers
    limits.keepAliveTimeout = 60s;
    BackendServer server({}, limits);
    const int port = server.Start();
    ASSERT_GT(port, 0);
    // As the benchmark's clients do: fifty kept-alive connections from loopback, all open at once.
    std::vector<std::unique_ptr<RawConnection>> clients;
    for (int i = 0; i < 50; ++i) {
        clients.push_back(std::make_unique<RawConnection>(port));
        ASSERT_TRUE(clients.back()->Send(Request("GetTime", "{}")));
        ASSERT_EQ(clients.back()->ReadStatus(), 401);
    }
    for (auto& client : clients) {
        ASSERT_TRUE(client->Send(Request("GetTime", "{}")));
        EXPECT_EQ(client->ReadStatus(), 401);
    }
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
