#include "server/BackendServer.h"

#include <httplib.h>

#include <cstdio>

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
        Reply reply = service_->Handle(api, request.get_header_value("X-Authorization"), request.body);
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

void BackendServer::Stop() {
    if (http_) http_->stop();
    if (thread_.joinable()) thread_.join();
}

bool BackendServer::IsRunning() const {
    return http_ && http_->is_running();
}

}  // namespace backendserver
