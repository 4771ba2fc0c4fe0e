#pragma once

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

// An HTTP server on 127.0.0.1 (a free port) for the duration of a test. Routes answer with bytes, a
// status, a connection dropped halfway, or an answer held back until released (or the server stops).
class LoopbackServer {
public:
    LoopbackServer() {
        server_.set_keep_alive_max_count(1);
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // A stop() that comes before the loop is running is lost and the join would hang: wait for it.
        for (int i = 0; i < 10000 && !server_.is_running(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~LoopbackServer() {
        ReleaseSlow();
        server_.stop();
        if (thread_.joinable()) thread_.join();
    }
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    int Port() const { return port_; }
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

    void ServeBytes(const std::string& path, std::vector<std::uint8_t> bytes, int status = 200) {
        server_.Get(path, [this, path, bytes, status](const httplib::Request&, httplib::Response& response) {
            Hit(path);
            response.status = status;
            response.set_content(reinterpret_cast<const char*>(bytes.data()), bytes.size(),
                                 "application/octet-stream");
        });
    }

    void ServeStatus(const std::string& path, int status) {
        server_.Get(path, [this, path, status](const httplib::Request&, httplib::Response& response) {
            Hit(path);
            response.status = status;
            response.set_content("status " + std::to_string(status), "text/plain");
        });
    }

    // Answers POSTs to the path (a backend call) with this body.
    void ServePost(const std::string& path, std::string body, int status = 200) {
        server_.Post(path, [this, path, body, status](const httplib::Request&, httplib::Response& response) {
            Hit(path);
            response.status = status;
            response.set_content(body, "application/json");
        });
    }

    // Announces the whole length, sends the first half and closes the connection.
    void ServeDropped(const std::string& path, std::vector<std::uint8_t> bytes) {
        server_.Get(path, [this, path, bytes](const httplib::Request&, httplib::Response& response) {
            Hit(path);
            response.set_content_provider(bytes.size(), "application/octet-stream",
                                          [bytes](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                              if (offset > 0) return false;
                                              sink.write(reinterpret_cast<const char*>(bytes.data()),
                                                         bytes.size() / 2);
                                              return true;
                                          });
        });
    }

    // Holds the answer until ReleaseSlow (or the server stops), at most 20 s.
    void ServeSlow(const std::string& path, std::vector<std::uint8_t> bytes) {
        server_.Get(path, [this, path, bytes](const httplib::Request&, httplib::Response& response) {
            Hit(path);
            {
                std::unique_lock lock(mutex_);
                released_.wait_for(lock, std::chrono::seconds(20), [this] { return slowReleased_; });
            }
            response.set_content(reinterpret_cast<const char*>(bytes.data()), bytes.size(),
                                 "application/octet-stream");
        });
    }
    void ReleaseSlow() {
        {
            std::lock_guard lock(mutex_);
            slowReleased_ = true;
        }
        released_.notify_all();
    }

    int Hits(const std::string& path) {
        std::lock_guard lock(mutex_);
        return hits_[path];
    }

private:
    void Hit(const std::string& path) {
        std::lock_guard lock(mutex_);
        ++hits_[path];
    }

    httplib::Server server_;
    int port_ = -1;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable released_;
    bool slowReleased_ = false;
    std::map<std::string, int> hits_;
};

}  // namespace testsupport
