#include "server/BackendServer.h"

#include <httplib.h>

#include <cstdio>

#include <nlohmann/json.hpp>

namespace backendserver {

BackendServer::BackendServer(ServiceOptions options)
    : service_(std::make_unique<BackendService>(std::move(options))), http_(std::make_unique<httplib::Server>()) {
    Route();
}

BackendServer::~BackendServer() {
    Stop();
}

void BackendServer::Route() {
    // Each kept-alive connection holds a worker: enough of them for many clients at once.
    http_->new_task_queue = [] { return new httplib::ThreadPool(128); };
    http_->set_keep_alive_timeout(2);
    // Small answers go out at once instead of waiting for the client's delayed acknowledgement.
    http_->set_tcp_nodelay(true);
    http_->set_payload_max_length(1024 * 1024);
    http_->set_read_timeout(10, 0);
    http_->set_write_timeout(10, 0);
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
                auto json = nlohmann::json::parse(body, nullptr, false);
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
