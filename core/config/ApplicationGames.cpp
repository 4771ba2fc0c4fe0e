/*
 * Loads the list of other games and the coins reward from two optional tags. The list is built and
 * filtered in a local vector and replaces the stored one only when it is complete.
 */
#include "core/config/ApplicationGames.h"

#include <stdexcept>

#include "core/config/ConfigChecks.h"
#include "core/config/ITagConfigProvider.h"

void ApplicationGames::Initialize(const ITagConfigProvider& provider) {
    std::vector<ApplicationGame> list;
    if (provider.TryGetObjectByTag("application_games", list)) {
        for (auto& game : list) {
            // One incomplete game rejects the whole list by exception, before the stored games are
            // changed.
            if (!game.Portal || !game.Splash)
                throw std::runtime_error("application_games: " + game.BundleId +
                                         " has no Portal or no Splash");
            // Complete addresses: no content-server prefix.
            game.Portal->SetServer("");
            // The empty prefix leaves Url as it is but marks the server as set, so a later
            // SetServer call cannot prepend anything.
            game.Splash->SetServer("");
        }
        // A game whose art would come from a refused address is not offered.
        std::erase_if(list, [](const ApplicationGame& game) {
            const std::string at = "application_games." + game.BundleId;
            // An address is accepted when the check returns it unchanged. Both checks run before
            // the decision, so two bad addresses are both reported.
            bool portal = ConfigCheck::AddressOr(at + ".Portal.Url", game.Portal->Url, "") == game.Portal->Url;
            bool splash = ConfigCheck::AddressOr(at + ".Splash.Url", game.Splash->Url, "") == game.Splash->Url;
            return !portal || !splash;
        });
        games = std::move(list);
        hasGames = true;
    } else {
        games.clear();
        hasGames = false;
    }
    std::int64_t reward = 0;
    if (provider.TryGetObjectByTag("application_games_coins_reward", reward))
        coinsReward = ConfigCheck::AmountOr<std::int64_t>("application_games_coins_reward", reward, 0);
}
