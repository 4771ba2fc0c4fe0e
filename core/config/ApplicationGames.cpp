#include "core/config/ApplicationGames.h"

#include <stdexcept>

#include "core/config/ITagConfigProvider.h"

void ApplicationGames::Initialize(const ITagConfigProvider& provider) {
    std::vector<ApplicationGame> list;
    if (provider.TryGetObjectByTag("application_games", list)) {
        for (auto& game : list) {
            if (!game.Portal || !game.Splash)
                throw std::runtime_error("application_games: " + game.BundleId +
                                         " has no Portal or no Splash");
            // Complete addresses: no content-server prefix.
            game.Portal->SetServer("");
            game.Splash->SetServer("");
        }
        games = std::move(list);
        hasGames = true;
    } else {
        games.clear();
        hasGames = false;
    }
    std::int64_t reward = 0;
    if (provider.TryGetObjectByTag("application_games_coins_reward", reward)) coinsReward = reward;
}
