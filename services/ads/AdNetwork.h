#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>

#include "services/ads/AdOverlay.h"

namespace services {

// How the next ad load of a library ends.
struct AdLoadScript {
    bool fail = false;
    // The library's error; each library has its own codes (set by the library when not scripted).
    std::optional<int> errorCode;
    std::optional<std::string> message;
    // The network stays silent: the library gives up after its load time-out with its time-out error.
    bool timeout = false;
    // Seconds the answer takes on the library's thread (at most 60), and a hold released by the test.
    double delaySeconds = 0;
    bool hold = false;
    // The mediation adapter that filled the ad (empty: the library's own network).
    std::string filledBy;
};

// How the next ad shown by a library behaves.
struct AdShowScript {
    // The ad cannot be presented: the library reports a show failure instead of opening it.
    bool fail = false;
    std::optional<int> errorCode;
    std::optional<std::string> message;
    enum class Ending {
        ByPlayer,           // stays until the close button is tapped (or CloseShowingAd)
        WatchedThenClosed,  // runs to its end, then is closed
        ClosedEarly,        // closed on its first frame, before a rewarded video earns anything
    };
    Ending ending = Ending::ByPlayer;
    // A paid impression with its value in millionths of the currency (none when not paid).
    bool paid = true;
    std::int64_t valueMicros = 12500;
    std::string currency = "USD";
    // A rewarded video watched to its end that still sends no reward notice (a broken adapter).
    bool withholdReward = false;
};

// What the two mediation stand-ins share: scripted loads answered on worker threads, notices of the
// ads delivered in order on one library thread, the full-screen overlay, and a log of what the library
// was asked in the data folder. Like the real libraries, none of its callbacks runs on the main thread.
class AdNetwork {
public:
    AdNetwork(std::string name, std::string logFile, int timeoutErrorCode, std::string timeoutMessage,
              int offlineErrorCode, std::string offlineMessage);
    virtual ~AdNetwork();
    AdNetwork(const AdNetwork&) = delete;
    AdNetwork& operator=(const AdNetwork&) = delete;

    const std::string& Name() const { return name_; }

    // ---- the stand-in's controls (tests, tools) ----
    void ScriptNextLoad(AdLoadScript script);
    // How the next start of the library ends (a failure, a delay, a hold; `filledBy` is not used).
    void ScriptNextStart(AdLoadScript script);
    void ScriptNextShow(AdShowScript script);
    // Seconds of real time before a silent load is given up (30 unless set).
    void SetLoadTimeoutSeconds(double seconds);
    // How long the overlay runs, in real seconds.
    void SetAdSeconds(double rewarded, double interstitial);
    // Lets every held load answer.
    void ReleaseHeld();
    // Blocks until every load that is not held has answered and every notice was delivered.
    void Settle();
    // The overlay showing now, closed as by its close button (main thread); false when none shows.
    bool CloseShowingAd();
    // Ends the showing ad's countdown at once (main thread).
    bool FinishShowingAd();
    int LoadsRequested() const;
    int AdsShown() const;
    // Back to a fresh library: no scripts, counters at 0, held loads released and answered.
    virtual void Reset();

    // What a load or a start came to.
    struct LoadOutcome {
        bool ok = false;
        int errorCode = 0;
        std::string message;
        std::string filledBy;
    };
    // The notices of one show, each called on the library's thread.
    struct ShowNotices {
        std::function<void(int, const std::string&)> failed;
        std::function<void(const AdShowScript&)> opened;  // impression and paid value go with it
        std::function<void()> rewarded;
        std::function<void()> closed;
    };

protected:
    // Answers a load on a worker thread after its script; `answer` runs on that worker.
    void RunLoad(const std::string& what, std::function<void(const LoadOutcome&)> answer,
                 int noFillErrorCode, std::string noFillMessage);
    // The same for the library's start, with the start scripts.
    void RunStart(std::function<void(const LoadOutcome&)> answer, int failErrorCode, std::string failMessage);
    // Runs a notice on the library's thread, after every notice posted before it.
    void Notify(std::function<void()> notice);
    // Presents the overlay of one show (main thread). `failed` comes when the script makes the show
    // fail or another ad is on the screen; the other notices come from the overlay.
    void Present(const std::string& placement, const std::string& filledBy, bool rewarded, ShowNotices notices,
                 int showErrorCode, std::string showMessage);
    // A line of the library's log in the game's data folder (main thread), or in the folder given.
    void Log(const std::string& line);
    void Log(const std::filesystem::path& dataFolder, const std::string& line);
    std::filesystem::path folder() const;

private:
    void NoticeLoop();
    void Run(std::deque<AdLoadScript>& scripts, bool countLoad, const std::string& what,
             std::function<void(const LoadOutcome&)> answer, int noFillErrorCode, std::string noFillMessage);

    std::string name_;
    std::string logFile_;
    int timeoutErrorCode_;
    std::string timeoutMessage_;
    int offlineErrorCode_;
    std::string offlineMessage_;

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<AdLoadScript> loadScripts_;
    std::deque<AdLoadScript> startScripts_;
    std::deque<AdShowScript> showScripts_;
    double loadTimeoutSeconds_ = 30;
    double rewardedSeconds_ = 5;
    double interstitialSeconds_ = 3;
    std::uint64_t releases_ = 0;
    int pending_ = 0;
    std::multiset<std::uint64_t> heldTickets_;
    int loads_ = 0;
    int shows_ = 0;
    std::deque<std::function<void()>> notices_;
    bool noticeRunning_ = false;
    bool stop_ = false;
    std::thread noticeThread_;
};

}  // namespace services
