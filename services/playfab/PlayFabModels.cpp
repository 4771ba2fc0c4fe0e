#include "services/playfab/PlayFabModels.h"

#include <cstdio>
#include <stdexcept>

namespace services {

namespace {

template <class T>
void PutOptional(PlayFabJson& json, const char* name, const std::optional<T>& value) {
    if (value) json[name] = *value;
}

void PutOptional(PlayFabJson& json, const char* name, const std::optional<GetPlayerCombinedInfoRequestParams>& value) {
    if (value) json[name] = value->ToJson();
}

void PutOptional(PlayFabJson& json, const char* name, const std::optional<PlayerProfileViewConstraints>& value) {
    if (value) json[name] = value->ToJson();
}

bool Has(const PlayFabJson& json, const char* name) {
    return json.is_object() && json.contains(name) && !json[name].is_null();
}

template <class T>
void Read(const PlayFabJson& json, const char* name, T& out) {
    if (Has(json, name)) out = json[name].get<T>();
}

template <class T>
void Read(const PlayFabJson& json, const char* name, std::optional<T>& out) {
    if (Has(json, name)) out = json[name].get<T>();
}

void ReadStatistics(const PlayFabJson& json, std::optional<std::vector<StatisticModel>>& out) {
    if (!Has(json, "Statistics")) return;
    out.emplace();
    for (const auto& item : json["Statistics"]) {
        StatisticModel model;
        Read(item, "Name", model.Name);
        Read(item, "Value", model.Value);
        Read(item, "Version", model.Version);
        out->push_back(model);
    }
}

void ReadProfile(const PlayFabJson& json, const char* name, std::optional<PlayerProfileModel>& out) {
    if (!Has(json, name)) return;
    out.emplace();
    FromJson(json[name], *out);
}

engine::DateTime ParseIsoUtc(const std::string& text) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, ms = 0;
    int n = std::sscanf(text.c_str(), "%d-%d-%dT%d:%d:%d.%d", &y, &mo, &d, &h, &mi, &s, &ms);
    if (n < 6) throw std::invalid_argument("not a time: " + text);
    return engine::DateTime(y, mo, d, h, mi, s, ms % 1000, engine::DateTimeKind::Utc);
}

const char* SourceName(ExternalFriendSources source) {
    switch (source) {
        case ExternalFriendSources::None: return "None";
        case ExternalFriendSources::Steam: return "Steam";
        case ExternalFriendSources::Facebook: return "Facebook";
        case ExternalFriendSources::Xbox: return "Xbox";
        case ExternalFriendSources::Psn: return "Psn";
        case ExternalFriendSources::All: return "All";
    }
    return "None";
}

}  // namespace

std::string PlayFabError::GenerateErrorReport() const {
    return (ErrorName.empty() ? std::string("Error") : ErrorName) + " (" + std::to_string(Error) + "): " + ErrorMessage;
}

PlayFabJson PlayerProfileViewConstraints::ToJson() const {
    return {{"ShowAvatarUrl", ShowAvatarUrl},
            {"ShowDisplayName", ShowDisplayName},
            {"ShowLinkedAccounts", ShowLinkedAccounts},
            {"ShowStatistics", ShowStatistics}};
}

PlayFabJson GetPlayerCombinedInfoRequestParams::ToJson() const {
    PlayFabJson json{{"GetPlayerProfile", GetPlayerProfile}};
    PutOptional(json, "ProfileConstraints", ProfileConstraints);
    return json;
}

PlayFabJson LoginWithAndroidDeviceIDRequest::ToJson() const {
    PlayFabJson json{{"AndroidDeviceId", AndroidDeviceId}, {"TitleId", TitleId}, {"AndroidDevice", AndroidDevice}, {"OS", OS}};
    PutOptional(json, "CreateAccount", CreateAccount);
    PutOptional(json, "InfoRequestParameters", InfoRequestParameters);
    return json;
}

PlayFabJson LoginWithCustomIDRequest::ToJson() const {
    PlayFabJson json{{"CustomId", CustomId}, {"TitleId", TitleId}};
    PutOptional(json, "CreateAccount", CreateAccount);
    PutOptional(json, "InfoRequestParameters", InfoRequestParameters);
    return json;
}

PlayFabJson LoginWithFacebookRequest::ToJson() const {
    PlayFabJson json{{"AccessToken", AccessToken}, {"TitleId", TitleId}};
    PutOptional(json, "CreateAccount", CreateAccount);
    PutOptional(json, "InfoRequestParameters", InfoRequestParameters);
    return json;
}

PlayFabJson LoginWithAppleRequest::ToJson() const {
    PlayFabJson json{{"IdentityToken", IdentityToken}, {"TitleId", TitleId}};
    PutOptional(json, "CreateAccount", CreateAccount);
    PutOptional(json, "InfoRequestParameters", InfoRequestParameters);
    return json;
}

PlayFabJson LinkAndroidDeviceIDRequest::ToJson() const {
    PlayFabJson json{{"AndroidDeviceId", AndroidDeviceId}};
    PutOptional(json, "ForceLink", ForceLink);
    return json;
}

PlayFabJson LinkCustomIDRequest::ToJson() const {
    PlayFabJson json{{"CustomId", CustomId}};
    PutOptional(json, "ForceLink", ForceLink);
    return json;
}

PlayFabJson LinkFacebookAccountRequest::ToJson() const {
    PlayFabJson json{{"AccessToken", AccessToken}};
    PutOptional(json, "ForceLink", ForceLink);
    return json;
}

PlayFabJson LinkAppleRequest::ToJson() const {
    PlayFabJson json{{"IdentityToken", IdentityToken}};
    PutOptional(json, "ForceLink", ForceLink);
    return json;
}

PlayFabJson ExecuteCloudScriptRequest::ToJson() const {
    return {{"FunctionName", FunctionName}, {"FunctionParameter", FunctionParameter}};
}

PlayFabJson UpdateUserTitleDisplayNameRequest::ToJson() const {
    return {{"DisplayName", DisplayName}};
}

PlayFabJson UpdateAvatarUrlRequest::ToJson() const {
    return {{"ImageUrl", ImageUrl}};
}

PlayFabJson GetPlayerProfileRequest::ToJson() const {
    PlayFabJson json{{"PlayFabId", PlayFabId}};
    PutOptional(json, "ProfileConstraints", ProfileConstraints);
    return json;
}

PlayFabJson SetFriendTagsRequest::ToJson() const {
    return {{"FriendPlayFabId", FriendPlayFabId}, {"Tags", Tags}};
}

PlayFabJson GetUserDataRequest::ToJson() const {
    PlayFabJson json{{"PlayFabId", PlayFabId}};
    PutOptional(json, "Keys", Keys);
    return json;
}

PlayFabJson GetFriendsListRequest::ToJson() const {
    PlayFabJson json = PlayFabJson::object();
    PutOptional(json, "ProfileConstraints", ProfileConstraints);
    if (ExternalPlatformFriends) json["ExternalPlatformFriends"] = SourceName(*ExternalPlatformFriends);
    return json;
}

PlayFabJson GetLeaderboardAroundPlayerRequest::ToJson() const {
    PlayFabJson json{{"StatisticName", StatisticName}, {"PlayFabId", PlayFabId}};
    PutOptional(json, "MaxResultsCount", MaxResultsCount);
    PutOptional(json, "ProfileConstraints", ProfileConstraints);
    return json;
}

void FromJson(const PlayFabJson&, EmptyResult&) {}

void FromJson(const PlayFabJson& json, PlayerProfileModel& out) {
    Read(json, "PlayerId", out.PlayerId);
    Read(json, "DisplayName", out.DisplayName);
    Read(json, "AvatarUrl", out.AvatarUrl);
    ReadStatistics(json, out.Statistics);
    if (Has(json, "LinkedAccounts")) {
        out.LinkedAccounts.emplace();
        for (const auto& item : json["LinkedAccounts"]) {
            LinkedPlatformAccountModel model;
            Read(item, "Platform", model.Platform);
            Read(item, "PlatformUserId", model.PlatformUserId);
            Read(item, "Username", model.Username);
            out.LinkedAccounts->push_back(model);
        }
    }
}

void FromJson(const PlayFabJson& json, LoginResult& out) {
    Read(json, "PlayFabId", out.PlayFabId);
    Read(json, "SessionTicket", out.SessionTicket);
    Read(json, "NewlyCreated", out.NewlyCreated);
    if (Has(json, "EntityToken")) {
        const auto& token = json["EntityToken"];
        out.EntityToken.emplace();
        Read(token, "EntityToken", out.EntityToken->EntityToken);
        if (Has(token, "Entity")) {
            out.EntityToken->Entity.emplace();
            Read(token["Entity"], "Id", out.EntityToken->Entity->Id);
            Read(token["Entity"], "Type", out.EntityToken->Entity->Type);
        }
    }
    if (Has(json, "InfoResultPayload")) {
        out.InfoResultPayload.emplace();
        ReadProfile(json["InfoResultPayload"], "PlayerProfile", out.InfoResultPayload->PlayerProfile);
    }
}

void FromJson(const PlayFabJson& json, ExecuteCloudScriptResult& out) {
    Read(json, "FunctionName", out.FunctionName);
    if (Has(json, "FunctionResult")) out.FunctionResult = json["FunctionResult"];
    if (Has(json, "Logs")) {
        out.Logs.emplace();
        for (const auto& item : json["Logs"]) {
            LogStatement statement;
            Read(item, "Level", statement.Level);
            Read(item, "Message", statement.Message);
            if (Has(item, "Data")) statement.Data = item["Data"];
            out.Logs->push_back(statement);
        }
    }
    if (Has(json, "Error")) {
        out.Error.emplace();
        Read(json["Error"], "Error", out.Error->Error);
        Read(json["Error"], "Message", out.Error->Message);
        Read(json["Error"], "StackTrace", out.Error->StackTrace);
    }
}

void FromJson(const PlayFabJson& json, GetTimeResult& out) {
    if (!Has(json, "Time")) throw std::invalid_argument("the answer has no Time");
    out.Time = ParseIsoUtc(json["Time"].get<std::string>());
}

void FromJson(const PlayFabJson& json, UpdateUserTitleDisplayNameResult& out) {
    Read(json, "DisplayName", out.DisplayName);
}

void FromJson(const PlayFabJson& json, GetPlayerProfileResult& out) {
    ReadProfile(json, "PlayerProfile", out.PlayerProfile);
}

void FromJson(const PlayFabJson& json, GetUserDataResult& out) {
    if (Has(json, "Data"))
        for (const auto& [key, record] : json["Data"].items()) {
            UserDataRecord value;
            Read(record, "Value", value.Value);
            Read(record, "LastUpdated", value.LastUpdated);
            Read(record, "Permission", value.Permission);
            out.Data[key] = value;
        }
    Read(json, "DataVersion", out.DataVersion);
}

void FromJson(const PlayFabJson& json, GetUserInventoryResult& out) {
    if (Has(json, "Inventory"))
        for (const auto& item : json["Inventory"]) {
            ItemInstance instance;
            Read(item, "ItemId", instance.ItemId);
            Read(item, "ItemInstanceId", instance.ItemInstanceId);
            Read(item, "PurchaseDate", instance.PurchaseDate);
            if (Has(item, "CustomData")) instance.CustomData = item["CustomData"].get<std::map<std::string, std::string>>();
            out.Inventory.push_back(instance);
        }
    if (Has(json, "VirtualCurrency")) out.VirtualCurrency = json["VirtualCurrency"].get<std::map<std::string, std::int32_t>>();
}

void FromJson(const PlayFabJson& json, GetFriendsListResult& out) {
    if (!Has(json, "Friends")) return;
    for (const auto& item : json["Friends"]) {
        FriendInfo info;
        Read(item, "FriendPlayFabId", info.FriendPlayFabId);
        Read(item, "Tags", info.Tags);
        ReadProfile(item, "Profile", info.Profile);
        if (Has(item, "FacebookInfo")) {
            info.FacebookInfo.emplace();
            Read(item["FacebookInfo"], "FacebookId", info.FacebookInfo->FacebookId);
        }
        out.Friends.push_back(info);
    }
}

void FromJson(const PlayFabJson& json, GetLeaderboardAroundPlayerResult& out) {
    if (!Has(json, "Leaderboard")) return;
    for (const auto& item : json["Leaderboard"]) {
        PlayerLeaderboardEntry entry;
        Read(item, "PlayFabId", entry.PlayFabId);
        Read(item, "DisplayName", entry.DisplayName);
        Read(item, "StatValue", entry.StatValue);
        Read(item, "Position", entry.Position);
        ReadProfile(item, "Profile", entry.Profile);
        out.Leaderboard.push_back(entry);
    }
}

}  // namespace services
