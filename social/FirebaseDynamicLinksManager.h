#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/JSONDataSerializer.h"
#include "core/config/RewardUtility.h"
#include "engine/Event.h"
#include "player/DailyPrizes.h"
#include "social/AddFriendByPlayfabIdAction.h"

class FriendsList;
class GiftsList;
class ITagConfigProvider;
class OffersManager;
class Player;
class PlayFabManager;
class PopupsManager;

// One received link: its record key, sender and subject.
class DynamicLinksParams {
public:
    DynamicLinksParams(std::string token, std::string senderId, std::string subject)
        : token(std::move(token)), senderId(std::move(senderId)), subject(std::move(subject)) {}
    // "dl_" followed by the link's token.
    const std::string& Token() const { return token; }
    // Normalised; empty when the link names no usable sender.
    const std::string& SenderId() const { return senderId; }
    const std::string& Subject() const { return subject; }

private:
    std::string token;
    std::string senderId;
    std::string subject;
};

// What a link's record in the remote configuration says it does.
struct DynamicLinkInfo {
    std::string Title;
    std::string Message;
    std::string Button;
    // Null when the record has none.
    RewardDictionary Reward;
    std::int32_t Cooldown = 0;
    bool OneOff = false;
};
BINGO_JSON_RECORD(DynamicLinkInfo, Title, Message, Button, Reward, Cooldown, OneOff)

// The friend popups a friend link opens; the friends popups set them.
struct DynamicLinkPopups {
    std::function<bool()> IsFriendsPopupShown;
    std::function<void()> ShowFriendsPopup;
    std::function<void(const std::shared_ptr<FriendData>&, GiftMode)> ShowFriendHelpRequestPopup;
};

// A friend link: makes the sender a friend, then opens the friends popup (an invitation) or the
// friend's help-request popup (a request for chips or power-ups).
class FriendsRequestByDynamicLinkHandler {
public:
    static constexpr const char* FREE_BINGOS = "free_bingos";
    static constexpr const char* FREE_POWERUPS = "free_powerups";

    FriendsRequestByDynamicLinkHandler(DynamicLinksParams dynamicLinksParams, std::int64_t time, FriendsList& friendsList,
                                       PopupsManager* popupsManager, PlayFabManager* playFabManager, Player* player,
                                       OffersManager* offersManager, const DynamicLinkPopups* popups);
    void Start();
    bool IsFinished() const { return finished; }

private:
    void Completed();

    DynamicLinksParams dynamicLinksParams;
    std::int64_t time;
    FriendsList* friendsList;
    PopupsManager* popupsManager;
    PlayFabManager* playFabManager;
    Player* player;
    OffersManager* offersManager;
    const DynamicLinkPopups* popups;
    std::unique_ptr<AddFriendByPlayfabIdAction> addFriendByPlayfabIdAction;
    engine::Subscription completed;
    bool finished = false;
};

// Links that open the game: each names a record of the remote configuration that shows a message
// with an optional reward, or makes the link's sender a friend. A record is used once, or again
// after its cooldown, per player.
class FirebaseDynamicLinksManager {
public:
    static constexpr const char* TOKEN_KEY = "token";
    static constexpr const char* SENDER_ID_KEY = "sender_id";
    static constexpr const char* SUBJECT = "subject";

    FirebaseDynamicLinksManager(Player* player, PopupsManager* popupsManager, ITagConfigProvider& tagConfigProvider,
                                OffersManager* offersManager, PlayFabManager* playFabManager, FriendsList* friendsList,
                                GiftsList* giftsList);
    ~FirebaseDynamicLinksManager();

    void Start();
    std::int64_t LastDynamicLinkTime() const { return lastDynamicLinkTime; }
    DynamicLinkPopups& Popups() { return popups; }

    // Percent escapes undone, a leading '?' dropped, the later of repeated names kept; a part
    // without '=' is skipped.
    static std::map<std::string, std::string> ParseQueryString(const std::string& query);

    // Main thread: a link's full text as the service received it.
    void OnDynamicLink(const std::string& url);

private:
    void Subscribe();
    void OnFirebaseActivated();
    void ProcessLink(const std::string& record, const DynamicLinksParams& params);
    // A record is usable when the player never used it, or when it is not one-off and more than its
    // cooldown has passed since the last use.
    bool CanShowDynamicLink(const DynamicLinkInfo& info, const std::string& recordKey, std::int64_t now) const;
    void ShowMessage(const DynamicLinkInfo& info, const DynamicLinksParams& params, std::int64_t now);

    std::int64_t lastDynamicLinkTime = 0;
    Player* player;
    PopupsManager* popupsManager;
    ITagConfigProvider* tagConfigProvider;
    OffersManager* offersManager;
    PlayFabManager* playFabManager;
    std::optional<DynamicLinksParams> lastDynamicLinks;
    std::vector<std::string> processedUrlsInCurrentSession;
    FriendsList* friendsList;
    GiftsList* giftsList;
    DynamicLinkPopups popups;
    std::vector<std::unique_ptr<FriendsRequestByDynamicLinkHandler>> friendRequests;
    int linkToken = 0;
    engine::Subscription firebaseStarted;
    engine::Subscription firebaseActivated;
    std::shared_ptr<int> lifetime = std::make_shared<int>(0);
};
