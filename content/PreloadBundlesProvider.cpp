/*
 * Decides which bundles the download manager should know and in which order they are preloaded. A
 * refresh picks the current rooms from the player's levels, registers the bundles of shop, offers,
 * applications and rooms in two maps, hands the map by file name to the manager, and builds the
 * preload list from the map by address. Changes of level, offers, room configuration or local day
 * trigger the refresh. Additional bundles are kept apart from the maps and merged in again each
 * time. The download side then draws candidates through GetAssetBundleToPreload.
 */
#include "content/PreloadBundlesProvider.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "backend/ITimeProvider.h"
#include "content/DownloadManager.h"
#include "core/Logger.h"
#include "core/PrivacyPolicyManager.h"
#include "core/config/BingoConfig.h"
#include "core/config/GameFlow.h"
#include "core/config/ShopConfig.h"
#include "player/Player.h"

PreloadBundlesProvider::PreloadBundlesProvider(DownloadManager* manager, IOffersBundlesSource* offersManager,
                                               std::shared_ptr<BingoConfig> bingoConfig,
                                               std::shared_ptr<GameFlow> gameFlow, Player* player,
                                               ITimeProvider* timeProvider, OffersMode offersMode,
                                               PrivacyPolicyManager* privacyPolicyManager)
    : manager(manager),
      offersProvider(offersManager),
      offersManager(offersManager),
      bingoConfig(std::move(bingoConfig)),
      gameFlow(std::move(gameFlow)),
      player(player),
      timeProvider(timeProvider),
      offersMode(offersMode),
      privacyPolicyManager(privacyPolicyManager) {
    // Only the current rooms are worked out here; registering and listing bundles waits for the
    // first UpdateBundles.
    ComputeCurrentGames();
    if (player)
        playerChanged = player->EntitiesChanged.Add(
            [this](const std::vector<PlayerField>& fields, bool external) { Player_EntitiesChanged(fields, external); });
    if (offersManager) offersInitialized = offersManager->OffersInitialized().Add([this] { UpdateBundles(); });
    // The parameter of the same name has been moved from, so the member must be named explicitly.
    if (this->gameFlow) gameFlowChanged = this->gameFlow->Changed.Add([this] { UpdateBundles(); });
    if (timeProvider) localDayChanged = timeProvider->LocalDayChanged().Add([this] { UpdateBundles(); });
}

PreloadBundlesProvider::~PreloadBundlesProvider() = default;

// Without a player the level counts as 1, so the opening rooms are still chosen.
std::int32_t PreloadBundlesProvider::Level() const {
    Player* owner = player.Get();
    return owner ? owner->Experience().Level() : 1;
}

std::int32_t PreloadBundlesProvider::LevelVIP() const {
    Player* owner = player.Get();
    return owner ? owner->Experience().LevelVIP() : 1;
}

std::string PreloadBundlesProvider::FileNameOf(const AssetBundleObject& bundle) {
    // Without a server the address is the name as written (never only its last segment, which two
    // rooms may share).
    return bundle.GetFileName().empty() ? bundle.Url : bundle.GetFileName();
}

// ----- current rooms -----------------------------------------------------------------------------

void PreloadBundlesProvider::ComputeCurrentGames() {
    currentGames.clear();
    if (!gameFlow) return;
    AddCurrentGames(gameFlow->Games(), Level());
    if (!gameFlow->GamesVIP().empty()) AddCurrentGames(gameFlow->GamesVIP(), LevelVIP());
}

// Adds the highest room open at this level and the one after it. With rooms at levels 1, 5 and 10,
// level 6 stops at the room for 10, steps back to the one for 5 and adds both. Level 12 finds no
// higher room and adds only the last. A level below the first room starts at index 0. The list
// must be in rising level order, since the search stops at the first room above the level.
void PreloadBundlesProvider::AddCurrentGames(const std::vector<std::shared_ptr<Game>>& games, std::int32_t level) {
    if (games.empty()) return;
    std::size_t current = games.size() - 1;
    for (std::size_t i = 0; i < games.size(); ++i) {
        if (games[i] && games[i]->Level() > level) {
            current = i == 0 ? 0 : i - 1;
            break;
        }
    }
    // The ordinary and VIP rooms share one list, so a room already in it is not added again.
    auto add = [this](const std::shared_ptr<Game>& game) {
        if (game && std::find(currentGames.begin(), currentGames.end(), game) == currentGames.end())
            currentGames.push_back(game);
    };
    add(games[current]);
    if (current + 1 < games.size()) add(games[current + 1]);
}

bool PreloadBundlesProvider::IsGameRequired(const std::shared_ptr<Game>& game) const {
    return game && (game == firstPriorityGame ||
                    std::find(currentGames.begin(), currentGames.end(), game) != currentGames.end());
}

// ----- refresh -----------------------------------------------------------------------------------

void PreloadBundlesProvider::UpdateBundles() {
    // The order matters: registration asks IsGameRequired, which reads the current and priority
    // rooms, and the preload list takes its entries from the finished registry.
    ComputeCurrentGames();
    // The priority room is remembered by name and looked up on each refresh, so it follows the
    // room objects of the present configuration.
    firstPriorityGame = firstPriorityGameName.empty() || !gameFlow ? nullptr : gameFlow->GetGameByName(firstPriorityGameName);
    RegisterBundles();
    UpdatePreloadList();
    xpLevel = Level();
    xpLevelVIP = LevelVIP();
}

// A null room clears the priority.
void PreloadBundlesProvider::SetCurrentGame(const std::shared_ptr<Game>& game) {
    firstPriorityGameName = game ? game->Name : std::string();
    UpdateBundles();
}

void PreloadBundlesProvider::Player_EntitiesChanged(const std::vector<PlayerField>& fields, bool isExternalChanges) {
    if (std::find(fields.begin(), fields.end(), PlayerField::Experience) == fields.end()) return;
    // Experience changes often without a new level, so a local change refreshes only when a level
    // differs from the one stored at the last refresh. An external change always refreshes.
    if (isExternalChanges || Level() != xpLevel || LevelVIP() != xpLevelVIP) UpdateBundles();
}

// ----- registry ----------------------------------------------------------------------------------

void PreloadBundlesProvider::Register(const AssetBundleData& data) {
    // A later registration with the same key replaces the earlier one, including its required and
    // consent flags, so the order of calls in RegisterBundles decides which data stays.
    bundlesByFileName[data.FileName] = data;
    bundlesByUrl[data.Url] = data;
}

void PreloadBundlesProvider::Register(const std::optional<AssetBundleObject>& bundle, bool required, bool needConsent) {
    if (!bundle || bundle->Url.empty()) return;
    // A bundle whose data cannot be built is logged and left out, and the rest of the registration
    // goes on.
    try {
        Register(AssetBundleData(bundle->Url, FileNameOf(*bundle), bundle->Crc, required, needConsent));
    } catch (const std::exception&) {
        Logger::LogError("Failed to Register assetBundle " + bundle->Url, LoggerGroups::UNGROUPED);
    }
}

// Portals are required for each room, whatever the player's level. Splash, puzzle, scene and logo
// are required only for a current or priority room, and puzzle and scene also wait for consent
// before they are preloaded.
void PreloadBundlesProvider::RegisterRoom(const std::shared_ptr<Game>& game, bool exotic) {
    if (!game) return;
    bool required = IsGameRequired(game);
    if (exotic) {
        // Exotic rooms have several portals in place of the ordinary one, reachable only through
        // their own type.
        if (auto* room = dynamic_cast<ExoticGame*>(game.get())) {
            Register(room->Portal, true, false);
            Register(room->Portal2, true, false);
            Register(room->Portal4, true, false);
            Register(room->LobbyPortal, true, false);
        }
    } else {
        Register(game->Portal, true, false);
    }
    Register(game->Splash, required, false);
    Register(game->Puzzle, required, true);
    if (game->Scene) Register(std::optional<AssetBundleObject>(*game->Scene), required, true);
    Register(game->PortalQuest, true, false);
    // The room's logo is one of its bundles too: registered, so asking for it never meets an
    // unknown address.
    Register(game->Logo, required, false);
}

void PreloadBundlesProvider::RegisterBundles() {
    bundlesByUrl.clear();
    bundlesByFileName.clear();
    if (bingoConfig && bingoConfig->ShopConfig()) {
        const ShopItems& shop = bingoConfig->ShopConfig()->ShopBeforePurchase;
        for (const auto* list : {&shop.coins, &shop.bingos, &shop.powerups, &shop.subscriptions})
            for (const auto& item : *list) {
                const auto& prefab = item.uiData.prefabData;
                if (!prefab || prefab->assetBundleUrl.empty()) continue;
                const std::string& fileName = prefab->FileName().empty() ? prefab->assetBundleUrl : prefab->FileName();
                Register(AssetBundleData(prefab->assetBundleUrl, fileName, prefab->crc, true, false));
            }
    }
    // Without the offers configuration the offer bundles are not known yet: the cache keeps what it
    // holds of them instead of taking them for bundles nobody needs.
    bool complete = true;
    if (offersMode != OffersMode::Disabled) {
        IOffersBundlesSource* offers = offersManager.Get();
        // Checked only when offers are in use; with offers disabled the registry counts as
        // complete without them.
        complete = offers && offers->OffersConfig() != nullptr;
        offersProvider.UpdateBundles();
        // Must come before the entries are copied into the registry, because it sets their
        // required flags. Without a time provider the day is taken as 101, the first of January.
        offersProvider.UpdateRequirements(timeProvider ? timeProvider->GetTimeMD() : 101);
        for (const auto& offer : offersProvider.Bundles()) Register(offer.AssetBundleData);
    }
    if (bingoConfig && bingoConfig->ApplicationGames())
        for (const auto& app : bingoConfig->ApplicationGames()->Games()) {
            Register(app.Portal, true, false);
            Register(app.Splash, true, false);
        }
    if (gameFlow) {
        for (const auto& game : gameFlow->Games()) RegisterRoom(game, false);
        for (const auto& game : gameFlow->GamesVIP()) RegisterRoom(game, false);
        for (const auto& game : gameFlow->ExoticGames()) RegisterRoom(game, true);
    }
    // Registered last, so an additional bundle overrides a configured one with the same address or
    // file name.
    for (const auto& data : additionalBundles) Register(data);
    if (DownloadManager* target = manager.Get()) target->RegisterAllAssetBundles(bundlesByFileName, complete);
}

// ----- preload list ------------------------------------------------------------------------------

void PreloadBundlesProvider::AddToPreload(const std::string& url) {
    // Addresses that were not registered are passed over. The entry is copied, and the same bundle
    // may be listed twice, for example when the priority room is also a current one.
    auto it = bundlesByUrl.find(url);
    if (it != bundlesByUrl.end()) bundlesToPreload.push_back(it->second);
}

void PreloadBundlesProvider::UpdatePreloadList() {
    bundlesToPreload.clear();
    // The order of these blocks is the order of preloading: priority room, current rooms,
    // application splashes, offers, then additional bundles.
    if (firstPriorityGame)
        for (const auto& url : firstPriorityGame->GetAllAssetBundles()) AddToPreload(url);
    for (const auto& game : currentGames)
        for (const auto& url : game->GetAllAssetBundles()) AddToPreload(url);
    if (bingoConfig && bingoConfig->ApplicationGames())
        for (const auto& app : bingoConfig->ApplicationGames()->Games())
            if (app.Splash && !app.Splash->Url.empty()) AddToPreload(app.Splash->Url);
    // Modes other than Full never preload offer bundles, even where RegisterBundles has registered
    // them.
    if (offersMode == OffersMode::Full)
        for (const auto& offer : offersProvider.Bundles())
            if (offer.Required()) AddToPreload(offer.Url());
    for (const auto& url : additionalPreloadBundles) AddToPreload(url);
}

// Returns the first bundle that is still needed and allowed, without removing it, so it comes up
// again until the manager no longer needs it. With A waiting for consent and B free, B is returned
// and A keeps its place at the front.
std::optional<AssetBundleData> PreloadBundlesProvider::GetAssetBundleToPreload() {
    DownloadManager* target = manager.Get();
    PrivacyPolicyManager* privacy = privacyPolicyManager.Get();
    for (auto it = bundlesToPreload.begin(); it != bundlesToPreload.end();) {
        // Entries no longer needed are dropped for good until the next rebuild of the list.
        // Without a manager the whole list is emptied.
        if (!target || !target->IsNeedToPreloadAssetBundle(it->Url)) {
            it = bundlesToPreload.erase(it);
            continue;
        }
        // Without a privacy manager, consent counts as not given.
        if (!it->NeedConsentForDownload || (privacy && privacy->CanLoadFile())) return *it;
        ++it;
    }
    return std::nullopt;
}

// ----- additional bundles ------------------------------------------------------------------------

void PreloadBundlesProvider::AddAdditionalBundle(const AssetBundleObject* bundle, bool required, bool needConsent) {
    if (!bundle || bundle->Url.empty()) return;
    // Takes effect at the next refresh. Repeated calls add further entries, and
    // RemoveAdditionalBundle takes away one per call.
    additionalBundles.emplace_back(bundle->Url, FileNameOf(*bundle), bundle->Crc, required, needConsent);
}

void PreloadBundlesProvider::RemoveAdditionalBundle(const AssetBundleObject* bundle) {
    if (!bundle || bundle->Url.empty()) return;
    auto it = std::find_if(additionalBundles.begin(), additionalBundles.end(),
                           [&](const AssetBundleData& data) { return data.Url == bundle->Url; });
    if (it != additionalBundles.end()) additionalBundles.erase(it);
}

void PreloadBundlesProvider::AddAdditionalBundleToPreload(const AssetBundleObject* bundle) {
    if (!bundle || bundle->Url.empty()) return;
    // Only the address is kept, so the bundle must also be registered, or AddToPreload will skip
    // it.
    additionalPreloadBundles.push_back(bundle->Url);
}

void PreloadBundlesProvider::MoveBundleToPreloadTop(const std::string& url) {
    auto it = std::find_if(bundlesToPreload.begin(), bundlesToPreload.end(),
                           [&](const AssetBundleData& data) { return data.Url == url; });
    if (it == bundlesToPreload.end() || it == bundlesToPreload.begin()) return;
    // Swaps rather than shifts: from [A, B, C], moving C gives [C, B, A]. The change lasts until
    // the list is rebuilt.
    std::iter_swap(bundlesToPreload.begin(), it);
}
