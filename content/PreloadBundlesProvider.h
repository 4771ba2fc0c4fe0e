#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "content/AssetBundleData.h"
#include "content/IPreloadBundlesProvider.h"
#include "content/OffersBundlesProvider.h"
#include "core/ApplicationModes.h"
#include "engine/Event.h"
#include "engine/Object.h"
#include "player/PlayerField.h"

class AssetBundleObject;
class BingoConfig;
class DownloadManager;
class Game;
class GameFlow;
class ITimeProvider;
class Player;
class PrivacyPolicyManager;


// The registry of every content bundle the game may open (shop items, offer screens, the maker's
// other games, every classic, VIP and exotic room, bundles added at run time) with its flags, and the
// ordered preload list: the room being entered, the rooms the player can play now and the next one
// to unlock, the other games' splash screens, the offer screens needed now, the extra bundles.
// Refreshed on player level changes, offers initialisation, catalogue changes, a new local day and
// SetCurrentGame. Main thread. The time provider must outlive it.
class PreloadBundlesProvider : public IPreloadBundlesProvider {
public:
    PreloadBundlesProvider(DownloadManager* manager, IOffersBundlesSource* offersManager, std::shared_ptr<BingoConfig> bingoConfig,
                           std::shared_ptr<GameFlow> gameFlow, Player* player, ITimeProvider* timeProvider,
                           OffersMode offersMode, PrivacyPolicyManager* privacyPolicyManager);
    ~PreloadBundlesProvider() override;
    PreloadBundlesProvider(const PreloadBundlesProvider&) = delete;
    PreloadBundlesProvider& operator=(const PreloadBundlesProvider&) = delete;

    std::optional<AssetBundleData> GetAssetBundleToPreload() override;
    void SetCurrentGame(const std::shared_ptr<Game>& game) override;
    void UpdateBundles() override;
    void AddAdditionalBundle(const AssetBundleObject* bundle, bool required, bool needConsent) override;
    void RemoveAdditionalBundle(const AssetBundleObject* bundle) override;
    void AddAdditionalBundleToPreload(const AssetBundleObject* bundle) override;
    void MoveBundleToPreloadTop(const std::string& url) override;

    const std::map<std::string, AssetBundleData>& BundlesByUrl() const { return bundlesByUrl; }
    const std::map<std::string, AssetBundleData>& BundlesByFileName() const { return bundlesByFileName; }
    const std::vector<AssetBundleData>& BundlesToPreload() const { return bundlesToPreload; }
    const std::vector<std::shared_ptr<Game>>& CurrentGames() const { return currentGames; }
    const OffersBundlesProvider& OffersProvider() const { return offersProvider; }

    // The cache name of a catalogue bundle: the address as written before the server was put in front.
    static std::string FileNameOf(const AssetBundleObject& bundle);

private:
    void ComputeCurrentGames();
    void AddCurrentGames(const std::vector<std::shared_ptr<Game>>& games, std::int32_t level);
    bool IsGameRequired(const std::shared_ptr<Game>& game) const;
    void RegisterBundles();
    void Register(const AssetBundleData& data);
    void Register(const std::optional<AssetBundleObject>& bundle, bool required, bool needConsent);
    void RegisterRoom(const std::shared_ptr<Game>& game, bool exotic);
    void UpdatePreloadList();
    void AddToPreload(const std::string& url);
    void Player_EntitiesChanged(const std::vector<PlayerField>& fields, bool isExternalChanges);
    std::int32_t Level() const;
    std::int32_t LevelVIP() const;

    engine::Ref<DownloadManager> manager;
    OffersBundlesProvider offersProvider;
    OffersSourceRef offersManager;
    std::shared_ptr<BingoConfig> bingoConfig;
    std::shared_ptr<GameFlow> gameFlow;
    engine::Ref<Player> player;
    ITimeProvider* timeProvider;
    OffersMode offersMode;
    engine::Ref<PrivacyPolicyManager> privacyPolicyManager;

    std::map<std::string, AssetBundleData> bundlesByUrl;
    std::map<std::string, AssetBundleData> bundlesByFileName;
    std::vector<AssetBundleData> bundlesToPreload;
    std::vector<std::shared_ptr<Game>> currentGames;
    std::string firstPriorityGameName;
    std::shared_ptr<Game> firstPriorityGame;
    std::vector<AssetBundleData> additionalBundles;
    std::vector<std::string> additionalPreloadBundles;
    std::int32_t xpLevel = 0;
    std::int32_t xpLevelVIP = 0;

    engine::Subscription playerChanged;
    engine::Subscription offersInitialized;
    engine::Subscription gameFlowChanged;
    engine::Subscription localDayChanged;
};
