#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/AsyncOperation.h"
#include "engine/MainThreadQueue.h"

namespace engine {

// One HTTP GET (or a file:// read), done on a worker thread and completed on the main loop of the
// world that sent it. Routines co_await it like any AsyncOperation; OnCompleted callbacks run on the
// main thread. A completion that arrives after the world has gone is dropped.
//
// Outcome:
// - Success: the transfer finished and the status code is below 400 (file:// reads report 0).
// - ProtocolError: the server answered with 400 or above; error() is its status line
//   ("HTTP/1.1 404 Not Found") and data() still holds the body it sent.
// - ConnectionError: no answer or a broken one (refused, dropped, time-out, aborted); error() tells
//   which ("Request aborted" for Abort).
// - DataProcessingError: the body was larger than the limit.
// Failed()/ErrorCode() of the operation follow: ErrorCode() is the Result's number on failure.
//
// Redirects are followed (at most 5, to http and https only); only http, https and file URLs are
// fetched at all.
class WebRequest : public AsyncOperation, public std::enable_shared_from_this<WebRequest> {
public:
    enum class Result {
        InProgress = 0,
        Success = 1,
        ConnectionError = 2,
        ProtocolError = 3,
        DataProcessingError = 4
    };

    static constexpr std::size_t DefaultMaxBodyBytes = 64u * 1024u * 1024u;

    static std::shared_ptr<WebRequest> Get(std::string url);
    ~WebRequest() override;

    // Before Send. Whole-transfer limit in seconds; 0 or less means none.
    void SetTimeout(double seconds) { timeoutSeconds_ = seconds; }
    double Timeout() const { return timeoutSeconds_; }
    void SetMaxBodyBytes(std::size_t bytes) { maxBodyBytes_ = bytes; }

    // Main thread, once: starts the transfer on a worker thread. Returns this request to await.
    std::shared_ptr<WebRequest> Send();
    // Main thread: stops the transfer; the request completes at once as a ConnectionError.
    void Abort();

    const std::string& url() const { return url_; }
    Result result() const { return result_; }
    long responseCode() const { return responseCode_; }
    const std::vector<std::uint8_t>& data() const { return data_; }
    std::string text() const { return std::string(data_.begin(), data_.end()); }
    // Empty on success.
    const std::string& error() const { return error_; }
    // 0..1 while the body arrives (0 while its length is unknown), 1 when done. Any thread.
    float downloadProgress() const;
    std::uint64_t downloadedBytes() const;

    // Shared with the worker; it outlives the request when the request is dropped mid-transfer.
    struct Transfer {
        std::atomic<bool> cancel{false};
        std::atomic<float> progress{0};
        std::atomic<std::uint64_t> bytes{0};
    };

private:
    explicit WebRequest(std::string url);
    struct Outcome;
    void Finish(Outcome outcome);

    std::string url_;
    double timeoutSeconds_ = 0;
    std::size_t maxBodyBytes_ = DefaultMaxBodyBytes;
    bool sent_ = false;
    Result result_ = Result::InProgress;
    long responseCode_ = 0;
    std::vector<std::uint8_t> data_;
    std::string error_;
    std::shared_ptr<Transfer> transfer_ = std::make_shared<Transfer>();
};

using WebRequestPtr = std::shared_ptr<WebRequest>;

}  // namespace engine
