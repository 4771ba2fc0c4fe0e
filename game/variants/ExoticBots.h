#pragma once

#include <memory>
#include <string>
#include <vector>

#include "backend/IBackendSession.h"
#include "core/GameContext.h"
#include "core/Logger.h"
#include "core/MathUtility.h"
#include "core/config/BingoConfig.h"
#include "core/config/ImagesConfiguration.h"
#include "engine/runtime/Format.h"

// The exotic games' bots for a round: first the backend's last users (at most count), then bots with a
// default image, a known user's country ("00" when none is known) and a random frame. make is called
// with (country, avatar, hasDefaultAvatar, frame).
template <class TBot, class Make>
std::vector<std::shared_ptr<TBot>> MakeExoticBots(int count, IBackendSession* backend,
                                                  const std::vector<std::string>& frames, Make make) {
    std::vector<std::shared_ptr<TBot>> bots;
    bots.reserve(static_cast<std::size_t>(std::max(count, 0)));
    std::shared_ptr<::ImagesConfiguration> images;
    if (const auto& config = GameContext::BingoConfig()) images = config->ImagesConfiguration();
    const std::vector<User>* lastUsers = nullptr;
    // An empty list counts as none: the random pick below needs at least one user.
    if (backend && backend->LastUsers() && !backend->LastUsers()->empty()) lastUsers = &*backend->LastUsers();
    if (lastUsers) {
        std::string mark;
        if (images) {
            try {
                mark = engine::Format(images->defaultImageUrlTemplate, std::string());
            } catch (const std::exception& e) {
                Logger::LogError(std::string("Bad default image template: ") + e.what(), LoggerGroups::UNGROUPED);
            }
        }
        for (std::size_t i = 0; i < lastUsers->size() && static_cast<int>(bots.size()) < count; ++i) {
            const User& user = (*lastUsers)[i];
            bots.push_back(make(user.Country, user.Avatar, user.Avatar.find(mark) != std::string::npos, user.Frame));
        }
    }
    while (static_cast<int>(bots.size()) < count) {
        const std::string country = lastUsers ? MathUtility::SelectRandomValue(*lastUsers).Country : std::string("00");
        const std::string avatar = images ? images->GetDefaultImage() : std::string();
        const std::string frame = frames.empty() ? std::string() : MathUtility::SelectRandomValue(frames);
        bots.push_back(make(country, avatar, true, frame));
    }
    GameContext::SetCurrentGamePlayerCount(-1);
    return bots;
}
