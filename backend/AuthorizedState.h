#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analytics/Analytic.h"
#include "backend/Dto.h"
#include "backend/FriendData.h"
#include "backend/PlayFabState.h"
#include "backend/User.h"
#include "core/Logger.h"

class BingoConfig;
class FramesConfig;
class IPlayerData;
class PlayerStatistic;
namespace services {
class PlayFabClient;
}

// One request of a logged-in state's pipeline.
class IRequestData {
public:
    virtual ~IRequestData() = default;
    virtual const std::string& FunctionName() const = 0;
    // Gives the request up: tells its owner through its interrupt callback and drops its callbacks.
    virtual void Interrupt() = 0;
    virtual std::uint8_t Times() const = 0;
    // Counts one more send and hands the request to the backend client.
    virtual void Send() = 0;
    virtual void ScriptExecutionError(const std::string& error, const std::string& logs) = 0;
};

// One cloud-function call.
class RequestCloudScriptData : public IRequestData {
public:
    using ResultCallback = std::function<void(const services::ExecuteCloudScriptResult&)>;
    using ErrorCallback = std::function<void(const services::PlayFabError&)>;
    using ScriptErrorCallback = std::function<void(const std::string&, const std::string&)>;

    RequestCloudScriptData(std::shared_ptr<services::PlayFabClient> client, services::ExecuteCloudScriptRequest request,
                           ResultCallback resultCallback, ErrorCallback errorCallback,
                           ScriptErrorCallback scriptExecutionErrorCallback, std::function<void()> interruptCallback);

    const std::string& FunctionName() const override { return functionName; }
    void Interrupt() override;
    std::uint8_t Times() const override { return times; }
    void Send() override;
    void ScriptExecutionError(const std::string& error, const std::string& logs) override;

    // The message: an "UpdateUserData" request's parameter is merged into through it.
    services::ExecuteCloudScriptRequest* Request() { return request ? &*request : nullptr; }
    // The typed message kept for merging (an UpdateUserDataRequestDto for "UpdateUserData").
    std::shared_ptr<RequestDto> Message;

private:
    std::shared_ptr<services::PlayFabClient> client;
    std::string functionName;
    std::optional<services::ExecuteCloudScriptRequest> request;
    std::uint8_t times = 0;
    ResultCallback resultCallback;
    ErrorCallback errorCallback;
    ScriptErrorCallback scriptExecutionErrorCallback;
    std::function<void()> interruptCallback;
};

// One direct client call: `function` sends the request with the two callbacks it is given.
class ClientApiRequestData : public IRequestData {
public:
    using Function = std::function<void(std::function<void(const void*)> onResult,
                                        std::function<void(const services::PlayFabError&)> onError)>;

    ClientApiRequestData(std::string functionName, Function function, std::string requestJson,
                         std::function<void(const void*)> resultCallback,
                         std::function<void(const services::PlayFabError&)> errorCallback,
                         std::function<void(const services::PlayFabError*)> interruptCallback);

    const std::string& FunctionName() const override { return functionName; }
    void Interrupt() override;
    std::uint8_t Times() const override { return times; }
    void Send() override;
    void ScriptExecutionError(const std::string& error, const std::string& logs) override;
    // The request as JSON, for the error log.
    const std::string& RequestJson() const { return requestJson; }

private:
    std::string functionName;
    Function function;
    std::string requestJson;
    std::uint8_t times = 0;
    std::function<void(const void*)> resultCallback;
    std::function<void(const services::PlayFabError&)> errorCallback;
    std::function<void(const services::PlayFabError*)> interruptCallback;
};

// The base of every state that holds a login: one request in flight, a first-in first-out queue,
// one resend while online, offline after a final failure, merged "UpdateUserData" calls, and the
// connection-conflict popup when a cloud function answers that another device holds the account.
class AuthorizedState : public PlayFabState {
public:
    static constexpr int MAX_REQUEST_COUNT = 2;

    AuthorizedState(Player* player, PlayFabPlayerConverter* converter, std::shared_ptr<PlayFabLoginData> loginData,
                    bool canPauseGame);

    std::shared_ptr<PlayFabLoginData> LoginData;

    void Interrupt() override;
    void OnExit(const ExitPlayFabManagerStateEventArgs& e) override;
    virtual void ProcessRequest(std::shared_ptr<IRequestData> request);
    void Dispose() override;

    // Wraps the message in a cloud-function request; TResponse is made fresh for each answer.
    template <class TResponse>
    void ExecuteCloudScript(const std::string& functionName, std::shared_ptr<RequestDto> message,
                            std::function<void(const TResponse&)> resultCallback, std::function<void()> errorCallback);
    void ExecuteClientApiRequest(std::shared_ptr<IRequestData> request) { ProcessRequest(std::move(request)); }
    void AddRequestToQueue(std::shared_ptr<IRequestData> request);
    bool TryMergeUpdateUserDataRequests(const std::shared_ptr<IRequestData>& request);
    void InterruptAndClearRequestsQueue();
    void ShowConnectionConflictPopup(const ResponseDto& dto);
    // Ends the request in flight and starts the next queued one.
    void SendNextRequest();
    // Sends the map with "UpdateUserData": the personal data privately, the rest publicly.
    void SendUserData(const std::map<std::string, std::string>& data, std::function<void()> answered);

    const std::shared_ptr<IRequestData>& ExecutingRequest() const { return executingRequest; }
    const std::deque<std::shared_ptr<IRequestData>>& RequestsQueue() const { return requestsQueue; }

protected:
    std::shared_ptr<services::PlayFabClient> Client() const;
    static bool IsOnline();
    // The answer of a cloud function: converted, refused (conflict) or delivered.
    void OnCloudScriptResult(const std::shared_ptr<IRequestData>& request, const services::ExecuteCloudScriptResult& result,
                             const std::function<std::unique_ptr<ResponseDto>()>& make,
                             const std::function<void(const ResponseDto&)>& deliver);
    void OnCloudScriptError(const std::shared_ptr<IRequestData>& request, const services::PlayFabError& error,
                            const std::function<void()>& errorCallback);
    void OnScriptExecutionError(const std::shared_ptr<IRequestData>& request, const std::string& error,
                                const std::string& message, const std::function<void()>& errorCallback);
    // Takes the request in flight out of the pipeline after its last failure, before its error callback
    // runs: the switch to offline that follows interrupts only the queued requests, so each request
    // ends exactly once.
    void EndFailedRequest(const std::shared_ptr<IRequestData>& request);

    std::deque<std::shared_ptr<IRequestData>> requestsQueue;
    std::shared_ptr<IRequestData> executingRequest;
};

// The logged-in state with every client call the game makes through the facade.
class InitializedState : public AuthorizedState {
public:
    using AuthorizedState::AuthorizedState;

    // A name shorter than 3 characters padded with "_", one of 26 or more cut to 24 and "…".
    static std::string GetDisplayName(const std::string& name);
    static void SetDataFromAvatarUrl(const std::optional<std::string>& url, User& user, const FramesConfig* framesConfig);
    static void SetLevel(FriendData& friendData, const std::optional<std::vector<services::StatisticModel>>& statistics);
    static FriendData GetFriendInfoFromDTO(const services::PlayerProfileModel& profile, const FramesConfig* framesConfig);
    static services::PlayerProfileViewConstraints GetProfileViewConstraints();
    // A mean times 1000 as a 32-bit value, as a saturating cast gives it: truncated, +inf and values
    // above the range as the largest, -inf and values below it as the smallest, NaN as 0.
    static std::int32_t ToStatisticValue(double mean);
    static std::vector<StatisticUpdate> GetStatistics(const PlayerStatistic& statistic);

    // The call through the pipeline: name, the client call, its result and error callbacks and the
    // error codes that spare it a resend.
    template <class TResult>
    void ExecuteClientApiRequest(const std::string& name, std::string requestJson,
                                 std::function<void(std::function<void(const TResult&)>,
                                                    std::function<void(const services::PlayFabError&)>)>
                                     function,
                                 std::function<void(const TResult&)> resultCallback,
                                 std::function<void(const services::PlayFabError*)> errorCallback,
                                 std::vector<services::PlayFabErrorCode> ignoreCodes = {});

    void SetDisplayName(const std::string& displayName) { SendDisplayNameRequest(displayName); }
    void SendDisplayNameRequest(const std::string& name);
    void GetPlayerProfile(const std::string& playfabId, const FramesConfig* framesConfig,
                          std::function<void(const FriendData&)> friendCallback,
                          std::function<void()> wrongUserIdErrorCallback, std::function<void()> errorCallback,
                          std::vector<services::PlayFabErrorCode> ignoreCodes);
    void SetFriendTags(const std::string& playFabId, const std::vector<std::string>& tags,
                       std::function<void(bool)> callback);
    void GetFriendInfo(const std::string& playFabId, std::function<void(std::shared_ptr<IPlayerData>)> friendCallback,
                       std::shared_ptr<BingoConfig> config);
    void GetUserInventory(std::function<void(bool, const services::GetUserInventoryResult*)> callback);
    void GetFriendsList(const FramesConfig* framesConfig,
                        std::function<void(std::optional<std::vector<FriendData>>)> friendsCallback);
    void GetUsers(int count, const std::string& currentPlayfabId, const FramesConfig* framesConfig,
                  std::function<void(const std::vector<User>&)> usersCallback);
    void GetTime(std::function<void(std::optional<engine::DateTime>)> callback);
    void AddFriend(const std::string& playerId, const std::string& friendId,
                   std::function<void(const AddFriendResponseDto&)> friendCallback, std::function<void()> errorCallback);
    void SendGifts(const std::vector<std::string>& friends, const std::string& itemId, const std::string& senderName,
                   std::function<void()> callback, std::function<void()> errorCallback);
    void ClaimGifts(const std::vector<GiftItemDTO>& gifts, const std::string& senderName, std::function<void()> callback,
                    std::function<void()> errorCallback);
    void UpdateStatistic(const PlayerStatistic& playerStatistic);
    void FacebookLogin();
    void SignInWithApple();
    // True when the state acted (a new login follows); false when it ignored the logout.
    bool FacebookLogout();
};

template <class TResponse>
void AuthorizedState::ExecuteCloudScript(const std::string& functionName, std::shared_ptr<RequestDto> message,
                                         std::function<void(const TResponse&)> resultCallback,
                                         std::function<void()> errorCallback) {
    services::ExecuteCloudScriptRequest request;
    request.FunctionName = functionName;
    request.FunctionParameter = message->ToJson();
    auto self = Self<AuthorizedState>();
    auto holder = std::make_shared<std::weak_ptr<IRequestData>>();
    auto data = std::make_shared<RequestCloudScriptData>(
        Client(), std::move(request),
        [self, holder, resultCallback](const services::ExecuteCloudScriptResult& result) {
            self->OnCloudScriptResult(
                holder->lock(), result, [] { return std::unique_ptr<ResponseDto>(new TResponse()); },
                [resultCallback](const ResponseDto& dto) {
                    if (resultCallback) resultCallback(static_cast<const TResponse&>(dto));
                });
        },
        [self, holder, errorCallback](const services::PlayFabError& error) {
            self->OnCloudScriptError(holder->lock(), error, errorCallback);
        },
        [self, holder, errorCallback](const std::string& error, const std::string& logs) {
            self->OnScriptExecutionError(holder->lock(), error, logs, errorCallback);
        },
        errorCallback);
    data->Message = message;
    *holder = data;
    ProcessRequest(data);
}

template <class TResult>
void InitializedState::ExecuteClientApiRequest(
    const std::string& name, std::string requestJson,
    std::function<void(std::function<void(const TResult&)>, std::function<void(const services::PlayFabError&)>)>
        function,
    std::function<void(const TResult&)> resultCallback, std::function<void(const services::PlayFabError*)> errorCallback,
    std::vector<services::PlayFabErrorCode> ignoreCodes) {
    auto self = Self<InitializedState>();
    auto holder = std::make_shared<std::weak_ptr<ClientApiRequestData>>();
    auto onResult = [self, holder, name, resultCallback](const void* result) {
        auto request = holder->lock();
        // An answer to a request given up meanwhile was already reported through its interrupt.
        if (!request || self->ExecutingRequest() != request) {
            self->Log("Ignore result of " + name);
            return;
        }
        try {
            if (resultCallback) resultCallback(*static_cast<const TResult*>(result));
        } catch (...) {
            Analytic::SendError("error_playfab_process_function_result", std::current_exception());
            Logger::LogError("Process Function result error from " + self->GetName() + " error " +
                                 ExceptionText(std::current_exception()),
                             LoggerGroups::PLAY_FAB);
        }
        if (self->ExecutingRequest() == request) self->SendNextRequest();
    };
    auto onError = [self, holder, name, errorCallback, ignoreCodes](const services::PlayFabError& error) {
        auto request = holder->lock();
        bool inFlight = request && self->ExecutingRequest() == request;
        if (!inFlight) {
            self->Log("Ignore error of " + name);
            return;
        }
        if (inFlight && IsOnline() && request->Times() < MAX_REQUEST_COUNT) {
            bool ignored = false;
            for (auto code : ignoreCodes)
                if (code == error.Code()) ignored = true;
            if (!ignored) {
                request->Send();
                return;
            }
            if (errorCallback) errorCallback(&error);
            self->SendNextRequest();
            return;
        }
        Logger::LogError("ApiRequestError " + name + " error: " + error.GenerateErrorReport() +
                             ", request: " + (request ? request->RequestJson() : std::string("{}")),
                         LoggerGroups::PLAY_FAB);
        self->EndFailedRequest(request);
        if (errorCallback) errorCallback(&error);
        self->ExitToOfflineState();
    };
    auto data = std::make_shared<ClientApiRequestData>(
        name,
        [function](std::function<void(const void*)> result, std::function<void(const services::PlayFabError&)> error) {
            function([result](const TResult& r) { result(&r); }, error);
        },
        std::move(requestJson), onResult, onError, errorCallback);
    *holder = data;
    AuthorizedState::ExecuteClientApiRequest(data);
}
