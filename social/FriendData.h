#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "backend/User.h"

// One friend, as the backend's friends and profile calls describe it.
struct FriendData : User {
    std::string FacebookId;
    std::int32_t Level = 1;
    std::string Name;
    std::string PlayFabId;
    std::vector<std::string> Tags;
};
