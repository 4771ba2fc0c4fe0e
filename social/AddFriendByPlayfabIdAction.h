#pragma once

#include <string>

#include "engine/Event.h"
#include "social/FriendsList.h"

// Makes the given backend id the player's friend: refreshes the friends list (at once when the
// backend is connected, else at every connection until disposed), then looks up and adds a player
// who is not on the list, adds a Facebook-only friend through the backend, and needs nothing for a
// real friend. Completed is raised when the player is a friend, when the friend was added and when
// the backend says the id names no player; a failed refresh, lookup or addition raises nothing.
class AddFriendByPlayfabIdAction {
public:
    engine::Event<> Completed;

    AddFriendByPlayfabIdAction(std::string playfabId, FriendsList& friendsList);
    ~AddFriendByPlayfabIdAction() { Dispose(); }
    AddFriendByPlayfabIdAction(const AddFriendByPlayfabIdAction&) = delete;
    AddFriendByPlayfabIdAction& operator=(const AddFriendByPlayfabIdAction&) = delete;

    const std::string& PlayfabId() const { return playfabId; }

    void Execute();
    // Removes every subscription the action holds.
    void Dispose();

private:
    void Refresh();
    void OnUpdated(bool result);
    void Add(const FriendPtr& entry);
    void OnCompleted() { Completed.Invoke(); }

    std::string playfabId;
    FriendsList* friendsList;
    engine::Subscription connected;
    engine::Subscription updated;
    engine::Subscription profileLoaded;
    engine::Subscription profileLoadedError;
    engine::Subscription friendAdded;
    engine::Subscription friendAddedError;
};
