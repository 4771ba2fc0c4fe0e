#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/config/AssetBundleObject.h"
#include "core/config/IBingoConfig.h"
#include "core/JSONDataSerializer.h"

// One of the maker's other games.
struct ApplicationGame {
    // The other game's application id.
    std::string BundleId;
    // Its lobby portal and splash art, complete addresses.
    std::optional<AssetBundleObject> Portal;
    std::optional<AssetBundleObject> Splash;
};
BINGO_JSON_RECORD(ApplicationGame, BundleId, Portal, Splash)

// The maker's other games that the lobby and the cross-promotion offer (both tags optional).
class ApplicationGames : public IBingoConfig {
public:
    const std::vector<ApplicationGame>& Games() const { return games; }
    // True exactly when the tag "application_games" is present, also with an empty list.
    bool HasGames() const { return hasGames; }
    // Keeps its earlier value when the tag "application_games_coins_reward" is absent.
    std::int64_t CoinsReward() const { return coinsReward; }

    // A game without a Portal or a Splash is rejected; one whose Portal or Splash address is not https
    // is logged and left out. A negative coins reward is logged and read as 0.
    void Initialize(const ITagConfigProvider& provider) override;

private:
    std::vector<ApplicationGame> games;
    bool hasGames = false;
    std::int64_t coinsReward = 0;
};
