#pragma once

#include <cstdint>
#include <memory>

class BingoConfig;
class FriendsList;
class GameFlow;
class GiftsList;

// The objects many parts of the game share. Main thread only.
class GameContext {
public:
    static const std::shared_ptr<::BingoConfig>& BingoConfig() { return bingoConfig; }
    static void SetBingoConfig(std::shared_ptr<::BingoConfig> value) { bingoConfig = std::move(value); }
    static const std::shared_ptr<::GameFlow>& GameFlow() { return gameFlow; }
    static void SetGameFlow(std::shared_ptr<::GameFlow> value) { gameFlow = std::move(value); }

    // The friends and the gifts lists, made at start-up (none before).
    static const std::shared_ptr<::FriendsList>& FriendsList() { return friendsList; }
    static void SetFriendsList(std::shared_ptr<::FriendsList> value) { friendsList = std::move(value); }
    static const std::shared_ptr<::GiftsList>& GiftsList() { return giftsList; }
    static void SetGiftsList(std::shared_ptr<::GiftsList> value) { giftsList = std::move(value); }

    // The number of players, the player included, chosen for the room being entered; -1 (or any value
    // not above 0) lets the room's own count apply. Reset to -1 once the bots have been made.
    static std::int32_t CurrentGamePlayerCount() { return currentGamePlayerCount; }
    static void SetCurrentGamePlayerCount(std::int32_t value) { currentGamePlayerCount = value; }
    // The opponents of the room being entered: the chosen count minus the player, else the room's own.
    static std::int32_t GetOpponentsCount(std::int32_t roomOpponentsCount) {
        return currentGamePlayerCount > 0 ? currentGamePlayerCount - 1 : roomOpponentsCount;
    }

    // Back to nothing shared (tests).
    static void Reset() {
        bingoConfig.reset();
        gameFlow.reset();
        giftsList.reset();
        friendsList.reset();
        currentGamePlayerCount = -1;
    }

private:
    static inline std::shared_ptr<::BingoConfig> bingoConfig;
    static inline std::shared_ptr<::GameFlow> gameFlow;
    static inline std::shared_ptr<::FriendsList> friendsList;
    static inline std::shared_ptr<::GiftsList> giftsList;
    static inline std::int32_t currentGamePlayerCount = -1;
};
