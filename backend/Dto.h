#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "player/PlatformUtility.h"
#include "services/playfab/PlayFabModels.h"

using services::PlayFabJson;

// The messages of the game's cloud functions. Requests write themselves as the function's parameter
// object (members that are none are left out, enumerations by name); answers read the function's
// result object. Reading an answer with a member of the wrong kind throws.

enum class UserDataPermission : std::int32_t { Private = 0, Public = 1 };
const char* ToString(UserDataPermission permission);
const char* ToString(Platform platform);

struct RequestDto {
    std::string Token;
    virtual ~RequestDto() = default;
    virtual PlayFabJson ToJson() const;
};

struct LockAccountRequestDto : RequestDto {
    ::Platform Platform = ::Platform::Android;
    std::string DeviceID;
    std::string Model;
    std::optional<std::string> LastToken;
    std::vector<std::string> Keys;
    PlayFabJson ToJson() const override;
};

struct UpdateUserDataRequestDto : RequestDto {
    std::map<std::string, std::string> Data;
    std::optional<UserDataPermission> Permission;
    PlayFabJson ToJson() const override;
};

struct StatisticUpdate {
    std::string StatisticName;
    std::int32_t Value = 0;
    std::optional<std::uint32_t> Version;
};

struct UpdatePlayerStatisticsDto : RequestDto {
    std::vector<StatisticUpdate> Statistics;
    PlayFabJson ToJson() const override;
};

struct AddFriendDto : RequestDto {
    std::string FriendId;
    std::string PlayerId;
    PlayFabJson ToJson() const override;
};

struct SendGiftsDto : RequestDto {
    std::vector<std::string> Friends;
    std::string ItemId;
    std::string SenderName;
    PlayFabJson ToJson() const override;
};

// One received gift to claim.
struct GiftItemDTO {
    std::string Id;
    std::string SenderId;
    std::string InstanceId;
    bool SendBack = false;
};

struct ClaimGiftsDto : RequestDto {
    std::vector<GiftItemDTO> Items;
    std::string SenderName;
    PlayFabJson ToJson() const override;
};

struct ResponseDto {
    // False when absent: another device holds the account.
    bool Result = false;
    // The lock holder's token, platform and model (with a false Result).
    std::optional<std::string> Token;
    std::optional<std::string> Platform;
    std::optional<std::string> Model;

    virtual ~ResponseDto() = default;
    virtual void Deserialize(const PlayFabJson& responseObject);

    // The member taken as T when present, T's default otherwise; a member of another kind throws.
    template <class T>
    static T TryGetValue(const PlayFabJson& dictionary, const char* name) {
        if (!dictionary.is_object()) return T{};
        auto it = dictionary.find(name);
        if (it == dictionary.end() || it->is_null()) return T{};
        return it->template get<T>();
    }
    template <class T>
    static std::optional<T> TryGetOptional(const PlayFabJson& dictionary, const char* name) {
        if (!dictionary.is_object()) return std::nullopt;
        auto it = dictionary.find(name);
        if (it == dictionary.end() || it->is_null()) return std::nullopt;
        return it->template get<T>();
    }
};

struct GetUserDataResponseDto : ResponseDto {
    // Key -> the stored text; none when the answer has no "Data".
    std::optional<std::map<std::string, std::string>> Data;
    void Deserialize(const PlayFabJson& responseObject) override;
};

struct LockAccountResponseDto : GetUserDataResponseDto {
    std::optional<std::string> CountryCode;
    void Deserialize(const PlayFabJson& responseObject) override;
};

// A claim the backend refused whole (a gift not the player's, or claimed already) carries a code.
struct ClaimGiftsResponseDto : ResponseDto {
    std::optional<services::PlayFabErrorCode> ErrorCode;
    void Deserialize(const PlayFabJson& responseObject) override;
};

struct AddFriendResponseDto : ResponseDto {
    std::optional<services::PlayFabErrorCode> ErrorCode;
    std::vector<std::string> FriendTags;
    void Deserialize(const PlayFabJson& responseObject) override;
};
