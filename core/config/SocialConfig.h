#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/JSONDataSerializer.h"
#include "core/config/IBingoConfig.h"
#include "core/config/RewardDictionary.h"

// The pieces of a received-gifts message for one sender, one other sender and several others.
struct GiftsStringTemplates {
    std::string MainSender;
    std::string OtherSendersCount;
    std::string MainSenderTemplate;
    std::string MainSenderAndOtherTemplate;
    std::string MainSenderAndOthersTemplate;
};
BINGO_JSON_RECORD(GiftsStringTemplates, MainSender, OtherSendersCount, MainSenderTemplate,
                  MainSenderAndOtherTemplate, MainSenderAndOthersTemplate)

// What a shared dynamic link is built from.
struct DynamicLinkConfig {
    std::string URIPrefix;
    std::string Template;
    std::string IOSMinimumVersion;
    std::int32_t AndroidMinimumVersion = 0;
    std::string Token;
};
BINGO_JSON_RECORD(DynamicLinkConfig, URIPrefix, Template, IOSMinimumVersion, AndroidMinimumVersion, Token)

struct ShareLinkConfig {
    std::string Subject;
    std::string Title;
    // Alternative share texts.
    std::vector<std::string> Text;
    ::DynamicLinkConfig DynamicLinkConfig;

    // One of Text, uniformly at random; an empty list throws std::out_of_range.
    std::string GetText() const;
};
BINGO_JSON_RECORD(ShareLinkConfig, Subject, Title, Text, DynamicLinkConfig)

// Friends, gifts, invitations and sharing. Cool-downs and intervals are seconds.
class SocialConfig : public IBingoConfig {
public:
    // What a cool-down or an update interval out of range is read as (the built-in configuration's).
    static constexpr std::int64_t DEFAULT_COOLDOWN_SECONDS = 86400;
    static constexpr std::int64_t DEFAULT_UPDATE_INTERVAL_SECONDS = 60;

    std::int64_t SendGiftCooldown = 0;
    std::int64_t ClaimGiftCooldown = 0;
    GiftsStringTemplates BingosGiftTextTemplates;
    GiftsStringTemplates PowerupsGiftTextTemplates;
    RewardDictionary BingosGiftReward;
    RewardDictionary PowerupsGiftReward;
    RewardDictionary InviteFriendReward;
    RewardDictionary InvitedByFriendReward;
    std::string InviteFriendText;
    std::string InvitedByFriendText;
    std::string BingosGiftItemId;
    std::string PowerupsGiftItemId;
    RewardDictionary GiftFromGameReward;
    std::string GiftFromGameTextTemplate;
    std::int64_t GiftFromGameCooldown = 0;
    RewardDictionary GiftFromVIPReward;
    std::string GiftFromVIPTextTemplate;
    std::int64_t GiftFromVIPCooldown = 0;
    std::string FacebookInviteMessage;
    ShareLinkConfig ShareLink;
    ShareLinkConfig RequestBingosLink;
    ShareLinkConfig RequestPowerupsLink;
    std::int64_t FriendsMinUpdateInterval = 0;
    std::int64_t GiftsMinUpdateInterval = 0;
    std::string FriendHelpRequestPowerupsText;
    std::string FriendHelpRequestBingosText;

    // A cool-down or interval out of range, a negative reward amount or Android version, and a
    // dynamic-link address that is not https are logged and read as their defaults.
    void Initialize(const ITagConfigProvider& provider) override;
};
