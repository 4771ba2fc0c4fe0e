/*
 * Turns typed backend calls into JSON posts, runs each on its own detached thread and brings the
 * answer back through the calling world's poster. A public call goes through Typed to Call, whose
 * worker answers from a script if one was taken, else through Post; ReadAnswer opens the envelope,
 * and the reader made in Typed builds the result. GetTime takes a shorter path of its own when a
 * server clock is set. Settings, scripts, counts and the session ticket sit behind one mutex in a
 * shared state that workers co-own, so they may outlive the client. A login's answer must be read
 * before later calls carry its ticket.
 */
#include "services/playfab/PlayFabClient.h"

#include <deque>
#include <filesystem>
#include <map>
#include <thread>
#include <type_traits>

#include "engine/Application.h"
#include "engine/Debug.h"
#include "engine/World.h"
#include "engine/net/HttpClient.h"
#include "engine/runtime/TextLimits.h"
#include "services/ScriptedCalls.h"

namespace services {

// Held by shared_ptr, by the client and by each running worker. Its own fields are read and
// written with the inherited mutex held; callbacks, clocks and network calls run after that mutex
// is released.
struct PlayFabClient::Shared : ScriptedCalls {
    std::deque<PlayFabCallScript> scripts;
    ServerClock serverClock;
    std::string serverUrl;
    std::string titleId = DEFAULT_TITLE_ID;
    std::string ticket;
    double timeoutSeconds = 15;
    std::map<std::string, std::size_t> counts;

    // With mutex held: the first script for this call, taken off the list.
    PlayFabCallScript TakeScriptLocked(const std::string& api) {
        // The oldest match wins, and a script without a call name matches whatever comes. With
        // scripts for GetUserData and then for any call, a GetTime takes the second and leaves the
        // first waiting. When nothing fits, the default script is returned and the list stays as
        // it was.
        for (auto it = scripts.begin(); it != scripts.end(); ++it)
            if (!it->api || *it->api == api) {
                PlayFabCallScript script = *it;
                scripts.erase(it);
                return script;
            }
        return {};
    }
    // Hides the inherited Log, so the base must be named here; without that the call would not
    // find the three-argument version.
    void Log(const std::filesystem::path& folder, const std::string& line) { ScriptedCalls::Log(folder, LOG_FILE, line); }
};

namespace {

// An HTTP code of 0, the default, marks a failure for which no HTTP answer exists, such as a
// scripted error or a backend that was not reached.
PlayFabError MakeError(PlayFabErrorCode code, std::string message, int httpCode = 0, std::string name = {}) {
    PlayFabError error;
    error.Error = static_cast<std::int32_t>(code);
    error.ErrorMessage = std::move(message);
    error.HttpCode = httpCode;
    error.ErrorName = std::move(name);
    return error;
}

// An answer the client will not read: a failed call, with a line in the game's log that names the call
// but never quotes the answer.
PlayFabClient::Outcome Refused(const std::string& api, long status, const std::string& message) {
    engine::Debug::LogError("playfab: " + api + ": " + message);
    PlayFabClient::Outcome outcome;
    outcome.error = MakeError(PlayFabErrorCode::JsonParseError, message, int(status), "JsonParseError");
    return outcome;
}

// Reads the backend's envelope: "data" on success, else the error members. Too large or too deeply
// nested answers are refused before parsing: the tree's recursive copies would overflow the worker's
// stack.
PlayFabClient::Outcome ReadAnswer(const std::string& api, long status, const std::string& body) {
    // A body of exactly the limit still passes; one byte more is refused. The size is checked
    // first, so the nesting scan never walks an oversized text.
    if (body.size() > PlayFabClient::MAX_ANSWER_BYTES)
        return Refused(api, status, "The backend's answer is larger than " +
                                        std::to_string(PlayFabClient::MAX_ANSWER_BYTES) + " bytes");
    if (engine::JsonNestsTooDeep(body))
        return Refused(api, status,
                       "The backend's answer nests deeper than " + std::to_string(engine::MaxJsonNesting) + " levels");
    PlayFabClient::Outcome outcome;
    // With exceptions switched off, broken JSON comes back as a discarded value. This matters
    // because the function runs on a worker thread, where an escaping exception would end the
    // process.
    PlayFabJson json = PlayFabJson::parse(body, nullptr, false);
    if (json.is_discarded() || !json.is_object()) {
        // The status decides how unreadable text is reported: an HTML page with 503 counts as a
        // server error, the same page with 200 as a parse error.
        outcome.error = status >= 500 ? MakeError(PlayFabErrorCode::InternalServerError,
                                                  "The backend answered " + std::to_string(status), int(status))
                                      : MakeError(PlayFabErrorCode::JsonParseError,
                                                  "The backend's answer is not JSON", int(status), "JsonParseError");
        return outcome;
    }
    // Success needs both a 2xx status and an object under "data". A 200 whose "data" is an array,
    // or is missing, falls through to the error below.
    if (status >= 200 && status < 300 && json.contains("data") && json["data"].is_object()) {
        outcome.ok = true;
        outcome.data = std::move(json["data"]);
        return outcome;
    }
    PlayFabError error;
    error.HttpCode = int(status);
    // The backend's own code wins when it is an integer. Otherwise the status picks one: 502
    // without a code gives InternalServerError, 400 without one gives JsonParseError.
    error.Error = json.contains("errorCode") && json["errorCode"].is_number_integer()
                      ? json["errorCode"].get<std::int32_t>()
                      : static_cast<std::int32_t>(status >= 500 ? PlayFabErrorCode::InternalServerError
                                                                : PlayFabErrorCode::JsonParseError);
    // The backend's texts are outside text: only an excerpt goes on into messages and logs.
    error.ErrorMessage = json.contains("errorMessage") && json["errorMessage"].is_string()
                             ? engine::Excerpt(json["errorMessage"].get_ref<const std::string&>(), 200)
                             : "The backend's answer has no data";
    error.ErrorName = json.contains("error") && json["error"].is_string()
                          ? engine::Excerpt(json["error"].get_ref<const std::string&>(), 80)
                          : "";
    outcome.error = error;
    return outcome;
}

}  // namespace

// Blocks until the answer or the timeout, so Call runs it on a worker. It touches no shared state:
// address, ticket and timeout come in as arguments.
PlayFabClient::Outcome PlayFabClient::Post(const std::string& serverUrl, const std::string& api, const std::string& ticket,
                                           const std::string& body, double timeoutSeconds) {
    std::vector<std::string> headers{"Content-Type: application/json"};
    // An empty ticket sends no authorization header, which is how logins, and calls made before a
    // login, go out.
    if (!ticket.empty()) headers.push_back("X-Authorization: " + ticket);
    engine::HttpResponse response = engine::HttpPost(serverUrl + "/Client/" + api, body, headers, timeoutSeconds);
    // No answer at all, as opposed to an error status, which ReadAnswer handles. The transport's
    // own text becomes the message.
    if (!response.answered) {
        Outcome outcome;
        outcome.error = MakeError(PlayFabErrorCode::ServiceUnavailable, response.error, 0, "ServiceUnavailable");
        return outcome;
    }
    return ReadAnswer(api, response.status, response.body);
}

std::shared_ptr<PlayFabClient> PlayFabClient::DefaultInstance() {
    static std::shared_ptr<PlayFabClient> instance = std::make_shared<PlayFabClient>();
    return instance;
}

PlayFabClient::PlayFabClient() : shared_(std::make_shared<Shared>()) {}

PlayFabClient::~PlayFabClient() {
    // Workers keep the shared state alive; let held ones finish instead of waiting for ever.
    shared_->ReleaseHeld();
}

// Trailing slashes go because Post adds "/Client/" itself: "host/api//" is kept as "host/api". An
// empty address stays empty and means no backend is configured.
void PlayFabClient::SetServerUrl(std::string url) {
    while (!url.empty() && url.back() == '/') url.pop_back();
    std::lock_guard lock(shared_->mutex);
    shared_->serverUrl = std::move(url);
}

std::string PlayFabClient::ServerUrl() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->serverUrl;
}

void PlayFabClient::SetTitleId(std::string titleId) {
    std::lock_guard lock(shared_->mutex);
    shared_->titleId = std::move(titleId);
}

std::string PlayFabClient::TitleId() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->titleId;
}

// Applies to calls started afterwards; a running call keeps the value it copied when it began.
void PlayFabClient::SetTimeout(double seconds) {
    std::lock_guard lock(shared_->mutex);
    shared_->timeoutSeconds = seconds;
}

bool PlayFabClient::IsClientLoggedIn() const {
    std::lock_guard lock(shared_->mutex);
    return !shared_->ticket.empty();
}

// A waiting script counts even if it is meant for another call, so true does not promise that a
// particular call will be answered. A server clock alone does not count.
bool PlayFabClient::CanAnswerCalls() const {
    std::lock_guard lock(shared_->mutex);
    return !shared_->serverUrl.empty() || !shared_->scripts.empty();
}

// Logs out on this side only, sending nothing. Calls already started still carry the ticket they
// copied.
void PlayFabClient::ForgetAllCredentials() {
    std::lock_guard lock(shared_->mutex);
    shared_->ticket.clear();
}

// Common path of calls that use a script or the backend. Both callbacks may be empty, and one of
// them at most runs, by way of the poster and never inside this function.
void PlayFabClient::Call(const char* api, PlayFabJson body, bool login, DataCallback onData, ErrorCallback onError) {
    auto shared = shared_;
    // Taken here, on the calling thread, because the current world is the caller's; the worker
    // could not be relied on to find the same one.
    engine::MainThreadPoster poster = engine::World::Current().Poster();
    // A world without a data folder keeps no log.
    std::filesystem::path folder = engine::Application::persistentDataPath();
    PlayFabCallScript script;
    std::uint64_t ticket;
    std::uint64_t id;
    std::string url, session;
    double timeout;
    {
        // Everything the worker needs is copied under one lock, so a later change of address,
        // ticket or timeout cannot reach a call half way. The script is taken here too, so scripts
        // go to calls in the order the calls are made, not in the order the threads get going.
        std::lock_guard lock(shared->mutex);
        ticket = shared->BeginLocked();
        script = shared->TakeScriptLocked(api);
        id = shared->nextId++;
        ++shared->counts[api];
        url = shared->serverUrl;
        // A login goes out without the old ticket, even while a session is active.
        session = login ? std::string() : shared->ticket;
        timeout = shared->timeoutSeconds;
    }
    // The number ties a call's log lines together when several overlap: "GetUserData #4 requested"
    // is later followed by "GetUserData #4 answered".
    const std::string label = std::string(api) + " #" + std::to_string(id);
    shared->Log(folder, label + " requested");
    // The request is turned into text while the caller still waits, so the worker never shares the
    // JSON tree. The shared state is captured by pointer copy and not through this, since the
    // client may be gone before the thread ends.
    std::thread([shared, poster, folder, label, script, ticket, api = std::string(api), url, session, timeout,
                 text = body.dump(), onData = std::move(onData), onError = std::move(onError)] {
        // Delay and hold come before the choice of answer, so they apply equally to scripted
        // failures, scripted bodies and real posts.
        shared->Wait(script.delaySeconds, script.hold, ticket);
        Outcome outcome;
        // Order of precedence: a scripted failure, then a scripted body, then the missing address,
        // then the network. A script that only sets a delay therefore still reaches the backend.
        if (script.fail) {
            outcome.error = MakeError(static_cast<PlayFabErrorCode>(script.errorCode), script.error);
        } else if (script.body) {
            // A scripted body takes the same reading path as a real one, with the same size and
            // nesting limits and the same error envelope.
            outcome = ReadAnswer(api, script.status, *script.body);
        } else if (url.empty()) {
            outcome.error = MakeError(PlayFabErrorCode::ServiceUnavailable, "No backend address is configured", 0,
                                      "ServiceUnavailable");
        } else {
            outcome = Post(url, api, session, text, timeout);
        }
        shared->Log(folder, outcome.ok ? label + " answered"
                                       : label + " failed: " + std::to_string(outcome.error.Error) + " " +
                                             outcome.error.ErrorMessage);
        engine::PostToMain(poster, [onData, onError, outcome = std::move(outcome)] {
            if (!outcome.ok) {
                if (onError) onError(outcome.error);
                return;
            }
            if (onData) onData(outcome.data);
        });
        // Comes after the post, so a call is reported as done only once its callback has been
        // handed to the poster. The callback itself may still be waiting to run.
        shared->Done();
    }).detach();
}

template <class Result>
void PlayFabClient::Typed(const char* api, PlayFabJson body, bool login, ResultCallback<Result> onResult,
                          ErrorCallback onError) {
    auto shared = shared_;
    // Wraps the typed callback in a reader of raw JSON. The reader runs where Call's callbacks
    // run, and it holds the shared state instead of this, so it works after the client is
    // destroyed.
    Call(
        api, std::move(body), login,
        [shared, call = std::string(api), onResult, onError](const PlayFabJson& data) {
            Result result;
            try {
                // Throws when the data does not fit the result type. The partly filled result is
                // then dropped and the caller gets an error in place of a result.
                FromJson(data, result, call);
            } catch (const std::exception& error) {
                engine::Debug::LogError(std::string("playfab: ") + error.what() + "; the call fails");
                if (onError)
                    onError(MakeError(PlayFabErrorCode::JsonParseError, std::string("The backend's answer cannot be read: ") +
                                                                             error.what(),
                                      200, "JsonParseError"));
                return;
            }
            // Only a login answer that could be read replaces the ticket the later calls send.
            if constexpr (std::is_same_v<Result, LoginResult>) {
                std::lock_guard lock(shared->mutex);
                shared->ticket = result.SessionTicket;
            }
            // Runs after the lock is released and the ticket stored, so a login's callback can
            // start its next call at once and that call carries the new ticket.
            if (onResult) onResult(result);
        },
        // A copy: the reader above holds one too, and argument order would leave it a moved-from one.
        onError);
}

// The true passed to Typed marks a login, which sends no ticket. It is the LoginResult type, not
// this flag, that makes the ticket in the answer be stored.
void PlayFabClient::LoginWithAndroidDeviceID(const LoginWithAndroidDeviceIDRequest& request,
                                             ResultCallback<LoginResult> onResult, ErrorCallback onError) {
    Typed<LoginResult>("LoginWithAndroidDeviceID", request.ToJson(), true, std::move(onResult), std::move(onError));
}

void PlayFabClient::LoginWithCustomID(const LoginWithCustomIDRequest& request, ResultCallback<LoginResult> onResult,
                                      ErrorCallback onError) {
    Typed<LoginResult>("LoginWithCustomID", request.ToJson(), true, std::move(onResult), std::move(onError));
}

void PlayFabClient::LoginWithFacebook(const LoginWithFacebookRequest& request, ResultCallback<LoginResult> onResult,
                                      ErrorCallback onError) {
    Typed<LoginResult>("LoginWithFacebook", request.ToJson(), true, std::move(onResult), std::move(onError));
}

void PlayFabClient::LoginWithApple(const LoginWithAppleRequest& request, ResultCallback<LoginResult> onResult,
                                   ErrorCallback onError) {
    Typed<LoginResult>("LoginWithApple", request.ToJson(), true, std::move(onResult), std::move(onError));
}

// Being no login, this call sends the current ticket. Its result type is not LoginResult, so the
// session stays as it is.
void PlayFabClient::LinkAndroidDeviceID(const LinkAndroidDeviceIDRequest& request, ResultCallback<EmptyResult> onResult,
                                        ErrorCallback onError) {
    Typed<EmptyResult>("LinkAndroidDeviceID", request.ToJson(), false, std::move(onResult), std::move(onError));
}

void PlayFabClient::LinkCustomID(const LinkCustomIDRequest& request, ResultCallback<EmptyResult> onResult,
                                 ErrorCallback onError) {
    Typed<EmptyResult>("LinkCustomID", request.ToJson(), false, std::move(onResult), std::move(onError));
}

void PlayFabClient::LinkFacebookAccount(const LinkFacebookAccountRequest& request, ResultCallback<EmptyResult> onResult,
                                        ErrorCallback onError) {
    Typed<EmptyResult>("LinkFacebookAccount", request.ToJson(), false, std::move(onResult), std::move(onError));
}

void PlayFabClient::LinkApple(const LinkAppleRequest& request, ResultCallback<EmptyResult> onResult,
                              ErrorCallback onError) {
    Typed<EmptyResult>("LinkApple", request.ToJson(), false, std::move(onResult), std::move(onError));
}

void PlayFabClient::ExecuteCloudScript(const ExecuteCloudScriptRequest& request,
                                       ResultCallback<ExecuteCloudScriptResult> onResult, ErrorCallback onError) {
    Typed<ExecuteCloudScriptResult>("ExecuteCloudScript", request.ToJson(), false, std::move(onResult),
                                    std::move(onError));
}

void PlayFabClient::GetTime(const GetTimeRequest& request, TimeCallback onResult, ErrorCallback onError) {
    ServerClock clock;
    {
        std::lock_guard lock(shared_->mutex);
        clock = shared_->serverClock;
    }
    // Without a clock, time is asked for like anything else, through scripts or the backend. The
    // decision is made once, here; setting a clock later does not divert a call already under way.
    if (!clock) {
        Typed<GetTimeResult>("GetTime", request.ToJson(), false, std::move(onResult), std::move(onError));
        return;
    }
    // Answered by the client's own clock, on a worker like any call.
    auto shared = shared_;
    engine::MainThreadPoster poster = engine::World::Current().Poster();
    std::filesystem::path folder = engine::Application::persistentDataPath();
    PlayFabCallScript script;
    std::uint64_t ticket;
    std::uint64_t id;
    {
        // The same bookkeeping as in Call, so these calls share the numbering, counts and scripts.
        // Address and ticket are left out because nothing is sent.
        std::lock_guard lock(shared->mutex);
        ticket = shared->BeginLocked();
        script = shared->TakeScriptLocked("GetTime");
        id = shared->nextId++;
        ++shared->counts["GetTime"];
    }
    const std::string label = "GetTime #" + std::to_string(id);
    shared->Log(folder, label + " requested");
    std::thread([shared, poster, folder, label, script, ticket, onResult = std::move(onResult),
                 onError = std::move(onError)] {
        shared->Wait(script.delaySeconds, script.hold, ticket);
        if (script.fail) {
            shared->Log(folder, label + " failed: " + std::to_string(script.errorCode) + " " + script.error);
            PlayFabError error = MakeError(static_cast<PlayFabErrorCode>(script.errorCode), script.error);
            engine::PostToMain(poster, [onError, error] {
                if (onError) onError(error);
            });
        } else {
            ServerClock clock;
            {
                // Read again after the wait, so a clock replaced during a delay or hold is the one
                // that answers. If it was removed meanwhile, the system's UTC time is used.
                std::lock_guard lock(shared->mutex);
                clock = shared->serverClock;
            }
            // The clock is called on the worker without the lock, so it must tolerate another
            // thread and may use the client itself. Its time is that of the answer: a script with
            // a 2 second delay gives a time about 2 seconds after the request.
            GetTimeResult result{clock ? clock() : engine::DateTime::UtcNow()};
            shared->Log(folder, label + " answered " + result.Time.ToString("o"));
            engine::PostToMain(poster, [onResult, result] {
                if (onResult) onResult(result);
            });
        }
        shared->Done();
    }).detach();
}

void PlayFabClient::UpdateUserTitleDisplayName(const UpdateUserTitleDisplayNameRequest& request,
                                               ResultCallback<UpdateUserTitleDisplayNameResult> onResult,
                                               ErrorCallback onError) {
    Typed<UpdateUserTitleDisplayNameResult>("UpdateUserTitleDisplayName", request.ToJson(), false, std::move(onResult),
                                            std::move(onError));
}

void PlayFabClient::UpdateAvatarUrl(const UpdateAvatarUrlRequest& request, ResultCallback<EmptyResult> onResult,
                                    ErrorCallback onError) {
    Typed<EmptyResult>("UpdateAvatarUrl", request.ToJson(), false, std::move(onResult), std::move(onError));
}

void PlayFabClient::GetPlayerProfile(const GetPlayerProfileRequest& request,
                                     ResultCallback<GetPlayerProfileResult> onResult, ErrorCallback onError) {
    Typed<GetPlayerProfileResult>("GetPlayerProfile", request.ToJson(), false, std::move(onResult), std::move(onError));
}

void PlayFabClient::SetFriendTags(const SetFriendTagsRequest& request, ResultCallback<EmptyResult> onResult,
                                  ErrorCallback onError) {
    Typed<EmptyResult>("SetFriendTags", request.ToJson(), false, std::move(onResult), std::move(onError));
}

void PlayFabClient::GetUserData(const GetUserDataRequest& request, ResultCallback<GetUserDataResult> onResult,
                                ErrorCallback onError) {
    Typed<GetUserDataResult>("GetUserData", request.ToJson(), false, std::move(onResult), std::move(onError));
}

void PlayFabClient::GetUserInventory(const GetUserInventoryRequest& request,
                                     ResultCallback<GetUserInventoryResult> onResult, ErrorCallback onError) {
    Typed<GetUserInventoryResult>("GetUserInventory", request.ToJson(), false, std::move(onResult), std::move(onError));
}

void PlayFabClient::GetFriendsList(const GetFriendsListRequest& request, ResultCallback<GetFriendsListResult> onResult,
                                   ErrorCallback onError) {
    Typed<GetFriendsListResult>("GetFriendsList", request.ToJson(), false, std::move(onResult), std::move(onError));
}

void PlayFabClient::GetLeaderboardAroundPlayer(const GetLeaderboardAroundPlayerRequest& request,
                                               ResultCallback<GetLeaderboardAroundPlayerResult> onResult,
                                               ErrorCallback onError) {
    Typed<GetLeaderboardAroundPlayerResult>("GetLeaderboardAroundPlayer", request.ToJson(), false, std::move(onResult),
                                            std::move(onError));
}

void PlayFabClient::SetServerClock(ServerClock clock) {
    std::lock_guard lock(shared_->mutex);
    shared_->serverClock = std::move(clock);
}

// Scripts queue up and each serves one call. To fail two calls in a row, two scripts must be
// added.
void PlayFabClient::ScriptNextCall(PlayFabCallScript script) {
    std::lock_guard lock(shared_->mutex);
    shared_->scripts.push_back(std::move(script));
}

void PlayFabClient::ReleaseHeld() {
    shared_->ReleaseHeld();
}

void PlayFabClient::WaitForIdle() {
    shared_->WaitForIdle();
}

// Unlike the version without arguments, this one gives up after the given time.
bool PlayFabClient::WaitForIdle(double seconds) {
    return shared_->WaitForIdleFor(seconds);
}

// Address, title id and timeout survive, as does the call numbering, so log labels do not start
// over.
void PlayFabClient::Reset() {
    // Must come before the lock below: workers need the same mutex to finish, and waiting with it
    // held would block them.
    WaitForIdle();
    std::lock_guard lock(shared_->mutex);
    shared_->scripts.clear();
    shared_->serverClock = nullptr;
    shared_->ticket.clear();
    shared_->counts.clear();
}

std::size_t PlayFabClient::GetTimeCount() const {
    return CallCount("GetTime");
}

// Counts calls when they start, including scripted, failed and still running ones. A name never
// called gives 0 without adding an entry.
std::size_t PlayFabClient::CallCount(const std::string& api) const {
    std::lock_guard lock(shared_->mutex);
    auto it = shared_->counts.find(api);
    return it == shared_->counts.end() ? 0 : it->second;
}

}  // namespace services
