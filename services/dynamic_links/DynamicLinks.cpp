/*
 * Runs short-link, share and link-received callbacks one at a time on a single worker thread, so
 * the answer comes off the caller's own thread. The public calls record their arguments or settle
 * a result under mutex_, then Post a closure, and Run takes the closures in order. The mutex is
 * released while a closure runs, so a callback may call back into the object, except for
 * WaitForIdle and Reset, which would wait for that very callback.
 */
#include "services/dynamic_links/DynamicLinks.h"

namespace services {

DynamicLinks& DynamicLinks::Instance() {
    static DynamicLinks instance;
    return instance;
}

DynamicLinks::~DynamicLinks() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        changed_.notify_all();
    }
    // Run returns only once the queue is empty, so work already posted still runs first. The join
    // stays outside the lock because the worker needs the mutex to finish.
    if (worker_.joinable()) worker_.join();
}

int DynamicLinks::AddLinkReceived(std::function<void(const std::string&)> listener) {
    std::lock_guard lock(mutex_);
    listeners_[nextToken_] = std::move(listener);
    return nextToken_++;
}

void DynamicLinks::RemoveLinkReceived(int token) {
    std::lock_guard lock(mutex_);
    listeners_.erase(token);
}

void DynamicLinks::GetShortLink(const DynamicLinkComponents& components,
                                std::function<void(const ShortLinkResult&)> done) {
    ShortLinkResult result;
    {
        std::lock_guard lock(mutex_);
        requested_.push_back(components);
        if (nextOutcome_) {
            result = *nextOutcome_;
            nextOutcome_.reset();
        } else {
            // The counter moves only for links made here: prefix P gives P/s1, a scripted failure
            // leaves the counter at 1, and the next link is P/s2.
            result.url = components.domainUriPrefix + "/s" + std::to_string(++made_);
        }
    }
    Post([result, done = std::move(done)] {
        if (done) done(result);
    });
}

void DynamicLinks::Share(const std::string& subject, const std::string& title, const std::string& text,
                         const std::string& url, std::function<void()> done) {
    {
        std::lock_guard lock(mutex_);
        shared_.push_back({subject, title, text, url});
    }
    Post([done = std::move(done)] {
        if (done) done();
    });
}

void DynamicLinks::Receive(std::string url) {
    Post([this, url = std::move(url)] {
        std::vector<std::function<void(const std::string&)>> listeners;
        {
            std::lock_guard lock(mutex_);
            // Copied so that a listener can add or remove listeners without deadlock; one removed
            // after this point still gets this link.
            for (const auto& [token, listener] : listeners_) listeners.push_back(listener);
        }
        for (const auto& listener : listeners) listener(url);
    });
}

void DynamicLinks::FailNextShortLink(std::string error) {
    std::lock_guard lock(mutex_);
    nextOutcome_ = ShortLinkResult{false, std::move(error), ""};
}

void DynamicLinks::CancelNextShortLink() {
    std::lock_guard lock(mutex_);
    nextOutcome_ = ShortLinkResult{true, std::nullopt, ""};
}

std::vector<DynamicLinkComponents> DynamicLinks::Requested() const {
    std::lock_guard lock(mutex_);
    return requested_;
}

std::vector<DynamicLinks::Shared> DynamicLinks::SharedLinks() const {
    std::lock_guard lock(mutex_);
    return shared_;
}

void DynamicLinks::Post(std::function<void()> work) {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(work));
    if (!worker_.joinable()) worker_ = std::thread([this] { Run(); });
    changed_.notify_all();
}

void DynamicLinks::Run() {
    std::unique_lock lock(mutex_);
    while (true) {
        changed_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (queue_.empty()) return;
        auto work = std::move(queue_.front());
        queue_.pop_front();
        // The queue can be empty while its last closure is still running; this flag keeps
        // WaitForIdle waiting until that closure is done.
        busy_ = true;
        lock.unlock();
        work();
        lock.lock();
        busy_ = false;
        changed_.notify_all();
    }
}

void DynamicLinks::WaitForIdle() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return queue_.empty() && !busy_; });
}

void DynamicLinks::Reset() {
    // Must come before the lock, since WaitForIdle takes the same non-recursive mutex.
    WaitForIdle();
    std::lock_guard lock(mutex_);
    listeners_.clear();
    nextOutcome_.reset();
    requested_.clear();
    shared_.clear();
}

}  // namespace services
