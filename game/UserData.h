#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "game/CardData.h"

// A participant of a round (the player or a bot) as the top list and the rewards popup show it.
class IBingoUser {
public:
    virtual ~IBingoUser() = default;
    // A country code.
    virtual const std::string& Country() const = 0;
    // The avatar frame's address; may be empty.
    virtual const std::string& FrameUrl() const = 0;
    virtual const std::string& AvatarUrl() const = 0;
    virtual void SetAvatarUrl(std::string value) = 0;
    virtual bool HasDefaultAvatar() const = 0;
};

using BingoUserPtr = std::shared_ptr<IBingoUser>;

class UserData : public IBingoUser {
public:
    // A bot's cards; empty for the player.
    std::vector<CardDataPtr> Cards;

    UserData() = default;
    UserData(std::string country, std::string avatarUrl, bool hasDefaultAvatar, std::string frameUrl)
        : country(std::move(country)),
          frameUrl(std::move(frameUrl)),
          avatarUrl(std::move(avatarUrl)),
          hasDefaultAvatar(hasDefaultAvatar) {}

    const std::string& Country() const override { return country; }
    const std::string& FrameUrl() const override { return frameUrl; }
    const std::string& AvatarUrl() const override { return avatarUrl; }
    void SetAvatarUrl(std::string value) override { avatarUrl = std::move(value); }
    bool HasDefaultAvatar() const override { return hasDefaultAvatar; }

private:
    std::string country;
    std::string frameUrl;
    std::string avatarUrl;
    bool hasDefaultAvatar = false;
};

using UserDataPtr = std::shared_ptr<UserData>;
