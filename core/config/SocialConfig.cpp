/*
 * Loads the settings for gifts, invitations and sharing, and picks the text of a share. Initialize
 * works in three stages on a copy of the section: it reads every tag, then replaces unusable
 * durations, amounts and link addresses by defaults, and finally moves the copy over the live
 * object. A missing tag thus stops the load, while a bad value under a present tag costs only that
 * value. GetText draws from the list loaded here, so it needs a ShareLinkConfig that has already
 * been filled.
 */
#include "core/config/SocialConfig.h"

#include <initializer_list>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include "core/config/ConfigChecks.h"
#include "core/config/ITagConfigProvider.h"
#include "core/MathUtility.h"

std::string ShareLinkConfig::GetText() const {
    // Each call draws anew, so a caller that shows the text and then sends it should keep the
    // string instead of asking twice.
    return MathUtility::SelectRandomValue(Text);
}

// Because the copy starts from the current values, a field added to the class without its own read
// below silently keeps what it had. The checks must follow the reads, as they work on the loaded
// numbers: a send cool-down of 0 becomes 86400, one day, before anything outside can see it.
void SocialConfig::Initialize(const ITagConfigProvider& provider) {
    // Into a copy first, so a missing tag leaves the section as it was.
    SocialConfig read = *this;
    // The field passed in decides what the tag is parsed as, so changing a member's type in the
    // header also changes the JSON expected under its tag.
    auto get = [&provider](const char* tag, auto& field) {
        // decltype of a reference parameter is itself a reference type, which has to be stripped
        // to get the plain value type the provider returns.
        field = provider.GetRequiredObjectByTag<std::remove_reference_t<decltype(field)>>(tag);
    };
    get("gifts_send_cooldown", read.SendGiftCooldown);
    get("gifts_claim_cooldown", read.ClaimGiftCooldown);
    get("gifts_bingos_text_templates", read.BingosGiftTextTemplates);
    get("gifts_powerups_text_templates", read.PowerupsGiftTextTemplates);
    get("gifts_bingos_reward", read.BingosGiftReward);
    get("gifts_powerups_reward", read.PowerupsGiftReward);
    get("gifts_bingos_item_id", read.BingosGiftItemId);
    get("gifts_powerups_item_id", read.PowerupsGiftItemId);
    get("share_link", read.ShareLink);
    get("facebook_invite_message", read.FacebookInviteMessage);
    get("gift_from_game_text", read.GiftFromGameTextTemplate);
    get("gift_from_game_reward", read.GiftFromGameReward);
    get("gift_from_game_cooldown", read.GiftFromGameCooldown);
    get("gift_from_vip_text", read.GiftFromVIPTextTemplate);
    get("gift_from_vip_reward", read.GiftFromVIPReward);
    get("gift_from_vip_cooldown", read.GiftFromVIPCooldown);
    get("friends_min_update_interval", read.FriendsMinUpdateInterval);
    get("gifts_min_update_interval", read.GiftsMinUpdateInterval);
    get("gifts_invite_friend_reward", read.InviteFriendReward);
    get("gifts_invited_by_friend_reward", read.InvitedByFriendReward);
    get("gifts_invite_friend_text", read.InviteFriendText);
    get("gifts_invited_by_friend_text", read.InvitedByFriendText);
    get("share_request_bingos_link", read.RequestBingosLink);
    get("share_request_powerups_link", read.RequestPowerupsLink);
    get("friend_help_request_powerups_text", read.FriendHelpRequestPowerupsText);
    get("friend_help_request_bingos_text", read.FriendHelpRequestBingosText);

    // A cool-down or interval out of range takes the built-in one: 0 would lift the limit.
    for (auto [tag, value, fallback] : std::initializer_list<std::tuple<const char*, std::int64_t*, std::int64_t>>{
             {"gifts_send_cooldown", &read.SendGiftCooldown, DEFAULT_COOLDOWN_SECONDS},
             {"gifts_claim_cooldown", &read.ClaimGiftCooldown, DEFAULT_COOLDOWN_SECONDS},
             {"gift_from_game_cooldown", &read.GiftFromGameCooldown, DEFAULT_COOLDOWN_SECONDS},
             {"gift_from_vip_cooldown", &read.GiftFromVIPCooldown, DEFAULT_COOLDOWN_SECONDS},
             {"friends_min_update_interval", &read.FriendsMinUpdateInterval, DEFAULT_UPDATE_INTERVAL_SECONDS},
             {"gifts_min_update_interval", &read.GiftsMinUpdateInterval, DEFAULT_UPDATE_INTERVAL_SECONDS}})
        *value = ConfigCheck::DurationOr(tag, *value, fallback);
    // Unlike the durations above, the dictionaries are corrected in place through the pointer, so
    // there is no result to assign.
    for (auto [tag, reward] : std::initializer_list<std::pair<const char*, RewardDictionary*>>{
             {"gifts_bingos_reward", &read.BingosGiftReward},
             {"gifts_powerups_reward", &read.PowerupsGiftReward},
             {"gift_from_game_reward", &read.GiftFromGameReward},
             {"gift_from_vip_reward", &read.GiftFromVIPReward},
             {"gifts_invite_friend_reward", &read.InviteFriendReward},
             {"gifts_invited_by_friend_reward", &read.InvitedByFriendReward}})
        ConfigCheck::AmountsOr(tag, *reward);
    // All three links share one structure and get the same checks; a new ShareLinkConfig member
    // has to be listed here to be covered.
    for (auto [tag, link] : std::initializer_list<std::pair<const char*, ShareLinkConfig*>>{
             {"share_link", &read.ShareLink},
             {"share_request_bingos_link", &read.RequestBingosLink},
             {"share_request_powerups_link", &read.RequestPowerupsLink}}) {
        // Prefix for the names in the log, for example "share_link.DynamicLinkConfig.URIPrefix",
        // which tells the three links apart.
        const std::string at = std::string(tag) + ".DynamicLinkConfig.";
        ::DynamicLinkConfig& config = link->DynamicLinkConfig;
        // The fallback 0 equals the member's initial value.
        config.AndroidMinimumVersion = ConfigCheck::AmountOr(at + "AndroidMinimumVersion", config.AndroidMinimumVersion, 0);
        // An address that is not https ends up empty, so code building a link has to expect an
        // empty prefix or template.
        config.URIPrefix = ConfigCheck::AddressOr(at + "URIPrefix", std::move(config.URIPrefix), "");
        config.Template = ConfigCheck::AddressOr(at + "Template", std::move(config.Template), "");
    }
    *this = std::move(read);
}
