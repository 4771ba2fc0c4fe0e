#include "server/BackendServer.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <map>

#include <nlohmann/json.hpp>

namespace backendserver {

namespace {

using Clock = std::chrono::steady_clock;

std::string AddressText(const sockaddr_storage& address, int* port) {
    char text[INET6_ADDRSTRLEN] = "";
    if (address.ss_family == AF_INET) {
        const auto& in = reinterpret_cast<const sockaddr_in&>(address);
        ::inet_ntop(AF_INET, &in.sin_addr, text, sizeof text);
        if (port) *port = ntohs(in.sin_port);
    } else if (address.ss_family == AF_INET6) {
        const auto& in6 = reinterpret_cast<const sockaddr_in6&>(address);
        ::inet_ntop(AF_INET6, &in6.sin6_addr, text, sizeof text);
        if (port) *port = ntohs(in6.sin6_port);
    }
    return text;
}

std::string PeerAddress(int sock, int* port = nullptr) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getpeername(sock, reinterpret_cast<sockaddr*>(&address), &length) != 0) return {};
    return AddressText(address, port);
}

// One connection's socket as httplib reads and writes it, with the deadlines its own socket stream
// lacks: each read waits at most the read time-out, and a request's head and body must arrive by
// their deadlines however slowly a client dribbles them. Waits end early when the server stops.
class DeadlineStream final : public httplib::Stream {
public:
    DeadlineStream(int sock, const ServerOptions& limits, const std::atomic<socket_t>& listener)
        : sock_(sock), limits_(limits), listener_(listener) {}

    // Waits for the first byte of the next request and starts its deadlines; false when the client
    // stays quiet for the keep-alive time-out or the server stops.
    bool AwaitRequest() {
        if (listener_ == INVALID_SOCKET) return false;
        if (begin_ == end_ && !Wait(POLLIN, Clock::now() + limits_.keepAliveTimeout)) return false;
        inHead_ = true;
        lineEmpty_ = false;
        deadline_ = Clock::now() + limits_.headerTimeout;
        return true;
    }

    bool is_readable() const override { return begin_ < end_ || Wait(POLLIN, ReadUntil()); }
    bool is_writable() const override { return Wait(POLLOUT, Clock::now() + limits_.writeTimeout); }

    ssize_t read(char* ptr, size_t size) override {
        if (begin_ == end_) {
            if (!Wait(POLLIN, ReadUntil())) return -1;
            ssize_t got;
            do got = ::recv(sock_, buffer_, sizeof buffer_, 0);
            while (got < 0 && errno == EINTR);
            if (got <= 0) return got;
            begin_ = 0;
            end_ = static_cast<std::size_t>(got);
        }
        const std::size_t n = std::min(size, end_ - begin_);
        std::copy_n(buffer_ + begin_, n, ptr);
        if (inHead_) NoteHead(begin_, begin_ + n);
        begin_ += n;
        return static_cast<ssize_t>(n);
    }

    ssize_t write(const char* ptr, size_t size) override {
        if (!Wait(POLLOUT, Clock::now() + limits_.writeTimeout)) return -1;
        ssize_t sent;
        do sent = ::send(sock_, ptr, size, MSG_NOSIGNAL);
        while (sent < 0 && errno == EINTR);
        return sent;
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override { ip = PeerAddress(sock_, &port); }
    void get_local_ip_and_port(std::string& ip, int& port) const override {
        sockaddr_storage address{};
        socklen_t length = sizeof address;
        if (::getsockname(sock_, reinterpret_cast<sockaddr*>(&address), &length) == 0) ip = AddressText(address, &port);
    }
    socket_t socket() const override { return sock_; }

private:
    Clock::time_point ReadUntil() const { return std::min(Clock::now() + limits_.readTimeout, deadline_); }

    // The head ends at its first empty line; the body's deadline starts there.
    void NoteHead(std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to && inHead_; ++i) {
            if (buffer_[i] == '\n') {
                if (lineEmpty_) {
                    inHead_ = false;
                    deadline_ = Clock::now() + limits_.bodyTimeout;
                }
                lineEmpty_ = true;
            } else if (buffer_[i] != '\r') {
                lineEmpty_ = false;
            }
        }
    }

    // Whether the socket is ready (or failed, which the next call reports) before the time is up;
    // polls in short slices so that a stopping server is noticed.
    bool Wait(short events, Clock::time_point until) const {
        for (;;) {
            if (listener_ == INVALID_SOCKET) return false;
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
            if (left <= 0) return false;
            pollfd fd{sock_, events, 0};
            int ready = ::poll(&fd, 1, static_cast<int>(std::min<long long>(left, 100)));
            if (ready > 0) return true;
            if (ready < 0 && errno != EINTR) return false;
        }
    }

    int sock_;
    const ServerOptions& limits_;
    const std::atomic<socket_t>& listener_;
    char buffer_[4096];
    std::size_t begin_ = 0, end_ = 0;
    bool inHead_ = false;
    bool lineEmpty_ = false;
    Clock::time_point deadline_ = Clock::time_point::max();
};

// httplib's server with the connection handling replaced: a limit of open connections per address,
// and the deadlines of DeadlineStream, under which httplib parses and routes each request as usual.
class GuardedHttpServer final : public httplib::Server {
public:
    explicit GuardedHttpServer(const ServerOptions& limits) : limits_(limits) {}

private:
    bool process_and_close_socket(socket_t sock) override {
        const std::string address = PeerAddress(sock);
        if (Admit(address)) {
            DeadlineStream stream(sock, limits_, svr_sock_);
            for (std::size_t count = keep_alive_max_count_; count > 0 && stream.AwaitRequest(); --count) {
                bool closed = false;
                if (!process_request(stream, count == 1, closed, nullptr) || closed) break;
            }
            Release(address);
        } else {
            static const std::string refusal = [] {
                std::string body = ErrorEnvelope(503, "ServiceUnavailable", ErrorCode::ServiceUnavailable,
                                                 "Too many connections from one address");
                return "HTTP/1.1 503 Service Unavailable\r\nContent-Type: application/json\r\nContent-Length: " +
                       std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
            }();
            // Best effort, never waiting: the refusal must not hold a worker.
            (void)::send(sock, refusal.data(), refusal.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        }
        ::shutdown(sock, SHUT_RDWR);
        ::close(sock);
        return true;
    }

    bool Admit(const std::string& address) {
        std::lock_guard lock(mutex_);
        Peer& peer = peers_[address];
        if (peer.open < limits_.connectionsPerAddress) {
            ++peer.open;
            return true;
        }
        // Once while the address stays at its limit, not once a connection.
        if (!peer.logged)
            std::fprintf(stderr, "bingo-backend: refusing connections from %s, which holds %zu open\n", address.c_str(),
                         peer.open);
        peer.logged = true;
        return false;
    }

    void Release(const std::string& address) {
        std::lock_guard lock(mutex_);
        auto it = peers_.find(address);
        if (it == peers_.end()) return;
        if (--it->second.open == 0)
            peers_.erase(it);
        else if (it->second.open < limits_.connectionsPerAddress)
            it->second.logged = false;
    }

    struct Peer {
        std::size_t open = 0;
        bool logged = false;
    };
    const ServerOptions limits_;
    std::mutex mutex_;
    std::map<std::string, Peer> peers_;
};

}  // namespace

BackendServer::BackendServer(ServiceOptions options, ServerOptions limits)
    : service_(std::make_unique<BackendService>(std::move(options))),
      http_(std::make_unique<GuardedHttpServer>(limits)) {
    Route(limits);
}

BackendServer::~BackendServer() {
    Stop();
}

void BackendServer::Route(const ServerOptions& limits) {
    // Each kept-alive connection holds a worker: enough of them for many clients at once.
    http_->new_task_queue = [workers = std::max<std::size_t>(limits.workers, 1)] { return new httplib::ThreadPool(workers); };
    // Small answers go out at once instead of waiting for the client's delayed acknowledgement.
    http_->set_tcp_nodelay(true);
    // The library's default also sets SO_REUSEPORT, which lets a second server listen on a port that
    // is in use and share its clients: only a restart's lingering port may be taken again.
    http_->set_socket_options([](int sock) {
        int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    http_->set_payload_max_length(MaxRequestBytes);
    // Only the Keep-Alive header's: DeadlineStream keeps the time-out itself.
    http_->set_keep_alive_timeout(std::max<time_t>(
        1, static_cast<time_t>(std::chrono::ceil<std::chrono::seconds>(limits.keepAliveTimeout).count())));
    // The sockets' own time-outs bound a single blocking send or receive.
    http_->set_read_timeout(limits.readTimeout);
    http_->set_write_timeout(limits.writeTimeout);
    // A body over the limit is refused as the service refuses it, in the backend's envelope.
    http_->set_error_handler(httplib::Server::HandlerWithResponse(
        [](const httplib::Request&, httplib::Response& response) {
            if (response.status != 413 || !response.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
            response.status = 400;
            response.set_content(ErrorEnvelope(400, "InvalidParams", ErrorCode::InvalidParams,
                                               "The request is larger than " + std::to_string(MaxRequestBytes) + " bytes"),
                                 "application/json");
            return httplib::Server::HandlerResponse::Handled;
        }));
    http_->Post(R"(/Client/([A-Za-z]+))", [this](const httplib::Request& request, httplib::Response& response) {
        const std::string api = request.matches[1];
        std::optional<ServerFault> fault = TakeFault(api, request.body);
        Reply reply;
        if (!fault || fault->handled)
            reply = service_->Handle(api, request.get_header_value("X-Authorization"), request.body);
        if (fault) {
            if (fault->hold) Hold();
            if (fault->status) reply = Reply{*fault->status, fault->body};
        }
        if (verbose_) std::fprintf(stderr, "bingo-backend: %s -> %d\n", api.c_str(), reply.status);
        response.status = reply.status;
        response.set_content(reply.body, "application/json");
    });
}

int BackendServer::Start(int port, const std::string& host) {
    if (thread_.joinable()) return port_;
    port_ = port == 0 ? http_->bind_to_any_port(host) : (http_->bind_to_port(host, port) ? port : -1);
    if (port_ < 0) return -1;
    thread_ = std::thread([this] { http_->listen_after_bind(); });
    // Answers as soon as the listening loop runs; bind already made the port take connections.
    for (int i = 0; i < 100000 && !http_->is_running(); ++i) std::this_thread::yield();
    return port_;
}

int BackendServer::Listen(int port, const std::string& host) {
    port_ = port;
    return http_->listen(host, port) ? 0 : 1;
}

void BackendServer::AddFault(ServerFault fault) {
    std::lock_guard lock(faultMutex_);
    faults_.push_back(std::move(fault));
}

std::optional<ServerFault> BackendServer::TakeFault(const std::string& api, const std::string& body) {
    std::lock_guard lock(faultMutex_);
    if (faults_.empty()) return std::nullopt;
    std::optional<std::string> function;
    for (auto it = faults_.begin(); it != faults_.end(); ++it) {
        if (it->api != api) continue;
        if (it->function) {
            if (!function) {
                auto json = JsonNestingDepth(body) > MaxRequestNesting ? nlohmann::json()
                                                                       : nlohmann::json::parse(body, nullptr, false);
                function = json.is_object() && json.contains("FunctionName") && json["FunctionName"].is_string()
                               ? json["FunctionName"].get<std::string>()
                               : std::string();
            }
            if (*function != *it->function) continue;
        }
        ServerFault fault = std::move(*it);
        faults_.erase(it);
        return fault;
    }
    return std::nullopt;
}

void BackendServer::Hold() {
    std::unique_lock lock(faultMutex_);
    std::uint64_t release = releases_;
    ++held_;
    released_.wait(lock, [&] { return releases_ != release || stopping_; });
    --held_;
}

void BackendServer::ReleaseHeld() {
    {
        std::lock_guard lock(faultMutex_);
        ++releases_;
    }
    released_.notify_all();
}

std::size_t BackendServer::HeldCount() const {
    std::lock_guard lock(faultMutex_);
    return held_;
}

void BackendServer::Stop() {
    // Held answers would keep their workers, and so the stop, waiting.
    {
        std::lock_guard lock(faultMutex_);
        stopping_ = true;
        ++releases_;
    }
    released_.notify_all();
    if (http_) http_->stop();
    if (thread_.joinable()) thread_.join();
}

bool BackendServer::IsRunning() const {
    return http_ && http_->is_running();
}

}  // namespace backendserver
