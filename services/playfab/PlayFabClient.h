#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "engine/runtime/DateTime.h"

namespace services {

// A failed client call, as the backend reports it.
struct PlayFabError {
    // The backend's numeric error code.
    std::int32_t Error = 0;
    std::string ErrorMessage;
};

struct GetTimeResult {
    // The server's UTC time when it answered, kind Utc.
    engine::DateTime Time;
};

// How the stand-in answers the next call: a failure with its code and text, a delay on the worker
// thread, or held back until ReleaseHeld (so a test decides when it completes).
struct PlayFabCallScript {
    bool fail = false;
    std::int32_t errorCode = 1123;  // the backend's "ServiceUnavailable"
    std::string error = "The service is unavailable";
    double delaySeconds = 0;
    bool hold = false;
};

// The stand-in of the backend's client API, as far as the game uses it so far: the server's time.
//
// Calls are made on the main thread and answered on worker threads, each on its own; the answer is
// handed to the main loop of the world that made the call (the client delivers its callbacks on the
// main loop, as the game expects). An answer that arrives after that world is gone is dropped.
// The server's clock is the device's system clock unless a test gives one of its own. Every call
// received is written to "playfab.log" in the world's data folder (when it has one).
class PlayFabClient {
public:
    static constexpr const char* LOG_FILE = "playfab.log";

    using TimeCallback = std::function<void(const GetTimeResult&)>;
    using ErrorCallback = std::function<void(const PlayFabError&)>;
    using ServerClock = std::function<engine::DateTime()>;

    static std::shared_ptr<PlayFabClient> DefaultInstance();
    PlayFabClient();
    ~PlayFabClient();
    PlayFabClient(const PlayFabClient&) = delete;
    PlayFabClient& operator=(const PlayFabClient&) = delete;

    // The client call "GetTime". Main thread, inside a world.
    void GetTime(TimeCallback onResult, ErrorCallback onError);

    // ---- the stand-in's controls (tests, tools) ----
    // Read on the worker thread when the answer is made; nullptr goes back to the system clock.
    void SetServerClock(ServerClock clock);
    // The next call follows the script; later ones follow the next scripts, then succeed.
    void ScriptNextCall(PlayFabCallScript script);
    // Lets every held call complete.
    void ReleaseHeld();
    // Blocks until no call is in flight (held ones are released first).
    void WaitForIdle();
    // Back to a fresh service: no scripts, the system clock, the counters at 0.
    void Reset();
    std::size_t GetTimeCount() const;

private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
};

}  // namespace services
