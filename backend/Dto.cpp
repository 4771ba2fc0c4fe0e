/*
 * Turns requests for the cloud functions into JSON objects and fills answers from the JSON that
 * comes back. A derived ToJson starts from the base object, which holds the token, and adds its
 * own keys to it. A derived Deserialize runs its parent's first, so the check that the answer is
 * an object comes before its own lookups. A read that throws leaves the members read before it
 * filled.
 */
#include "backend/Dto.h"

#include <stdexcept>

const char* ToString(UserDataPermission permission) {
    // A value other than Public, even one outside the enumeration, is sent as the stricter
    // Private.
    return permission == UserDataPermission::Public ? "Public" : "Private";
}

const char* ToString(Platform platform) {
    switch (platform) {
        case Platform::Android: return "Android";
        case Platform::IOS: return "IOS";
        case Platform::Metro: return "Metro";
        case Platform::WebGL: return "WebGL";
        case Platform::Amazon: return "Amazon";
        case Platform::Manual: return "Manual";
    }
    // Reached by a value outside the cases above, so that the function still returns a valid name.
    return "Android";
}

PlayFabJson RequestDto::ToJson() const {
    return {{"Token", Token}};
}

PlayFabJson LockAccountRequestDto::ToJson() const {
    PlayFabJson json = RequestDto::ToJson();
    json["Platform"] = ToString(Platform);
    json["DeviceID"] = DeviceID;
    json["Model"] = Model;
    if (LastToken) json["LastToken"] = *LastToken;
    json["Keys"] = Keys;
    return json;
}

PlayFabJson UpdateUserDataRequestDto::ToJson() const {
    PlayFabJson json = RequestDto::ToJson();
    json["Data"] = Data;
    if (Permission) json["Permission"] = ToString(*Permission);
    return json;
}

PlayFabJson UpdatePlayerStatisticsDto::ToJson() const {
    PlayFabJson json = RequestDto::ToJson();
    // Made an array at once, so that an empty list is sent as [] and not as null, the value of a
    // fresh PlayFabJson.
    PlayFabJson list = PlayFabJson::array();
    for (const auto& statistic : Statistics) {
        PlayFabJson item{{"StatisticName", statistic.StatisticName}, {"Value", statistic.Value}};
        // Tests for presence, not for zero: a Version of 0 is still sent.
        if (statistic.Version) item["Version"] = *statistic.Version;
        list.push_back(item);
    }
    json["Statistics"] = list;
    return json;
}

PlayFabJson AddFriendDto::ToJson() const {
    PlayFabJson json = RequestDto::ToJson();
    json["FriendId"] = FriendId;
    json["PlayerId"] = PlayerId;
    return json;
}

PlayFabJson SendGiftsDto::ToJson() const {
    PlayFabJson json = RequestDto::ToJson();
    json["Friends"] = Friends;
    json["ItemId"] = ItemId;
    json["SenderName"] = SenderName;
    return json;
}

PlayFabJson ClaimGiftsDto::ToJson() const {
    PlayFabJson json = RequestDto::ToJson();
    PlayFabJson items = PlayFabJson::array();
    for (const auto& item : Items)
        items.push_back({{"Id", item.Id}, {"SenderId", item.SenderId}, {"InstanceId", item.InstanceId}, {"SendBack", item.SendBack}});
    json["Items"] = items;
    json["SenderName"] = SenderName;
    return json;
}

void ResponseDto::Deserialize(const PlayFabJson& responseObject) {
    // Without this check a null or an array would pass for a refusal, because the lookups below
    // give false and none for anything that is not an object.
    if (!responseObject.is_object()) throw std::invalid_argument("The function result is not an object");
    Result = TryGetValue<bool>(responseObject, "Result");
    Token = TryGetOptional<std::string>(responseObject, "Token");
    Platform = TryGetOptional<std::string>(responseObject, "Platform");
    Model = TryGetOptional<std::string>(responseObject, "Model");
}

void GetUserDataResponseDto::Deserialize(const PlayFabJson& responseObject) {
    ResponseDto::Deserialize(responseObject);
    auto it = responseObject.find("Data");
    if (it == responseObject.end() || it->is_null()) return;
    if (!it->is_object()) throw std::invalid_argument("Data is not an object");
    // Set before the loop, so an empty "Data" object gives an empty map while a missing one gives
    // none.
    Data.emplace();
    for (const auto& [key, record] : it->items()) {
        if (!record.is_object()) throw std::invalid_argument("The record of " + key + " is not an object");
        auto value = record.find("Value");
        // {"A": {"Value": "1"}, "B": {}} gives just A -> 1. A Value that is null is not skipped:
        // the read below throws.
        if (value == record.end()) continue;
        (*Data)[key] = value->get<std::string>();
    }
}

void LockAccountResponseDto::Deserialize(const PlayFabJson& responseObject) {
    GetUserDataResponseDto::Deserialize(responseObject);
    auto it = responseObject.find("AdditionalData");
    if (it == responseObject.end() || it->is_null()) return;
    if (!it->is_object()) throw std::invalid_argument("AdditionalData is not an object");
    auto country = it->find("CountryCode");
    // Once AdditionalData is there its CountryCode key is required, though it may hold null, which
    // is read as none.
    if (country == it->end()) throw std::invalid_argument("AdditionalData has no CountryCode");
    CountryCode = country->is_null() ? std::optional<std::string>() : country->get<std::string>();
}

void ClaimGiftsResponseDto::Deserialize(const PlayFabJson& responseObject) {
    ResponseDto::Deserialize(responseObject);
    if (auto code = TryGetOptional<std::int32_t>(responseObject, "ErrorCode"))
        ErrorCode = static_cast<services::PlayFabErrorCode>(*code);
}

void AddFriendResponseDto::Deserialize(const PlayFabJson& responseObject) {
    ResponseDto::Deserialize(responseObject);
    if (auto code = TryGetOptional<std::int32_t>(responseObject, "ErrorCode"))
        ErrorCode = static_cast<services::PlayFabErrorCode>(*code);
    // Absent or null tags give an empty list, so readers need no check for none.
    FriendTags = TryGetValue<std::vector<std::string>>(responseObject, "FriendTags");
}
