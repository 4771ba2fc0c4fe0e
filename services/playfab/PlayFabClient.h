#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/runtime/DateTime.h"
#include "services/playfab/PlayFabModels.h"

namespace services {

// How the client answers the next call (of one call name, when given): a failure with its code and
// text without reaching the server, a delay or a hold before the call goes out (a hold lasts until
// ReleaseHeld), or a given HTTP answer in place of the server's (to feed the client a broken body).
struct PlayFabCallScript {
    bool fail = false;
    std::int32_t errorCode = 1123;  // the backend's "ServiceUnavailable"
    std::string error = "The service is unavailable";
    double delaySeconds = 0;
    bool hold = false;
    // The call this script is for ("ExecuteCloudScript"); none: the next call of any name.
    std::optional<std::string> api = {};
    // The HTTP body (and status) answered instead of the server's.
    std::optional<std::string> body = {};
    int status = 200;
};

// The game's client of its backend, shaped like the backend's client SDK: every call is asynchronous,
// its result or error callback runs on the main loop of the world that made the call (dropped once
// that world is gone), errors carry the backend's codes and texts. The client keeps the session
// ticket of the last login and sends it with every later call.
//
// Calls go as HTTP POST with JSON to the backend server at ServerUrl(), one worker thread per call.
// Without a server address every call fails at once with ServiceUnavailable (the game then plays
// offline). GetTime is answered by the client itself while a test gives it a server clock.
// Every call is written to "playfab.log" in the world's data folder: its name, number and outcome,
// never a ticket, a token or a body. An answer larger than MAX_ANSWER_BYTES or nesting deeper than
// engine::MaxJsonNesting is not parsed: the call fails with JsonParseError and an error in the log.
class PlayFabClient {
public:
    static constexpr const char* LOG_FILE = "playfab.log";
    // Far above what the game's backend answers (a user-data value is at most 300 kB).
    static constexpr std::size_t MAX_ANSWER_BYTES = 8u * 1024u * 1024u;
    // The backend title of the game.
    static constexpr const char* DEFAULT_TITLE_ID = "bingo";

    template <class T>
    using ResultCallback = std::function<void(const T&)>;
    using ErrorCallback = std::function<void(const PlayFabError&)>;
    using TimeCallback = ResultCallback<GetTimeResult>;
    using ServerClock = std::function<engine::DateTime()>;

    static std::shared_ptr<PlayFabClient> DefaultInstance();
    PlayFabClient();
    ~PlayFabClient();
    PlayFabClient(const PlayFabClient&) = delete;
    PlayFabClient& operator=(const PlayFabClient&) = delete;

    // ---- settings ----
    // "http://127.0.0.1:8390"; empty: no server.
    void SetServerUrl(std::string url);
    std::string ServerUrl() const;
    void SetTitleId(std::string titleId);
    std::string TitleId() const;
    // The whole-call time-out in seconds (15 by default).
    void SetTimeout(double seconds);
    bool IsClientLoggedIn() const;
    void ForgetAllCredentials();
    // A call made now could get an answer other than "no backend address": an address is set, or a
    // script waits for a call.
    bool CanAnswerCalls() const;

    // ---- calls (main thread, inside a world) ----
    void LoginWithAndroidDeviceID(const LoginWithAndroidDeviceIDRequest& request, ResultCallback<LoginResult> onResult,
                                  ErrorCallback onError);
    void LoginWithCustomID(const LoginWithCustomIDRequest& request, ResultCallback<LoginResult> onResult,
                           ErrorCallback onError);
    void LoginWithFacebook(const LoginWithFacebookRequest& request, ResultCallback<LoginResult> onResult,
                           ErrorCallback onError);
    void LoginWithApple(const LoginWithAppleRequest& request, ResultCallback<LoginResult> onResult,
                        ErrorCallback onError);
    void LinkAndroidDeviceID(const LinkAndroidDeviceIDRequest& request, ResultCallback<EmptyResult> onResult,
                             ErrorCallback onError);
    void LinkCustomID(const LinkCustomIDRequest& request, ResultCallback<EmptyResult> onResult, ErrorCallback onError);
    void LinkFacebookAccount(const LinkFacebookAccountRequest& request, ResultCallback<EmptyResult> onResult,
                             ErrorCallback onError);
    void LinkApple(const LinkAppleRequest& request, ResultCallback<EmptyResult> onResult, ErrorCallback onError);
    void ExecuteCloudScript(const ExecuteCloudScriptRequest& request, ResultCallback<ExecuteCloudScriptResult> onResult,
                            ErrorCallback onError);
    void GetTime(const GetTimeRequest& request, TimeCallback onResult, ErrorCallback onError);
    void GetTime(TimeCallback onResult, ErrorCallback onError) { GetTime(GetTimeRequest{}, std::move(onResult), std::move(onError)); }
    void UpdateUserTitleDisplayName(const UpdateUserTitleDisplayNameRequest& request,
                                    ResultCallback<UpdateUserTitleDisplayNameResult> onResult, ErrorCallback onError);
    void UpdateAvatarUrl(const UpdateAvatarUrlRequest& request, ResultCallback<EmptyResult> onResult,
                         ErrorCallback onError);
    void GetPlayerProfile(const GetPlayerProfileRequest& request, ResultCallback<GetPlayerProfileResult> onResult,
                          ErrorCallback onError);
    void SetFriendTags(const SetFriendTagsRequest& request, ResultCallback<EmptyResult> onResult, ErrorCallback onError);
    void GetUserData(const GetUserDataRequest& request, ResultCallback<GetUserDataResult> onResult, ErrorCallback onError);
    void GetUserInventory(const GetUserInventoryRequest& request, ResultCallback<GetUserInventoryResult> onResult,
                          ErrorCallback onError);
    void GetFriendsList(const GetFriendsListRequest& request, ResultCallback<GetFriendsListResult> onResult,
                        ErrorCallback onError);
    void GetLeaderboardAroundPlayer(const GetLeaderboardAroundPlayerRequest& request,
                                    ResultCallback<GetLeaderboardAroundPlayerResult> onResult, ErrorCallback onError);

    // ---- the stand-in's controls (tests, tools) ----
    // While set, GetTime is answered from this clock without the server; nullptr asks the server.
    void SetServerClock(ServerClock clock);
    // The next call (of the script's name) follows the script; later ones the next scripts.
    void ScriptNextCall(PlayFabCallScript script);
    // Lets every held call go on.
    void ReleaseHeld();
    // Blocks until no call is in flight (held ones are released first).
    void WaitForIdle();
    // Blocks until no call is in flight, at most `seconds` of real time (a quitting game that waits for
    // its last calls); held calls stay held. False when calls were still in flight.
    bool WaitForIdle(double seconds);
    // Back to a fresh client: no scripts, no ticket, the server's clock, the counters at 0.
    void Reset();
    std::size_t GetTimeCount() const;
    // Calls made so far, of one name.
    std::size_t CallCount(const std::string& api) const;

    // The answer of one call on the wire: "data" of a success, or the error.
    struct Outcome {
        bool ok = false;
        PlayFabJson data;
        PlayFabError error;
    };
    // The call as the worker makes it (synchronous): no scripts, no main loop. Used by the client
    // itself and by tools that drive many clients from their own threads.
    static Outcome Post(const std::string& serverUrl, const std::string& api, const std::string& ticket,
                        const std::string& body, double timeoutSeconds);

private:
    struct Shared;
    using DataCallback = std::function<void(const PlayFabJson&)>;
    void Call(const char* api, PlayFabJson body, bool login, DataCallback onData, ErrorCallback onError);
    template <class Result>
    void Typed(const char* api, PlayFabJson body, bool login, ResultCallback<Result> onResult, ErrorCallback onError);

    std::shared_ptr<Shared> shared_;
};

}  // namespace services
