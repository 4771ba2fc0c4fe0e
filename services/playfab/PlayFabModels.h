#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/runtime/DateTime.h"

// The backend client's request and result models, as the backend's client API names them. Requests
// write themselves as the JSON the backend reads (members that are none are left out); results are
// read from the "data" member of the backend's answer, missing members keeping their defaults.
namespace services {

using PlayFabJson = nlohmann::json;

// The backend's error codes the game tells apart.
enum class PlayFabErrorCode : std::int32_t {
    Success = 0,
    Unknown = 1,
    ConnectionError = 2,
    JsonParseError = 3,
    InvalidParams = 1000,
    AccountNotFound = 1001,
    AccountAlreadyLinked = 1011,
    InvalidFacebookToken = 1013,
    PlayerNotInGame = 1033,
    NotAuthenticated = 1074,
    NotAuthorized = 1089,
    InternalServerError = 1110,
    CloudScriptNotFound = 1117,
    ServiceUnavailable = 1123,
    FacebookAPIError = 1143,
    UsersAlreadyFriends = 1183,
    TokenSigningKeyNotFound = 1568,
};

// A failed client call, as the backend reports it.
struct PlayFabError {
    // The backend's numeric error code (PlayFabErrorCode).
    std::int32_t Error = 0;
    std::string ErrorMessage;
    // The HTTP status of the answer (0 when none came) and the backend's error name.
    int HttpCode = 0;
    std::string ErrorName;

    PlayFabErrorCode Code() const { return static_cast<PlayFabErrorCode>(Error); }
    // "<name> (<code>): <message>", for logs.
    std::string GenerateErrorReport() const;
};

struct PlayerProfileViewConstraints {
    bool ShowAvatarUrl = false;
    bool ShowDisplayName = false;
    bool ShowLinkedAccounts = false;
    bool ShowStatistics = false;
    PlayFabJson ToJson() const;
};

struct GetPlayerCombinedInfoRequestParams {
    bool GetPlayerProfile = false;
    std::optional<PlayerProfileViewConstraints> ProfileConstraints;
    PlayFabJson ToJson() const;
};

struct EntityKey {
    std::string Id;
    std::string Type;
};

struct EntityTokenResponse {
    std::optional<EntityKey> Entity;
    std::string EntityToken;
};

struct StatisticModel {
    std::string Name;
    std::int32_t Value = 0;
    std::int32_t Version = 0;
};

struct LinkedPlatformAccountModel {
    std::string Platform;
    std::string PlatformUserId;
    std::string Username;
};

struct PlayerProfileModel {
    std::string PlayerId;
    std::optional<std::string> DisplayName;
    std::optional<std::string> AvatarUrl;
    std::optional<std::vector<StatisticModel>> Statistics;
    std::optional<std::vector<LinkedPlatformAccountModel>> LinkedAccounts;
};

struct GetPlayerCombinedInfoResultPayload {
    std::optional<PlayerProfileModel> PlayerProfile;
};

// The answer of every login call.
struct LoginResult {
    std::string PlayFabId;
    std::string SessionTicket;
    bool NewlyCreated = false;
    std::optional<EntityTokenResponse> EntityToken;
    std::optional<GetPlayerCombinedInfoResultPayload> InfoResultPayload;
};

struct LoginWithAndroidDeviceIDRequest {
    std::string AndroidDeviceId;
    std::string TitleId;
    std::optional<bool> CreateAccount;
    std::string AndroidDevice;
    std::string OS;
    std::optional<GetPlayerCombinedInfoRequestParams> InfoRequestParameters;
    PlayFabJson ToJson() const;
};

struct LoginWithCustomIDRequest {
    std::string CustomId;
    std::string TitleId;
    std::optional<bool> CreateAccount;
    std::optional<GetPlayerCombinedInfoRequestParams> InfoRequestParameters;
    PlayFabJson ToJson() const;
};

struct LoginWithFacebookRequest {
    std::string AccessToken;
    std::string TitleId;
    std::optional<bool> CreateAccount;
    std::optional<GetPlayerCombinedInfoRequestParams> InfoRequestParameters;
    PlayFabJson ToJson() const;
};

struct LoginWithAppleRequest {
    std::string IdentityToken;
    std::string TitleId;
    std::optional<bool> CreateAccount;
    std::optional<GetPlayerCombinedInfoRequestParams> InfoRequestParameters;
    PlayFabJson ToJson() const;
};

struct LinkAndroidDeviceIDRequest {
    std::string AndroidDeviceId;
    std::optional<bool> ForceLink;
    PlayFabJson ToJson() const;
};

struct LinkCustomIDRequest {
    std::string CustomId;
    std::optional<bool> ForceLink;
    PlayFabJson ToJson() const;
};

struct LinkFacebookAccountRequest {
    std::string AccessToken;
    std::optional<bool> ForceLink;
    PlayFabJson ToJson() const;
};

struct LinkAppleRequest {
    std::string IdentityToken;
    std::optional<bool> ForceLink;
    PlayFabJson ToJson() const;
};

// A call that answers nothing beyond success.
struct EmptyResult {};

struct ExecuteCloudScriptRequest {
    std::string FunctionName;
    // The message object the function is given.
    PlayFabJson FunctionParameter = PlayFabJson::object();
    PlayFabJson ToJson() const;
};

struct LogStatement {
    std::string Level;
    std::string Message;
    PlayFabJson Data;
};

struct ScriptExecutionError {
    std::string Error;
    std::string Message;
    std::string StackTrace;
};

struct ExecuteCloudScriptResult {
    std::string FunctionName;
    // The function's return value; none when the function failed while running.
    std::optional<PlayFabJson> FunctionResult;
    std::optional<std::vector<LogStatement>> Logs;
    std::optional<ScriptExecutionError> Error;
};

struct GetTimeRequest {
    PlayFabJson ToJson() const { return PlayFabJson::object(); }
};

struct GetTimeResult {
    // The server's UTC time when it answered, kind Utc.
    engine::DateTime Time;
};

struct UpdateUserTitleDisplayNameRequest {
    std::string DisplayName;
    PlayFabJson ToJson() const;
};

struct UpdateUserTitleDisplayNameResult {
    std::string DisplayName;
};

struct UpdateAvatarUrlRequest {
    std::string ImageUrl;
    PlayFabJson ToJson() const;
};

struct GetPlayerProfileRequest {
    std::string PlayFabId;
    std::optional<PlayerProfileViewConstraints> ProfileConstraints;
    PlayFabJson ToJson() const;
};

struct GetPlayerProfileResult {
    std::optional<PlayerProfileModel> PlayerProfile;
};

struct SetFriendTagsRequest {
    std::string FriendPlayFabId;
    std::vector<std::string> Tags;
    PlayFabJson ToJson() const;
};

struct GetUserDataRequest {
    std::string PlayFabId;
    std::optional<std::vector<std::string>> Keys;
    PlayFabJson ToJson() const;
};

struct UserDataRecord {
    std::string Value;
    std::string LastUpdated;
    std::optional<std::string> Permission;
};

struct GetUserDataResult {
    std::map<std::string, UserDataRecord> Data;
    std::uint32_t DataVersion = 0;
};

struct GetUserInventoryRequest {
    PlayFabJson ToJson() const { return PlayFabJson::object(); }
};

struct ItemInstance {
    std::string ItemId;
    std::string ItemInstanceId;
    std::optional<std::string> PurchaseDate;
    std::optional<std::map<std::string, std::string>> CustomData;
};

struct GetUserInventoryResult {
    std::vector<ItemInstance> Inventory;
    std::map<std::string, std::int32_t> VirtualCurrency;
};

enum class ExternalFriendSources : std::int32_t { None = 0, Steam = 1, Facebook = 2, Xbox = 4, Psn = 8, All = 15 };

struct GetFriendsListRequest {
    std::optional<PlayerProfileViewConstraints> ProfileConstraints;
    std::optional<ExternalFriendSources> ExternalPlatformFriends;
    PlayFabJson ToJson() const;
};

struct UserFacebookInfo {
    std::string FacebookId;
};

struct FriendInfo {
    std::string FriendPlayFabId;
    std::vector<std::string> Tags;
    std::optional<PlayerProfileModel> Profile;
    std::optional<UserFacebookInfo> FacebookInfo;
};

struct GetFriendsListResult {
    std::vector<FriendInfo> Friends;
};

struct GetLeaderboardAroundPlayerRequest {
    std::string StatisticName;
    std::optional<std::int32_t> MaxResultsCount;
    std::string PlayFabId;
    std::optional<PlayerProfileViewConstraints> ProfileConstraints;
    PlayFabJson ToJson() const;
};

struct PlayerLeaderboardEntry {
    std::string PlayFabId;
    std::optional<std::string> DisplayName;
    std::int32_t StatValue = 0;
    std::int32_t Position = 0;
    std::optional<PlayerProfileModel> Profile;
};

struct GetLeaderboardAroundPlayerResult {
    std::vector<PlayerLeaderboardEntry> Leaderboard;
};

// An answer the call cannot use (a login without its ticket, a list that is not a list).
class PlayFabAnswerError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reading the results of the call `call` names ("LoginWithCustomID"). A member of the wrong kind is
// logged as an error naming the call and the member, with at most a short excerpt of the value (none
// of a ticket or token), and keeps its default; a list entry of the wrong kind is left out. What the
// call cannot do without (a login's account and ticket, the time, the answer's own list, map or
// profile) throws PlayFabAnswerError, which fails the call.
void FromJson(const PlayFabJson& json, EmptyResult& out, std::string_view call);
void FromJson(const PlayFabJson& json, LoginResult& out, std::string_view call);
void FromJson(const PlayFabJson& json, ExecuteCloudScriptResult& out, std::string_view call);
void FromJson(const PlayFabJson& json, GetTimeResult& out, std::string_view call);
void FromJson(const PlayFabJson& json, UpdateUserTitleDisplayNameResult& out, std::string_view call);
void FromJson(const PlayFabJson& json, GetPlayerProfileResult& out, std::string_view call);
void FromJson(const PlayFabJson& json, GetUserDataResult& out, std::string_view call);
void FromJson(const PlayFabJson& json, GetUserInventoryResult& out, std::string_view call);
void FromJson(const PlayFabJson& json, GetFriendsListResult& out, std::string_view call);
void FromJson(const PlayFabJson& json, GetLeaderboardAroundPlayerResult& out, std::string_view call);
void FromJson(const PlayFabJson& json, PlayerProfileModel& out, std::string_view call);

}  // namespace services
