#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/JSONDataSerializer.h"
#include "player/FacebookData.h"

// What an app request carries: the inviting player's backend id.
struct FacebookInviteData {
    std::string SenderId;
};
BINGO_JSON_RECORD(FacebookInviteData, SenderId)

// One app request waiting for the player.
struct FacebookInvite {
    std::string Id;
    FacebookInviteData Data;
};

// The Facebook profile and invitations kept in the backend login data.
struct FacebookFields {
    std::optional<::FacebookData> FacebookData;
    // None when the profile answer carried no app requests.
    std::optional<std::vector<FacebookInvite>> FacebookInvites;
};
