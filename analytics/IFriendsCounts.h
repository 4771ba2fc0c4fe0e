#pragma once

#include <cstdint>

#include "engine/Event.h"

// What the analytics' user properties read of the player's friends: whether the list has come from
// the backend, how many friends it holds and how many of them came through Facebook. FriendsList is
// the real one.
class IFriendsCounts {
public:
    virtual ~IFriendsCounts() = default;
    virtual bool WasUpdatedFromServer() const = 0;
    virtual int GetAllFriendsCount() const = 0;
    virtual int GetFacebookFriendsCount() const = 0;
    // Raised when the list's content changed.
    virtual engine::Event<>& CountsChanged() = 0;
};
