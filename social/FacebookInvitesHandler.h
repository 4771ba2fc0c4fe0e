#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Event.h"
#include "social/AddFriendByPlayfabIdAction.h"
#include "social/FacebookManager.h"

class FriendsList;
class IAnalyticHelper;
class OffersManager;
class Player;
class PlayFabManager;

// Turns the Facebook app requests of the login data into friendships with their senders and then
// deletes them on Facebook, strictly one at a time, in the background from start-up.
class FacebookInvitesHandler {
public:
    FacebookInvitesHandler(FriendsList& friendsList, PlayFabManager& playFabManager, IAnalyticHelper* analyticHelper,
                           Player* player, OffersManager* offersManager);
    ~FacebookInvitesHandler();

    void Start();

    // The requests still to handle (tests, the developer screens).
    const std::optional<std::vector<FacebookInvite>>& Invites() const { return facebookInvites; }
    bool IsProcessing() const { return processed; }

private:
    void FriendsList_Connected();
    void ProcessFirstInvite();
    void AddFriendByPlayfabIdAction_Completed();
    void OnDeleted(const std::string& senderId, bool success, const std::string& text);

    PlayFabManager* playFabManager;
    std::optional<std::vector<FacebookInvite>> facebookInvites;
    std::unique_ptr<AddFriendByPlayfabIdAction> addFriendByPlayfabIdAction;
    FriendsList* friendsList;
    bool processed = false;
    IAnalyticHelper* analyticHelper;
    Player* player;
    OffersManager* offersManager;
    engine::Subscription connected;
    engine::Subscription completed;
    std::shared_ptr<int> lifetime = std::make_shared<int>(0);
};
