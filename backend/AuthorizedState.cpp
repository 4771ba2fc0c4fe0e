/*
 * Runs the PlayFab calls of a logged-in session one after another. ProcessRequest sends a request
 * at once when nothing is in flight and otherwise queues it; executingRequest marks the one whose
 * answer is awaited. Cloud script answers and errors are matched against that marker: a handled
 * answer starts the next request, while a failure is resent as long as the device is online and
 * the attempt limit is not reached. A final failure ends in the offline state or in ProcessError.
 * Leaving, interrupting or disposing of the state gives up what is pending. InitializedState adds
 * typed calls for profiles, friends, gifts, statistics and social logins on top of this pipeline.
 */
#include "backend/AuthorizedState.h"

#include <cmath>
#include <limits>

#include "backend/LoginStates.h"
#include "backend/FacebookAccess.h"
#include "backend/PlayFabManager.h"
#include "backend/PlayFabPlayerConverter.h"
#include "backend/SignInWithAppleManager.h"
#include "backend/SynchronizationStates.h"
#include "backend/popups/BackendPopups.h"
#include "core/config/Configuration.h"
#include "engine/Debug.h"
#include "core/config/FramesConfig.h"
#include "engine/Application.h"
#include "engine/runtime/Convert.h"
#include "player/Player.h"
#include "player/PlayerData.h"
#include "services/playfab/PlayFabClient.h"
#include "ui/PopupsManager.h"

// ---- requests ----

RequestCloudScriptData::RequestCloudScriptData(std::shared_ptr<services::PlayFabClient> client,
                                               services::ExecuteCloudScriptRequest request, ResultCallback resultCallback,
                                               ErrorCallback errorCallback, ScriptErrorCallback scriptExecutionErrorCallback,
                                               std::function<void()> interruptCallback)
    : client(std::move(client)),
      functionName(request.FunctionName),
      request(std::move(request)),
      resultCallback(std::move(resultCallback)),
      errorCallback(std::move(errorCallback)),
      scriptExecutionErrorCallback(std::move(scriptExecutionErrorCallback)),
      interruptCallback(std::move(interruptCallback)) {}

// Gives the request up for good. The interrupt callback is moved out first and run last, when the
// other members are already cleared, so a second Interrupt coming from inside it finds nothing to
// call. With request reset, a later Send only raises the counter.
void RequestCloudScriptData::Interrupt() {
    auto interrupt = std::move(interruptCallback);
    interruptCallback = nullptr;
    request.reset();
    resultCallback = nullptr;
    errorCallback = nullptr;
    scriptExecutionErrorCallback = nullptr;
    Message.reset();
    if (interrupt) interrupt();
}

// Counts the attempt before anything else, so Times() is 1 after the first send. The error
// handlers compare that number with MAX_REQUEST_COUNT to decide on a resend.
void RequestCloudScriptData::Send() {
    ++times;
    if (!request || !client) return;
    // The parameter is rebuilt from Message at each send, so keys merged into the message while
    // the request was waiting are included.
    if (Message) request->FunctionParameter = Message->ToJson();
    client->ExecuteCloudScript(*request, resultCallback, errorCallback);
}

// Passes a failure inside the script on to its own callback; transport and API errors go through
// errorCallback instead. After Interrupt the callback is empty and the error is dropped.
void RequestCloudScriptData::ScriptExecutionError(const std::string& error, const std::string& logs) {
    if (scriptExecutionErrorCallback) scriptExecutionErrorCallback(error, logs);
}

// Send works from function, which already has the typed request bound into it; requestJson is kept
// beside it as text. The interrupt callback takes an error pointer, so one callback can serve both
// a real error and an interruption.
ClientApiRequestData::ClientApiRequestData(std::string functionName, Function function, std::string requestJson,
                                           std::function<void(const void*)> resultCallback,
                                           std::function<void(const services::PlayFabError&)> errorCallback,
                                           std::function<void(const services::PlayFabError*)> interruptCallback)
    : functionName(std::move(functionName)),
      function(std::move(function)),
      requestJson(std::move(requestJson)),
      resultCallback(std::move(resultCallback)),
      errorCallback(std::move(errorCallback)),
      interruptCallback(std::move(interruptCallback)) {}

// Same order as for cloud scripts: take the callback out, clear the rest, then call it. It gets
// nullptr because there is no PlayFab error to report; callbacks that look at the error must check
// for null first, as the one in GetPlayerProfile does.
void ClientApiRequestData::Interrupt() {
    auto interrupt = std::move(interruptCallback);
    interruptCallback = nullptr;
    function = nullptr;
    resultCallback = nullptr;
    errorCallback = nullptr;
    if (interrupt) interrupt(nullptr);
}

// The counter rises even after Interrupt, when function is empty and nothing is sent. The
// callbacks are passed anew on each attempt, so a resend reports to the same place as the first
// send.
void ClientApiRequestData::Send() {
    ++times;
    if (function) function(resultCallback, errorCallback);
}

// A plain client call runs no script and has no callback for script errors, so this part of the
// request interface only logs.
void ClientApiRequestData::ScriptExecutionError(const std::string& error, const std::string& logs) {
    engine::Debug::LogError(error + " " + logs);
}

// ---- the pipeline ----

AuthorizedState::AuthorizedState(Player* player, PlayFabPlayerConverter* converter,
                                 std::shared_ptr<PlayFabLoginData> loginData, bool canPauseGame)
    : PlayFabState(player, converter, true, canPauseGame), LoginData(std::move(loginData)) {}

// Falls back to the default client when there is no manager, so callers can use the state without
// one.
std::shared_ptr<services::PlayFabClient> AuthorizedState::Client() const {
    PlayFabManager* manager = Manager();
    return manager ? manager->Client() : services::PlayFabClient::DefaultInstance();
}

// Asks the device about its network, not PlayFab about its servers: true means a resend is worth
// trying, not that it will succeed.
bool AuthorizedState::IsOnline() {
    return engine::Application::internetReachability() != engine::NetworkReachability::NotReachable;
}

void AuthorizedState::Interrupt() {
    InterruptAndClearRequestsQueue();
    PlayFabState::Interrupt();
}

// Pending requests are given up before the base class carries on with the exit. A cloud script
// answer arriving later no longer matches executingRequest and is ignored instead of acting on a
// state that was left.
void AuthorizedState::OnExit(const ExitPlayFabManagerStateEventArgs& e) {
    InterruptAndClearRequestsQueue();
    PlayFabState::OnExit(e);
}

void AuthorizedState::Dispose() {
    InterruptAndClearRequestsQueue();
}

// Entry to the pipeline: at most one request is in flight, and one that arrives meanwhile waits or
// is merged in AddRequestToQueue. The request must not be null, as its name is read straight away.
void AuthorizedState::ProcessRequest(std::shared_ptr<IRequestData> request) {
    if (executingRequest) {
        AddRequestToQueue(std::move(request));
        return;
    }
    Log("Execute " + request->FunctionName());
    // Set before Send, because an answer that comes back during Send is compared with it and would
    // be ignored if it were still empty. The local pointer keeps the request alive even if that
    // answer clears executingRequest.
    executingRequest = request;
    request->Send();
}

// A request that could be merged is not queued itself; its data travels with the one already
// waiting.
void AuthorizedState::AddRequestToQueue(std::shared_ptr<IRequestData> request) {
    if (!TryMergeUpdateUserDataRequests(request)) requestsQueue.push_back(std::move(request));
}

// Folds a user data update into the last waiting one to save a call. Only the tail of the queue is
// looked at: merging further forward would move the write ahead of requests queued in between. The
// executing request is left out too, as its data has already been sent. Returns false when the
// caller still has to queue the request.
bool AuthorizedState::TryMergeUpdateUserDataRequests(const std::shared_ptr<IRequestData>& request) {
    if (requestsQueue.empty() || request->FunctionName() != "UpdateUserData" ||
        requestsQueue.back()->FunctionName() != "UpdateUserData")
        return false;
    // The function name alone does not prove the type behind the interface, so requests and
    // messages are both checked by cast. A request without a message gives null here and is not
    // merged.
    auto* newer = dynamic_cast<RequestCloudScriptData*>(request.get());
    auto* queued = dynamic_cast<RequestCloudScriptData*>(requestsQueue.back().get());
    if (!newer || !queued) return false;
    auto* newerMessage = dynamic_cast<UpdateUserDataRequestDto*>(newer->Message.get());
    auto* queuedMessage = dynamic_cast<UpdateUserDataRequestDto*>(queued->Message.get());
    // One message has one permission for all its keys. Merging a private update into a public one
    // would change who may read the data.
    if (!newerMessage || !queuedMessage || newerMessage->Permission != queuedMessage->Permission) return false;
    // The newer value wins for a key present in both: waiting {a:1, b:2} and new {b:3} become
    // {a:1, b:3}. The waiting message keeps its own token.
    for (const auto& [key, value] : newerMessage->Data) queuedMessage->Data[key] = value;
    // Brings the prepared request in line with the merged message right away instead of leaving
    // the old parameter in it until Send.
    if (auto* request = queued->Request()) request->FunctionParameter = queuedMessage->ToJson();
    return true;
}

// Gives up the executing request first and then the waiting ones in their queue order, running the
// interrupt callback of each. With nothing pending it does nothing, so it can be called from
// Interrupt, OnExit and Dispose in turn.
void AuthorizedState::InterruptAndClearRequestsQueue() {
    if (executingRequest) {
        // Taken out of the member before its callback runs, so code called from there no longer
        // sees this request as executing.
        auto request = std::move(executingRequest);
        executingRequest.reset();
        request->Interrupt();
    }
    // The queue is walked as a local copy: an interrupt callback that starts a new request may
    // push to requestsQueue, which would break the iteration. The clear is needed because a
    // moved-from container is not guaranteed to be empty.
    auto queue = std::move(requestsQueue);
    requestsQueue.clear();
    for (auto& request : queue) request->Interrupt();
}

// Frees the slot and starts the oldest waiting request. The slot must be empty before
// ProcessRequest is called, or the request would go back to the end of the queue.
void AuthorizedState::SendNextRequest() {
    executingRequest.reset();
    if (!requestsQueue.empty()) {
        auto next = requestsQueue.front();
        // Removed before it is sent, so an answer arriving during Send, which leads back here,
        // does not pick the same request again.
        requestsQueue.pop_front();
        ProcessRequest(next);
    }
}

void AuthorizedState::OnCloudScriptResult(const std::shared_ptr<IRequestData>& request,
                                          const services::ExecuteCloudScriptResult& result,
                                          const std::function<std::unique_ptr<ResponseDto>()>& make,
                                          const std::function<void(const ResponseDto&)>& deliver) {
    // An answer to a request given up meanwhile (its time-out, a state change) changes nothing.
    if (!executingRequest || executingRequest != request) {
        Logger::Log("Ignore cloud script  result " + result.FunctionName, LoggerGroups::PLAY_FAB);
        return;
    }
    Logger::Log("Cloud script  result " + result.FunctionName, LoggerGroups::PLAY_FAB);
    // A function result means the script ran to its end. Without one the code below treats the
    // answer as a script failure, even if the call itself went through.
    if (result.FunctionResult) {
        try {
            // make supplies an empty response of the type the caller expects and deliver hands it
            // to the typed callback, which lets this one function serve every response type.
            std::unique_ptr<ResponseDto> dto = make();
            dto->Deserialize(*result.FunctionResult);
            // A false Result is handled as a connection conflict, not as an ordinary failure: all
            // pending work is given up and the player is asked. The early return skips
            // SendNextRequest, since the queue has just been emptied.
            if (!dto->Result) {
                InterruptAndClearRequestsQueue();
                ShowConnectionConflictPopup(*dto);
                return;
            }
            // The callback may itself leave the state or give up the queue. That is why
            // executingRequest is compared once more before the next request is sent.
            deliver(*dto);
        } catch (...) {
            // Catches errors from parsing as well as from the caller's callback. The request is
            // not resent, because the backend has already answered it and may have applied its
            // effects.
            Analytic::SendError("error_playfab_process_function_result", std::current_exception());
            Logger::LogError("Process Function result error from " + GetName() + " error " +
                                 ExceptionText(std::current_exception()),
                             LoggerGroups::PLAY_FAB);
        }
        // The answered request is released even when its handling failed, so the queue moves on.
        if (executingRequest == request) SendNextRequest();
        return;
    }
    // The script's log entries are turned into indented JSON text, so that they can be logged
    // together with the error. The text stays empty when the answer has no logs.
    std::string logs;
    if (result.Logs) {
        PlayFabJson list = PlayFabJson::array();
        for (const auto& statement : *result.Logs)
            list.push_back({{"Level", statement.Level}, {"Message", statement.Message}, {"Data", statement.Data}});
        logs = list.dump(2);
    }
    // The request stays in executingRequest on this path: OnScriptExecutionError compares the two
    // to decide whether it may be sent again.
    if (!result.Error)
        request->ScriptExecutionError("FunctionResult is null", logs);
    else
        request->ScriptExecutionError(result.Error->Error, result.Error->StackTrace + logs);
}

// Handles a script that failed or returned nothing. The same request is resent while it is still
// the executing one, the device is online and attempts are left; otherwise the failure is reported
// and the state goes offline.
void AuthorizedState::OnScriptExecutionError(const std::shared_ptr<IRequestData>& request, const std::string& error,
                                             const std::string& message, const std::function<void()>& errorCallback) {
    Logger::LogError("ScriptExecutionError from " + GetName() + " error " + error + " message " + message,
                     LoggerGroups::PLAY_FAB);
    // Times() already includes the attempt that just failed. With a limit of N the failures 1 to
    // N-1 lead to a resend and failure N is final, so a request is sent at most N times.
    if (executingRequest && executingRequest == request && IsOnline() && request->Times() < MAX_REQUEST_COUNT) {
        request->Send();
        return;
    }
    EndFailedRequest(request);
    if (errorCallback) errorCallback();
    ExitToOfflineState();
}

// Handles an error of the call itself. Retries follow the same limit as script errors, but the
// final error goes to ProcessError, which gets the PlayFab error to decide by, instead of leading
// straight to the offline state.
void AuthorizedState::OnCloudScriptError(const std::shared_ptr<IRequestData>& request, const services::PlayFabError& error,
                                         const std::function<void()>& errorCallback) {
    // A late error of a request given up meanwhile was already reported through its interrupt.
    if (!executingRequest || executingRequest != request) {
        Logger::Log("Ignore cloud script error " + std::to_string(error.Error), LoggerGroups::PLAY_FAB);
        return;
    }
    if (IsOnline() && request->Times() < MAX_REQUEST_COUNT) {
        Logger::LogError("PlayFabError from " + GetName() + " code " + std::to_string(error.Error) + " message " +
                             error.ErrorMessage,
                         LoggerGroups::PLAY_FAB);
        request->Send();
        return;
    }
    // The slot is freed before the callback runs, so the callback already finds the pipeline
    // without an executing request.
    EndFailedRequest(request);
    if (errorCallback) errorCallback();
    ProcessError(&error);
}

// Releases the slot without starting the next request, unlike SendNextRequest, since the callers
// are about to report the failure and change course. If the failed request stayed in place, the
// next clearing of the queue would run its interrupt callback on top of the error callback.
void AuthorizedState::EndFailedRequest(const std::shared_ptr<IRequestData>& request) {
    if (request && executingRequest == request) executingRequest.reset();
}

// Lets the player choose between this session and the other one, whose model and platform are
// shown. Keeping the local session leads to LockAccountState with the token from the answer;
// otherwise the application quits.
void AuthorizedState::ShowConnectionConflictPopup(const ResponseDto& dto) {
    PlayFabManager* manager = Manager();
    PopupsManager* popups = manager ? manager->Popups() : nullptr;
    ConnectionConflictPopupController* popup =
        popups ? popups->ShowConnectionConflictPopup(dto.Model.value_or(""), dto.Platform.value_or("")) : nullptr;
    if (!popup) {
        // Nobody can be asked: play on offline; the next login meets the lock again.
        Logger::LogError("The connection conflict cannot be shown", LoggerGroups::PLAY_FAB);
        ExitToOfflineState();
        return;
    }
    auto self = Self<AuthorizedState>();
    // Copied because the handler runs when the popup is hidden, long after dto, which belongs to
    // OnCloudScriptResult, has been destroyed.
    std::optional<std::string> token = dto.Token;
    popup->Hidden.AddToken([self, token](PopupController& sender, const EventArgs&) {
        auto* conflict = dynamic_cast<ConnectionConflictPopupController*>(&sender);
        if (conflict && conflict->IsNeedToUseLocalSession()) {
            // Goes through OnExit, so requests started while the popup was open are given up as
            // well before the account is locked.
            self->OnExit({std::make_shared<LockAccountState>(self->player, self->converter, self->LoginData,
                                                             token.value_or(""), self->canPauseGame)});
        } else if (PlayFabManager* manager = Manager()) {
            // Reached when the local session was not chosen, and also when the sender is not the
            // conflict popup. The quit function is optional and is checked before the call.
            if (manager->Application().QuitWithDelay) manager->Application().QuitWithDelay();
        }
    });
}

// Splits the data by permission, as a message can carry only one, and sends up to two updates.
// When the pipeline is idle the public part goes out at once and the private part waits; their
// differing permissions keep them from being merged.
void AuthorizedState::SendUserData(const std::map<std::string, std::string>& data, std::function<void()> answered) {
    // The personal data carries the social login's e-mail and birthday: only its owner may read it.
    auto publicPart = std::make_shared<UpdateUserDataRequestDto>();
    auto privatePart = std::make_shared<UpdateUserDataRequestDto>();
    publicPart->Token = privatePart->Token = LoginData ? LoginData->Token : "";
    publicPart->Permission = UserDataPermission::Public;
    privatePart->Permission = UserDataPermission::Private;
    for (const auto& [key, value] : data)
        (key == PlayFabPlayerConverter::PERSONAL_DATA ? privatePart : publicPart)->Data[key] = value;
    std::vector<std::shared_ptr<UpdateUserDataRequestDto>> parts;
    // A part without keys is not sent, so usually small updates cost one call instead of two.
    if (!publicPart->Data.empty()) parts.push_back(publicPart);
    if (!privatePart->Data.empty()) parts.push_back(privatePart);
    // With nothing to send, answered runs immediately, before this function returns. Callers must
    // be ready for that.
    if (parts.empty()) {
        if (answered) answered();
        return;
    }
    // Shared by the callbacks of all parts. With two parts it starts at 2, the first answer makes
    // it 1 and the second 0, which is when answered runs. A failed part does not count down.
    auto left = std::make_shared<std::size_t>(parts.size());
    for (auto& part : parts)
        ExecuteCloudScript<ResponseDto>("UpdateUserData", part,
                                        [left, answered](const ResponseDto&) {
                                            if (--*left == 0 && answered) answered();
                                        },
                                        nullptr);
}

// ---- the client calls ----

std::string InitializedState::GetDisplayName(const std::string& name) {
    // Counted in characters, not bytes.
    std::vector<std::string> characters;
    // Splits UTF-8 by the first byte of each character: from 0xC0 it has two bytes, from 0xE0
    // three, from 0xF0 four, otherwise one. An "é" starts with 0xC3 and counts once although it
    // takes two bytes. A character cut off at the end is harmless, as substr stops at the end of
    // the string.
    for (std::size_t i = 0; i < name.size();) {
        std::size_t length = 1;
        unsigned char c = static_cast<unsigned char>(name[i]);
        if (c >= 0xF0) length = 4;
        else if (c >= 0xE0) length = 3;
        else if (c >= 0xC0) length = 2;
        characters.push_back(name.substr(i, length));
        i += length;
    }
    // Short names are filled up to three characters: "Al" becomes "Al_" and an empty name "___".
    if (characters.size() < 3) {
        std::string padded = name;
        for (std::size_t i = characters.size(); i < 3; ++i) padded += "_";
        return padded;
    }
    // Leaves 3 to 25 characters in total. A name of 25 stays as it is; one of 26 keeps its first
    // 24 and gets an ellipsis, which is one character in three bytes, making 25. Cutting by
    // characters never splits a multi-byte one.
    if (characters.size() >= 26) {
        std::string cut;
        for (std::size_t i = 0; i < 24; ++i) cut += characters[i];
        return cut + "\xE2\x80\xA6";
    }
    return name;
}

// Unpacks the avatar, country and frame that are stored together in one URL. From
// "a.png?c=US&f=gold" the marker is at 5 and the frame marker at 10, so the country has 10 - 5 - 3
// = 2 characters, "US", and the frame is the server prefix followed by "gold".
void InitializedState::SetDataFromAvatarUrl(const std::optional<std::string>& url, User& user,
                                            const FramesConfig* framesConfig) {
    // Cleared first so that a reused user does not keep old values. Without a URL or a country
    // marker all three stay empty, the avatar included.
    user.Avatar.clear();
    user.Country.clear();
    user.Frame.clear();
    if (!url) return;
    std::size_t marker = url->find("?c=");
    // The country may also follow other query parameters; these then remain part of the avatar:
    // "a.png?x=1&c=US" gives "a.png?x=1".
    if (marker == std::string::npos) marker = url->find("&c=");
    if (marker == std::string::npos) return;
    std::size_t frame = url->find("&f=", marker + 3);
    user.Avatar = url->substr(0, marker);
    // Without a frame marker the rest is the country and there is no frame.
    user.Country = url->substr(marker + 3, frame == std::string::npos ? std::string::npos : frame - marker - 3);
    if (frame != std::string::npos) user.Frame = (framesConfig ? framesConfig->Server : "") + url->substr(frame + 3);
}

// Level 1 is the default for a player without statistics or without a "Level" entry. The first
// entry of that name is taken.
void InitializedState::SetLevel(FriendData& friendData,
                                const std::optional<std::vector<services::StatisticModel>>& statistics) {
    friendData.Level = 1;
    if (!statistics) return;
    for (const auto& statistic : *statistics)
        if (statistic.Name == "Level") {
            friendData.Level = statistic.Value;
            return;
        }
}

// Accepts an empty profile too: the result then has no name, ID or avatar and level 1.
// GetFriendsList relies on this and fills in the ID afterwards.
FriendData InitializedState::GetFriendInfoFromDTO(const services::PlayerProfileModel& profile,
                                                  const FramesConfig* framesConfig) {
    FriendData friendData;
    SetDataFromAvatarUrl(profile.AvatarUrl, friendData, framesConfig);
    friendData.Name = profile.DisplayName.value_or("");
    friendData.PlayFabId = profile.PlayerId;
    SetLevel(friendData, profile.Statistics);
    return friendData;
}

// PlayFab returns only the profile fields asked for. GetFriendInfoFromDTO reads the avatar URL,
// the display name and the statistics, so switching one of these off would silently leave its
// default value in the friend data.
services::PlayerProfileViewConstraints InitializedState::GetProfileViewConstraints() {
    services::PlayerProfileViewConstraints constraints;
    constraints.ShowAvatarUrl = true;
    constraints.ShowStatistics = true;
    constraints.ShowDisplayName = true;
    constraints.ShowLinkedAccounts = true;
    return constraints;
}

// Statistics are whole numbers on the server, so a mean is sent in thousandths: 0.25 becomes 250
// and 1.5 becomes 1500. Whoever reads them back has to divide by 1000.
std::int32_t InitializedState::ToStatisticValue(double mean) {
    return engine::CastToInt32(mean * 1000.0);
}

// Builds the same 25 entries each time, four mark delays and 21 single means. The names are the
// keys the backend receives, so renaming one here starts a different statistic there.
std::vector<StatisticUpdate> InitializedState::GetStatistics(const PlayerStatistic& s) {
    std::vector<StatisticUpdate> list;
    auto add = [&](const char* name, const MiddleValue& value) { list.push_back({name, ToStatisticValue(value.Value()), {}}); };
    for (int i = 0; i < 4; ++i) {
        // Indexes start at 0 but the names at 1: element 0 is sent as "MarkNumberDelays1".
        std::string name = "MarkNumberDelays" + std::to_string(i + 1);
        // Before the first folded round there are no delays: sent as 0.
        double value = s.MarkNumberDelays && s.MarkNumberDelays->size() > std::size_t(i) ? (*s.MarkNumberDelays)[i].Value() : 0;
        list.push_back({name, ToStatisticValue(value), {}});
    }
    add("NumbersMissedRate", s.NumbersMissedRate);
    add("UncalledNumberRate", s.UncalledNumberRate);
    add("FixUncalledNumberDelay", s.FixUncalledNumberDelay);
    add("ClaimBingoDelayStandardPatterns", s.ClaimBingoDelayStandardPatterns);
    add("MissedBingoRateStandardPatterns", s.MissedBingoRateStandardPatterns);
    add("BingoCombinationDefinitionErrorStandardPatterns", s.BingoCombinationDefinitionErrorStandardPatterns);
    add("ClaimBingoDelaySpecialPattern", s.ClaimBingoDelaySpecialPattern);
    add("MissedBingoRateSpecialPattern", s.MissedBingoRateSpecialPattern);
    add("BingoCombinationDefinitionErrorSpecialPattern", s.BingoCombinationDefinitionErrorSpecialPattern);
    add("BoosterActivationDelay", s.BoosterActivationDelay);
    add("BoostersPurchasedInRound", s.BoostersPurchasedInRound);
    add("CardsPerRound", s.CardsPerRound);
    add("BonusWheelDoubleRewardRate", s.BonusWheelDoubleRewardRate);
    add("BonusWheelActivationDelay", s.BonusWheelActivationDelay);
    add("RoundsPerDay", s.RoundsPerDay);
    add("LastRoomPlayRate", s.LastRoomPlayRate);
    add("BoughtCoinsForMoneyPerRound", s.BoughtCoinsForMoneyPerRound);
    add("BoughtBoostersForMoneyPerRound", s.BoughtBoostersForMoneyPerRound);
    add("BoughtBingoForCoinPerRound", s.BoughtBingoForCoinPerRound);
    add("BoughtBoostersForCoinsPerRound", s.BoughtBoostersForCoinsPerRound);
    add("FreeCoinsPerRound", s.FreeCoinsPerRound);
    return list;
}

void InitializedState::SendDisplayNameRequest(const std::string& name) {
    services::UpdateUserTitleDisplayNameRequest request{GetDisplayName(name)};
    // The function below may run later, from the queue, and again on a retry. It therefore holds
    // the client and its own copy of the request instead of references to locals; the other client
    // calls here do the same.
    auto client = Client();
    ExecuteClientApiRequest<services::UpdateUserTitleDisplayNameResult>(
        "UpdateUserTitleDisplayName", request.ToJson().dump(),
        [client, request](auto onResult, auto onError) { client->UpdateUserTitleDisplayName(request, onResult, onError); },
        nullptr, nullptr);
}

// Loads one profile and separates a wrong ID from other failures, so that the caller can tell the
// user about a mistyped ID. Of the three callbacks at most one runs for an answer or error, and
// each may be empty.
void InitializedState::GetPlayerProfile(const std::string& playfabId, const FramesConfig* framesConfig,
                                        std::function<void(const FriendData&)> friendCallback,
                                        std::function<void()> wrongUserIdErrorCallback,
                                        std::function<void()> errorCallback,
                                        std::vector<services::PlayFabErrorCode> ignoreCodes) {
    services::GetPlayerProfileRequest request{playfabId, GetProfileViewConstraints()};
    auto client = Client();
    // Only the server prefix is copied, because framesConfig is a plain pointer that need not
    // outlive the call. The callback rebuilds a FramesConfig around it, which is enough since
    // SetDataFromAvatarUrl reads no other field.
    std::string server = framesConfig ? framesConfig->Server : "";
    ExecuteClientApiRequest<services::GetPlayerProfileResult>(
        "GetPlayerProfile", request.ToJson().dump(),
        [client, request](auto onResult, auto onError) { client->GetPlayerProfile(request, onResult, onError); },
        [friendCallback, server](const services::GetPlayerProfileResult& result) {
            FramesConfig frames;
            frames.Server = server;
            if (friendCallback)
                friendCallback(GetFriendInfoFromDTO(result.PlayerProfile.value_or(services::PlayerProfileModel{}), &frames));
        },
        [wrongUserIdErrorCallback, errorCallback](const services::PlayFabError* error) {
            // A null error means the request was interrupted. That says nothing about the ID, so
            // it is reported through the general errorCallback.
            if (error && (error->Code() == services::PlayFabErrorCode::PlayerNotInGame ||
                          error->Code() == services::PlayFabErrorCode::InvalidParams)) {
                if (wrongUserIdErrorCallback) wrongUserIdErrorCallback();
            } else if (errorCallback) {
                errorCallback();
            }
        },
        std::move(ignoreCodes));
}

// Reduces the outcome to one flag: false stands for a PlayFab error as well as for an
// interruption.
void InitializedState::SetFriendTags(const std::string& playFabId, const std::vector<std::string>& tags,
                                     std::function<void(bool)> callback) {
    services::SetFriendTagsRequest request{playFabId, tags};
    auto client = Client();
    ExecuteClientApiRequest<services::EmptyResult>(
        "SetFriendTags", request.ToJson().dump(),
        [client, request](auto onResult, auto onError) { client->SetFriendTags(request, onResult, onError); },
        [callback](const services::EmptyResult&) {
            if (callback) callback(true);
        },
        [callback](const services::PlayFabError*) {
            if (callback) callback(false);
        });
}

// Loads part of another player's saved data and hands it over as player data. The callback gets a
// null pointer on an error or an interruption and must check for it.
void InitializedState::GetFriendInfo(const std::string& playFabId,
                                     std::function<void(std::shared_ptr<IPlayerData>)> friendCallback,
                                     std::shared_ptr<BingoConfig> config) {
    services::GetUserDataRequest request{playFabId, std::vector<std::string>{"Experience", "PersonalData", "Puzzles12", "Statistic"}};
    auto client = Client();
    ExecuteClientApiRequest<services::GetUserDataResult>(
        "GetUserData", request.ToJson().dump(),
        [client, request](auto onResult, auto onError) { client->GetUserData(request, onResult, onError); },
        [friendCallback, config](const services::GetUserDataResult& result) {
            PlayFabPlayerConverter converter(config);
            // A fresh object is filled, so the friend's values never mix with those of the local
            // player held by this state.
            auto snapshot = std::make_shared<PlayerData>();
            PlayFabPlayerConverter::Map data;
            for (const auto& [key, record] : result.Data) data[key] = record.Value;
            converter.UpdatePlayerData(*snapshot, data);
            if (friendCallback) friendCallback(snapshot);
        },
        [friendCallback](const services::PlayFabError*) {
            if (friendCallback) friendCallback(nullptr);
        });
}

// The result pointer refers to the answer being delivered and must not be kept after the callback
// returns; copy what is needed. On failure it is null and the flag is false.
void InitializedState::GetUserInventory(std::function<void(bool, const services::GetUserInventoryResult*)> callback) {
    auto client = Client();
    ExecuteClientApiRequest<services::GetUserInventoryResult>(
        "GetUserInventory", "{}",
        [client](auto onResult, auto onError) { client->GetUserInventory({}, onResult, onError); },
        [callback](const services::GetUserInventoryResult& result) {
            if (callback) callback(true, &result);
        },
        [callback](const services::PlayFabError*) {
            if (callback) callback(false, nullptr);
        });
}

// An empty list means the player has no friends, while nullopt means the list could not be loaded,
// so a caller can keep its old list in that case.
void InitializedState::GetFriendsList(const FramesConfig* framesConfig,
                                      std::function<void(std::optional<std::vector<FriendData>>)> friendsCallback) {
    services::GetFriendsListRequest request;
    request.ProfileConstraints = GetProfileViewConstraints();
    // Facebook friends are requested only if there is a Facebook login on the device and the
    // player is also marked as connected; either one alone is not enough.
    if (FacebookAccess::IsLoggedIn() && player && player->ConnectedToFacebook())
        request.ExternalPlatformFriends = services::ExternalFriendSources::Facebook;
    auto client = Client();
    std::string server = framesConfig ? framesConfig->Server : "";
    ExecuteClientApiRequest<services::GetFriendsListResult>(
        "GetFriendsList", request.ToJson().dump(),
        [client, request](auto onResult, auto onError) { client->GetFriendsList(request, onResult, onError); },
        [friendsCallback, server](const services::GetFriendsListResult& result) {
            FramesConfig frames;
            frames.Server = server;
            std::vector<FriendData> friends;
            for (const auto& entry : result.Friends) {
                FriendData friendData =
                    GetFriendInfoFromDTO(entry.Profile.value_or(services::PlayerProfileModel{}), &frames);
                // An entry may come without a profile or with one lacking the ID. The friend
                // entry's own ID is then used, so the friend can still be addressed in later
                // calls.
                if (friendData.PlayFabId.empty()) friendData.PlayFabId = entry.FriendPlayFabId;
                if (entry.FacebookInfo) friendData.FacebookId = entry.FacebookInfo->FacebookId;
                friendData.Tags = entry.Tags;
                friends.push_back(std::move(friendData));
            }
            if (friendsCallback) friendsCallback(std::move(friends));
        },
        [friendsCallback](const services::PlayFabError*) {
            if (friendsCallback) friendsCallback(std::nullopt);
        });
}

// Collects the avatars of players ranked near the given one. The list can be shorter than count,
// as entries are filtered below, and usersCallback is not called when the request fails.
void InitializedState::GetUsers(int count, const std::string& currentPlayfabId, const FramesConfig* framesConfig,
                                std::function<void(const std::vector<User>&)> usersCallback) {
    services::GetLeaderboardAroundPlayerRequest request;
    request.StatisticName = "LevelMonthly";
    // Caps the request: a count of 150 asks for 99 entries, a count of 20 for 20.
    request.MaxResultsCount = std::min(count, 99);
    request.PlayFabId = currentPlayfabId;
    // Only the avatar URL is requested, since nothing else of the profile is read; the users get
    // no name from here.
    services::PlayerProfileViewConstraints constraints;
    constraints.ShowAvatarUrl = true;
    request.ProfileConstraints = constraints;
    auto client = Client();
    std::string server = framesConfig ? framesConfig->Server : "";
    ExecuteClientApiRequest<services::GetLeaderboardAroundPlayerResult>(
        "GetLeaderboardAroundPlayer", request.ToJson().dump(),
        [client, request](auto onResult, auto onError) { client->GetLeaderboardAroundPlayer(request, onResult, onError); },
        [usersCallback, currentPlayfabId, server](const services::GetLeaderboardAroundPlayerResult& result) {
            FramesConfig frames;
            frames.Server = server;
            std::vector<User> users;
            for (const auto& entry : result.Leaderboard) {
                // The answer also contains the player the search is centred on, who is skipped
                // here along with players who have no avatar to show.
                if (entry.PlayFabId == currentPlayfabId || !entry.Profile || !entry.Profile->AvatarUrl ||
                    entry.Profile->AvatarUrl->empty())
                    continue;
                User user;
                SetDataFromAvatarUrl(entry.Profile->AvatarUrl, user, &frames);
                users.push_back(user);
            }
            if (usersCallback) usersCallback(users);
        },
        nullptr);
}

// Delivers the server's time, which does not depend on the device clock, or nullopt if it could
// not be obtained.
void InitializedState::GetTime(std::function<void(std::optional<engine::DateTime>)> callback) {
    auto client = Client();
    ExecuteClientApiRequest<services::GetTimeResult>(
        "GetTime", "{}", [client](auto onResult, auto onError) { client->GetTime({}, onResult, onError); },
        [callback](const services::GetTimeResult& result) {
            if (callback) callback(result.Time);
        },
        [callback](const services::PlayFabError*) {
            if (callback) callback(std::nullopt);
        });
}

// Runs as a cloud script carrying the session token, so a false Result in the answer leads to the
// conflict popup instead of friendCallback. The token is empty when there is no login data.
void InitializedState::AddFriend(const std::string& playerId, const std::string& friendId,
                                 std::function<void(const AddFriendResponseDto&)> friendCallback,
                                 std::function<void()> errorCallback) {
    auto message = std::make_shared<AddFriendDto>();
    message->Token = LoginData ? LoginData->Token : "";
    message->PlayerId = playerId;
    message->FriendId = friendId;
    ExecuteCloudScript<AddFriendResponseDto>("AddFriend", message, std::move(friendCallback), std::move(errorCallback));
}

// Sends one item to all listed friends in a single call, so there is one answer for the whole list
// and not one per friend.
void InitializedState::SendGifts(const std::vector<std::string>& friends, const std::string& itemId,
                                 const std::string& senderName, std::function<void()> callback,
                                 std::function<void()> errorCallback) {
    auto message = std::make_shared<SendGiftsDto>();
    message->Token = LoginData ? LoginData->Token : "";
    message->Friends = friends;
    message->ItemId = itemId;
    message->SenderName = senderName;
    ExecuteCloudScript<ResponseDto>(
        "SendGifts", message,
        [callback](const ResponseDto&) {
            if (callback) callback();
        },
        std::move(errorCallback));
}

// The caller should grant the items only in callback. The answer can pass the pipeline's Result
// check and still carry an error code, which is therefore checked here. errorCallback is copied,
// not moved, because both the refusal and the failure path need it.
void InitializedState::ClaimGifts(const std::vector<GiftItemDTO>& gifts, const std::string& senderName,
                                  std::function<void()> callback, std::function<void()> errorCallback) {
    auto message = std::make_shared<ClaimGiftsDto>();
    message->Token = LoginData ? LoginData->Token : "";
    message->Items = gifts;
    message->SenderName = senderName;
    ExecuteCloudScript<ClaimGiftsResponseDto>(
        "ClaimGifts", message,
        [callback, errorCallback](const ClaimGiftsResponseDto& answer) {
            // Nothing was claimed: granting the gifts now would grant them twice.
            if (answer.ErrorCode) {
                Logger::LogError("The backend refused a gift claim with code " +
                                     std::to_string(static_cast<std::int32_t>(*answer.ErrorCode)),
                                 LoggerGroups::PLAY_FAB);
                if (errorCallback) errorCallback();
                return;
            }
            if (callback) callback();
        },
        errorCallback);
}

// Does nothing unless server statistics are enabled in the configuration. No callbacks are passed,
// so callers get no word of success or failure.
void InitializedState::UpdateStatistic(const PlayerStatistic& playerStatistic) {
    if (!Configuration::Instance().enableServerStatistic) return;
    auto message = std::make_shared<UpdatePlayerStatisticsDto>();
    message->Token = LoginData ? LoginData->Token : "";
    message->Statistics = GetStatistics(playerStatistic);
    ExecuteCloudScript<ResponseDto>("UpdatePlayerStatistics", message, nullptr, nullptr);
}

// Starts linking a Facebook account by leaving for the login state. It is ignored when Facebook is
// not available or the player is already connected.
void InitializedState::FacebookLogin() {
    if (!FacebookAccess::IsAvailable() || (player && player->ConnectedToFacebook())) return;
    // Must come before the exit, because canPauseGame is handed on to the new state when that is
    // constructed.
    SetCanPauseGame(true);
    ExitTo(std::make_shared<LoginWithFacebookState>(player, converter, true, true, canPauseGame));
}

// Counterpart of FacebookLogin, but whether the player is already linked is read from the login
// data, not from the player. Without login data the sign-in goes ahead.
void InitializedState::SignInWithApple() {
    if (!SignInWithAppleManager::IsSignInWithAppleAvailable() || (LoginData && LoginData->LoginWithAppleId)) return;
    SetCanPauseGame(true);
    ExitTo(std::make_shared<LoginWithAppleIdState>(player, converter, true, true, canPauseGame, false));
}

// Returns true only if the player was connected and the state is being left for a new login. A
// Facebook session on the device is closed even if the player was not connected; the result is
// then false and this state stays active.
bool InitializedState::FacebookLogout() {
    if (!FacebookAccess::IsAvailable()) return false;
    if (FacebookAccess::IsLoggedIn()) FacebookAccess::LogOut();
    if (!player || !player->ConnectedToFacebook()) return false;
    SetCanPauseGame(true);
    // Cleared before the exit, so the login state receives a player who no longer counts as
    // connected to Facebook.
    player->SetConnectedToFacebook(false);
    ExitTo(std::make_shared<PrepareToLoginState>(player, converter, true, true, canPauseGame));
    return true;
}
