#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "backend/User.h"

// One friend, as the backend's friends and profile calls describe it. Entries are compared by
// identity (the lists hold shared pointers), never by value.
struct FriendData : User {
    std::string FacebookId;
    std::int32_t Level = 1;
    std::string Name;
    std::string PlayFabId;
    std::vector<std::string> Tags;

    // An entry that exists only because of Facebook carries no tags.
    bool IsOnlyFacebookFriend() const { return Tags.empty(); }
};
