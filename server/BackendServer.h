#pragma once

#include <memory>
#include <string>
#include <thread>

#include "server/BackendService.h"

namespace httplib {
class Server;
}

namespace backendserver {

// The backend service over HTTP: POST /Client/<call> with a JSON body, the session ticket in the
// "X-Authorization" header, answers in the backend's envelope ({"code", "status", "data"} or the
// error members). Listens on 127.0.0.1 unless told otherwise; a port of 0 takes a free one.
class BackendServer {
public:
    explicit BackendServer(ServiceOptions options = {});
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

private:
    void Route();

    std::unique_ptr<BackendService> service_;
    std::unique_ptr<httplib::Server> http_;
    std::thread thread_;
    int port_ = -1;
    bool verbose_ = false;
};

}  // namespace backendserver
