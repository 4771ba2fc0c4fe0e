#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

// An operation that completes on a later frame of the main loop (scene load, HTTP request, file write).
// Routines can co_await it; callbacks added with OnCompleted run on the main thread when it is done.
class AsyncOperation {
public:
    virtual ~AsyncOperation() = default;

    bool IsDone() const { return done_; }
    float Progress() const { return done_ ? 1.0f : progress_; }
    // Empty on success; failures carry a code and a text.
    bool Failed() const { return errorCode_ != 0; }
    int ErrorCode() const { return errorCode_; }
    const std::string& Error() const { return error_; }

    // Runs at once when already done.
    void OnCompleted(std::function<void(AsyncOperation&)> callback) {
        if (done_)
            callback(*this);
        else
            callbacks_.push_back(std::move(callback));
    }

    void SetProgress(float progress) { progress_ = progress; }
    void Complete() { Finish(0, {}); }
    void Fail(int code, std::string error) { Finish(code == 0 ? -1 : code, std::move(error)); }

private:
    void Finish(int code, std::string error) {
        if (done_) return;
        errorCode_ = code;
        error_ = std::move(error);
        done_ = true;
        auto callbacks = std::move(callbacks_);
        callbacks_.clear();
        for (auto& c : callbacks) c(*this);
    }
    bool done_ = false;
    float progress_ = 0;
    int errorCode_ = 0;
    std::string error_;
    std::vector<std::function<void(AsyncOperation&)>> callbacks_;
};

using AsyncOperationPtr = std::shared_ptr<AsyncOperation>;

}  // namespace engine
