#include "server/BackendServer.h"

#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <list>
#include <map>
#include <string_view>
#include <thread>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
#include <nlohmann/json.hpp>

namespace backendserver {

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// The longest request head taken: the game's heads are a few hundred bytes.
constexpr std::size_t kHeadLimit = 16 * 1024;
// After a refusal that leaves a request unread, what the client still sends is read and dropped for
// at most this long (and this much), so that closing does not reset the connection before the client
// has read the refusal.
constexpr auto kLingerTime = 2s;
constexpr std::size_t kLingerBytes = 4 * MaxRequestBytes;
// Bodies up to this size are parsed on the event loop (a few microseconds), larger ones on the pool.
constexpr std::size_t kParseOnLoop = 64 * 1024;

Reply Invalid(const std::string& message) {
    return {400, ErrorEnvelope(400, "InvalidParams", ErrorCode::InvalidParams, message)};
}

bool IsHttpError(const beast::error_code& error) {
    return error.category() == http::make_error_code(http::error::end_of_stream).category();
}

std::string_view View(boost::beast::string_view text) {
    return {text.data(), text.size()};
}

// An accept that fails for want of descriptors or memory: waiting helps, trying again at once does not.
bool IsOutOfResources(const beast::error_code& error) {
    if (error.category() != boost::system::system_category()) return false;
    const int code = error.value();
    return code == EMFILE || code == ENFILE || code == ENOBUFS || code == ENOMEM;
}

}  // namespace

// The accepting socket, the connections and the threads: an event loop of a few threads reads and
// writes every connection (each on a strand of its own, so its steps never run at once), and a small
// pool runs the calls. A connection between two requests, or one that sends slowly, only has an
// operation waiting on the loop.
class BackendServer::Network {
public:
    class Connection;

    Network(BackendServer& server, const ServerOptions& limits)
        : server_(server),
          limits_(limits),
          acceptor_(asio::make_strand(ioc_)),
          retry_(acceptor_.get_executor()),
          sweep_(asio::make_strand(ioc_)),
          pool_(std::max<std::size_t>(limits.workers, 1)) {
        limits_.connectionsPerAddress = std::max<std::size_t>(limits_.connectionsPerAddress, 1);
        limits_.requestsPerConnection = std::max<std::size_t>(limits_.requestsPerConnection, 1);
    }
    ~Network() { Stop(); }

    const ServerOptions& Limits() const { return limits_; }
    bool Verbose() const { return server_.verbose_; }
    void Serve(const std::string& api, const std::string& ticket, const std::string& body,
               std::function<void(CallResult)> answer, const std::function<void(BackendService::Task)>& runRead) {
        server_.Serve(api, ticket, body, std::move(answer), runRead);
    }

    // The bound port, or -1.
    int Bind(const std::string& host, int port) {
        beast::error_code error;
        tcp::resolver resolver(ioc_);
        auto found = resolver.resolve(host, std::to_string(port), tcp::resolver::passive, error);
        if (error || found.empty()) return -1;
        const tcp::endpoint endpoint = *found.begin();
        acceptor_.open(endpoint.protocol(), error);
        // Only a restart's lingering port may be taken again; never a port another server listens on.
        if (!error) acceptor_.set_option(asio::socket_base::reuse_address(true), error);
        if (!error) acceptor_.bind(endpoint, error);
        if (!error) acceptor_.listen(limits_.listenBacklog, error);
        if (error) {
            beast::error_code ignored;
            acceptor_.close(ignored);
            return -1;
        }
        return acceptor_.local_endpoint(error).port();
    }

    void Run() {
        work_.emplace(ioc_.get_executor());
        running_ = true;
        asio::post(acceptor_.get_executor(), [this] { Accept(); });
        asio::post(sweep_.get_executor(), [this] { Sweep(); });
        for (std::size_t i = 0; i < std::max<std::size_t>(limits_.eventThreads, 1); ++i)
            threads_.emplace_back([this] { ioc_.run(); });
    }
    bool Running() const { return running_; }

    void Stop() {
        {
            std::lock_guard lock(mutex_);
            if (stopping_) return;
            stopping_ = true;
        }
        if (!running_) return;
        asio::post(acceptor_.get_executor(), [this] {
            beast::error_code ignored;
            acceptor_.close(ignored);
            retry_.cancel();
        });
        asio::post(sweep_.get_executor(), [this] { sweep_.cancel(); });
        CloseAll();
        // The calls under way end (their answers are dropped), then the connections.
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [&] { return calls_ == 0 && open_ == 0; });
        }
        work_.reset();
        ioc_.stop();
        for (auto& thread : threads_) thread.join();
        pool_.join();
        // The loop may have stopped before it ran the close: the port is free once Stop returns.
        beast::error_code ignored;
        acceptor_.close(ignored);
        running_ = false;
    }

    bool Stopping() const { return stopping_.load(); }

    // A call taken off a connection, counted until EndCall once it is answered, so that a stop waits
    // for it.
    void BeginCall() { ++calls_; }
    void RunOnPool(BackendService::Task task) { asio::post(pool_, std::move(task)); }
    void EndCall() {
        if (--calls_ == 0 && stopping_) {
            std::lock_guard lock(mutex_);
            changed_.notify_all();
        }
    }

    // Under the mutex: the connection waits for its next request, and may make room for a new one.
    void Park(Connection& connection);
    // It has a request to read; false when it was evicted meanwhile.
    bool Unpark(Connection& connection);
    // Its bookkeeping ends with it.
    void Release(Connection& connection);

    std::size_t Open() {
        std::lock_guard lock(mutex_);
        return open_;
    }
    std::size_t Idle() {
        std::lock_guard lock(mutex_);
        return idle_;
    }

private:
    struct Peer {
        std::size_t open = 0;
        bool logged = false;
        // Its connections waiting for their next request, the longest waiting first.
        std::list<std::weak_ptr<Connection>> idle;
    };

    void Accept();
    void Admit(tcp::socket socket);
    // Closes the connections whose step is overdue, a few times for the shortest deadline.
    void Sweep();
    // Under the mutex: the longest idle connection of the peer, marked evicted and out of the idle
    // list; nullptr when none is idle.
    std::shared_ptr<Connection> TakeIdle(Peer& peer);
    // Out of descriptors: the longest idle connection of any address is closed.
    void EvictAnyIdle();
    void CloseAll();

    BackendServer& server_;
    ServerOptions limits_;
    asio::io_context ioc_;
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work_;
    tcp::acceptor acceptor_;
    asio::steady_timer retry_;
    asio::steady_timer sweep_;
    asio::thread_pool pool_;
    std::vector<std::thread> threads_;
    std::atomic<bool> running_{false};
    // When the last accept failed for want of descriptors (logged at most once a minute).
    std::optional<Clock::time_point> lastOutOfDescriptors_;

    std::mutex mutex_;
    std::condition_variable changed_;
    // Set under the mutex, read anywhere.
    std::atomic<bool> stopping_{false};
    std::atomic<std::size_t> calls_{0};
    std::size_t open_ = 0;
    std::size_t idle_ = 0;
    std::map<std::string, Peer> peers_;
    std::list<std::weak_ptr<Connection>> all_;
};

// One client connection: waits for a request (parked), reads its head and its body under their
// deadlines, hands the call to the pool and writes the answer; then waits for the next one. Every
// step runs on the connection's strand.
class BackendServer::Network::Connection : public std::enable_shared_from_this<Connection> {
public:
    Connection(Network& network, tcp::socket socket, std::string address)
        : network_(network), socket_(std::move(socket)), descriptor_(socket_.native_handle()), address_(std::move(address)) {}

    const std::string& Address() const { return address_; }
    // Whether a request has begun to arrive that the connection has not seen yet (a look from
    // another thread: at worst it answers for a descriptor closed or taken again meanwhile).
    bool HasUnreadBytes() const {
        char byte;
        return ::recv(descriptor_, &byte, 1, MSG_PEEK | MSG_DONTWAIT) > 0;
    }
    void Post(std::function<void()> step) { asio::post(socket_.get_executor(), std::move(step)); }
    void Start() {
        // Peeking at a waiting connection must never block the loop.
        beast::error_code ignored;
        socket_.non_blocking(true, ignored);
        AwaitRequest();
    }
    // Ends the connection: stopping, or evicted.
    void Close() {
        closing_ = true;
        Shut();
        // A parked or pending step ends with an error; a connection whose call is under way ends when
        // the answer comes.
        if (!busy_) Finish();
    }

    // The network's bookkeeping, under its mutex.
    bool parked = false;
    bool evicted = false;
    std::list<std::weak_ptr<Connection>>::iterator idleAt;
    std::list<std::weak_ptr<Connection>>::iterator allAt;

private:
    const ServerOptions& Limits() const { return network_.Limits(); }

    void AwaitRequest() {
        if (closing_ || network_.Stopping()) return Finish();
        // The next request came with the last one.
        if (buffer_.size() > 0) return ReadHead();
        buffer_.shrink_to_fit();
        network_.Park(*this);
        Arm(Limits().keepAliveTimeout);
        AwaitFirstByte();
    }

    void AwaitFirstByte() {
        socket_.async_wait(tcp::socket::wait_read, [self = shared_from_this()](beast::error_code error) {
            if (error) return self->Finish();
            // A wait may end without anything to read: then it waits again, under the same deadline.
            char byte;
            beast::error_code peeked;
            self->socket_.receive(asio::buffer(&byte, 1), tcp::socket::message_peek, peeked);
            if (peeked == asio::error::would_block || peeked == asio::error::try_again ||
                peeked == asio::error::interrupted)
                return self->AwaitFirstByte();
            if (peeked || !self->network_.Unpark(*self)) return self->Finish();
            self->ReadHead();
        });
    }

    void ReadHead() {
        parser_.emplace();
        parser_->header_limit(static_cast<std::uint32_t>(kHeadLimit));
        parser_->body_limit(MaxRequestBytes);
        // From the first byte, however slowly the rest comes.
        Arm(Limits().headerTimeout);
        http::async_read_header(socket_, buffer_, *parser_,
                                [self = shared_from_this()](beast::error_code error, std::size_t) {
                                    if (error) return self->ReadFailed(error);
                                    self->OnHead();
                                });
    }

    void OnHead() {
        const auto& head = parser_->get();
        if (auto length = parser_->content_length(); length && *length > MaxRequestBytes)
            return Refuse(Invalid("The request is larger than " + std::to_string(MaxRequestBytes) + " bytes"));
        if (beast::iequals(head[http::field::expect], "100-continue")) {
            continue_.emplace(http::status::continue_, head.version());
            Arm(Limits().writeTimeout);
            return http::async_write(socket_, *continue_,
                                     [self = shared_from_this()](beast::error_code error, std::size_t) {
                                         self->continue_.reset();
                                         if (error) return self->Finish();
                                         self->ReadBody();
                                     });
        }
        ReadBody();
    }

    void ReadBody() {
        if (parser_->is_done()) return Dispatch();
        Arm(Limits().bodyTimeout);
        http::async_read(socket_, buffer_, *parser_, [self = shared_from_this()](beast::error_code error, std::size_t) {
            if (error) return self->ReadFailed(error);
            self->Dispatch();
        });
    }

    // A request that cannot be read is refused when it is broken, and dropped when the connection
    // ended or its deadline passed.
    void ReadFailed(const beast::error_code& error) {
        if (closing_ || !IsHttpError(error) || error == http::error::end_of_stream ||
            error == http::error::partial_message)
            return Finish();
        if (error == http::error::body_limit)
            return Refuse(Invalid("The request is larger than " + std::to_string(MaxRequestBytes) + " bytes"));
        if (error == http::error::header_limit)
            return Refuse(Invalid("The request head is larger than " + std::to_string(kHeadLimit) + " bytes"));
        Refuse(Invalid("The request is not valid HTTP"));
    }

    void Dispatch() {
        Disarm();
        ++served_;
        http::request<http::string_body> request = parser_->release();
        parser_.reset();
        version_ = request.version();
        const bool keepAlive = request.keep_alive() && served_ < Limits().requestsPerConnection;
        std::string_view target = View(request.target());
        target = target.substr(0, target.find('?'));
        constexpr std::string_view prefix = "/Client/";
        if (request.method() != http::verb::post || !target.starts_with(prefix)) {
            api_.clear();
            return Respond(CallResult{Reply{404, ErrorEnvelope(404, "APINotFound", ErrorCode::InvalidParams, "No such call")}, {}},
                           keepAlive);
        }
        api_.assign(target.substr(prefix.size()));
        busy_ = true;
        network_.BeginCall();
        // Answered once: the service guarantees it, the flag keeps a failure below from answering again.
        auto answered = std::make_shared<std::atomic<bool>>(false);
        auto answer = [self = shared_from_this(), keepAlive, answered](CallResult result) {
            if (answered->exchange(true)) return;
            Network& network = self->network_;
            self->Post([self, result = std::move(result), keepAlive]() mutable {
                self->busy_ = false;
                self->Respond(std::move(result), keepAlive);
            });
            network.EndCall();
        };
        const bool large = request.body().size() > kParseOnLoop;
        auto serve = [self = shared_from_this(), ticket = std::string(View(request["X-Authorization"])),
                      body = std::move(request.body()), answer](bool onLoop) {
            Network& network = self->network_;
            try {
                // From the loop, reading calls go to the pool; on the pool they run where they are.
                std::function<void(BackendService::Task)> runRead;
                if (onLoop)
                    runRead = [&network](BackendService::Task task) { network.RunOnPool(std::move(task)); };
                network.Serve(self->api_, ticket, body, answer, runRead);
            } catch (const std::exception& error) {
                std::fprintf(stderr, "bingo-backend: %s failed: %s\n", self->api_.c_str(), error.what());
                answer(CallResult{Reply{500, ErrorEnvelope(500, "InternalServerError", ErrorCode::InternalServerError,
                                                           "The backend failed to handle the call")},
                                  {}});
            }
        };
        // A changing call is parsed and handed to the writing thread from here; a large body is parsed
        // on the pool, so the loop never stops for long.
        if (!large) return serve(true);
        network_.RunOnPool([serve = std::move(serve)] { serve(false); });
    }

    void Respond(CallResult result, bool keepAlive) {
        if (closing_) return Finish();
        Reply reply;
        try {
            reply = result.TakeReply();
        } catch (const std::exception& error) {
            std::fprintf(stderr, "bingo-backend: %s failed: %s\n", api_.c_str(), error.what());
            reply = {500, ErrorEnvelope(500, "InternalServerError", ErrorCode::InternalServerError,
                                        "The backend failed to handle the call")};
        }
        if (network_.Verbose()) {
            const bool plain = !api_.empty() && api_.size() <= 64 &&
                               std::all_of(api_.begin(), api_.end(), [](char c) { return std::isalpha(static_cast<unsigned char>(c)); });
            std::fprintf(stderr, "bingo-backend: %s -> %d\n", plain ? api_.c_str() : "(unknown)", reply.status);
        }
        Write(std::move(reply), keepAlive ? After::Next : After::Close);
    }

    // A request refused before it was read whole: the answer, then the connection ends.
    void Refuse(Reply reply) {
        Disarm();
        parser_.reset();
        Write(std::move(reply), After::Linger);
    }

    enum class After { Next, Close, Linger };

    void Write(Reply reply, After after) {
        response_.emplace();
        response_->version(version_);
        response_->result(static_cast<unsigned>(reply.status));
        response_->set(http::field::content_type, "application/json");
        response_->body() = std::move(reply.body);
        response_->keep_alive(after == After::Next);
        response_->prepare_payload();
        Arm(Limits().writeTimeout);
        http::async_write(socket_, *response_, [self = shared_from_this(), after](beast::error_code error, std::size_t) {
            self->response_.reset();
            if (error || self->closing_) return self->Finish();
            if (after == After::Next) return self->AwaitRequest();
            beast::error_code ignored;
            self->socket_.shutdown(tcp::socket::shutdown_send, ignored);
            if (after == After::Linger) return self->Linger(0);
            self->Finish();
        });
    }

    // Reads and drops what the client still sends, until it closes, the time is up or enough came.
    void Linger(std::size_t dropped) {
        if (dropped == 0) {
            buffer_.clear();
            Arm(std::chrono::duration_cast<std::chrono::milliseconds>(kLingerTime));
        }
        if (dropped > kLingerBytes) return Finish();
        socket_.async_read_some(buffer_.prepare(64 * 1024),
                                [self = shared_from_this(), dropped](beast::error_code error, std::size_t read) {
                                    if (error) return self->Finish();
                                    self->buffer_.clear();
                                    self->Linger(dropped + read + 1);
                                });
    }

    // The current step must end by `within` from now, or the connection is closed. The network's
    // sweep looks at the deadline a few times a second: no timer is set or cancelled for each step.
    void Arm(std::chrono::milliseconds within) { deadline_.store((Clock::now() + within).time_since_epoch().count()); }
    void Disarm() { deadline_.store(0); }

public:
    // The sweep's view: whether the current step's deadline has passed.
    bool Overdue(Clock::time_point now) const {
        const Clock::rep deadline = deadline_.load();
        return deadline != 0 && now.time_since_epoch().count() >= deadline;
    }
    // On the strand: the pending read or write ends with an error, which finishes the connection.
    void Expire() {
        if (Overdue(Clock::now())) Shut();
    }

private:

    void Shut() {
        beast::error_code ignored;
        socket_.shutdown(tcp::socket::shutdown_both, ignored);
        socket_.close(ignored);
    }

    void Finish() {
        if (finished_) return;
        finished_ = true;
        Disarm();
        Shut();
        network_.Release(*this);
    }

    Network& network_;
    tcp::socket socket_;
    const int descriptor_;
    const std::string address_;
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::string_body>> parser_;
    std::optional<http::response<http::empty_body>> continue_;
    std::optional<http::response<http::string_body>> response_;
    std::string api_;
    unsigned version_ = 11;
    std::size_t served_ = 0;
    // When the current step must end (steady clock ticks), 0 for none.
    std::atomic<Clock::rep> deadline_{0};
    bool busy_ = false;
    bool closing_ = false;
    bool finished_ = false;
};

void BackendServer::Network::Accept() {
    acceptor_.async_accept(asio::make_strand(ioc_), [this](beast::error_code error, tcp::socket socket) {
        if (!acceptor_.is_open() || error == asio::error::operation_aborted) return;
        if (!error) {
            Admit(std::move(socket));
            return Accept();
        }
        if (!IsOutOfResources(error)) return Accept();
        // No descriptor to accept with (the system says so even when nobody waits): once a
        // connection waits, the longest idle one makes room for it, and accepting goes on a moment
        // later; a waiting connection stays queued meanwhile.
        acceptor_.async_wait(tcp::acceptor::wait_read, [this, message = error.message()](beast::error_code waited) {
            if (waited || !acceptor_.is_open()) return;
            const auto now = Clock::now();
            if (!lastOutOfDescriptors_ || now - *lastOutOfDescriptors_ > 60s)
                std::fprintf(stderr, "bingo-backend: cannot accept connections: %s; closing idle ones\n", message.c_str());
            lastOutOfDescriptors_ = now;
            EvictAnyIdle();
            retry_.expires_after(50ms);
            retry_.async_wait([this](beast::error_code retried) {
                if (!retried) Accept();
            });
        });
    });
}

void BackendServer::Network::Sweep() {
    const auto now = Clock::now();
    std::vector<std::shared_ptr<Connection>> overdue;
    {
        std::lock_guard lock(mutex_);
        for (auto& weak : all_)
            if (auto connection = weak.lock(); connection && connection->Overdue(now)) overdue.push_back(std::move(connection));
    }
    for (auto& connection : overdue) connection->Post([connection] { connection->Expire(); });
    const auto shortest = std::min({limits_.headerTimeout, limits_.bodyTimeout, limits_.writeTimeout,
                                    limits_.keepAliveTimeout, std::chrono::duration_cast<std::chrono::milliseconds>(kLingerTime)});
    sweep_.expires_after(std::clamp<std::chrono::milliseconds>(shortest / 8, 5ms, 250ms));
    sweep_.async_wait([this](beast::error_code error) {
        if (!error && !Stopping()) Sweep();
    });
}

void BackendServer::Network::Admit(tcp::socket socket) {
    beast::error_code error;
    const tcp::endpoint remote = socket.remote_endpoint(error);
    if (error) return;
    // Small answers go out at once instead of waiting for the client's delayed acknowledgement.
    socket.set_option(tcp::no_delay(true), error);
    const std::string address = remote.address().to_string();
    std::shared_ptr<Connection> evicted;
    std::shared_ptr<Connection> connection;
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return;
        Peer& peer = peers_[address];
        bool admitted = true;
        if (peer.open < limits_.connectionsPerAddress) {
            ++peer.open;
        } else if (!(evicted = TakeIdle(peer))) {
            // At the limit a new connection takes an idle one's place; with none idle it is refused,
            // logged once while the address stays at its limit, not once a connection.
            admitted = false;
            if (!peer.logged)
                std::fprintf(stderr, "bingo-backend: refusing connections from %s, which holds %zu open\n",
                             address.c_str(), peer.open);
            peer.logged = true;
        }
        if (admitted) {
            connection = std::make_shared<Connection>(*this, std::move(socket), address);
            connection->allAt = all_.insert(all_.end(), connection);
            ++open_;
        }
    }
    if (evicted) evicted->Post([evicted] { evicted->Close(); });
    if (connection) {
        connection->Post([connection] { connection->Start(); });
        return;
    }
    static const std::string refusal = [] {
        std::string body = ErrorEnvelope(503, "ServiceUnavailable", ErrorCode::ServiceUnavailable,
                                         "Too many connections from one address");
        return "HTTP/1.1 503 Service Unavailable\r\nContent-Type: application/json\r\nContent-Length: " +
               std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    }();
    // Best effort, never waiting.
    socket.non_blocking(true, error);
    socket.write_some(asio::buffer(refusal), error);
    socket.shutdown(tcp::socket::shutdown_both, error);
    socket.close(error);
}

std::shared_ptr<BackendServer::Network::Connection> BackendServer::Network::TakeIdle(Peer& peer) {
    for (auto it = peer.idle.begin(); it != peer.idle.end();) {
        std::shared_ptr<Connection> connection = it->lock();
        if (!connection) {
            it = peer.idle.erase(it);
            continue;
        }
        // One whose next request is on its way is busy already.
        if (connection->HasUnreadBytes()) {
            ++it;
            continue;
        }
        peer.idle.erase(it);
        connection->parked = false;
        connection->evicted = true;
        --idle_;
        return connection;
    }
    return nullptr;
}

void BackendServer::Network::EvictAnyIdle() {
    std::shared_ptr<Connection> evicted;
    {
        std::lock_guard lock(mutex_);
        for (auto it = peers_.begin(); it != peers_.end() && !evicted; ++it) {
            evicted = TakeIdle(it->second);
            // Its place is not taken by another.
            if (evicted && --it->second.open == 0) peers_.erase(it);
        }
    }
    if (evicted) evicted->Post([evicted] { evicted->Close(); });
}

void BackendServer::Network::Park(Connection& connection) {
    std::lock_guard lock(mutex_);
    if (connection.evicted || connection.parked) return;
    auto peer = peers_.find(connection.Address());
    if (peer == peers_.end()) return;
    connection.idleAt = peer->second.idle.insert(peer->second.idle.end(), connection.weak_from_this());
    connection.parked = true;
    ++idle_;
}

bool BackendServer::Network::Unpark(Connection& connection) {
    std::lock_guard lock(mutex_);
    if (connection.evicted) return false;
    if (connection.parked) {
        peers_[connection.Address()].idle.erase(connection.idleAt);
        connection.parked = false;
        --idle_;
    }
    return true;
}

void BackendServer::Network::Release(Connection& connection) {
    std::lock_guard lock(mutex_);
    all_.erase(connection.allAt);
    --open_;
    // An evicted connection's place went to another.
    if (!connection.evicted) {
        auto peer = peers_.find(connection.Address());
        if (peer != peers_.end()) {
            if (connection.parked) {
                peer->second.idle.erase(connection.idleAt);
                connection.parked = false;
                --idle_;
            }
            if (--peer->second.open == 0)
                peers_.erase(peer);
            else if (peer->second.open < limits_.connectionsPerAddress)
                peer->second.logged = false;
        }
    }
    if (open_ == 0) changed_.notify_all();
}

void BackendServer::Network::CloseAll() {
    std::vector<std::shared_ptr<Connection>> open;
    {
        std::lock_guard lock(mutex_);
        for (auto& weak : all_)
            if (auto connection = weak.lock()) open.push_back(std::move(connection));
    }
    for (auto& connection : open) connection->Post([connection] { connection->Close(); });
}

BackendServer::BackendServer(ServiceOptions options, ServerOptions limits)
    : service_(std::make_unique<BackendService>(std::move(options))),
      network_(std::make_unique<Network>(*this, limits)) {}

BackendServer::~BackendServer() {
    Stop();
}

int BackendServer::Start(int port, const std::string& host) {
    if (network_->Running()) return port_;
    if (network_->Stopping()) return -1;
    port_ = network_->Bind(host, port);
    if (port_ < 0) return -1;
    network_->Run();
    return port_;
}

int BackendServer::Listen(int port, const std::string& host) {
    if (Start(port, host) < 0) return 1;
    std::unique_lock lock(faultMutex_);
    stopped_.wait(lock, [&] { return stopping_; });
    return 0;
}

void BackendServer::Stop() {
    std::vector<std::function<void()>> held;
    {
        std::lock_guard lock(faultMutex_);
        stopping_ = true;
        held.swap(held_);
    }
    stopped_.notify_all();
    // Held answers are let go (to closing connections), so the stop does not wait for them.
    for (auto& release : held) release();
    if (network_) network_->Stop();
}

bool BackendServer::IsRunning() const {
    return network_ && network_->Running() && !network_->Stopping();
}

std::size_t BackendServer::OpenConnections() const {
    return network_->Open();
}

std::size_t BackendServer::IdleConnections() const {
    return network_->Idle();
}

void BackendServer::Serve(const std::string& api, const std::string& ticket, const std::string& body,
                          std::function<void(CallResult)> answer,
                          const std::function<void(BackendService::Task)>& runRead) {
    std::optional<ServerFault> fault = TakeFault(api, body);
    if (!fault) return service_->Handle(api, ticket, body, std::move(answer), runRead);
    auto play = [this, fault = std::move(*fault), answer = std::move(answer)](CallResult result) mutable {
        if (fault.status) result = CallResult{Reply{*fault.status, fault.body}, {}};
        if (fault.hold) {
            std::lock_guard lock(faultMutex_);
            if (!stopping_) {
                held_.push_back([answer = std::move(answer), result = std::move(result)]() mutable {
                    answer(std::move(result));
                });
                return;
            }
        }
        answer(std::move(result));
    };
    if (!fault->handled) return play(CallResult{Reply{}, {}});
    service_->Handle(api, ticket, body, std::move(play), runRead);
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

void BackendServer::ReleaseHeld() {
    std::vector<std::function<void()>> held;
    {
        std::lock_guard lock(faultMutex_);
        held.swap(held_);
    }
    for (auto& release : held) release();
}

std::size_t BackendServer::HeldCount() const {
    std::lock_guard lock(faultMutex_);
    return held_.size();
}

}  // namespace backendserver
