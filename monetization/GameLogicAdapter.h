#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "core/config/RewardUtility.h"
#include "engine/Math.h"

// The bridge from prizes to the player: credits a reward dictionary, and answers the small questions
// the offers engine and the support mail ask of the game.
class GameLogicAdapter {
public:
    // Credits the whole dictionary to the player: coins, bingo chips and power-ups (multiplied), extra
    // times and keys (not multiplied), a frame, auto-daub and daub-hint time (multiplied) and VIP
    // time. `shop` sends coins, chips and power-ups through the player's "bought" operations and
    // reports the frame and the daub times as "shop"/"shop_rm". The dictionary is read whole first:
    // a value that cannot be read rejects the reward (logged, nothing credited). False when nothing
    // was credited for that reason or because there is no player.
    static bool AddReward(const RewardDictionary& rewards, const std::string& transactionContext, bool shop,
                          bool realMoney, std::int32_t multiplier);

    // The player's coins (0 without a player).
    static std::int64_t GameBalance();
    // Where the offers timer sits: the scene object "1.Button (Menu)", else "1.Button (menu)", else
    // (-1.174479, 0.8294271, 0).
    static engine::Vector3 GetOffersTimerPosition();

    // The user-information block of support mails.
    static std::string GetSmallUserStatistic();

    // Where the support text's facts come from; the subsystems that own them set them at start-up.
    // An unset source writes an empty value.
    struct SupportSources {
        std::function<std::string()> applicationModes;
        std::function<std::string()> cloudMessagingDeviceId;
        std::function<std::string()> deviceId;
        std::function<std::string()> playFabId;
        std::function<std::string()> titleId;
        // The backend vendor's developer console (configuration).
        std::string consoleBaseUrl = "https://developer.playfab.com";
    };
    static SupportSources& Sources();
};
