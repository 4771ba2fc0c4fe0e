/*
 * Plays the part of an ad library whose answers a test can script. Loads and starts each run on a
 * detached thread that delays, holds or fails as scripted and then calls the answer; events of a
 * shown ad are queued and delivered in order by one notice thread. Both kinds of work are counted
 * in pending_ until their callback has returned, and Settle, Reset and the destructor wait on that
 * count. One mutex guards the scripts, counters and queue, and callbacks run without it.
 */
#include "services/ads/AdNetwork.h"

#include <algorithm>
#include <chrono>

#include "engine/Application.h"
#include "services/ScriptedCalls.h"

namespace services {

AdNetwork::AdNetwork(std::string name, std::string logFile, int timeoutErrorCode, std::string timeoutMessage,
                     int offlineErrorCode, std::string offlineMessage)
    : name_(std::move(name)),
      logFile_(std::move(logFile)),
      timeoutErrorCode_(timeoutErrorCode),
      timeoutMessage_(std::move(timeoutMessage)),
      offlineErrorCode_(offlineErrorCode),
      offlineMessage_(std::move(offlineMessage)) {
    // Started in the body, when every member is built, because NoticeLoop uses the mutex and queue
    // at once.
    noticeThread_ = std::thread([this] { NoticeLoop(); });
}

// Must not run inside an answer or a notice: that callback is still counted in pending_, so the
// wait would never end. The same holds for Reset.
AdNetwork::~AdNetwork() {
    ReleaseHeld();
    {
        std::unique_lock lock(mutex_);
        // Loads in flight still use this object; they all end once released, and the notices drain.
        changed_.wait(lock, [&] { return pending_ == 0; });
        // Set only once pending_ is 0, so no notice is left in the queue when the loop sees the
        // stop.
        stop_ = true;
    }
    changed_.notify_all();
    if (noticeThread_.joinable()) noticeThread_.join();
}

std::filesystem::path AdNetwork::folder() const {
    return engine::Application::persistentDataPath();
}

void AdNetwork::Log(const std::string& line) { Log(folder(), line); }

void AdNetwork::Log(const std::filesystem::path& dataFolder, const std::string& line) {
    // Shared by every AdNetwork, so its log mutex keeps their writes from overlapping. Only its
    // Log is used here, not its call counting.
    static ScriptedCalls logWriter;
    logWriter.Log(dataFolder, logFile_.c_str(), line);
}

// Scripts are used up in order, one per load.
void AdNetwork::ScriptNextLoad(AdLoadScript script) {
    std::lock_guard lock(mutex_);
    loadScripts_.push_back(std::move(script));
}

void AdNetwork::ScriptNextStart(AdLoadScript script) {
    std::lock_guard lock(mutex_);
    startScripts_.push_back(std::move(script));
}

void AdNetwork::ScriptNextShow(AdShowScript script) {
    std::lock_guard lock(mutex_);
    showScripts_.push_back(std::move(script));
}

void AdNetwork::SetLoadTimeoutSeconds(double seconds) {
    std::lock_guard lock(mutex_);
    // Applies to loads and starts begun afterwards, as Run copies the value at the start. It
    // matters only for scripts that hold or time out.
    loadTimeoutSeconds_ = std::max(0.0, seconds);
}

void AdNetwork::SetAdSeconds(double rewarded, double interstitial) {
    std::lock_guard lock(mutex_);
    rewardedSeconds_ = std::max(0.0, rewarded);
    interstitialSeconds_ = std::max(0.0, interstitial);
}

void AdNetwork::ReleaseHeld() {
    {
        std::lock_guard lock(mutex_);
        ++releases_;
    }
    changed_.notify_all();
}

// Waits until everything pending is an unreleased hold. With three loads pending and two of them
// held, it waits for the third; a load scripted to time out is waited for until its time-out or a
// release.
void AdNetwork::Settle() {
    std::unique_lock lock(mutex_);
    // A hold that was released is no longer settled: its answer is on its way.
    changed_.wait(lock, [&] {
        auto stillHeld = std::count_if(heldTickets_.begin(), heldTickets_.end(), [&](std::uint64_t t) { return releases_ <= t; });
        return pending_ == static_cast<int>(stillHeld);
    });
}

int AdNetwork::LoadsRequested() const {
    std::lock_guard lock(mutex_);
    return loads_;
}

int AdNetwork::AdsShown() const {
    std::lock_guard lock(mutex_);
    return shows_;
}

// Lets running work finish before clearing, so no old load changes the state afterwards. releases_
// is not set back; it only grows.
void AdNetwork::Reset() {
    ReleaseHeld();
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return pending_ == 0; });
        loadScripts_.clear();
        startScripts_.clear();
        showScripts_.clear();
        loadTimeoutSeconds_ = 30;
        rewardedSeconds_ = 5;
        interstitialSeconds_ = 3;
        loads_ = 0;
        shows_ = 0;
    }
}

// The ad is asked of AdOverlay, not of this object, so it need not be one this network presented.
// False when none is showing.
bool AdNetwork::CloseShowingAd() {
    AdOverlay* overlay = AdOverlay::Showing();
    if (!overlay) return false;
    overlay->Close();
    return true;
}

bool AdNetwork::FinishShowingAd() {
    AdOverlay* overlay = AdOverlay::Showing();
    if (!overlay) return false;
    overlay->Finish();
    return true;
}

// Differs from RunStart in its script queue and in being counted by LoadsRequested.
void AdNetwork::RunLoad(const std::string& what, std::function<void(const LoadOutcome&)> answer,
                        int noFillErrorCode, std::string noFillMessage) {
    Run(loadScripts_, true, "load " + what, std::move(answer), noFillErrorCode, std::move(noFillMessage));
}

void AdNetwork::RunStart(std::function<void(const LoadOutcome&)> answer, int failErrorCode, std::string failMessage) {
    Run(startScripts_, false, "start", std::move(answer), failErrorCode, std::move(failMessage));
}

// Runs one load or start. The caller's thread takes the script and the settings, and the worker
// gets copies, so later changes do not reach a call under way.
void AdNetwork::Run(std::deque<AdLoadScript>& scripts, bool countLoad, const std::string& what,
                    std::function<void(const LoadOutcome&)> answer, int noFillErrorCode, std::string noFillMessage) {
    // The library reads the phone's connection when it is asked.
    bool offline = engine::Application::internetReachability() == engine::NetworkReachability::NotReachable;
    AdLoadScript script;
    std::uint64_t ticket;
    double timeout;
    {
        std::lock_guard lock(mutex_);
        if (!scripts.empty()) {
            script = std::move(scripts.front());
            scripts.pop_front();
        }
        // Taken under the same lock as the count below. If the ticket is 4 and a release makes
        // releases_ 5 during the delay, the wait in the worker ends at once.
        ticket = releases_;
        timeout = loadTimeoutSeconds_;
        ++pending_;
        if (countLoad) ++loads_;
    }
    // The answer's line goes to the folder of the game that asked: the worker never reads the game's
    // state, which may be gone by the time the answer comes.
    const std::filesystem::path dataFolder = folder();
    Log(dataFolder, what);
    std::thread([this, what, script, ticket, timeout, offline, dataFolder, answer = std::move(answer), noFillErrorCode,
                 noFillMessage = std::move(noFillMessage)] {
        // A release does not shorten this sleep, so Reset and the destructor may wait it out.
        if (script.delaySeconds > 0)
            std::this_thread::sleep_for(std::chrono::duration<double>(std::min(script.delaySeconds, 60.0)));
        bool timedOut = false;
        if (script.hold || script.timeout) {
            std::unique_lock lock(mutex_);
            // Only a test's hold counts as settled: a silent network is waited out.
            if (script.hold) heldTickets_.insert(ticket);
            // Wakes Settle, whose count of held calls has just changed.
            changed_.notify_all();
            bool released = changed_.wait_for(lock, std::chrono::duration<double>(timeout),
                                              [&] { return releases_ > ticket; });
            // Erasing through the iterator removes one entry: loads begun between the same two
            // releases have equal tickets, and the others must stay counted.
            if (script.hold) heldTickets_.erase(heldTickets_.find(ticket));
            // A silent network always ends in the time-out; a held answer only when nobody released it.
            timedOut = script.timeout || !released;
        }
        LoadOutcome outcome;
        // Offline wins over a time-out, and a time-out over a scripted failure. An offline call
        // still goes through its delay and hold first.
        if (offline) {
            outcome.errorCode = offlineErrorCode_;
            outcome.message = offlineMessage_;
        } else if (timedOut) {
            outcome.errorCode = timeoutErrorCode_;
            outcome.message = timeoutMessage_;
        } else if (script.fail) {
            outcome.errorCode = script.errorCode.value_or(noFillErrorCode);
            outcome.message = script.message.value_or(noFillMessage);
        } else {
            outcome.ok = true;
            outcome.filledBy = script.filledBy;
        }
        Log(dataFolder,
            what + (outcome.ok ? " done" : " failed: " + std::to_string(outcome.errorCode) + " " + outcome.message));
        try {
            // Runs on the worker thread, before pending_ drops, so whoever waits for that count
            // also waits for the listener.
            answer(outcome);
        } catch (...) {
            // A listener that throws cannot break the library.
        }
        {
            std::lock_guard lock(mutex_);
            --pending_;
        }
        changed_.notify_all();
    }).detach();
}

// Counts and queues the notice in one locked step, so Settle cannot find it queued but uncounted.
// The caller never runs the listener itself.
void AdNetwork::Notify(std::function<void()> notice) {
    {
        std::lock_guard lock(mutex_);
        ++pending_;
        notices_.push_back(std::move(notice));
    }
    changed_.notify_all();
}

void AdNetwork::NoticeLoop() {
    std::unique_lock lock(mutex_);
    while (true) {
        changed_.wait(lock, [&] { return stop_ || !notices_.empty(); });
        // Stop is obeyed only with an empty queue, so queued notices are delivered first.
        if (notices_.empty()) {
            if (stop_) return;
            continue;
        }
        std::function<void()> notice = std::move(notices_.front());
        notices_.pop_front();
        noticeRunning_ = true;
        // Unlocked so that a notice may call back into this object, for instance to script or
        // start another load.
        lock.unlock();
        try {
            if (notice) notice();
        } catch (...) {
            // As above: the listener's failure stays with the listener.
        }
        lock.lock();
        noticeRunning_ = false;
        --pending_;
        changed_.notify_all();
    }
}

// Shows one ad, or reports why it could not. A refused show also uses up its script and counts in
// AdsShown.
void AdNetwork::Present(const std::string& placement, const std::string& filledBy, bool rewarded,
                        ShowNotices notices, int showErrorCode, std::string showMessage) {
    AdShowScript script;
    double seconds;
    {
        std::lock_guard lock(mutex_);
        if (!showScripts_.empty()) {
            script = std::move(showScripts_.front());
            showScripts_.pop_front();
        }
        seconds = rewarded ? rewardedSeconds_ : interstitialSeconds_;
        ++shows_;
    }
    Log(std::string("show ") + (rewarded ? "rewarded " : "interstitial ") + placement);
    // One full-screen ad at a time, as on the phone.
    if (script.fail || AdOverlay::Showing()) {
        // Scripted values come first. Otherwise both kinds of refusal share showErrorCode, and
        // only the message tells them apart.
        int code = script.errorCode.value_or(showErrorCode);
        std::string message = script.message.value_or(script.fail ? showMessage : "An ad is already showing.");
        Log("show " + placement + " failed: " + std::to_string(code) + " " + message);
        Notify([failed = notices.failed, code, message] {
            if (failed) failed(code, message);
        });
        return;
    }
    AdOverlay::Spec spec;
    spec.network = name_;
    spec.placement = placement;
    spec.filledBy = filledBy;
    spec.rewarded = rewarded;
    spec.seconds = seconds;
    if (script.ending == AdShowScript::Ending::ClosedEarly) spec.autoClose = AdOverlay::Spec::AutoClose::AtOnce;
    if (script.ending == AdShowScript::Ending::WatchedThenClosed)
        spec.autoClose = AdOverlay::Spec::AutoClose::WhenFinished;
    AdOverlay::Notices overlayNotices;
    // The overlay's callbacks use this object, so it must outlive the overlay. An open ad is not
    // in pending_; only its notices are, so Settle does not wait for the ad to end.
    overlayNotices.shown = [this, script, opened = notices.opened] {
        Notify([opened, script] {
            if (opened) opened(script);
        });
    };
    // A withheld reward leaves neither a log line nor a notice; the closing is still reported.
    overlayNotices.rewarded = [this, placement, withhold = script.withholdReward, rewardedNotice = notices.rewarded] {
        if (withhold) return;
        Log("reward " + placement);
        Notify(rewardedNotice);
    };
    overlayNotices.closed = [this, placement, closed = notices.closed] {
        Log("closed " + placement);
        Notify(closed);
    };
    AdOverlay::Present(spec, std::move(overlayNotices));
}

}  // namespace services
